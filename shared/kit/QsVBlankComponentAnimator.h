#pragma once

#include "shared/kit/QsAnimationFrameSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

/** Moves, resizes and fades components over a given time, frame by frame in step with the display
    (or with the frame source it is given), along a straight line, a quadratic Bezier curve or a
    circular arc. It can show a snapshot of a component (`QsProxyComponent`) in its place while it
    moves, and broadcasts the start, end and cancellation of each animation as action messages:
    "AnimStart: <id>", "AnimEnd: <id>", "AnimCancelled: <id>", where <id> is the component's ID (empty
    once the component is gone). Listeners receive them asynchronously and classify them with
    `getAnimatorMessageKind`.

    A component may be deleted, directly or with its parent, at any moment of its animation: its task
    then stops, drops its snapshot, and the next timer check removes it with an "AnimEnd" and an
    empty ID.

    Everything runs on the message thread: every public method, the frames and the timer check. */
class QsVBlankComponentAnimator : public ActionBroadcaster,
                                  public Timer
{
public:
    enum AnimationPathMode
    {
        bezier = 0,
        arc = 1,
        straight = 2
    };

    enum AnimatorMessageKind
    {
        animStart = 0,
        animEnd = 1,
        animCancelled = 2,
        animAllCancelled = 3,
        animSequenceStart = 4,
        animSequenceEnd = 5,
        otherMessage = 6
    };

    /** Period of the check that removes finished animations, in ms. */
    static constexpr int timerCheckMs = 100;

    explicit QsVBlankComponentAnimator (QsAnimationFrameSource& frameSource = QsAnimationFrameSource::getDisplayFrames());

    /** Deletes every task without messages and stops the timer. */
    ~QsVBlankComponentAnimator() override;

    /** Starts, or re-targets, the animation of the component from its present bounds and alpha to
        the final ones over durationMs (at least 1). With bezier true it moves along a curve bowed
        sideways by `curve` pixels, or a straight line when curve is 0; with bezier false along a
        circular arc of radius max(half the distance, |curve|) bending to the side of curve's sign.
        The speeds (0 = ease in and out) shape straight movement and every fade. With useProxy a
        snapshot moves in the component's place. A null component is ignored. The first call for a
        component broadcasts "AnimStart"; re-targeting a running one does not. */
    void animateComponent (Component* component, const Rectangle<int>& finalBounds, float finalAlpha,
                           int durationMs, bool useProxy, double startSpeed, double endSpeed, float curve,
                           bool bezier);

    /** Removes the component's animation, leaving it where the last frame put it, and broadcasts
        "AnimCancelled" when it had one. */
    void cancelAnimation (Component* component);

    /** Deletes every task without messages and stops the timer (used when the editor closes). */
    void cancelAllAnimations();

    /** True while the component has a task (also a finished one the timer check has not removed). */
    bool isAnimating (Component* component) const;

    /** The ms the component's animation has run; 0 without one. */
    int getElapsedMs (Component* component) const;

    /** The bounds the last frame computed; (0, 0, 0, 0) without an animation. */
    Rectangle<int> getCurrentBounds (Component* component) const;

    /** Where this animator takes its frames and time from (live widgets beside it use the same). */
    QsAnimationFrameSource& getFrameSource() const noexcept { return frames; }

    /** The kind of an animator message by its prefix, tested in the order of `AnimatorMessageKind`. */
    static int getAnimatorMessageKind (const String& message);

    /** The timer check: removes every finished task and broadcasts "AnimEnd" for it; stops the timer
        when no task is left. */
    void timerCallback() override;

    class InternalAnimationTask;

private:
    InternalAnimationTask* findTask (const Component* component) const;

    QsAnimationFrameSource& frames;
    OwnedArray<InternalAnimationTask> tasks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsVBlankComponentAnimator)
};

} // namespace juce
