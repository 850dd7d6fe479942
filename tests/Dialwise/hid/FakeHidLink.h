/*
 * Stands in for the HID device layer so that tests can run the code that borrows and returns units
 * without hardware. The manager keeps its units in a plain list: attaching marks a unit with its
 * borrower and detaching clears the mark. Both fakes leave text records in call order, which a
 * test can compare. They are tied together by a pointer the test owns: the manager enters itself
 * there on construction and takes itself out on destruction, and a dying wrapper looks through it
 * to see whether it still holds a unit.
 */
#pragma once

#include "Dialwise/hid/Dwis_HidManager.h"
#include "Dialwise/hid/QsdwHidBridgeWrapper.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qs::test
{

/** A HID manager over a list of units that lends them as the real one does: one free unit to
    attachProcessor, a free unit of a given serial to attachProcessorBySerial. Records its calls. */
class FakeHidManager final : public Dwis_HidManager
{
public:
    struct Unit
    {
        juce::int64 serial = -1;
        int status = HidDeviceInfo::available;
        // Null while nobody holds the unit. It is compared by address only and never dereferenced
        // here.
        const QsdwHidBridgeWrapper* owner = nullptr;
    };

    /** deletedFlag is set and `registry` (the pointer a test keeps to this manager) cleared when the
        manager is deleted. */
    explicit FakeHidManager (std::vector<Unit> initialUnits, bool* deletedFlag = nullptr,
                             const FakeHidManager** registryToClear = nullptr)
        : units (std::move (initialUnits)), deleted (deletedFlag), registry (registryToClear)
    {
        if (registry != nullptr)
            *registry = this;
    }

    ~FakeHidManager() override
    {
        if (deleted != nullptr)
            *deleted = true;

        // The comparison matters when a newer manager has already entered itself in the same
        // pointer: the older one must not wipe that entry as it goes.
        if (registry != nullptr && *registry == this)
            *registry = nullptr;
    }

    bool attachProcessor (QsdwHidBridgeWrapper& listener, juce::int64& serial) override
    {
        // Logged before the outcome is known, so refused attempts appear in the record too.
        calls.push_back ("attach");
        const auto free = std::count_if (units.begin(), units.end(), [] (const Unit& u) { return isFree (u); });

        // With two free units the choice would be ambiguous, so the call fails just as it does
        // with none, and `serial` keeps the caller's value.
        if (free != 1)
            return false;

        auto& unit = *std::find_if (units.begin(), units.end(), [] (const Unit& u) { return isFree (u); });
        lend (unit, listener);
        serial = unit.serial;
        return true;
    }

    bool attachProcessorBySerial (QsdwHidBridgeWrapper& listener, juce::int64 serial) override
    {
        calls.push_back ("attachBySerial " + std::to_string (serial));

        for (auto& unit : units)
        {
            // A unit with the right serial that is already lent is passed over. If several free
            // units share the serial, the first in the list is lent.
            if (isFree (unit) && unit.serial == serial)
            {
                lend (unit, listener);
                return true;
            }
        }

        return false;
    }

    void detachProcessor (QsdwHidBridgeWrapper& listener) override
    {
        calls.push_back ("detach");

        for (auto& unit : units)
        {
            // Gives back at most one unit, the first this listener holds. A listener holding none
            // changes nothing but the call record.
            if (unit.owner == &listener)
            {
                unit.owner = nullptr;
                unit.status = HidDeviceInfo::available;
                return;
            }
        }
    }

    std::vector<HidDeviceInfo> getDeviceList() const override
    {
        std::vector<HidDeviceInfo> list;

        for (const auto& unit : units)
            list.push_back ({ unit.serial, unit.status, unit.owner });

        return list;
    }

    void addListener (ConnectionListListener*) override {}
    void removeListener (ConnectionListListener*) override {}

    // A null argument matches any unit that is not lent, so pass a real wrapper.
    bool holds (const QsdwHidBridgeWrapper* wrapper) const
    {
        return std::any_of (units.begin(), units.end(), [wrapper] (const Unit& u) { return u.owner == wrapper; });
    }

    std::vector<Unit> units;
    std::vector<std::string> calls;

private:
    // Both conditions count: a test can make a unit unavailable without a borrower by giving it
    // another status.
    static bool isFree (const Unit& u) { return u.owner == nullptr && u.status == HidDeviceInfo::available; }

    static void lend (Unit& unit, QsdwHidBridgeWrapper& listener)
    {
        unit.owner = &listener;
        unit.status = HidDeviceInfo::open;
    }

    bool* deleted;
    const FakeHidManager** registry;
};

/** A bridge wrapper that logs what the processor tells it, and whether it was deleted while a
    manager still lent it a unit. */
class FakeBridgeWrapper final : public QsdwHidBridgeWrapper
{
public:
    // `managerToCheck` is kept as a reference to the pointer, so a manager created or deleted
    // later is noticed. The pointer variable and the log must both outlive the wrapper.
    FakeBridgeWrapper (int wrapperNumber, std::vector<std::string>& sharedLog, const FakeHidManager* const& managerToCheck)
        : number (wrapperNumber), log (sharedLog), manager (managerToCheck)
    {
    }

    ~FakeBridgeWrapper() override
    {
        log.push_back ("deleted " + std::to_string (number));

        // Runs after the plain deletion entry, so a wrapper destroyed too early leaves two entries
        // in that order. A null pointer means no manager is left to ask.
        if (manager != nullptr && manager->holds (this))
            log.push_back ("deleted while lent " + std::to_string (number));
    }

    void reportReceived (const juce::uint8*, int, juce::HidDevice::Reply&) override {}

    void setBlocksPaused (bool paused) override { log.push_back (std::string ("paused ") + (paused ? "1" : "0")); }
    void setRefreshPassComplete (bool complete) override { log.push_back (std::string ("refresh ") + (complete ? "1" : "0")); }

    const int number;

private:
    std::vector<std::string>& log;
    const FakeHidManager* const& manager;
};

} // namespace qs::test
