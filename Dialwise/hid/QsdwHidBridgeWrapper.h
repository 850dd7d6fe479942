#pragma once

#include "Dialwise/hid/HidDevice.h"

#include <functional>
#include <memory>

class Dwis_PluginInstance;

/** The link between one main-plug-in instance and the hardware unit lent to it: it answers the
    unit's reports with the instance's configuration and meter values.

    The processor builds one for its attach attempts (timer 0) through the factory that the HID link
    installs, hands it to the HID manager, keeps it while the unit is lent and deletes it when the unit
    is released. Until a factory is installed no wrapper can be built, and the processor attaches no
    unit.

    The wrapper is the listener of the lent unit (`juce::HidDevice::Listener`): the unit's reports
    reach it on the HID thread.

    Message thread, except where the concrete wrapper says otherwise. */
class QsdwHidBridgeWrapper : public juce::HidDevice::Listener
{
public:
    /** Builds the wrapper of a processor; it must not outlive the processor. */
    using Factory = std::function<std::unique_ptr<QsdwHidBridgeWrapper> (Dwis_PluginInstance&)>;

    ~QsdwHidBridgeWrapper() override = default;

    /** While paused, the link sends the unit no configuration or meter blocks (state replies go on).
        The processor pauses the blocks while a state is loaded. */
    virtual void setBlocksPaused (bool paused) = 0;

    /** Clearing it makes the link send its whole refresh pass (every configuration block) again. */
    virtual void setRefreshPassComplete (bool complete) = 0;

    /** Installs the factory (an empty one removes it). Message thread. */
    static void setFactory (Factory factory);

    /** A new wrapper for `processor`, or null while no factory is installed. Message thread. */
    static std::unique_ptr<QsdwHidBridgeWrapper> create (Dwis_PluginInstance& processor);
};
