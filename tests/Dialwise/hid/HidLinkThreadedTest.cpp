#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/Dwis_HidDeviceManager.h"
#include "Dialwise/hid/HidManagerHolder.h"
#include "Dialwise/hid/QsdwUnitBridgeWrapper.h"
#include "tests/Dialwise/hid/SimulatedHidUnit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

bool hasStateReply (const qs::test::SimulatedHidUnit& unit)
{
    const auto written = unit.getWritten();
    return std::any_of (written.begin(), written.end(), [] (const auto& w) { return w.blockId == 0xC0; });
}

} // namespace

TEST (HidLinkThreaded, TheHidThreadProbesAttachesAndAnswersAUnit)
{
    qs::test::SimulatedHidBus bus;
    const auto unit = bus.plug ([] { qs::test::SimulatedHidUnit::Identity id; id.serial = 77; return id; }());

    HidManagerHolder::setManagerFactory ([&bus]
    {
        return std::make_unique<Dwis_HidDeviceManager> (bus.makeBackend(), qs::platform::systemEngineClock());
    });

    QsdwHidBridgeWrapper::setFactory ([] (Dwis_PluginInstance& processor) -> std::unique_ptr<QsdwHidBridgeWrapper>
    {
        return std::make_unique<QsdwUnitBridgeWrapper> (processor, qs::platform::systemEngineClock(), makeHidLinkParts (processor));
    });

    {
        Dwis_PluginInstance processor;
        auto& params = processor.getDwisParamsManager();

        // The unit reports whenever the message loop turns, as a real one does at its frame rate.
        const auto unitRuns = [&] (const std::function<bool()>& condition)
        {
            return qs::test::pumpMessagesUntil ([&]
            {
                if (unit->sendStatusReport())
                    bus.notifyInput();

                return condition();
            }, 20000);
        };

        // The probe reads the serial on the HID thread; timer 0 attaches the unit once a second.
        ASSERT_TRUE (unitRuns ([&] { return static_cast<bool> (params.getNaValue (DwisNa::isConnected)); }));
        EXPECT_EQ (static_cast<juce::int64> (params.getNaValue (DwisNa::connectedDeviceSerial)), 77);

        ASSERT_TRUE (unitRuns ([&] { return hasStateReply (*unit); }));
        EXPECT_EQ (unit->getWritten().front().framed.size(), 65u);

        // Unplugged: the link tells the processor, which goes back to its attempts.
        bus.unplug (unit->getPath());
        ASSERT_TRUE (unitRuns ([&] { return ! static_cast<bool> (params.getNaValue (DwisNa::isConnected)); }));
        EXPECT_TRUE (processor.isTimerRunning (Dwis_PluginInstance::hidTimer));
    }

    EXPECT_FALSE (HidManagerHolder::exists());
    EXPECT_FALSE (unit->isOpen());

    HidManagerHolder::setManagerFactory ({});
    QsdwHidBridgeWrapper::setFactory ({});
}
