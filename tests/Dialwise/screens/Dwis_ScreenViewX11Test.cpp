// A screen view in a real window on the display, beside a cover that stands for what the editor may
// lay over the view without its being a part of the view (a menu of the menu bar, the colour
// picker's window). The real pointer moves through the X server. The view's hover chrome (the close
// button in its corner, the settings tab at its left edge, the dock peeking from its bottom edge)
// goes when the pointer leaves the view for the cover, although the cover lies within the view's
// bounds: the view hears nothing when the pointer later leaves the cover.

#include "Dialwise/screens/Dwis_ScreenView.h"

#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

/** A window standing for the editor: the left side's screen view, and a cover beside it, hidden
    until a test lays it over a part of the view. */
struct ScreenViewX11Window final : public juce::Component
{
    ScreenViewX11Window()
    {
        auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
        viewCalls = calls.get();
        view = std::make_unique<Dwis_ScreenView> (rig.processor, 0, *rig.animator, std::move (calls));
        rig.animator->addActionListener (view.get());
        addAndMakeVisible (*view);
        addChildComponent (cover);

        setBounds (60, 60, 940, 540);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    ~ScreenViewX11Window() override
    {
        rig.animator->removeActionListener (view.get());
        removeAllChildren();
        view.reset();
    }

    void resized() override { view->setBounds (120, 20, 800, 480); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    /** Lays the cover over an area of the view (in the view's space) and shows it. */
    void coverArea (juce::Rectangle<int> area)
    {
        cover.setBounds (area + view->getPosition());
        cover.setVisible (true);
        cover.toFront (false);
    }

    qs::test::ScreenRig rig;
    qs::test::ManualDelayedCalls* viewCalls = nullptr;
    std::unique_ptr<Dwis_ScreenView> view;
    juce::Component cover;
};

class ScreenViewX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        parkPointer();
        window = std::make_unique<ScreenViewX11Window>();
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
    }

    void TearDown() override
    {
        parkPointer();
        window.reset();
        EXPECT_TRUE (qs::test::pumpMessagesUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
    }

    /** The display's pointer in a corner of the display, away from every window of the test. */
    static void parkPointer() { qs::test::xdotool ({ "mousemove", "5", "1075" }); }

    /** Frames until the view's slides have ended, then the animator's messages. */
    bool settle() { return window->rig.finishAnimations(); }

    /** Moves the pointer onto the window beside the view, away from the view and the cover. */
    bool pointBesideTheView() { return qs::test::pointAt (*window, { window->view->getX() - 60, 240 }).has_value(); }

    /** The dock rises to peek under the pointer in the view's bottom band, after its delay. */
    void peekDock()
    {
        auto& view = *window->view;
        ASSERT_TRUE (qs::test::pointAt (view, { 400, 470 }));
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return view.isDockShown(); }));
        ASSERT_TRUE (settle());
        ASSERT_EQ (view.getDockState(), Dwis_ScreenView::dockIdle);
    }

    std::unique_ptr<ScreenViewX11Window> window;
};

} // namespace

