/*
 * Drives a settings panel over an 800 by 480 screen in two forms, one that slides in from the left
 * and a gear one that opens in place. Tests feed the animation frames by hand, so positions can be
 * checked at exact times, and settle() has to run before the hidden state of a finished slide is
 * read. Presses go through screenPanelPressAt, which reaches a row's control or the panel behind
 * it, so closing, row changes and blocked input share one path. The rows are bound to three
 * parameters that tests write with setNa and read back with na.
 */
#include "Dialwise/screens/QSDW_ScreenSettingsPanel.h"

#include "Dialwise/screens/Dwis_ScreenView.h"
#include "Dialwise/widgets/QSDW_FlatSlider.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

constexpr int screenPanelBandsId = 488;  // int, three positions
constexpr int screenPanelPhaseId = 315;  // bool
constexpr int screenPanelRefId = 506;    // int -20..20

/** A device screen with a sliding settings panel of three rows, as the meter screens build theirs. */
struct ScreenPanelTestSlidingScreen final : public juce::Component, public Dwis_ScreenInterface
{
    // The base creates both switches and returns references, so the pointers here own nothing. The
    // slider is a member that is handed in with addRow, which takes no parameter id, so it gets
    // its own binding.
    struct Panel final : public QSDW_ScreenSettingsPanel
    {
        Panel (ScreenPanelTestSlidingScreen& screen, juce::QsParamsManager& params, juce::QsVBlankComponentAnimator& animator)
            : QSDW_ScreenSettingsPanel (screen, params, "TEST", animator)
        {
            bands = &addSwitchRow ("Bands", { "30", "10", "3" }, screenPanelBandsId);
            phase = &addToggleRow ("Show phase", screenPanelPhaseId, 1.5f);
            // The range comes before the binding, so that a stored value such as -7 already lies
            // within it when the binding is made.
            reference.setRange (-20.0, 20.0, 1.0);
            keepBinding (QSDW_NaBinding::bindFlatSlider (params, reference, screenPanelRefId));
            addRow ("Reference", reference, 100);
        }

        QSDW_SettingsSwitch* bands = nullptr;
        QSDW_SettingsSwitch* phase = nullptr;
        QSDW_FlatSlider reference { "" };
    };

    ScreenPanelTestSlidingScreen (juce::QsParamsManager& params, juce::QsVBlankComponentAnimator& animator)
        : Dwis_ScreenInterface (9), panel (*this, params, animator)
    {
        setBounds (0, 0, 800, 480);
        // addChildComponent leaves the panel hidden until its first slide. Its hidden place is x
        // -801: being 800 wide, it ends at -1, one pixel clear of the screen.
        addChildComponent (panel);
        panel.setBounds (QSDW_ScreenSettingsPanel::hiddenBounds (800, 480));
    }

    juce::Component& getScreenComponent() override { return *this; }
    // The count lets a test tell whether closing the panel by a press comes back through this
    // call.
    void showSettingsPanel (bool show) override { ++showCalls; panel.slide (show); }
    juce::Component* getSettingsPanel() override { return &panel; }
    bool hasSettingsPanel() const override { return true; }

    Panel panel;
    int showCalls = 0;
};

/** A press as JUCE delivers it: to the component the panel finds under the point. */
void screenPanelPressAt (juce::Component& panel, juce::Point<int> point)
{
    // The result is the panel itself where no control lies under the point, and null while the
    // panel is hidden. A failed ASSERT leaves only this helper, so the calling test carries on
    // after it.
    auto* target = panel.getComponentAt (point);
    ASSERT_NE (target, nullptr);
    const auto local = target->getLocalPoint (&panel, point).toFloat();
    target->mouseDown (qs::test::makeMouseEvent (*target, local));
    target->mouseUp (qs::test::makeMouseEvent (*target, local));
}

class ScreenSettingsPanelTest : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    // The rig is a base class, so its parameters and animator exist before the screen is built and
    // are destroyed after it.
    ScreenSettingsPanelTest() : screen (params(), *animator) {}

    /** Frames of `ms` each for `total` ms. */
    void run (int total, int ms = 10)
    {
        // A total that is no multiple of `ms` is rounded up to whole frames: run (25) would feed
        // three frames, 30 ms.
        for (int t = 0; t < total; t += ms)
            frames.frame (static_cast<juce::uint32> (ms));
    }

    /** The animator's check and messages, once the slide has had time to end. */
    void settle()
    {
        run (20);
        animator->timerCallback();
        qs::test::pumpPendingMessages();
    }

    ScreenPanelTestSlidingScreen screen;
};

