#pragma once

#include "Dialwise/link/Dwis_DelayedCalls.h"
#include "shared/kit/QsVBlankComponentAnimator.h"

#include <functional>
#include <memory>

/** The editor's screen animator: the kit's animator, shared by the main view and both screen views,
    plus a busy period. While the busy period runs (600 ms from its start) the screens, their drop
    targets and the screen views ignore user input, so that a transition settles before the next one
    starts. A busy period keeps one stored callback, which a transition's end may run
    (`runBusyCallbackNow`); when the period simply runs out the callback is dropped unrun.

    Message thread only. */
class Dwis_ScreenAnimator : public juce::QsVBlankComponentAnimator
{
public:
    /** How long a busy period lasts, in ms. */
    static constexpr int busyPeriodMs = 600;

    /** frameSource: where animations take their frames; delayedCalls: where the end of a busy
        period waits (owned: an end still pending when the animator goes never runs). */
    explicit Dwis_ScreenAnimator (juce::QsAnimationFrameSource& frameSource = juce::QsAnimationFrameSource::getDisplayFrames(),
                                  std::unique_ptr<Dwis_DelayedCalls> delayedCalls = Dwis_DelayedCalls::makeMessageThreadCalls());
    ~Dwis_ScreenAnimator() override;

    /** Sets the busy flag and stores the callback in place of the one stored (which is dropped unrun).
        600 ms later the flag clears and the stored callback is dropped unrun. A start within a
        running period begins a new full period (the earlier one's end does not cut it short). */
    void startBusyPeriod (std::function<void()> callback);

    /** True while a busy period runs (or until the main view takes the flag). */
    bool isBusy() const noexcept { return busy; }

    /** Reads the busy flag and clears it (the main view's VU reaction takes it this way). */
    bool takeBusyFlag() noexcept;

    /** Replaces the stored callback by one that does nothing and runs the one it held. */
    void runBusyCallbackNow();

    /** True while any animation of this animator has a task (its check timer runs exactly then). */
    bool hasRunningAnimations() const noexcept { return isTimerRunning(); }

private:
    std::unique_ptr<Dwis_DelayedCalls> delayed;
    bool busy = false;
    juce::uint32 busyPeriodCount = 0; // identifies the latest period, whose end alone applies
    std::function<void()> busyCallback = [] {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (Dwis_ScreenAnimator)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_ScreenAnimator)
};
