/*
 * Tests the component animator frame by frame under a clock the tests control. animateComponent()
 * creates a task or retargets the component's existing one; each frame moves the component, or a
 * snapshot proxy standing in for it; a separate timer check then removes finished tasks and sends
 * the end message. The tests call timerCallback() themselves, so the moment of that check is under
 * their control, whereas messages reach the log only when the message loop is pumped. Later tests
 * cancel, or delete the animator, the component or its parent, in the middle of an animation, and
 * run some cases on the display's frame source, which delivers nothing without a window.
 */
#include "shared/kit/QsVBlankComponentAnimator.h"

#include "shared/kit/QsProxyComponent.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using juce::Component;
using juce::Rectangle;
using Animator = juce::QsVBlankComponentAnimator;

/** Records the animator's messages in the order they arrive. */
struct MessageLog final : public juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    /** Pumps the message loop until `count` messages arrived. */
    bool waitFor (int count)
    {
        return qs::test::pumpMessagesUntil ([this, count] { return messages.size() >= count; });
    }

    juce::StringArray messages;
};

/** The alpha a component reports after setAlpha (a): opacity is kept in 8 bits. */
float storedAlpha (float a)
{
    Component probe;
    probe.setAlpha (a);
    return probe.getAlpha();
}

class AnimatorTest : public ::testing::Test
{
protected:
    AnimatorTest()
    {
        parent.setBounds (0, 0, 600, 400);
        parent.addAndMakeVisible (panel);
        panel.setComponentID ("panel");
        panel.setBounds (start);
        animator.addActionListener (&log);
    }

    // The log is declared after the animator and so destroyed before it; the animator must not be
    // left with a pointer to it.
    ~AnimatorTest() override { animator.removeActionListener (&log); }

    /** Frames of 16 ms until the task is finished, then the timer check. */
    void finish()
    {
        // Rounded bounds can already match the target shortly before the time is up, so one more
        // frame follows before the check that removes the task.
        frames.framesUntil ([this] { return panel.getBounds() == target || ! animator.isAnimating (&panel); });
        frames.frame (16);
        animator.timerCallback();
    }

    // The distances give round values halfway: x moves by 200, the width grows by 40 and the
    // height by 20, so the middle is (110, 10, 120, 60).
    const Rectangle<int> start { 10, 10, 100, 50 };
    const Rectangle<int> target { 210, 10, 140, 70 };
    // The animator keeps using the frame source and the components, so they are declared before it
    // and outlive it.
    qs::test::ManualFrameSource frames;
    Component parent, panel;
    Animator animator { frames };
    MessageLog log;
};

TEST_F (AnimatorTest, EveryPathEndsExactlyAtTheFinalBoundsAndAlpha)
{
    struct Case
    {
        const char* name;
        float curve;
        bool bezier;
        bool useProxy;
    };

    for (const auto& c : { Case { "straight", 0.0f, true, false }, Case { "bezier", 40.0f, true, false },
                           Case { "arc", 0.0f, false, false }, Case { "flat arc", -250.0f, false, false },
                           Case { "straight with proxy", 0.0f, true, true }, Case { "arc with proxy", 30.0f, false, true } })
    {
        SCOPED_TRACE (c.name);
        // The previous case left the panel at the target with alpha 0.2, so both are put back.
        panel.setBounds (start);
        panel.setAlpha (1.0f);

        animator.animateComponent (&panel, target, 0.2f, 250, c.useProxy, 0.0, 0.0, c.curve, c.bezier);

        // 50 frames of 7 ms make 350 ms, well past the 250 ms duration. No frame falls exactly on
        // the end, as they go from 245 to 252 ms, so the final values must be set exactly rather
        // than merely approached.
        for (int i = 0; i < 50; ++i)
            frames.frame (7);

        animator.timerCallback();

        EXPECT_EQ (panel.getBounds(), target);
        EXPECT_EQ (panel.getAlpha(), storedAlpha (0.2f));
        EXPECT_TRUE (panel.isVisible());
        EXPECT_FALSE (animator.isAnimating (&panel));
        EXPECT_EQ (parent.getNumChildComponents(), 1) << "the proxy is gone";
    }
}

