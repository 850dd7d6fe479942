/*
 * Runs one set of checks over the intro, message and service screens, which differ in type number,
 * captions and the position of a row label. A table supplies those differences, and the
 * parameterised fixture builds the matching screen through the factory for each row. The shared
 * checks open the panel with the gear, close it by the back button or a press outside, and confirm
 * that the test switch leaves the parameters alone. Two further tests cover what the table cannot:
 * the screens inside a view, and the different paintwork of the intro and message panels.
 */
#include "Dialwise/screens/QSDW_PlaceholderScreens.h"

#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/screens/Dwis_ScreenView.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

// One row of expectations. The type goes to the factory and the other fields are compared with
// what the built screen and its panel report.
struct PlaceholderCase
{
    int type;
    const char* text;
    const char* title;
    const char* rowLabel;
    int rowLabelX;
};

// The intro row label starts at x 190 while the other two start at 180. The text column also
// supplies the test names, so its entries must stay distinct.
const PlaceholderCase placeholderCases[] = { { 0, "INTRO SCREEN", "Intro Settings", "Intro test switch", 190 },
                                             { 16, "MESSAGE SCREEN", "Message Settings", "Message test switch", 180 },
                                             { 17, "SERVICE SCREEN", "Service Settings", "Service test switch", 180 } };

/** A press as JUCE delivers it: to the component found under the point of the screen. */
void pressPlaceholderAt (juce::Component& screen, juce::Point<int> point)
{
    // An invisible screen or a point outside it gives null, and the assertion then ends this
    // helper without ending the test that called it.
    auto* target = screen.getComponentAt (point);
    ASSERT_NE (target, nullptr);
    // The press is converted to the target's own coordinates, which its mouse handlers expect.
    const auto local = target->getLocalPoint (&screen, point).toFloat();
    target->mouseDown (qs::test::makeMouseEvent (*target, local));
    target->mouseUp (qs::test::makeMouseEvent (*target, local));
}

void clickPlaceholderButton (juce::Button& button)
{
    // The click is posted as a message, so a check made before pumping would still see the old
    // state.
    button.triggerClick();
    qs::test::pumpPendingMessages();
}

class PlaceholderScreens : public ::testing::TestWithParam<PlaceholderCase>, protected qs::test::ScreenRig
{
protected:
    // Yields null and records a failure when the factory returns a different kind of screen; the
    // wrong screen is then freed by the pointer that still owns it.
    std::unique_ptr<QSDW_PlaceholderScreen> build (int side = 1)
    {
        auto screen = createScreen (GetParam().type, side, context());

        if (dynamic_cast<QSDW_PlaceholderScreen*> (screen.get()) == nullptr)
        {
            ADD_FAILURE() << "type " << GetParam().type << " builds no placeholder screen";
            return {};
        }

        // The static cast is sound because the dynamic cast above has just confirmed the type.
        // Releasing inside the constructor call hands the screen from one owner to the other.
        std::unique_ptr<QSDW_PlaceholderScreen> owned (static_cast<QSDW_PlaceholderScreen*> (screen.release()));
        owned->setBounds (0, 0, 800, 480);
        parent.setBounds (0, 0, 800, 480);
        parent.addAndMakeVisible (*owned);
        return owned;
    }

    juce::Component parent;
};

