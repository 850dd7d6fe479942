/*
 * Drives the metronome screen through mouse presses, button clicks and parameter writes, and
 * checks what it shows, stores and paints. Screens come from the factory as type 2 and are laid
 * out at 800 by 480 in a plain parent component; the last test takes one from a screen view
 * instead. Parameter 438 links most of the cases: it decides whether the gear, eye and both
 * indicators are visible, so tests that need them set it to true before building. Clicks are
 * handled through the message queue, so the click helper pumps messages before a test looks at the
 * result.
 */
#include "Dialwise/screens/QSDW_MetroScr.h"

#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/screens/Dwis_ScreenView.h"
#include "shared/link/NodeEntry.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The eye button writes false to this id, and the gear, the eye and both indicators follow its
// value.
constexpr int metroScrTestShowControlsId = 438;
constexpr int metroScrTestAlwaysShowId = 441;

/** A press as JUCE delivers it: to the component found under the point. */
void metroScrTestPressAt (juce::Component& parent, juce::Point<int> point)
{
    // The search returns the topmost visible component at the point, or the parent itself where no
    // child is hit. It gives null when the point is outside the parent or the parent is invisible.
    // The assertion then leaves this helper, but the calling test carries on.
    auto* target = parent.getComponentAt (point);
    ASSERT_NE (target, nullptr) << point.toString();
    // Mouse events carry coordinates of the component that receives them. A press at (595, 90) on
    // the test switch, whose corner is at (520, 70), arrives as (75, 20).
    const auto local = target->getLocalPoint (&parent, point).toFloat();
    target->mouseDown (qs::test::makeMouseEvent (*target, local));
    target->mouseUp (qs::test::makeMouseEvent (*target, local));
}

void metroScrTestClick (juce::Button& button)
{
    // triggerClick posts a message instead of calling the handler, so the effect of the click
    // exists once the queue has been pumped.
    button.triggerClick();
    qs::test::pumpPendingMessages();
}

// Tests own their screens through local pointers, while the fixture's parent merely holds them as
// children. The screens are therefore destroyed before the parent, and the parent before the rig
// it sits on.
class MetroScreen : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    // Returns null, with a failure recorded, if the factory's type 2 is some other class.
    std::unique_ptr<QSDW_MetroScr> build (int side = 0)
    {
        auto screen = createScreen (2, side, context());
        auto* metro = dynamic_cast<QSDW_MetroScr*> (screen.get());

        if (metro == nullptr)
        {
            ADD_FAILURE() << "type 2 builds no metronome screen";
            return {};
        }

        // Ownership is given up after the cast has succeeded, so a screen of the wrong type is
        // still deleted by its first pointer. Without the release, two pointers would delete the
        // same object.
        screen.release();
        std::unique_ptr<QSDW_MetroScr> owned (metro);
        owned->setBounds (0, 0, 800, 480);
        parent.setBounds (0, 0, 800, 480);
        parent.addAndMakeVisible (*owned);
        return owned;
    }

    // Reads the visibility flags in the order gear, external, internal, eye. Tests compare them
    // with four equal values, so a single control out of step fails.
    std::vector<bool> controlsShown (QSDW_MetroScr& screen)
    {
        return { screen.getGearButton().isVisible(), screen.getExternalButton().isVisible(),
                 screen.getInternalButton().isVisible(), screen.getEyeButton().isVisible() };
    }

    // Takes a snapshot of ids 0 to 511 in which the index is the id, so that a comparison can name
    // the parameter that changed.
    std::vector<juce::var> allNa()
    {
        std::vector<juce::var> values;

        for (int id = 0; id < 512; ++id)
            values.push_back (na (id));

        return values;
    }

    juce::Component parent;
};

