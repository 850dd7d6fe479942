#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class QsdwHidBridgeWrapper;

/** One row of `Dwis_HidManager::getDeviceList`: a hardware unit as the device selector and the
    processors see it. */
struct HidDeviceInfo
{
    /** What the unit is doing now. */
    enum Status : int
    {
        busy = 0,     // being opened or closed
        open = 1,     // open, lent to a processor (or read by the manager for its serial)
        available = 2 // closed and free to be lent
    };

    juce::int64 serial = -1;    // the unit's 32-bit serial as unsigned; -1 while it has not been read
    int status = busy;
    const void* owner = nullptr; // who holds the unit (null: free); compared, never dereferenced
};

/** The process-wide manager of the hardware units: it lends each unit to at most one main-plug-in
    instance at a time, whose bridge wrapper then receives the unit's reports.

    This is the part of the manager that the processors use; the HID link provides the manager
    itself and `HidManagerHolder` creates it. Message thread. */
class Dwis_HidManager
{
public:
    /** Told when the list of units or an assignment changed (the editor, the menu bar). */
    class ConnectionListListener
    {
    public:
        virtual ~ConnectionListListener() = default;

        /** Message thread. */
        virtual void connectionListChanged() = 0;
    };

    virtual ~Dwis_HidManager() = default;

    /** Lends the one free unit to `listener` and writes its serial to `serial`. Fails (false, serial
        untouched) unless exactly one unit is free and closed. */
    virtual bool attachProcessor (QsdwHidBridgeWrapper& listener, juce::int64& serial) = 0;

    /** Lends the first free, closed unit whose serial equals `serial` to `listener`; false when there is
        none. A unit that is lent already is never taken from its holder. */
    virtual bool attachProcessorBySerial (QsdwHidBridgeWrapper& listener, juce::int64 serial) = 0;

    /** Takes back the unit that `listener` holds, telling it that the connection ended; nothing when
        it holds none. Afterwards the manager keeps no reference to `listener`. */
    virtual void detachProcessor (QsdwHidBridgeWrapper& listener) = 0;

    /** One row per known unit, in the manager's order. */
    virtual std::vector<HidDeviceInfo> getDeviceList() const = 0;

    /** Adds a list listener (a listener added twice is told twice). */
    virtual void addListener (ConnectionListListener* listener) = 0;

    /** Removes every occurrence of the listener. */
    virtual void removeListener (ConnectionListListener* listener) = 0;
};