TEST_F (ScreenViewX11, TheViewsHoverChromeGoesWhenThePointerLeavesTheViewForWhatLiesOverIt)
{
    auto& view = *window->view;
    view.setScreenType (3);
    ASSERT_TRUE (settle());
    ASSERT_TRUE (view.isCloseButtonPresent());
    ASSERT_TRUE (view.isSettingsTabAvailable());

    // The close button shows in the corner, also on itself; onto the cover over the corner it goes
    // and stays gone when the pointer leaves the cover.
    auto& close = view.getCloseButton();
    ASSERT_TRUE (qs::test::pointAt (view, { 80, 80 }));
    EXPECT_TRUE (close.isVisible());
    ASSERT_TRUE (qs::test::pointAt (close, close.getLocalBounds().getCentre()));
    EXPECT_TRUE (close.isVisible());
    window->coverArea ({ 60, 0, 60, 120 });
    ASSERT_TRUE (qs::test::pointAt (window->cover, window->cover.getLocalBounds().getCentre()));
    EXPECT_FALSE (close.isVisible());
    ASSERT_TRUE (pointBesideTheView());
    EXPECT_FALSE (close.isVisible());
    window->cover.setVisible (false);

    // The settings tab slides in while the pointer is near the left edge, also on the tab itself;
    // onto the cover over the edge below the tab it slides out.
    auto& tab = view.getSettingsTab();
    ASSERT_TRUE (qs::test::pointAt (view, { 10, 400 }));
    ASSERT_TRUE (settle());
    ASSERT_TRUE (tab.isVisible());
    ASSERT_TRUE (qs::test::pointAt (tab, tab.getLocalBounds().getCentre()));
    ASSERT_TRUE (settle());
    EXPECT_TRUE (tab.isVisible());
    window->coverArea ({ 0, 360, 32, 80 });
    ASSERT_TRUE (qs::test::pointAt (window->cover, window->cover.getLocalBounds().getCentre()));
    ASSERT_TRUE (pointBesideTheView());
    ASSERT_TRUE (settle());
    EXPECT_FALSE (tab.isVisible());
    window->cover.setVisible (false);

    // The dock peeks while the pointer is in the bottom band; onto the cover over the band it sinks
    // after its delay.
    peekDock();
    window->coverArea ({ 600, 450, 120, 30 });
    ASSERT_TRUE (qs::test::pointAt (window->cover, window->cover.getLocalBounds().getCentre()));
    EXPECT_EQ (view.getDockState(), Dwis_ScreenView::dockHidePending);
    ASSERT_TRUE (pointBesideTheView());
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! view.isDockShown(); }));
    ASSERT_TRUE (settle());
    window->cover.setVisible (false);

    // A click (on the dock's edge, beside its tab) keeps the dock where it is while the pointer
    // stays over the view; the pointer on the cover over the view has left the view: the dock sinks
    // after its delay.
    peekDock();
    ASSERT_TRUE (qs::test::clickAt (view.getDockHolder(), { 100, 12 }));
    ASSERT_TRUE (view.isInputBlocked());
    ASSERT_EQ (view.getDockState(), Dwis_ScreenView::dockIdle);
    window->coverArea ({ 600, 200, 120, 80 });
    ASSERT_TRUE (qs::test::pointAt (window->cover, window->cover.getLocalBounds().getCentre()));
    EXPECT_EQ (view.getDockState(), Dwis_ScreenView::dockHidePending);
    ASSERT_TRUE (pointBesideTheView());
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! view.isDockShown(); }));
    ASSERT_TRUE (settle());
    window->cover.setVisible (false);

    // The dock opened by its tab, the pointer on it: onto the cover over the view the pointer has
    // left the view, and the dock closes after its delay as it does when the pointer leaves the view.
    window->viewCalls->advance (Dwis_ScreenView::clickBlockMs);
    peekDock();
    juce::Button* dockTab = nullptr;

    for (auto* child : view.getDockHolder().getChildren())
        if (child->getName() == "dock")
            dockTab = dynamic_cast<juce::Button*> (child);

    ASSERT_NE (dockTab, nullptr);
    ASSERT_TRUE (qs::test::clickAt (*dockTab, dockTab->getLocalBounds().getCentre()));
    ASSERT_TRUE (settle());
    ASSERT_TRUE (dockTab->getToggleState());
    ASSERT_EQ (view.getDockState(), Dwis_ScreenView::dockIdle);
    window->coverArea ({ 600, 100, 120, 80 });
    ASSERT_TRUE (qs::test::pointAt (window->cover, window->cover.getLocalBounds().getCentre()));
    EXPECT_EQ (view.getDockState(), Dwis_ScreenView::dockClosePending);
    ASSERT_TRUE (pointBesideTheView());
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! dockTab->getToggleState(); }));
}