TEST_F (ScreenSettingsPanelTest, SlidesInAndOutIn250MsAndEndsExactlyInPlace)
{
    auto& panel = screen.panel;
    EXPECT_FALSE (panel.isVisible());

    panel.slide (true);
    EXPECT_TRUE (panel.isShownOrShowing());
    EXPECT_TRUE (panel.isVisible()) << "visible as the slide starts";
    // 120 ms is inside the slide, so x must lie strictly between its two ends; the next 130 ms
    // make up the full 250, where the bounds must match exactly, with no rounding left over.
    run (120);
    EXPECT_GT (panel.getX(), -801);
    EXPECT_LT (panel.getX(), 0);
    run (130);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
    settle();
    EXPECT_TRUE (panel.isVisible());

    panel.slide (false);
    EXPECT_FALSE (panel.isShownOrShowing());
    run (120);
    EXPECT_GT (panel.getX(), -801);
    EXPECT_LT (panel.getX(), 0);
    run (130);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (-801, 0, 800, 480));
    settle();
    EXPECT_FALSE (panel.isVisible()) << "hidden once the slide out has ended";
}

TEST_F (ScreenSettingsPanelTest, AReversalTakesAsLongAsTheSlideHadRun)
{
    auto& panel = screen.panel;

    // Each first leg is shorter than 250 ms, so the slide is always cut short. After 30 ms in, the
    // way back must still be under way at 20 ms and be done at 30, not at 250. Every pass ends
    // hidden at -801, which is where the next one starts.
    for (const auto firstLeg : { 100, 30, 240 })
    {
        panel.slide (true);
        run (firstLeg);
        const auto reached = panel.getX();
        ASSERT_GT (reached, -801);

        panel.slide (false);
        run (firstLeg - 10);
        EXPECT_LT (panel.getX(), 0);
        EXPECT_GT (panel.getX(), -801) << "not back yet after " << firstLeg - 10 << " of " << firstLeg << " ms";
        run (10);
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (-801, 0, 800, 480)) << firstLeg;
        settle();
        EXPECT_FALSE (panel.isVisible());
    }

    // Reversed twice: out after 100 ms, in again 50 ms later; it ends shown, exactly in place.
    panel.slide (true);
    run (100);
    panel.slide (false);
    run (50);
    panel.slide (true);
    // The time back is that of the slide just interrupted, not of the first one: the slide out had
    // run 50 ms, so 50 ms bring the panel to 0.
    run (50);
    EXPECT_EQ (panel.getX(), 0);
    settle();
    EXPECT_TRUE (panel.isVisible());
}

TEST_F (ScreenSettingsPanelTest, RowsFollowTheGridAndTheContentEndsBelowTheLastRow)
{
    auto& panel = screen.panel;
    panel.setBounds (0, 0, 800, 480);

    // Each row is 40 high with a gap of 10, so the rows start at 110, 160 and 210 below a title
    // that ends at 100. Controls share the right edge 610: three positions of 50 start at 460, the
    // toggle at 560, the 100 wide slider at 510. The last row ends at 250 and the content 10
    // lower, at 260.
    EXPECT_EQ (panel.getTitleArea(), juce::Rectangle<float> (180.0f, 60.0f, 440.0f, 40.0f));
    EXPECT_EQ (panel.bands->getBounds(), juce::Rectangle<int> (460, 110, 150, 40));
    EXPECT_EQ (panel.phase->getBounds(), juce::Rectangle<int> (560, 160, 50, 40));
    EXPECT_EQ (panel.reference.getBounds(), juce::Rectangle<int> (510, 210, 100, 40));
    EXPECT_EQ (panel.getContentArea(), juce::Rectangle<float> (170.0f, 10.0f, 460.0f, 250.0f));
    EXPECT_EQ (panel.getRowLabelX(), 190);
}

