/*
 * Mirrors one parameter into an atomic, listening from construction to destruction.
 */
#include "Dialwise/ChannelAudition.h"

ChannelAudition::ChannelAudition (juce::QsParamsManager& manager)
    : paramsManager (manager)
{
    paramsManager.addNaListener (this, auditionIdParam, true);
}

ChannelAudition::~ChannelAudition()
{
    paramsManager.removeNaListener (this, auditionIdParam);
}

void ChannelAudition::paramChanged (int id, juce::var value)
{
    // Other ids leave the stored value alone; the exchange's release pairs with getAuditionId's
    // acquire load.
    if (id == auditionIdParam)
        auditionId.exchange (juce::QsParamsManager::naValueAsInt (value), std::memory_order_acq_rel);
}
