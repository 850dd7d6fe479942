/*
 * Runs the animator against a real window on the test display, and skips where there is none. Each
 * test starts an animation on a child panel, then pumps messages until the animator's own state
 * shows movement or the end, so the display's blanks have to drive it. One test checks the final
 * bounds and alpha, the other deletes the panel in mid-run.
 */
#include "shared/kit/QsVBlankComponentAnimator.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using juce::Component;

/** A top-level window on the test display holding one child to animate. */
struct AnimatorWindow final : public Component
{
    AnimatorWindow()
    {
        setBounds (100, 100, 400, 300);
        addAndMakeVisible (*panel);
        panel->setComponentID ("panel");
        panel->setBounds (10, 10, 80, 40);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    // The window's child list does not own the panel, so reset() destroys it and its destructor
    // takes it out of the window.
    std::unique_ptr<Component> panel = std::make_unique<Component>();
};

class AnimatorX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();
    }
};

TEST_F (AnimatorX11Test, TheDisplaysVerticalBlankDrivesAnAnimationToItsEnd)
{
    AnimatorWindow window;
    juce::QsVBlankComponentAnimator animator;
    const juce::Rectangle<int> target { 250, 200, 120, 60 };

    animator.animateComponent (window.panel.get(), target, 0.6f, 200, false, 0.0, 0.0, 40.0f, false);

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! animator.isAnimating (window.panel.get()); }, 20000))
        << "no vertical blank reached the animation";
    EXPECT_EQ (window.panel->getBounds(), target);
    // Component stores alpha in 8 bits, so the expected value goes through another Component to
    // get the same rounding.
    EXPECT_EQ (window.panel->getAlpha(), [] { Component c; c.setAlpha (0.6f); return c.getAlpha(); }());
}

TEST_F (AnimatorX11Test, DeletingTheComponentWhileTheDisplayAnimatesItIsSafe)
{
    for (const bool useProxy : { false, true })
    {
        AnimatorWindow window;
        juce::QsVBlankComponentAnimator animator;
        const auto start = window.panel->getBounds();

        animator.animateComponent (window.panel.get(), { 250, 200, 80, 40 }, 1.0f, 5000, useProxy, 0.0, 0.0, 0.0f, true);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return animator.getCurrentBounds (window.panel.get()) != start; }, 20000))
            << "no vertical blank reached the animation";

        window.panel.reset();

        // The panel is gone by now, so the wait watches the timer instead of passing its pointer
        // to isAnimating().
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! animator.isTimerRunning(); }, 20000));
        EXPECT_EQ (window.getNumChildComponents(), 0) << "proxy " << useProxy;
    }
}

} // namespace
