/*
 * Tests the panel frame on its own, with no setting rows: the screens here give it a frame area
 * and the tests check how it slides, closes and paints. The sliding form gets an animator and is
 * moved by hand-fed frames, with framesToFinish() running a slide to its end and letting the panel
 * hide. The gear form has no animator and shows or hides at once. Presses are handed straight to
 * the panel's mouseDown, so what decides the outcome is the point's place relative to the frame
 * area and the screen's bottom band flag.
 */
#include "Dialwise/screens/QSDW_SettingsPanelFrame.h"

#include "Dialwise/screens/Dwis_ScreenView.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

/** A screen with a sliding panel, as the device screens have. */
struct PanelScreen final : public juce::Component, public Dwis_ScreenInterface
{
    explicit PanelScreen (juce::QsVBlankComponentAnimator& animator) : Dwis_ScreenInterface (4), panel ("LEVELS", *this, animator)
    {
        setBounds (0, 0, 800, 480);
        addChildComponent (panel);
        panel.setBounds (-801, 0, 800, 480);
        // The frame spans x 70 to 730 and y 10 to 310, so a press at (700, 300) is inside it and
        // one at (10, 400) is outside.
        panel.setFrameArea ({ 70.0f, 10.0f, 660.0f, 300.0f });
        panel.setTitleArea ({ 80.0f, 60.0f, 640.0f, 40.0f });
    }

    juce::Component& getScreenComponent() override { return *this; }
    void showSettingsPanel (bool show) override { panel.slide (show); }
    juce::Component* getSettingsPanel() override { return &panel; }
    bool hasSettingsPanel() const override { return true; }

    QSDW_SettingsPanelFrame panel;
};

class SettingsPanelFrameTest : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    SettingsPanelFrameTest() : screen (*animator) {}

    /** Frames of 10 ms until the slide is over, then the animator's check and messages. */
    int framesToFinish()
    {
        int ms = 0;

        while (animator->isAnimating (&screen.panel) && ms < 2000)
        {
            frames.frame (10);
            ms += 10;

            // Stops on arrival even if the animator still reports the panel as animating; the
            // timer callback below is left to finish the slide.
            if (screen.panel.getX() == (screen.panel.isShownOrShowing() ? 0 : -801))
                break;
        }

        frames.frame (10);
        animator->timerCallback();
        qs::test::pumpPendingMessages();
        return ms;
    }

    PanelScreen screen;
};

TEST_F (SettingsPanelFrameTest, SlidesInAndOutIn250MsEndingExactlyInPlace)
{
    screen.showSettingsPanel (true);
    qs::test::pumpPendingMessages();
    EXPECT_TRUE (screen.panel.isVisible());

    // The three frames add up to the slide's 250 ms: 10 + 125 is just past half way, and 115 more
    // must land exactly on 0.
    frames.frame (10);
    frames.frame (125);
    EXPECT_GT (screen.panel.getX(), -801);
    EXPECT_LT (screen.panel.getX(), 0);

    frames.frame (115);
    EXPECT_EQ (screen.panel.getX(), 0);
    framesToFinish();
    EXPECT_EQ (screen.panel.getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
    EXPECT_TRUE (screen.panel.isVisible());

    screen.showSettingsPanel (false);
    framesToFinish();
    EXPECT_EQ (screen.panel.getBounds(), juce::Rectangle<int> (-801, 0, 800, 480));
    EXPECT_FALSE (screen.panel.isVisible());
}

TEST_F (SettingsPanelFrameTest, ReversingAHalfFinishedSlideTakesAsLongAsItRan)
{
    screen.showSettingsPanel (true);
    frames.frame (10);
    frames.frame (100);
    const auto reachedX = screen.panel.getX();
    ASSERT_GT (reachedX, -801);

    // The slide in had run 10 + 100 = 110 ms. After 10 + 45 = 55 ms back the panel is between its
    // hidden place and the point it had reached, and the last 55 ms complete the 110.
    screen.showSettingsPanel (false);
    frames.frame (10);
    frames.frame (45);
    EXPECT_GT (screen.panel.getX(), -801);
    EXPECT_LT (screen.panel.getX(), reachedX);
    frames.frame (55); // 110 ms: as long as the first slide had run
    EXPECT_EQ (screen.panel.getX(), -801);
}

TEST_F (SettingsPanelFrameTest, APressOutsideTheFrameClosesThePanelAndSwitchesTheTabOff)
{
    Dwis_ScreenView view (processor, 0, *animator);
    view.setBounds (0, 0, 800, 480);
    view.getMeterHolder().addAndMakeVisible (screen);
    view.getSettingsTab().setToggleState (true, juce::dontSendNotification);

    screen.showSettingsPanel (true);
    framesToFinish();
    ASSERT_EQ (screen.panel.getX(), 0);

    // Inside the frame (on a label or an empty spot) nothing closes; in the bottom band neither.
    for (const auto point : { juce::Point<float> (100.0f, 20.0f), juce::Point<float> (700.0f, 300.0f) })
    {
        screen.panel.mouseDown (qs::test::makeMouseEvent (screen.panel, point));
        EXPECT_TRUE (screen.panel.isShownOrShowing());
    }

    // The point (10, 470) is outside the frame and would close the panel; the flag alone keeps it
    // open. It is cleared again before the press that has to close.
    screen.setInBottomBand (true);
    screen.panel.mouseDown (qs::test::makeMouseEvent (screen.panel, { 10.0f, 470.0f }));
    EXPECT_TRUE (screen.panel.isShownOrShowing());
    screen.setInBottomBand (false);

    screen.panel.mouseDown (qs::test::makeMouseEvent (screen.panel, { 10.0f, 400.0f }));
    EXPECT_FALSE (screen.panel.isShownOrShowing());
    EXPECT_FALSE (view.getSettingsTab().getToggleState());
    framesToFinish();
    EXPECT_EQ (screen.panel.getX(), -801);
    EXPECT_FALSE (screen.panel.isVisible());

    // Detaches the fixture's screen before the local view goes out of scope.
    view.getMeterHolder().removeChildComponent (&screen);
}

TEST_F (SettingsPanelFrameTest, PaintsTheGradientTitleBarAndTitle)
{
    screen.panel.setBounds (0, 0, 800, 480);
    const auto image = qs::test::renderComponent (screen.panel);

    // The title bar's dark fill, away from its text; the panel's corner outside the rounded path.
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (85, 65), juce::Colour (0xFF090909), 2));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (400, 300).getAlpha(), 200);
    // The region is exactly the title area, so a pixel that differs from the bar's fill shows that
    // the title was drawn on it.
    EXPECT_GT (qs::test::countPixelsDifferentFrom (image, juce::Colour (0xFF090909), 8, { 80, 60, 640, 40 }), 0);
}

