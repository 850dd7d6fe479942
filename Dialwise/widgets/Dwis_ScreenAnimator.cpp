#include "Dialwise/widgets/Dwis_ScreenAnimator.h"

#include <utility>

Dwis_ScreenAnimator::Dwis_ScreenAnimator (juce::QsAnimationFrameSource& frameSource, std::unique_ptr<Dwis_DelayedCalls> delayedCalls)
    : juce::QsVBlankComponentAnimator (frameSource),
      delayed (delayedCalls != nullptr ? std::move (delayedCalls) : Dwis_DelayedCalls::makeMessageThreadCalls())
{
}

Dwis_ScreenAnimator::~Dwis_ScreenAnimator() = default;

void Dwis_ScreenAnimator::startBusyPeriod (std::function<void()> callback)
{
    busy = true;
    const auto period = ++busyPeriodCount;
    busyCallback = callback != nullptr ? std::move (callback) : std::function<void()> ([] {});

    // The delayed calls belong to this animator, so the end never runs after it is gone.
    delayed->callAfter (busyPeriodMs, [this, period]
    {
        // A period started since then runs its own full length.
        if (busyPeriodCount != period)
            return;

        busy = false;
        busyCallback = [] {};
    });
}

bool Dwis_ScreenAnimator::takeBusyFlag() noexcept
{
    const auto wasBusy = busy;
    busy = false;
    return wasBusy;
}

void Dwis_ScreenAnimator::runBusyCallbackNow()
{
    auto previous = std::exchange (busyCallback, std::function<void()> ([] {}));

    if (previous != nullptr)
        previous();
}