TEST_F (ScreenSettingsPanelTest, APressOutsideTheContentClosesItAndSwitchesTheTabOffWithoutASecondCall)
{
    Dwis_ScreenView view (processor, 0, *animator);
    view.setBounds (0, 0, 800, 480);
    view.getMeterHolder().addAndMakeVisible (screen);
    // Set without notification, so that the call below is the only one to showSettingsPanel and
    // the count can be compared with 1 at the end.
    view.getSettingsTab().setToggleState (true, juce::dontSendNotification);

    auto& panel = screen.panel;
    screen.showSettingsPanel (true);
    run (250);
    settle();
    ASSERT_EQ (panel.getX(), 0);

    // Inside the content: a row label, an empty spot, 9 pixels below the last row.
    for (const auto point : { juce::Point<int> (200, 130), juce::Point<int> (175, 15), juce::Point<int> (400, 259) })
    {
        screenPanelPressAt (panel, point);
        EXPECT_TRUE (panel.isShownOrShowing()) << point.toString();
    }

    EXPECT_TRUE (view.getSettingsTab().getToggleState());
    screenPanelPressAt (panel, { 400, 261 }); // 11 pixels below the last row
    EXPECT_FALSE (panel.isShownOrShowing());
    EXPECT_FALSE (view.getSettingsTab().getToggleState());
    // Still the one opening call: the panel slid out by itself, and switching the tab off did not
    // ask the screen to close it again.
    EXPECT_EQ (screen.showCalls, 1);
    run (250);
    settle();
    EXPECT_EQ (panel.getX(), -801);
    EXPECT_FALSE (panel.isVisible());

    // The screen belongs to the fixture and outlives the local view, so it leaves the holder while
    // both still exist.
    view.getMeterHolder().removeChildComponent (&screen);
}

TEST_F (ScreenSettingsPanelTest, NoPressReachesThePanelOrItsControlsWhileTheScreenIsBlocked)
{
    auto& panel = screen.panel;
    screen.showSettingsPanel (true);
    run (250);
    settle();
    // Both values differ from what the presses would set (2 and false), so a press that got
    // through would show.
    setNa (screenPanelBandsId, 0);
    setNa (screenPanelPhaseId, true);

    screen.setInputBlocked (true);
    screenPanelPressAt (panel, { 600, 130 });  // the "3" position
    screenPanelPressAt (panel, { 585, 180 });  // the toggle
    screenPanelPressAt (panel, { 100, 200 });  // outside the content
    EXPECT_EQ (static_cast<int> (na (screenPanelBandsId)), 0);
    EXPECT_TRUE (static_cast<bool> (na (screenPanelPhaseId)));
    EXPECT_EQ (panel.bands->getSelectedIndex(), 0);
    EXPECT_TRUE (panel.isShownOrShowing());

    // Called directly too: a blocked panel ignores the press.
    juce::Component& c = panel;
    // Calling through the base class skips the lookup of the component under the point, so this
    // checks the panel's own handler rather than its hit test.
    c.mouseDown (qs::test::makeMouseEvent (panel, { 100.0f, 200.0f }));
    EXPECT_TRUE (panel.isShownOrShowing());

    screen.setInputBlocked (false);
    // x 600 falls in the third position, 560 to 610, hence index 2. The press outside comes last
    // because it closes the panel.
    screenPanelPressAt (panel, { 600, 130 });
    screenPanelPressAt (panel, { 585, 180 });
    EXPECT_EQ (static_cast<int> (na (screenPanelBandsId)), 2);
    EXPECT_FALSE (static_cast<bool> (na (screenPanelPhaseId)));
    screenPanelPressAt (panel, { 100, 200 });
    EXPECT_FALSE (panel.isShownOrShowing());
}

TEST_F (ScreenSettingsPanelTest, RowsShowTheStoredValuesAtOnceAndFollowThem)
{
    setNa (screenPanelBandsId, 1);
    setNa (screenPanelPhaseId, false);
    setNa (screenPanelRefId, -7);
    // Built after the values were stored, so the first checks pass only if the rows read them on
    // creation; the later ones need the rows to follow changes.
    ScreenPanelTestSlidingScreen fresh (params(), *animator);
    EXPECT_EQ (fresh.panel.bands->getSelectedIndex(), 1);
    EXPECT_EQ (fresh.panel.phase->getValue(), 0);
    EXPECT_EQ (fresh.panel.reference.getValue(), -7.0);

    setNa (screenPanelBandsId, 2);
    setNa (screenPanelRefId, 4);
    EXPECT_EQ (fresh.panel.bands->getSelectedIndex(), 2);
    EXPECT_EQ (fresh.panel.reference.getValueBox().getText(), "+4");
}