TEST_F (AnimatorTest, StraightMovementFollowsTheEasedProgress)
{
    animator.animateComponent (&panel, target, 1.0f, 250, false, 0.0, 0.0, 0.0f, true);

    // With both speeds 0 the progress is 2p^2 up to the middle, so at 125 ms half the way is done.
    frames.frame (25);
    frames.frame (100);
    EXPECT_EQ (animator.getElapsedMs (&panel), 125);
    EXPECT_EQ (panel.getBounds(), Rectangle<int> (110, 10, 120, 60));
    EXPECT_EQ (animator.getCurrentBounds (&panel), panel.getBounds());
}

TEST_F (AnimatorTest, BezierBowsSidewaysByTheCurve)
{
    const Rectangle<int> across { 210, 10, 100, 50 };
    animator.animateComponent (&panel, across, 1.0f, 250, false, 0.0, 0.0, 50.0f, true);

    // Control point (110, 60): at half the eased time the curve is at 0.25 S + 0.5 C + 0.25 D.
    frames.frame (125);
    // With S.y = D.y = 10 and C.y = 60 the height is 2.5 + 30 + 2.5 = 35, so the path is displaced
    // by half the curve value at its middle.
    EXPECT_EQ (panel.getBounds(), Rectangle<int> (110, 35, 100, 50));
}

TEST_F (AnimatorTest, ArcsRunOnTheirCircle)
{
    struct Case
    {
        float curve;
        juce::Point<float> centre;
        float radius;
        juce::Point<int> middle;
    };

    // From (10, 10) to (210, 10): radius max (100, |curve|); a positive curve bends downwards (y down).
    const auto k = std::sqrt (250.0f * 250.0f - 100.0f * 100.0f);
    // Half the distance is 100, so a curve of 60 is too small to count and gives the same half
    // circle as 0. For 250, k is about 229.1: the centre lies that far above or below the line,
    // and the middle of the path rounds to y = 31 for -250 and y = -11 for 250.
    for (const auto& c : { Case { 0.0f, { 110.0f, 10.0f }, 100.0f, { 110, 110 } },
                           Case { 60.0f, { 110.0f, 10.0f }, 100.0f, { 110, 110 } },
                           Case { -250.0f, { 110.0f, 10.0f - k }, 250.0f, { 110, juce::roundToInt (10.0f - k + 250.0f) } },
                           Case { 250.0f, { 110.0f, 10.0f + k }, 250.0f, { 110, juce::roundToInt (10.0f + k - 250.0f) } } })
    {
        SCOPED_TRACE (c.curve);
        panel.setBounds (start);
        // 256 ms are exactly 16 frames of 16 ms, so the eighth frame, i == 7, falls on the middle
        // of the path.
        animator.animateComponent (&panel, start.withX (210), 1.0f, 256, false, 0.0, 0.0, c.curve, false);

        for (int i = 0; i < 16; ++i)
        {
            frames.frame (16);
            const auto distance = panel.getPosition().toFloat().getDistanceFrom (c.centre);
            // Positions are whole pixels, so the distance from the centre can be off by a fraction
            // of a pixel.
            EXPECT_NEAR (distance, c.radius, 1.0f) << "frame " << i;

            if (i == 7)
            {
                EXPECT_EQ (panel.getPosition(), c.middle);
            }
        }

        // Ends the task, so the next case begins a new animation instead of retargeting this one.
        animator.cancelAnimation (&panel);
    }
}

