/*
 * Gives the meter bridges their common plumbing: thread hooks towards the data source and a list
 * of declared parameters through which frames reach the store. Parameters must be declared before
 * the first tick, since setDataParameter only searches the list.
 */
#include "Dialwise/hid/HidBridge_iMeter.h"

#include "Dialwise/Dwis_PluginInstance.h"

#include <algorithm>

HidBridge_iMeter::HidBridge_iMeter (Dwis_PluginInstance& owner, ThreadHook onConnect, ThreadHook onDisconnect)
    : processor (owner),
      paramsManager (owner.getDwisParamsManager()),
      connectHook (std::move (onConnect)),
      disconnectHook (std::move (onDisconnect))
{
    jassert (connectHook != nullptr && disconnectHook != nullptr);
}

HidBridge_iMeter::~HidBridge_iMeter() = default;

void HidBridge_iMeter::onDeviceConnected (std::uint32_t threadId)
{
    if (connectHook != nullptr)
        connectHook (threadId);
}

void HidBridge_iMeter::onDeviceDisconnected (std::uint32_t threadId)
{
    if (disconnectHook != nullptr)
        disconnectHook (threadId);
}

// The list must not grow once ticking starts: the HID thread searches it without a lock, and
// growth could move its elements during the search.
void HidBridge_iMeter::addDataParameter (int naId)
{
    dataParameters.push_back (std::make_unique<juce::ThreadBarierNonAutomatableParameter> (paramsManager, naId));
}

void HidBridge_iMeter::setDataParameter (int naId, const juce::var& value)
{
    const auto found = std::find_if (dataParameters.begin(), dataParameters.end(),
                                     [naId] (const auto& p) { return p->getId() == naId; });

    // Stops a debug build on an undeclared id; the test below keeps a release build from
    // dereferencing end().
    jassert (found != dataParameters.end());

    if (found != dataParameters.end())
        (*found)->setValueFromAnyThread (value);
}
