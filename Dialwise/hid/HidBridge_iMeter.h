#pragma once

#include "framework/params/QsParamsManager.h"
#include "framework/params/ThreadBarierNonAutomatableParameter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Dwis_PluginInstance;
class Dwis_ParamsManager;

/** The base of every meter bridge: one meter of one screen side whose newest display values it turns,
    frame by frame on the HID thread, into the data NA parameters that the report blocks are bound to.

    The link core lets the HID thread take part in the readers' per-thread display state through two
    hooks: on connection it registers the HID thread's id with the bridge's data source, on
    disconnection it releases it.

    Data parameters are written from the HID thread, while the parameter store belongs to the message
    thread: a bridge declares each of them at construction (`addDataParameter`) and writes them with
    `setDataParameter`, which hands the value to the store through a thread barrier.

    Threads: construction, destruction and `paramChanged` on the message thread; `tick` and
    `setDataParameter` on the HID thread; the hooks where the link core's connection handler runs. */
class HidBridge_iMeter : public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    /** Takes a thread id. */
    using ThreadHook = std::function<void (std::uint32_t threadId)>;

    /** Message thread: both hooks are required (an empty one is a fault and does nothing). */
    HidBridge_iMeter (Dwis_PluginInstance& processor, ThreadHook onConnect, ThreadHook onDisconnect);

    /** Message thread. A concrete bridge removes its NA listeners first. */
    ~HidBridge_iMeter() override;

    /** HID thread: reads the newest meter data of the bridge's source, advances the bridge's display
        ballistics by `elapsedSeconds` (the time since the previous frame of its side) and writes the
        data parameters. */
    virtual void tick (double elapsedSeconds) = 0;

    /** Registers the thread with the bridge's data source. */
    void onDeviceConnected (std::uint32_t threadId);

    /** Releases the thread from the bridge's data source. */
    void onDeviceDisconnected (std::uint32_t threadId);

protected:
    Dwis_PluginInstance& getProcessor() const noexcept { return processor; }
    Dwis_ParamsManager& getParamsManager() const noexcept { return paramsManager; }

    /** Message thread, construction: a data parameter that `setDataParameter` may write. */
    void addDataParameter (int naId);

    /** HID thread: hands the value of a declared data parameter to the store (it reaches the store and
        its listeners on the message thread). An undeclared id is a fault and is ignored. */
    void setDataParameter (int naId, const juce::var& value);

private:
    Dwis_PluginInstance& processor;
    Dwis_ParamsManager& paramsManager;
    const ThreadHook connectHook;
    const ThreadHook disconnectHook;

    // Built at construction, read-only afterwards.
    std::vector<std::unique_ptr<juce::ThreadBarierNonAutomatableParameter>> dataParameters;
};

/** A VU needle bridge: besides ticking it follows a variant of its side's VU screen (4: its own quad
    source; 0..3: that quad source of its source side, as a single VU). */
class HidVuBridge : public HidBridge_iMeter
{
public:
    using HidBridge_iMeter::HidBridge_iMeter;

    /** HID thread (the link core's VU set-up). */
    virtual void selectVariant (int variant) = 0;
};