TEST_F (AnimatorTest, ArcWithoutDistanceOnlyResizes)
{
    const auto bigger = start.withSize (200, 150);
    // Start and end position are the same, so there is no chord to build a circle on, and the
    // curve of 80 must not move the panel.
    animator.animateComponent (&panel, bigger, 1.0f, 200, false, 0.0, 0.0, 80.0f, false);

    // 160 of the 200 ms pass here, so the position is checked while the size is still changing.
    for (int i = 0; i < 10; ++i)
    {
        frames.frame (16);
        EXPECT_EQ (panel.getPosition(), start.getPosition());
    }

    finish();
    EXPECT_EQ (panel.getBounds(), bigger);
}

TEST_F (AnimatorTest, StartEndAndCancelMessagesCarryTheComponentIdInOrder)
{
    Component other;
    other.setComponentID ("other");
    parent.addAndMakeVisible (other);

    animator.animateComponent (&panel, target, 1.0f, 100, false, 0.0, 0.0, 0.0f, true);
    animator.animateComponent (&other, target, 1.0f, 100, false, 0.0, 0.0, 0.0f, true);
    animator.cancelAnimation (&other);
    finish();

    // Messages are delivered asynchronously, so the log stays incomplete until the loop has been
    // pumped.
    ASSERT_TRUE (log.waitFor (4));
    EXPECT_EQ (log.messages, juce::StringArray ({ "AnimStart: panel", "AnimStart: other", "AnimCancelled: other",
                                                  "AnimEnd: panel" }));
    EXPECT_FALSE (animator.isTimerRunning()) << "no task left";

    animator.cancelAnimation (&other);
    animator.cancelAnimation (nullptr);
    // Gives an unwanted message the chance to arrive before the count is checked.
    qs::test::pumpPendingMessages();
    EXPECT_EQ (log.messages.size(), 4) << "cancelling without an animation says nothing";
}

TEST_F (AnimatorTest, ATaskForTheSameComponentIsRetargetedNotDuplicated)
{
    animator.animateComponent (&panel, target, 1.0f, 250, false, 0.0, 0.0, 0.0f, true);
    animator.animateComponent (&panel, target.withX (300), 1.0f, 250, false, 0.0, 0.0, 0.0f, true);
    // The second call changed the existing task, so the panel still has a single attachment to the
    // frame source.
    EXPECT_EQ (frames.getNumAttachments(), 1);

    // At 100 of 250 ms the eased progress is 2 * 0.4 * 0.4 = 0.32, so x is 10 + 0.32 * 290, about
    // 103. The way back to 10 therefore passes x = 56.5 at half time.
    frames.frame (100);
    const auto reached = animator.getCurrentBounds (&panel);
    animator.animateComponent (&panel, start, 1.0f, 100, false, 0.0, 0.0, 0.0f, true);
    EXPECT_EQ (animator.getElapsedMs (&panel), 0) << "timing restarts from the present bounds";

    frames.frame (50);
    EXPECT_NEAR (panel.getX(), (reached.getX() + start.getX()) / 2.0, 0.5) << "half way back from where it was";

    finish();
    ASSERT_TRUE (log.waitFor (2));
    // Three calls give a single start message, because retargeting does not announce a new start.
    EXPECT_EQ (log.messages, juce::StringArray ({ "AnimStart: panel", "AnimEnd: panel" }));
    EXPECT_EQ (panel.getBounds(), start);
}

TEST_F (AnimatorTest, AProxyMovesInsteadOfTheComponentAndGoesAfterwards)
{
    animator.animateComponent (&panel, target, 1.0f, 200, true, 0.0, 0.0, 0.0f, true);

    ASSERT_EQ (parent.getNumChildComponents(), 2);
    // Child 0 is the rearmost in JUCE's order, so the proxy takes the place just below the panel.
    auto* proxy = dynamic_cast<juce::QsProxyComponent*> (parent.getChildComponent (0));
    ASSERT_NE (proxy, nullptr) << "the proxy sits directly behind the component";
    EXPECT_TRUE (proxy->isVisible());
    EXPECT_FALSE (panel.isVisible());
    // The snapshot covers the panel at its full size, 100 by 50, starting at the origin.
    EXPECT_EQ (proxy->getSnapshot().getBounds(), panel.getLocalBounds());

    frames.frame (100);
    EXPECT_EQ (panel.getBounds(), start) << "only the snapshot moves";
    EXPECT_NE (proxy->getBounds(), start);

    finish();
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), target);
}

