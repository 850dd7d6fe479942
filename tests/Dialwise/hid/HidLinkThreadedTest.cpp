#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/Dwis_HidDeviceManager.h"
#include "Dialwise/hid/HidManagerHolder.h"
#include "Dialwise/hid/QsdwUnitBridgeWrapper.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/hid/SimulatedHidUnit.h"
#include "tests/support/ShmTestSupport.h"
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
        qs::test::QuietProcessor processor;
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

TEST (HidLinkThreaded, ANodeRoutedToTheKMeterReachesTheUnitThroughTheReaderAndHidThreads)
{
    // Every thread of the road runs as in a host: the node's results cross the segment, the reader
    // thread feeds the node reader, the HID thread reads it with its own ballistics and answers the
    // unit, the message thread routes. The test thread plays the node.
    const qs::test::ScopedSegmentName segmentName ("hidLinkNodeThreaded");
    juce::QsSharedMemorySegment nodeSide ("node", qs::platform::systemSharedMemory(), qs::platform::systemSegmentClock());
    ASSERT_TRUE (nodeSide.createOrOpen (segmentName.name));
    auto node = nodeSide.access();
    constexpr std::uint32_t nodeId = 0x7001;
    const auto slot = node.claimSlot (nodeId, 0);
    ASSERT_GE (slot, 0);
    node.setLabel (slot, "Snare");
    node.setStereo (slot, true);
    node.storeHeartbeat (slot);

    qs::test::SimulatedHidBus bus;
    const auto unit = bus.plug ([] { qs::test::SimulatedHidUnit::Identity id; id.serial = 78; return id; }());

    HidManagerHolder::setManagerFactory ([&bus]
    {
        return std::make_unique<Dwis_HidDeviceManager> (bus.makeBackend(), qs::platform::systemEngineClock());
    });

    QsdwHidBridgeWrapper::setFactory ([] (Dwis_PluginInstance& processor) -> std::unique_ptr<QsdwHidBridgeWrapper>
    {
        return std::make_unique<QsdwUnitBridgeWrapper> (processor, qs::platform::systemEngineClock(), makeHidLinkParts (processor));
    });

    {
        // On real time, as a host runs it: the node's results reach the unit through the reader,
        // the meter worker and the HID thread on the machine's clocks, and every check waits for
        // its value rather than reading it at a moment. The default routing, the one delayed step
        // that would rewrite what the test set, is cancelled.
        Dwis_PluginInstance processor;
        processor.getNodesManager().cancelDefaultRouting();
        processor.prepareToPlay (48000.0, 512);
        auto& params = processor.getDwisParamsManager();
        params.selectScreenMeterType (0, juce::qs::dsp_meter::ScreenType::kMeter);

        juce::NodeEntry entry;
        entry.slot = slot;
        entry.instanceId = nodeId;
        entry.channelMode = juce::NodeEntry::stereo;
        params.setNaParam (nullptr, 398, juce::NodeEntry::toNaValue (entry));
        ASSERT_EQ (processor.getNodesManager().getPipeline (398)->getSlot(), slot);

        // The node publishes a K-meter result and keeps its heartbeat while the unit reports.
        float peak = -6.0f;
        const auto unitRuns = [&] (const std::function<bool()>& condition)
        {
            return qs::test::pumpMessagesUntil ([&]
            {
                juce::ShmPayloadCodec::Kmeter k;
                k.peak = k.peakMax = { peak, peak };
                k.rms = k.rmsMax = { peak - 3.0f, peak - 3.0f };
                juce::ShmPayload payload {};
                juce::ShmPayloadCodec::encode (k, juce::Time::getMillisecondCounterHiRes() / 1000.0, payload);
                node.publishRecord (slot, juce::qs::dsp_meter::MeterKindBits::kMeter, payload);
                node.storeHeartbeat (slot);

                if (unit->sendStatusReport())
                    bus.notifyInput();

                return condition();
            }, 60000);
        };

        const auto shownPeak = [&] { return unit->getDisplay().sides[0].kmtrBars[0].level; };
        ASSERT_TRUE (unitRuns ([&] { return static_cast<bool> (params.getNaValue (DwisNa::isConnected)); }));
        EXPECT_TRUE (unitRuns ([&] { return std::abs (shownPeak() + 6.0f) < 0.05f; })) << shownPeak();

        // The node's level drops: the unit's bar falls to it with the K-meter's ballistics.
        peak = -30.0f;
        EXPECT_TRUE (unitRuns ([&] { return std::abs (shownPeak() + 30.0f) < 0.05f; })) << shownPeak();

        bus.unplug (unit->getPath());
        ASSERT_TRUE (unitRuns ([&] { return ! static_cast<bool> (params.getNaValue (DwisNa::isConnected)); }));
        processor.releaseResources();
    }

    EXPECT_FALSE (HidManagerHolder::exists());
    HidManagerHolder::setManagerFactory ({});
    QsdwHidBridgeWrapper::setFactory ({});
}