TEST_F (MetroScreen, IsBuiltForTypeTwoOnEitherSideWithItsIndicatorsEyeAndGear)
{
    // Side 5 shows how a value outside the pair is treated: 0 stays 0, while 1 and 5 both read
    // back as 1.
    for (const auto side : { 0, 1, 5 })
    {
        const auto screen = build (side);
        ASSERT_NE (screen, nullptr);

        EXPECT_EQ (screen->getScreenType(), 2);
        EXPECT_EQ (screen->getSide(), side == 0 ? 0 : 1);
        EXPECT_FALSE (screen->hasSettingsPanel()) << "a gear screen: no settings tab";
        EXPECT_EQ (screen->getSettingsPanel(), nullptr);

        EXPECT_EQ (screen->getEyeButton().getBounds(), juce::Rectangle<int> (17, 400, 64, 64));
        EXPECT_EQ (screen->getGearButton().getBounds(), juce::Rectangle<int> (719, 400, 64, 64));
        EXPECT_EQ (screen->getInternalButton().getBounds(), juce::Rectangle<int> (686, 17, 97, 64));
        EXPECT_EQ (screen->getExternalButton().getBounds(), juce::Rectangle<int> (686, 85, 97, 64));
        EXPECT_EQ (screen->getPanel().getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
        // The panel already has the full size of the screen, so if it were visible from the start
        // it would cover the controls.
        EXPECT_FALSE (screen->getPanel().isVisible());

        auto& internal = screen->getInternalButton();
        EXPECT_EQ (internal.getName(), "INTERNAL");
        EXPECT_EQ (internal.getComponentID(), "Internal button");
        EXPECT_TRUE (internal.isToggleable());
        EXPECT_TRUE (internal.getToggleState()) << "lit";
        // The lit look is held in the toggle state, so a click must not flip it although the
        // button is enabled.
        EXPECT_FALSE (internal.getClickingTogglesState());
        EXPECT_TRUE (internal.isEnabled());

        auto& external = screen->getExternalButton();
        EXPECT_EQ (external.getName(), "EXTERNAL");
        EXPECT_TRUE (external.isToggleable());
        EXPECT_FALSE (external.getToggleState());
        EXPECT_FALSE (external.isEnabled());

        // Shown by the screen's own tooltip window (the X test rests the pointer on it).
        EXPECT_TRUE (external.getTooltip().startsWith ("Because relationship between channels strongly depends"));
        // Comparing the two ends leaves the middle of the text free to change.
        EXPECT_TRUE (external.getTooltip().endsWith ("That's why it's pointless to show hardware Clock in DSP domain."));
        EXPECT_EQ (screen->getTooltipWindow().getParentComponent(), screen.get());
    }
}

TEST_F (MetroScreen, TakesNoNodeChannel)
{
    const auto screen = build();
    EXPECT_EQ (screen->getNodeEntryId(), -1);

    // The entry is filled in as a stereo node, so the refusal cannot be put down to an empty drag
    // description.
    juce::NodeEntry entry;
    entry.instanceId = 77;
    entry.channelMode = juce::NodeEntry::stereo;
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails details (juce::NodeEntry::toNaValue (entry), &source, {});
    EXPECT_FALSE (screen->isInterestedInDragSource (details));
}

TEST_F (MetroScreen, TheControlsShowExactlyWhileTheShowControlsParameterIsTrue)
{
    for (const auto shownAtFirst : { true, false })
    {
        // Written before the screen is built, so the first check covers the value found at
        // construction and the later write covers a change while the screen is alive.
        setNa (metroScrTestShowControlsId, shownAtFirst);
        const auto screen = build();
        EXPECT_EQ (controlsShown (*screen), std::vector<bool> (4, shownAtFirst)) << "the gear too: no panel until they show";

        // NA 441 alone changes nothing; it only looks at NA 438 again.
        setNa (metroScrTestAlwaysShowId, true);
        setNa (metroScrTestAlwaysShowId, false);
        EXPECT_EQ (controlsShown (*screen), std::vector<bool> (4, shownAtFirst));

        setNa (metroScrTestShowControlsId, ! shownAtFirst);
        EXPECT_EQ (controlsShown (*screen), std::vector<bool> (4, ! shownAtFirst));
        parent.removeAllChildren();
    }
}

TEST_F (MetroScreen, TheEyeHidesTheControlsAndTheIndicatorsDoNothing)
{
    setNa (metroScrTestShowControlsId, true);
    const auto screen = build();

    const auto before = allNa();
    // The point lies within INTERNAL, which spans x 686 to 783 and y 17 to 81; the next one lies
    // within EXTERNAL, which starts at y 85.
    metroScrTestPressAt (*screen, { 700, 40 });  // INTERNAL
    metroScrTestPressAt (*screen, { 700, 110 }); // EXTERNAL, disabled
    // A triggered click reaches the button by another route than the mouse events above, so both
    // are tried.
    metroScrTestClick (screen->getInternalButton());
    EXPECT_TRUE (screen->getInternalButton().getToggleState());
    EXPECT_FALSE (screen->getExternalButton().getToggleState());

    const auto after = allNa();

    for (size_t id = 0; id < before.size(); ++id)
        EXPECT_TRUE (before[id] == after[id]) << "NA " << id;

    metroScrTestClick (screen->getEyeButton());
    // Stored value and visible controls are both checked, since hiding the controls without
    // writing the parameter would lose the choice for the next screen.
    EXPECT_FALSE (static_cast<bool> (na (metroScrTestShowControlsId)));
    EXPECT_EQ (controlsShown (*screen), std::vector<bool> (4, false));
}

TEST_F (MetroScreen, TheGearOpensThePanelAtOnceAndTheBackButtonOrAPressOutsideItsFrameClosesIt)
{
    setNa (metroScrTestShowControlsId, true);
    const auto screen = build();
    auto& panel = screen->getPanel();

    // The button ends at x 160, ten pixels left of the frame that starts at 170. It therefore lies
    // in the area where a press closes the panel anyway, which is why it is later clicked
    // directly.
    EXPECT_EQ (panel.getBackButton().getBounds(), juce::Rectangle<int> (120, 10, 40, 40));
    EXPECT_EQ (panel.getTestSwitch().getBounds(), juce::Rectangle<int> (520, 70, 100, 40));
    EXPECT_EQ (panel.getFrameArea(), juce::Rectangle<float> (170.0f, 10.0f, 460.0f, 460.0f));
    EXPECT_EQ (panel.getTestSwitch().optionTexts, juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (panel.getTestSwitch().getSelectedIndex(), -1);

    metroScrTestClick (screen->getGearButton());
    // No animation frames are run between the click and this check, so the panel has to appear
    // without a slide.
    ASSERT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.isAlwaysOnTop());
    EXPECT_EQ (screen->getComponentAt (juce::Point<int> (400, 240)), &panel) << "over the controls";

    // Inside the frame, or with the pointer in the view's bottom band: still open.
    metroScrTestPressAt (*screen, { 400, 400 });
    EXPECT_TRUE (panel.isVisible());
    screen->setInBottomBand (true);
    // At x 100 the press is left of the frame edge at 170 and would count as outside; the bottom
    // band flag is what keeps the panel open. The flag is cleared again below so that the next
    // outside press can close it.
    metroScrTestPressAt (*screen, { 100, 470 });
    EXPECT_TRUE (panel.isVisible());
    screen->setInBottomBand (false);

    metroScrTestPressAt (*screen, { 100, 200 });
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (panel.isAlwaysOnTop());

    metroScrTestClick (screen->getGearButton());
    ASSERT_TRUE (panel.isVisible());
    // (140, 30) is the centre of the back button, which must be found above the panel that
    // contains it.
    EXPECT_EQ (screen->getComponentAt (juce::Point<int> (140, 30)), &panel.getBackButton());
    metroScrTestClick (panel.getBackButton());
    EXPECT_FALSE (panel.isVisible());

    // While the view's transition blocks the screen, the gear opens nothing.
    screen->setInputBlocked (true);
    metroScrTestClick (screen->getGearButton());
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (MetroScreen, TheTestSwitchWritesNothingAndStartsEmptyOnEveryNewScreen)
{
    setNa (metroScrTestShowControlsId, true);
    auto screen = build();
    metroScrTestClick (screen->getGearButton());

    // Taken after the gear click, so the press on the switch is the one action between the two
    // snapshots.
    const auto before = allNa();
    // The switch starts at x 520 and is 100 wide, so the press lands 75 pixels in, on the right
    // half, and selects index 1.
    metroScrTestPressAt (*screen, { 595, 90 }); // "B"
    EXPECT_EQ (screen->getPanel().getTestSwitch().getSelectedIndex(), 1);
    EXPECT_TRUE (screen->getPanel().isVisible());

    const auto after = allNa();

    for (size_t id = 0; id < before.size(); ++id)
        EXPECT_TRUE (before[id] == after[id]) << "NA " << id;

    // The assignment below builds the new screen before it deletes the old one, so the old one is
    // detached first and the two never share the parent.
    parent.removeAllChildren();
    screen = build();
    EXPECT_EQ (screen->getPanel().getTestSwitch().getSelectedIndex(), -1);
}

/** The mean perceived brightness of an area of an image. */
float metroScrTestBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    float sum = 0.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getPerceivedBrightness();

    // The area must not be empty, because its pixel count is the divisor; the patches used here
    // have 10 by 52, or 520, pixels.
    return sum / static_cast<float> (area.getWidth() * area.getHeight());
}

TEST_F (MetroScreen, InternalIsDrawnLitAndExternalFaded)
{
    setNa (metroScrTestShowControlsId, true);
    const auto screen = build();
    const auto image = qs::test::renderComponent (*screen);

    // The bodies beside their captions.
    const auto internal = metroScrTestBrightness (image, { 692, 23, 10, 52 });
    // Both patches start 6 pixels in from the left and top of their button, 692 against 686 and 91
    // against 85, so the same part of each body is compared.
    const auto external = metroScrTestBrightness (image, { 692, 91, 10, 52 });
    EXPECT_GT (internal, external + 0.05f);
}

TEST_F (MetroScreen, PaintsItsCaptionInWhiteAndItsPanelDarkerBottomLeft)
{
    // With the controls shown, the indicators would be painted within the top 200 rows, which are
    // expected to be bare background below.
    setNa (metroScrTestShowControlsId, false);
    const auto screen = build();

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = qs::test::renderComponent (*screen, scale);
        const auto band = juce::Rectangle<int> (300, 225, 200, 30) * scale;
        // White pixels are counted as the area less the pixels that differ from white. At scale 1
        // the band has 6000 pixels, at scale 2 it has 24000.
        const auto whitePixels = band.getWidth() * band.getHeight()
                               - qs::test::countPixelsDifferentFrom (image, juce::Colours::white, 10, band);
        EXPECT_GT (whitePixels, 50) << scale;
        EXPECT_EQ (qs::test::countPixelsDifferentFrom (image, juce::Colour (0xFF0B0909), 0, juce::Rectangle<int> (0, 0, 800, 200) * scale), 0)
            << scale;
    }

    // Shown directly, because the gear is hidden while parameter 438 is false.
    screen->getPanel().setVisible (true);
    const auto panel = qs::test::renderComponent (screen->getPanel());
    // The margin is on the left side of the comparison, so the bottom left must be darker than the
    // top right by more than 0.05.
    EXPECT_LT (panel.getPixelAt (4, 470).getPerceivedBrightness() + 0.05f, panel.getPixelAt (795, 5).getPerceivedBrightness());
    EXPECT_TRUE (qs::test::coloursClose (panel.getPixelAt (185, 25), juce::Colour (0xFF090909), 2)) << "the title bar";
}

TEST_F (MetroScreen, ShowsInAViewWithoutASettingsTab)
{
    // The view is made for side 1, and the screen it builds has to report that same side.
    Dwis_ScreenView view (processor, 1, *animator);
    view.setBounds (0, 0, 800, 480);
    view.setScreenType (2);

    auto* screen = dynamic_cast<QSDW_MetroScr*> (view.getScreen (Dwis_ScreenView::mainSlot));
    ASSERT_NE (screen, nullptr);
    EXPECT_EQ (screen->getSide(), 1);
    EXPECT_TRUE (screen->isVisible());
    EXPECT_FALSE (view.isSettingsTabAvailable());
}

} // namespace