TEST_F (AnimatorTest, CancellingAProxiedAnimationShowsTheComponentWhereItWas)
{
    animator.animateComponent (&panel, target, 1.0f, 200, true, 0.0, 0.0, 0.0f, true);
    frames.frame (100);
    animator.cancelAnimation (&panel);

    EXPECT_EQ (parent.getNumChildComponents(), 1);
    EXPECT_TRUE (panel.isVisible());
    // Only the proxy had moved, so cancelling leaves the panel at its starting bounds instead of
    // taking it to the target or to where the proxy was.
    EXPECT_EQ (panel.getBounds(), start);
    EXPECT_FALSE (animator.isTimerRunning());
}

TEST_F (AnimatorTest, FadingFollowsTheSpeedProfileAndEndsExactly)
{
    // Fading without moving; start speed 1, end speed 0: k = 4 / 3, so the first half runs faster.
    animator.animateComponent (&panel, start, 0.0f, 200, false, 1.0, 0.0, 0.0f, true);
    frames.frame (100);
    const auto k = 4.0 / 3.0;
    // Gives 0.5 * 4 / 3, about 0.667, so the alpha is near 0.333 at half time. With both speeds 0
    // it would be 0.5. The tolerance is one step of the 8-bit alpha.
    const auto progress = 0.5 * (k + 0.5 * (k - k));
    EXPECT_NEAR (panel.getAlpha(), 1.0 - progress, 1.0 / 255.0);

    finish();
    EXPECT_EQ (panel.getAlpha(), 0.0f);
}

TEST_F (AnimatorTest, ZeroDurationEndsAtTheFirstFrameOneMillisecondLater)
{
    // Zero and negative durations both behave like 1 ms: a frame without elapsed time moves
    // nothing, and one millisecond later the target is reached.
    for (const int duration : { 0, -40 })
    {
        panel.setBounds (start);
        animator.animateComponent (&panel, target, 1.0f, duration, false, 0.0, 0.0, 0.0f, true);
        frames.frame (0);
        EXPECT_EQ (panel.getBounds(), start);
        frames.frame (1);
        EXPECT_EQ (panel.getBounds(), target);
        animator.timerCallback();
        EXPECT_FALSE (animator.isAnimating (&panel));
    }
}

TEST_F (AnimatorTest, NothingToDoEndsAtTheFirstFrameAndTheNextCheck)
{
    // Bounds and alpha already match, yet a task is still created. It ends after the first frame
    // instead of lasting the 500 ms, and listeners get both messages.
    animator.animateComponent (&panel, start, 1.0f, 500, false, 0.0, 0.0, 0.0f, true);
    animator.timerCallback();
    EXPECT_TRUE (animator.isAnimating (&panel)) << "busy until a frame found it finished";

    frames.frame (16);
    animator.timerCallback();
    EXPECT_FALSE (animator.isAnimating (&panel));
    ASSERT_TRUE (log.waitFor (2));
    EXPECT_EQ (log.messages[1], "AnimEnd: panel");
}

TEST_F (AnimatorTest, TheClockMayWrapDuringAnAnimation)
{
    // The clock stands 16 ms before the 32-bit limit, so after 125 ms it reads 109. Elapsed time
    // must come from an unsigned difference, which still gives 125; comparing the raw values would
    // see time run backwards.
    frames.now = 0xFFFFFFF0u;
    animator.animateComponent (&panel, target, 1.0f, 250, false, 0.0, 0.0, 0.0f, true);
    frames.frame (125);
    EXPECT_EQ (animator.getElapsedMs (&panel), 125);
    EXPECT_EQ (panel.getX(), 110);
}