TEST_P (PlaceholderScreens, AreBuiltByTheFactoryWithTheirCaptionsAndAGearPanel)
{
    const auto& c = GetParam();
    const auto screen = build();
    ASSERT_NE (screen, nullptr);

    EXPECT_EQ (screen->getScreenType(), c.type);
    EXPECT_EQ (screen->getScreenText(), c.text);
    EXPECT_FALSE (screen->hasSettingsPanel()) << "no settings tab for a gear screen";
    EXPECT_EQ (screen->getSettingsPanel(), nullptr);
    EXPECT_EQ (screen->getGearButton().getBounds(), juce::Rectangle<int> (719, 400, 64, 64));

    auto& panel = screen->getPanel();
    EXPECT_FALSE (panel.isVisible());
    // The panel is already in its final place while hidden, so opening it is a matter of
    // visibility and not of movement.
    EXPECT_FALSE (panel.isSliding());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
    EXPECT_EQ (panel.getPanelTitle(), c.title);
    EXPECT_EQ (panel.getRowLabelX(), c.rowLabelX);
    EXPECT_EQ (panel.getContentArea(), juce::Rectangle<float> (170.0f, 10.0f, 460.0f, 460.0f));
    EXPECT_EQ (panel.getTestSwitch().getBounds(), juce::Rectangle<int> (520, 70, 100, 40));
    EXPECT_EQ (panel.getTestSwitch().optionTexts, juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (panel.getTestSwitch().getSelectedIndex(), -1);
    EXPECT_EQ (panel.getBackButton().getBounds(), juce::Rectangle<int> (120, 10, 40, 40));

    // A side is checked for the intro type alone. The cast to a reference throws if the factory
    // built another class, which also fails the test.
    if (c.type == 0)
    {
        EXPECT_EQ (dynamic_cast<QSDW_IntroScr&> (*screen).getSide(), 1);
    }
}

TEST_P (PlaceholderScreens, GearOpensThePanelAndBackOrAPressOutsideClosesIt)
{
    const auto screen = build();
    auto& panel = screen->getPanel();

    clickPlaceholderButton (screen->getGearButton());
    ASSERT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.isAlwaysOnTop());

    pressPlaceholderAt (*screen, { 400, 400 });
    EXPECT_TRUE (panel.isVisible()) << "inside the content area";
    // The content area runs from x 170 to 630, so x 100 is outside it, while the press at (400,
    // 400) above is inside.
    pressPlaceholderAt (*screen, { 100, 200 });
    EXPECT_FALSE (panel.isVisible()) << "outside it";

    // The gear still opens it, and the back button closes it.
    clickPlaceholderButton (screen->getGearButton());
    ASSERT_TRUE (panel.isVisible());
    // The point is the centre of the back button, 20 pixels in from its corner at (120, 10).
    EXPECT_EQ (screen->getComponentAt (juce::Point<int> (140, 30)), &panel.getBackButton());
    clickPlaceholderButton (panel.getBackButton());
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (panel.isAlwaysOnTop());

    // Opening once more shows that closing by the back button leaves the gear usable.
    clickPlaceholderButton (screen->getGearButton());
    EXPECT_TRUE (panel.isVisible());
}

TEST_P (PlaceholderScreens, TheTestSwitchWritesNothingAndStartsEmptyOnEveryNewScreen)
{
    auto screen = build();
    clickPlaceholderButton (screen->getGearButton());

    std::vector<juce::var> before;

    // The position in the list equals the parameter id, which the comparison after the press
    // relies on.
    for (int id = 0; id < 512; ++id)
        before.push_back (na (id));

    // The press lands 75 pixels into the 100 pixel wide switch, which is its second option, index
    // 1.
    pressPlaceholderAt (*screen, { 595, 90 }); // "B"
    EXPECT_EQ (screen->getPanel().getTestSwitch().getSelectedIndex(), 1);
    EXPECT_TRUE (screen->getPanel().isVisible());

    for (int id = 0; id < 512; ++id)
        EXPECT_TRUE (na (id) == before[static_cast<size_t> (id)]) << "NA " << id;

    // The old screen lives until the assignment has finished building the new one, so it is taken
    // out of the parent beforehand.
    parent.removeAllChildren();
    screen = build();
    EXPECT_EQ (screen->getPanel().getTestSwitch().getSelectedIndex(), -1);
}

TEST_P (PlaceholderScreens, NothingReactsWhileTheScreenIsBlocked)
{
    const auto screen = build();
    auto& panel = screen->getPanel();

    screen->setInputBlocked (true);
    clickPlaceholderButton (screen->getGearButton());
    EXPECT_FALSE (panel.isVisible());

    // The screen is unblocked just long enough to open the panel, because a closed panel could not
    // show whether its own controls ignore presses.
    screen->setInputBlocked (false);
    clickPlaceholderButton (screen->getGearButton());
    screen->setInputBlocked (true);
    // The three presses aim at option B, the back button and the area outside the content.
    // Unblocked, the first would select index 1 and either of the others would close the panel, so
    // an open panel with no selection shows that none of them got through.
    pressPlaceholderAt (*screen, { 595, 90 });
    pressPlaceholderAt (*screen, { 140, 30 });
    pressPlaceholderAt (*screen, { 100, 200 });
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getTestSwitch().getSelectedIndex(), -1);
}

