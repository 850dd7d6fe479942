#include "tests/Dialwise/hid/SimulatedUnitLink.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

using ScreenType = juce::qs::dsp_meter::ScreenType;
using Display = qs::test::SimulatedUnitDisplay;

constexpr std::uint32_t nodeId = 0x1001;
constexpr double frameSeconds = 1.0 / 60.0;

/** A main plug-in whose nodes manager reads a node that the test plays on the segment, and the
    hardware link of a simulated unit built on the plug-in's own node readers. A stand-in HID thread
    reports the connection and answers the unit's status reports; the test thread makes the reader
    thread's passes (one a frame). One manual clock times them all. */
struct NodeLinkRig : qs::test::NodesManagerRig
{
    explicit NodeLinkRig (const std::string& name) : NodesManagerRig (name)
    {
        manager().cancelDefaultRouting();
        slot = addNode (nodeId, "Bass");
        params().setNaParam (nullptr, DwisNa::preparedToPlay, true);
    }

    /** The unit attaches, takes over the host's state and gets the refresh pass; whether it did. */
    bool connect()
    {
        unit = std::make_unique<qs::test::SimulatedUnitLink> (*main, engineClock);
        return unit->connect();
    }

    /** One frame: the node publishes (when `publish` is set), the reader thread makes its pass and
        the unit gets the link's answer to its status report. */
    void frame (const std::function<void (double, juce::ShmPayload&)>& publish, std::uint16_t kind)
    {
        engineClock.advance (frameSeconds);

        if (publish != nullptr)
        {
            juce::ShmPayload payload {};
            publish (engineClock.nowSeconds(), payload);
            nodeSide.access().publishRecord (slot, kind, payload);
        }

        manager().getWorker().runPass (frameSeconds);
        unit->statusReport();
        qs::test::pumpPendingMessages();
    }

    /** Frames until `done` holds (at most `maxFrames`); whether it held. */
    bool framesUntil (const std::function<bool()>& done, const std::function<void (double, juce::ShmPayload&)>& publish,
                      std::uint16_t kind, int maxFrames = 600)
    {
        for (int i = 0; i < maxFrames; ++i)
        {
            if (done())
                return true;

            frame (publish, kind);
        }

        return done();
    }

    int slot = -1;
    std::unique_ptr<qs::test::SimulatedUnitLink> unit;
};

} // namespace

TEST (HidNodeReaderSources, ANodeRoutedToAScreenReachesTheUnitAndFallsWhenItStopsPublishing)
{
    struct Case
    {
        const char* name;
        std::int32_t screenType;
        int entry;          // the node-entry parameter the node is routed to
        std::uint16_t kind; // the record the node publishes
        std::function<void (double, juce::ShmPayload&)> publish;
        std::function<float (const Display::Side&)> shown; // what the unit shows of the node
        float live;                                        // what it shows while the node publishes
        std::function<bool (float)> fallen;                // once the node stopped
        std::function<const juce::qs::dsp_meter::ReaderThreadSlots& (Shm_Pipeline&)> readerSlots;
    };

    const auto slotsOf = [] (auto* typed) -> const juce::qs::dsp_meter::ReaderThreadSlots&
    {
        return typed->getKindUpdater().getReaderThreadSlots();
    };

    const std::vector<Case> cases {
        { "K-meter", ScreenType::kMeter, 398, 0x0002,
          [] (double now, juce::ShmPayload& payload)
          {
              juce::ShmPayloadCodec::Kmeter k;
              k.peak = k.peakMax = { -6.0f, -9.0f };
              k.rms = k.rmsMax = { -12.0f, -15.0f };
              juce::ShmPayloadCodec::encode (k, now, payload);
          },
          [] (const Display::Side& s) { return s.kmtrBars[0].level; }, // peak of channel 1
          -6.0f, [] (float level) { return level < -30.0f; },
          [&] (Shm_Pipeline& p) -> const auto& { return slotsOf (&dynamic_cast<ShmPipeline_KMTR&> (p)); } },

        // Level meter 1 of the screen shows channels 1 and 2; -21 dB is half the default -42 dB floor.
        { "levels", ScreenType::levels, 400, 0x0004,
          [] (double now, juce::ShmPayload& payload)
          {
              juce::ShmPayloadCodec::Levels l;
              l.level = l.peak = l.max = { -21.0f, -21.0f };
              juce::ShmPayloadCodec::encode (l, now, payload);
          },
          [] (const Display::Side& s) { return static_cast<float> (s.levelChannels[0].level); },
          200.0f, [] (float cell) { return cell >= 399.0f; },
          [&] (Shm_Pipeline& p) -> const auto& { return slotsOf (&dynamic_cast<ShmPipeline_LVL&> (p)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NodeLinkRig rig (std::string ("HidNodeReaders") + c.name);
        rig.show (0, c.screenType);
        rig.route (c.entry, nodeId);
        ASSERT_EQ (rig.manager().getPipeline (c.entry)->getSlot(), rig.slot);

        ASSERT_TRUE (rig.connect());

        // The HID thread holds one of the node reader's two slots, so it reads with its own ballistics.
        const auto& readerSlots = c.readerSlots (*rig.manager().getPipeline (c.entry));
        EXPECT_GE (readerSlots.indexOf (rig.unit->hidThreadId()), 0);

        const auto shown = [&] { return c.shown (rig.unit->display.sides[0]); };
        EXPECT_TRUE (rig.framesUntil ([&] { return std::abs (shown() - c.live) < 0.01f; }, c.publish, c.kind)) << shown();

        // The node stops publishing: the reader thread goes on ticking and the display falls.
        EXPECT_TRUE (rig.framesUntil ([&] { return c.fallen (shown()); }, nullptr, c.kind)) << shown();

        // The unit goes away: the HID thread's slot is free for another reader.
        rig.unit->disconnect();
        EXPECT_LT (readerSlots.indexOf (rig.unit->hidThreadId()), 0);
    }
}