TEST_F (AnimatorTest, CancelAllDeletesEveryTaskSilently)
{
    animator.animateComponent (&panel, target, 1.0f, 200, true, 0.0, 0.0, 0.0f, true);
    animator.cancelAllAnimations();

    EXPECT_FALSE (animator.isAnimating (&panel));
    EXPECT_FALSE (animator.isTimerRunning());
    // The frame source must hold no attachment to a deleted task. The proxy is gone as well, and
    // the panel is visible again.
    EXPECT_EQ (frames.getNumAttachments(), 0);
    EXPECT_TRUE (panel.isVisible());
    ASSERT_TRUE (log.waitFor (1));
    // Without this extra pumping a late cancel or end message would go unnoticed.
    qs::test::pumpPendingMessages();
    EXPECT_EQ (log.messages, juce::StringArray ({ "AnimStart: panel" }));
}

TEST_F (AnimatorTest, MessageKindsAreMatchedByPrefix)
{
    // Prefixes are case-sensitive and must be complete, so "animstart: a" and "Anim" match
    // nothing. The text after the prefix may be empty, as it is in the end message for a deleted
    // component.
    const std::pair<const char*, int> cases[] = {
        { "AnimStart: a", Animator::animStart },         { "AnimEnd: ", Animator::animEnd },
        { "AnimCancelled: x", Animator::animCancelled }, { "AnimAllCancelled", Animator::animAllCancelled },
        { "AnimSequenceStart: s", Animator::animSequenceStart }, { "AnimSequenceEnd", Animator::animSequenceEnd },
        { "", Animator::otherMessage },                  { "animstart: a", Animator::otherMessage },
        { "Anim", Animator::otherMessage },
    };

    for (const auto& [message, kind] : cases)
        EXPECT_EQ (Animator::getAnimatorMessageKind (message), kind) << message;
}

TEST_F (AnimatorTest, QueriesWithoutAnAnimationGiveEmptyAnswers)
{
    EXPECT_FALSE (animator.isAnimating (&panel));
    EXPECT_FALSE (animator.isAnimating (nullptr));
    EXPECT_EQ (animator.getElapsedMs (&panel), 0);
    EXPECT_EQ (animator.getCurrentBounds (&panel), Rectangle<int>());
    // A null component is ignored: no task is created, so the timer does not start.
    animator.animateComponent (nullptr, target, 1.0f, 100, false, 0.0, 0.0, 0.0f, true);
    EXPECT_FALSE (animator.isTimerRunning());
}

//==============================================================================
/** A component whose move during a frame runs an action (cancelling its own animation, deleting
    the animator) once. */
struct ReactingComponent final : public Component
{
    void moved() override
    {
        // The action is taken out of the member before it runs, so a move that it causes does not
        // start it again.
        if (auto action = std::exchange (onMoved, nullptr))
            action();
    }

    std::function<void()> onMoved;
};

TEST (AnimatorCallbacks, AFrameSurvivesACallbackThatCancelsOrDeletesTheAnimator)
{
    qs::test::ManualFrameSource frames;
    Component parent;
    ReactingComponent panel;
    parent.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 50, 50);

    // Held by pointer so that it can be deleted from inside one of its own frames.
    auto animator = std::make_unique<Animator> (frames);
    animator->animateComponent (&panel, { 100, 0, 50, 50 }, 0.5f, 200, false, 0.0, 0.0, 0.0f, true);
    // The first frame moves the panel, which cancels its own task while the animator is still
    // working on that frame.
    panel.onMoved = [&] { animator->cancelAnimation (&panel); };
    frames.frame (50);
    EXPECT_FALSE (animator->isAnimating (&panel));

    animator->animateComponent (&panel, { 0, 0, 50, 50 }, 1.0f, 200, true, 0.0, 0.0, 20.0f, false);
    auto* proxy = parent.getChildComponent (0);
    ASSERT_NE (proxy, &panel);
    frames.frame (30);

    // The proxy is what moves; make it delete the animator through a listener on its move.
    struct OnMove final : public juce::ComponentListener
    {
        void componentMovedOrResized (Component&, bool, bool) override
        {
            if (auto action = std::exchange (run, nullptr))
                action();
        }
        std::function<void()> run;
    } onMove;
    // Resetting the pointer deletes the animator and its proxy while both are still on the call
    // stack. Neither the frame nor the proxy's move may touch their members after the callback
    // returns.
    onMove.run = [&] { animator.reset(); };
    proxy->addComponentListener (&onMove);
    frames.frame (30);

    EXPECT_EQ (animator, nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 1) << "deleting the animator deletes the proxy";
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (frames.getNumAttachments(), 0);
}