// A plain TEST without the rig: this form needs no animator, frames or pumped messages, so each
// effect is checked right after the call.
TEST (SettingsPanelFrameGear, OpensOverItsScreenAtOnceAndAPressOutsideTheFrameHidesItAtOnce)
{
    struct GearScreen final : public juce::Component, public Dwis_ScreenInterface
    {
        GearScreen() : Dwis_ScreenInterface (2), panel ("Metro Settings", *this)
        {
            setBounds (0, 0, 800, 480);
            addChildComponent (panel);
            panel.setBounds (0, 0, 800, 480);
            panel.setFrameArea ({ 170.0f, 10.0f, 460.0f, 460.0f });
        }

        juce::Component& getScreenComponent() override { return *this; }

        QSDW_SettingsPanelFrame panel;
    };

    // Declared first and so destroyed last: JUCE's component destructor takes each child out of
    // its parent while the parent still exists.
    juce::Component parent;
    GearScreen screen;
    juce::Component sibling;
    parent.addAndMakeVisible (screen);
    parent.addAndMakeVisible (sibling);
    auto& panel = screen.panel;
    EXPECT_FALSE (panel.isSliding());

    panel.openOverScreen();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.isAlwaysOnTop());
    EXPECT_EQ (parent.getChildComponent (parent.getNumChildComponents() - 1), &screen) << "the screen came to the front";

    // Without an animator, slide must change neither the visibility nor the bounds.
    panel.slide (false);
    EXPECT_TRUE (panel.isVisible()) << "a gear panel does not slide";
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 800, 480));

    for (const auto point : { juce::Point<float> (175.0f, 15.0f), juce::Point<float> (620.0f, 465.0f) })
    {
        panel.mouseDown (qs::test::makeMouseEvent (panel, point));
        EXPECT_TRUE (panel.isVisible()) << point.toString();
    }

    screen.setInBottomBand (true);
    panel.mouseDown (qs::test::makeMouseEvent (panel, { 100.0f, 470.0f }));
    EXPECT_TRUE (panel.isVisible()) << "the pointer in the view's bottom band";
    screen.setInBottomBand (false);

    // Left of the frame, which starts at x 170. Closing hides the panel and drops its
    // always-on-top state but leaves the bounds over the screen, ready for the next opening.
    panel.mouseDown (qs::test::makeMouseEvent (panel, { 100.0f, 200.0f }));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (panel.isAlwaysOnTop());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
}

} // namespace