TEST_F (ScreenSettingsPanelTest, PaintsTheGradientFromLightBottomLeftToDarkTopRight)
{
    auto& panel = screen.panel;
    panel.setBounds (0, 0, 800, 480);
    panel.setVisible (true);
    const auto image = qs::test::renderComponent (panel);

    // Two opposite corners, each a few pixels in from the edges to stay clear of the rounded path.
    const auto bottomLeft = image.getPixelAt (4, 470), topRight = image.getPixelAt (795, 5);
    EXPECT_GT (bottomLeft.getPerceivedBrightness(), topRight.getPerceivedBrightness() + 0.05f);
    EXPECT_EQ (bottomLeft.getAlpha(), 0xDD);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "outside the rounded corner";
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (185, 64), juce::Colour (0xFF090909), 2)) << "title bar";
}

//==============================================================================
/** A screen with a gear panel. */
struct ScreenPanelTestGearScreen final : public juce::Component, public Dwis_ScreenInterface
{
    // No animator is passed: this panel covers the screen's bounds from the start, and opening
    // only has to show it.
    explicit ScreenPanelTestGearScreen (juce::QsParamsManager& params, QSDW_ScreenSettingsPanel::GearLook look)
        : Dwis_ScreenInterface (2), panel (*this, params, "Gear Settings", look, 180)
    {
        setBounds (0, 0, 800, 480);
        addChildComponent (panel);
        panel.setBounds (0, 0, 800, 480);
        panel.addSwitchRow ("Choice", { "A", "B" }, screenPanelBandsId);
    }

    juce::Component& getScreenComponent() override { return *this; }

    QSDW_ScreenSettingsPanel panel;
};

TEST_F (ScreenSettingsPanelTest, AGearPanelCoversTheScreenAndClosesOnAPressOutsideItsContent)
{
    juce::Component parent;
    ScreenPanelTestGearScreen gear (params(), QSDW_ScreenSettingsPanel::GearLook::flat);
    juce::Component sibling;
    parent.addAndMakeVisible (gear);
    parent.addAndMakeVisible (sibling);
    auto& panel = gear.panel;

    // Unlike the sliding panel's, this content does not end below the last row: with one row
    // ending at 110 it still reaches down to 470.
    EXPECT_EQ (panel.getContentArea(), juce::Rectangle<float> (170.0f, 10.0f, 460.0f, 460.0f));
    EXPECT_EQ (panel.getTitleArea(), juce::Rectangle<float> (180.0f, 20.0f, 440.0f, 40.0f));

    panel.openOverScreen();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.isAlwaysOnTop());
    EXPECT_EQ (parent.getIndexOfChildComponent (&gear), 1) << "the screen comes to the front";

    auto* row = panel.getComponentAt (juce::Point<int> (580, 90));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (520, 70, 100, 40));

    // The last two points lie one pixel inside opposite corners of the content, which spans 170 to
    // 630 and 10 to 470.
    for (const auto point : { juce::Point<int> (400, 400), juce::Point<int> (171, 11), juce::Point<int> (629, 469) })
    {
        screenPanelPressAt (panel, point);
        EXPECT_TRUE (panel.isVisible()) << point.toString();
    }

    for (const auto point : { juce::Point<int> (100, 200), juce::Point<int> (400, 5), juce::Point<int> (700, 475) })
    {
        // Opened anew in every pass, since the press before it has closed the panel.
        panel.openOverScreen();
        screenPanelPressAt (panel, point);
        EXPECT_FALSE (panel.isVisible()) << point.toString();
        EXPECT_FALSE (panel.isAlwaysOnTop());
    }

    // Blocking stops the press but not the opening.
    gear.setInputBlocked (true);
    panel.openOverScreen();
    screenPanelPressAt (panel, { 100, 200 });
    EXPECT_TRUE (panel.isVisible());

    parent.removeAllChildren();
}

TEST_F (ScreenSettingsPanelTest, AFlatGearPanelVeilsTheScreenAndFramesItsContent)
{
    ScreenPanelTestGearScreen gear (params(), QSDW_ScreenSettingsPanel::GearLook::flat);
    gear.panel.setVisible (true);
    const auto image = qs::test::renderComponent (gear.panel);

    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (50, 240), juce::Colour (0xBF0B0909), 2));
    // The content area darkens the veil further.
    const auto content = image.getPixelAt (300, 400);
    EXPECT_GT (content.getAlpha(), 0xE8);
    EXPECT_LT (content.getPerceivedBrightness(), 0.02f);
    // The outline runs along the content's top edge at y 10, so the brighter of the two pixel rows
    // beside that edge is taken.
    EXPECT_GT (juce::jmax (image.getPixelAt (400, 9).getPerceivedBrightness(), image.getPixelAt (400, 10).getPerceivedBrightness()), 0.2f)
        << "the content's grey outline";
}

} // namespace