//==============================================================================
// Deleting an animated component, or its parent with it, at any moment of its animation. The
// display source attaches JUCE's vertical-blank attachment, which must not outlive its component;
// the sanitizer build checks that no freed memory is touched.

enum class Deleted
{
    component,          // the component alone
    ownerWithComponent, // its parent, which owns it and deletes it while going
    parentOnly          // its parent alone; the component lives on without one
};

struct DeletionCase
{
    bool displayFrames; // JUCE's vertical-blank attachment (no frames headless) or the manual source
    bool useProxy;
    Deleted deleted;
    int framesBefore;   // frames of 16 ms before the deletion; 40 is past the end
};

/** A parent that owns its child, as editors and screens own theirs. */
struct Owner final : public Component
{
    Owner()
    {
        child = std::make_unique<Component>();
        addAndMakeVisible (*child);
    }

    // As a member, the child is destroyed before the Component base of its owner, so it leaves
    // while that base still exists.
    std::unique_ptr<Component> child;
};

class AnimatorDeletionTest : public ::testing::TestWithParam<DeletionCase>
{
};

TEST_P (AnimatorDeletionTest, DeletingTheComponentOrItsParentIsSafeAtAnyMoment)
{
    const auto c = GetParam();
    qs::test::ManualFrameSource manual;
    // Both sources are used through their common base. In the display cases manual.frame() has no
    // effect on the animation.
    auto& frames = c.displayFrames ? juce::QsAnimationFrameSource::getDisplayFrames()
                                   : static_cast<juce::QsAnimationFrameSource&> (manual);

    Component grandParent;
    auto owner = std::make_unique<Owner>();
    grandParent.addAndMakeVisible (*owner);
    owner->setBounds (0, 0, 400, 300);
    auto* panel = owner->child.get();
    std::unique_ptr<Component> orphan;
    panel->setComponentID ("doomed");
    panel->setBounds (10, 10, 80, 40);

    Animator animator (frames);
    MessageLog log;
    animator.addActionListener (&log);
    animator.animateComponent (panel, { 200, 100, 80, 40 }, 0.5f, 500, c.useProxy, 0.0, 0.0, 25.0f, false);

    // Of 500 ms, 15 frames cover 240 and 40 frames cover 640. In the last case the movement is
    // over but the timer check has not run, so a finished task still exists when the component is
    // deleted.
    for (int i = 0; i < c.framesBefore; ++i)
        manual.frame (16);

    switch (c.deleted)
    {
        case Deleted::component:          owner->child.reset(); break;
        case Deleted::ownerWithComponent: owner.reset(); break;
        // The child is moved out first, otherwise it would be deleted along with its owner.
        case Deleted::parentOnly:         orphan = std::move (owner->child); owner.reset(); break;
    }

    // Another 640 ms outlast the animation even if no frame ran before the deletion. For a deleted
    // component they show that a frame copes with its absence.
    for (int i = 0; i < 40; ++i)
        manual.frame (16);

    juce::StringArray expected { "AnimStart: doomed" };

    if (c.deleted != Deleted::parentOnly)
    {
        animator.timerCallback();
        EXPECT_FALSE (animator.isTimerRunning()) << "the task of a deleted component finishes";
        // The id can no longer be read from a deleted component, so the message ends after the
        // prefix. That holds even when the movement had finished before the deletion, since the
        // message is only sent at the check.
        expected.add ("AnimEnd: ");
    }
    else if (c.displayFrames)
    {
        // Without frames the task of a living component does not finish by itself, so it has to be
        // cancelled.
        animator.cancelAnimation (orphan.get());
        expected.add ("AnimCancelled: doomed");
    }
    else
    {
        animator.timerCallback();
        // Losing the parent does not stop the movement: the component still reaches its target and
        // is visible, even if a proxy was standing in for it.
        EXPECT_EQ (orphan->getBounds(), juce::Rectangle<int> (200, 100, 80, 40));
        EXPECT_TRUE (orphan->isVisible());
        expected.add ("AnimEnd: doomed");
    }

    ASSERT_TRUE (log.waitFor (2));
    EXPECT_EQ (log.messages, expected);

    // The owner is still alive only when the component alone was deleted.
    if (owner != nullptr)
    {
        EXPECT_EQ (owner->getNumChildComponents(), 0) << "no snapshot is left behind";
    }

    animator.removeActionListener (&log);
}

