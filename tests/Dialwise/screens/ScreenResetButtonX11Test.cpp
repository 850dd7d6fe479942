// The reset buttons of the VU screen (dBFS style) and the levels screen in a real window on the
// display, held as the screen view holds them: the screen and its settings panel side by side in a
// holder, the view's settings tab beside the holder over the screen's left edge. The real pointer
// moves through the X server. A button shows only while the pointer is over its screen near it: a
// tab or a panel lying over the screen takes the pointer off the screen though it stays within the
// screen's bounds, and the screen hears nothing when the pointer later leaves that.

#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

/** A screen type with a reset button: where the pointer is near the button (in the screen's
    space), and the button, the screen's flag for it and the animator that fades it. */
struct ResetButtonX11Case
{
    const char* name;
    int screenType;
    juce::Point<int> nearButton;
    std::function<juce::Component& (Dwis_ScreenInterface&)> button;
    std::function<bool (Dwis_ScreenInterface&)> wanted;
    std::function<juce::QsVBlankComponentAnimator& (Dwis_ScreenInterface&)> animator;
};

QSDW_VuScr& resetButtonX11Vu (Dwis_ScreenInterface& s) { return dynamic_cast<QSDW_VuScr&> (s); }
QSDW_LevelsScr& resetButtonX11Levels (Dwis_ScreenInterface& s) { return dynamic_cast<QSDW_LevelsScr&> (s); }

const ResetButtonX11Case resetButtonX11Cases[] {
    { "VU screen, dBFS style", 14, { 400, 110 },
      [] (Dwis_ScreenInterface& s) -> juce::Component& { return *resetButtonX11Vu (s).getResetButton(); },
      [] (Dwis_ScreenInterface& s) { return resetButtonX11Vu (s).isResetButtonWanted(); },
      [] (Dwis_ScreenInterface& s) -> juce::QsVBlankComponentAnimator& { return resetButtonX11Vu (s).getPanelAnimator(); } },
    { "levels screen", 4, { 400, 300 },
      [] (Dwis_ScreenInterface& s) -> juce::Component& { return resetButtonX11Levels (s).getResetClipsButton(); },
      [] (Dwis_ScreenInterface& s) { return resetButtonX11Levels (s).isResetButtonShown(); },
      [] (Dwis_ScreenInterface& s) -> juce::QsVBlankComponentAnimator& { return resetButtonX11Levels (s).getAnimator(); } },
};

/** A window standing for the editor: a holder like the screen view's, with the screen of a type and
    its settings panel (hidden beyond the holder's left edge until it slides in), and a tab beside
    the holder where the view's settings tab comes over the screen, hidden at first. */
struct ResetButtonX11Window final : public juce::Component
{
    explicit ResetButtonX11Window (int screenType)
    {
        // The processor's default routing, a second after it starts, would change the screen settings.
        processor.getNodesManager().cancelDefaultRouting();
        processor.getDwisParamsManager().setNaParam (nullptr, 346, 3); // the VU style with the button
        screen = createScreen (screenType, 0, QSDW_MeterContext::of (processor, animator));

        holder.addAndMakeVisible (screen->getScreenComponent());
        holder.addAndMakeVisible (*screen->getSettingsPanel());
        screen->getSettingsPanel()->toFront (false);
        addAndMakeVisible (holder);
        addChildComponent (tab);

        setBounds (60, 60, 940, 520);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    ~ResetButtonX11Window() override
    {
        holder.removeAllChildren();
        screen.reset();
    }

    void resized() override
    {
        holder.setBounds (120, 20, 800, 480);
        screen->getScreenComponent().setTopLeftPosition (0, 0);
        tab.setBounds (holder.getX(), holder.getY() + 140, 32, 200);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    qs::test::QuietProcessor processor;
    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator { frames };
    std::unique_ptr<Dwis_ScreenInterface> screen;
    juce::Component holder, tab;
};

class ScreenResetButtonX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        parkPointer();
    }

    void TearDown() override
    {
        parkPointer();
        window.reset();
        EXPECT_TRUE (qs::test::pumpMessagesUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
    }

    /** The display's pointer in a corner of the display, away from every window of the test. */
    static void parkPointer() { qs::test::xdotool ({ "mousemove", "5", "1075" }); }

    std::unique_ptr<ResetButtonX11Window> window;
};

} // namespace

TEST_F (ScreenResetButtonX11, TheResetButtonShowsOnlyWhileThePointerIsOverItsScreenWhateverComesOverIt)
{
    for (const auto& c : resetButtonX11Cases)
    {
        SCOPED_TRACE (c.name);
        parkPointer();
        window = std::make_unique<ResetButtonX11Window> (c.screenType);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));

        auto& screen = *window->screen;
        auto& screenComponent = screen.getScreenComponent();
        auto& panel = *screen.getSettingsPanel();
        auto& tab = window->tab;
        const auto wanted = [&] { return c.wanted (screen); };
        const juce::Point<int> outside { window->holder.getX() - 60, tab.getBounds().getCentreY() };

        // Frames until the fades and slides have ended, then the animator's messages.
        const auto settle = [&]
        {
            for (int i = 0; i < 40; ++i)
                window->frames.frame (16);

            c.animator (screen).timerCallback();
            qs::test::pumpPendingMessages();
        };

        const auto buttonShown = [&] { return c.button (screen).isVisible() && c.button (screen).getAlpha() == 1.0f; };
        const auto buttonGone = [&] { return ! c.button (screen).isVisible() || c.button (screen).getAlpha() == 0.0f; };

        // Near the button over the screen it fades in.
        ASSERT_TRUE (qs::test::pointAt (screenComponent, c.nearButton));
        EXPECT_TRUE (wanted());
        settle();
        EXPECT_TRUE (buttonShown());

        // Onto the tab over the screen's edge: the pointer is on the tab, within the screen's bounds,
        // and leaving the tab outward is no exit the screen hears.
        tab.setVisible (true);
        ASSERT_TRUE (qs::test::pointAt (tab, tab.getLocalBounds().getCentre()));
        EXPECT_FALSE (wanted());
        ASSERT_TRUE (qs::test::pointAt (*window, outside));
        settle();
        EXPECT_FALSE (wanted());
        EXPECT_TRUE (buttonGone());
        tab.setVisible (false);

        // The panel slides in over the screen under a pointer that does not move: it fades out; the
        // panel slides out again: the screen is under the pointer again and it fades in.
        ASSERT_TRUE (qs::test::pointAt (screenComponent, c.nearButton));
        ASSERT_TRUE (wanted());
        screen.showSettingsPanel (true);
        settle();
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return panel.isMouseOver (true); }));
        EXPECT_FALSE (wanted());
        settle();
        EXPECT_TRUE (buttonGone());

        screen.showSettingsPanel (false);
        settle();
        EXPECT_TRUE (qs::test::pumpMessagesUntil (wanted));
        settle();
        EXPECT_TRUE (buttonShown());

        // The panel slides in under the pointer, the pointer leaves while it is open, the panel
        // slides out: nothing brings the button back.
        screen.showSettingsPanel (true);
        settle();
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return panel.isMouseOver (true); }));
        ASSERT_TRUE (qs::test::pointAt (*window, outside));
        screen.showSettingsPanel (false);
        settle();
        EXPECT_FALSE (wanted());
        EXPECT_TRUE (buttonGone());

        parkPointer();
        window.reset();
    }
}