TEST_P (PlaceholderScreens, PaintTheirNameInWhiteOnTheScreenBackground)
{
    const auto screen = build();

    // Areas are scaled along with the image, so the same parts of the screen are examined at both
    // sizes.
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = qs::test::renderComponent (*screen, scale);
        const auto band = juce::Rectangle<int> (0, 215, 800, 50) * scale;
        // The number of white pixels is what remains after subtracting those that differ from
        // white. The band holds 40000 pixels at scale 1 and 160000 at scale 2, of which the
        // caption must supply more than 200.
        const auto whitePixels = static_cast<int> (band.getWidth() * band.getHeight())
                                 - qs::test::countPixelsDifferentFrom (image, juce::Colours::white, 10, band);
        EXPECT_GT (whitePixels, 200) << scale;
        // No pixel in the top 150 rows may differ from the background, so anything drawn above the
        // caption fails here.
        EXPECT_EQ (qs::test::countPixelsDifferentFrom (image, juce::Colour (0xFF0B0909), 0, juce::Rectangle<int> (0, 0, 800, 150) * scale), 0);
    }
}

// GoogleTest accepts letters, digits and underscores in these names, so the spaces are removed:
// "INTRO SCREEN" becomes INTROSCREEN.
INSTANTIATE_TEST_SUITE_P (IntroMessageService, PlaceholderScreens, ::testing::ValuesIn (placeholderCases),
                          [] (const auto& info) { return juce::String (info.param.text).removeCharacters (" ").toStdString(); });

//==============================================================================
class PlaceholderScreensInAView : public ::testing::Test, protected qs::test::ScreenRig
{
};

TEST_F (PlaceholderScreensInAView, MessageAndServiceScreensShowWithoutASettingsTab)
{
    Dwis_ScreenView view (processor, 0, *animator);
    view.setBounds (0, 0, 800, 480);

    for (const auto type : { 16, 17 })
    {
        view.setScreenType (type);
        // The screen is fetched again after each change of type, since a pointer from the previous
        // round would refer to the screen of the old type.
        auto* screen = dynamic_cast<QSDW_PlaceholderScreen*> (view.getScreen (Dwis_ScreenView::mainSlot));
        ASSERT_NE (screen, nullptr) << type;
        EXPECT_EQ (screen->getScreenType(), type);
        EXPECT_TRUE (screen->isVisible());
        EXPECT_FALSE (view.isSettingsTabAvailable());
    }
}

TEST_F (PlaceholderScreensInAView, PanelsPaintTheirOwnLook)
{
    QSDW_IntroScr intro (params(), 0);
    QSDW_MsgScr message (params());

    // The casts give both pointers one common type, without which the braced list could not be
    // deduced.
    for (auto* screen : { static_cast<QSDW_PlaceholderScreen*> (&intro), static_cast<QSDW_PlaceholderScreen*> (&message) })
    {
        screen->setBounds (0, 0, 800, 480);
        // The gear is used here without a parent component, so opening the panel must not depend
        // on one.
        clickPlaceholderButton (screen->getGearButton());
    }

    const auto introImage = qs::test::renderComponent (intro.getPanel());
    const auto messageImage = qs::test::renderComponent (message.getPanel());

    // The intro panel's gradient is lighter at the bottom left; the message panel's veil is flat
    // outside its framed content.
    EXPECT_GT (introImage.getPixelAt (4, 470).getPerceivedBrightness(), introImage.getPixelAt (795, 5).getPerceivedBrightness() + 0.05f);
    EXPECT_EQ (messageImage.getPixelAt (4, 470), messageImage.getPixelAt (795, 5));
    // The alpha 0xBF is 191 of 255, about three quarters opaque. The colour beneath it is the
    // 0B0909 that the screens use as background.
    EXPECT_TRUE (qs::test::coloursClose (messageImage.getPixelAt (4, 470), juce::Colour (0xBF0B0909), 2));
}

} // namespace