// Builds 24 cases with manual frames (2 proxy settings, 3 deletions, 4 frame counts) and 6 with
// display frames. The latter use a frame count of 0 only, since manual frames would not advance
// them.
std::vector<DeletionCase> makeDeletionCases()
{
    std::vector<DeletionCase> cases;

    for (const bool display : { false, true })
        for (const bool proxy : { false, true })
            for (const auto deleted : { Deleted::component, Deleted::ownerWithComponent, Deleted::parentOnly })
                for (const int framesBefore : display ? std::vector<int> { 0 } : std::vector<int> { 0, 1, 15, 40 })
                    cases.push_back ({ display, proxy, deleted, framesBefore });

    return cases;
}

// Makes names such as ManualProxyParentOnlyAfter15. GoogleTest requires them to be unique and free
// of spaces and punctuation, and the array must follow the order of the Deleted values.
std::string nameDeletionCase (const ::testing::TestParamInfo<DeletionCase>& info)
{
    const auto& c = info.param;
    const char* deleted[] = { "Component", "OwnerWithComponent", "ParentOnly" };
    return std::string (c.displayFrames ? "Display" : "Manual") + (c.useProxy ? "Proxy" : "Direct")
         + deleted[static_cast<int> (c.deleted)] + "After" + std::to_string (c.framesBefore);
}

INSTANTIATE_TEST_SUITE_P (AnyMoment, AnimatorDeletionTest, ::testing::ValuesIn (makeDeletionCases()), nameDeletionCase);

TEST (AnimatorDisplayFrames, AComponentWithoutAWindowStaysBusyUntilCancelled)
{
    Component panel;
    panel.setBounds (0, 0, 10, 10);
    Animator animator;
    // The duration is only 1 ms, but a component without a window receives no display frames. Time
    // alone does not finish the task, and the check leaves it running.
    animator.animateComponent (&panel, { 50, 0, 10, 10 }, 1.0f, 1, false, 0.0, 0.0, 0.0f, true);

    animator.timerCallback();
    EXPECT_TRUE (animator.isAnimating (&panel));
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));

    animator.cancelAnimation (&panel);
    EXPECT_FALSE (animator.isAnimating (&panel));
}

TEST (AnimatorDisplayFrames, TheAnimatorMayOutliveAComponentDeletedBeforeItsFirstFrame)
{
    Animator animator;
    {
        // The panel goes at the end of this scope while its task still exists, so cancelling
        // afterwards has to cope with a component that is no longer there.
        Component panel;
        animator.animateComponent (&panel, { 50, 0, 10, 10 }, 1.0f, 100, false, 0.0, 0.0, 0.0f, true);
    }
    animator.cancelAllAnimations();
    // Reaching this point is the result; there is no value left to compare.
    SUCCEED();
}

} // namespace
