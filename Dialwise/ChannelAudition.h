#pragma once

#include "Dialwise/DwisNa.h"
#include "framework/params/QsParamsManager.h"

#include <atomic>

/** Keeps the value of NA 443 "AUDITION ID" (the auditioned channel, 0 to 7 by its range) in an atomic
    word, so that a reader on any thread can take it without touching the parameter store. */
class ChannelAudition : public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int auditionIdParam = DwisNa::channelAudition;

    /** Registers with the manager as listener of NA 443, without the initial call: the id stays 0
        until the parameter changes. The manager must outlive this object. Message thread. */
    explicit ChannelAudition (juce::QsParamsManager& manager);

    /** Unregisters from NA 443. Message thread. */
    ~ChannelAudition() override;

    /** Stores the value's integer conversion (the store's rounding conversion, which also keeps a
        value from a saved state that lies beyond the int range in range). Called by the store on the
        thread that sets NA 443 (the message thread). */
    void paramChanged (int id, juce::var value) override;

    /** The last stored audition id, as given: a reader that indexes with it checks its range. Any
        thread. */
    int getAuditionId() const noexcept { return auditionId.load (std::memory_order_acquire); }

private:
    juce::QsParamsManager& paramsManager;

    // Written by paramChanged (message thread), read on any thread.
    std::atomic<int> auditionId { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelAudition)
};
