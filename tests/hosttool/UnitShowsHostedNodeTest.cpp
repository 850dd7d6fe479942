// The built node VST3 in a child process (qs_host_tool) plays a sine whose level the test changes;
// in this process a main plug-in routes the node to one of its screens and drives a simulated unit
// through its real hardware link. What the unit shows (K-meter bars, level codes, loudness values)
// follows the child's level.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "tests/Dialwise/hid/SimulatedUnitLink.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/hosttool/HostToolProcess.h"
#include "tests/hosttool/ManualClockMain.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace
{

using ScreenType = juce::qs::dsp_meter::ScreenType;
using Display = qs::test::SimulatedUnitDisplay;

/** A main plug-in on the machine's clocks (but for its delayed calls, which never run, and its
    segment clock, which follows the machine's when the test scans), prepared to play so that its
    reader thread runs, and the hardware link of a simulated unit over the plug-in's node readers. A
    stand-in HID thread answers the unit's status reports. */
class UnitOfAMain
{
public:
    UnitOfAMain()
    {
        main.getNodesManager().cancelDefaultRouting();
        main.prepareToPlay (48000.0, 512);
    }

    ~UnitOfAMain()
    {
        unit.reset();
        main.releaseResources();
    }

    Dwis_NodesManager& manager() { return main.getNodesManager(); }
    Dwis_ParamsManager& params() { return main.getDwisParamsManager(); }

    /** Scans until the list holds a stereo node; that node. */
    std::optional<juce::NodeEntry> waitForNode() { return rig.waitForStereoNode(); }

    /** The unit attaches, takes over the host's state and gets the refresh pass; whether it did. */
    bool connectUnit()
    {
        unit = std::make_unique<qs::test::SimulatedUnitLink> (main, qs::platform::systemEngineClock());
        return unit->connect();
    }

    /** Answers status reports (as a unit sends them, a few ms apart) until `shown` of the left
        screen holds. */
    bool showsUntil (const std::function<bool (const Display::Side&)>& shown)
    {
        return qs::test::waitForCondition ([&]
        {
            unit->statusReport();
            qs::test::pumpPendingMessages();
            return shown (unit->display.sides[0]);
        });
    }

    const Display::Side& leftSide() const { return unit->display.sides[0]; }

private:
    qs::test::ManualClockMain rig;
    Dwis_PluginInstance& main = rig.main;
    std::unique_ptr<qs::test::SimulatedUnitLink> unit;
};

} // namespace

TEST (UnitShowsHostedNode, KMeterLevelsAndLoudnessScreensFollowTheLevelOfANodeInAnotherProcess)
{
    struct Case
    {
        const char* name;
        std::int32_t screenType;
        int entry; // the node-entry parameter of the left screen's first meter of the type
        // What the unit shows of the node's sine in dB (dBFS or LUFS).
        std::function<std::vector<float> (const Display::Side&)> shown;
        float expectedOffset; // shown minus the sine's peak level in dBFS
        float tolerance;
    };

    const std::vector<Case> cases {
        // Bars 0 and 3 are the peaks of both channels, on the default K-12 scale (0 at -12 dBFS).
        { "K-meter peaks", ScreenType::kMeter, 398,
          [] (const Display::Side& s) { return std::vector { s.kmtrBars[0].level, s.kmtrBars[3].level }; }, 12.0f, 0.3f },
        // Bars 1 and 2: the RMS of a sine is 3 dB below its peak.
        { "K-meter RMS", ScreenType::kMeter, 398,
          [] (const Display::Side& s) { return std::vector { s.kmtrBars[1].level, s.kmtrBars[2].level }; }, 12.0f - 3.01f, 0.3f },
        // Level meter 1 shows channels 1 and 2 as codes down to the default -42 dB floor.
        { "levels", ScreenType::levels, 400,
          [] (const Display::Side& s)
          {
              return std::vector { Display::levelDecibels (s.levelChannels[0].level, -42.0f), Display::levelDecibels (s.levelChannels[1].level, -42.0f) };
          },
          0.0f, 0.3f },
        // A 1 kHz sine in both channels reads its peak level in LUFS; the screen shows it in LU
        // above the default target of -23 LUFS.
        { "loudness", ScreenType::loudnessS, 416,
          [] (const Display::Side& s) { return std::vector { s.loudness.momentary }; }, 23.0f, 0.4f },
    };

    const qs::test::ScopedSegmentName segmentName ("unitShowsHostedNode");
    qs::test::HostToolProcess node (juce::String (segmentName.name.substr (segmentName.name.find ('\\') + 1)));
    ASSERT_TRUE (node.start (QS_DIALWISE_NODE_VST3, { "--signal", "sine:1000:-20" }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UnitOfAMain unit;
        const auto entry = unit.waitForNode();
        ASSERT_TRUE (entry.has_value());

        unit.params().selectScreenMeterType (0, c.screenType);
        unit.params().setNaParam (nullptr, c.entry, juce::NodeEntry::toNaValue (*entry));
        ASSERT_NE (unit.manager().getPipeline (c.entry), nullptr);
        ASSERT_EQ (unit.manager().getPipeline (c.entry)->getSlot(), entry->slot);
        ASSERT_TRUE (unit.connectUnit());

        // The child's level steps up and down; the unit follows every step.
        for (const auto level : { -20.0f, -6.0f, -30.0f })
        {
            SCOPED_TRACE (level);
            ASSERT_TRUE (node.command ("signal sine:1000:" + juce::String (level)));
            const auto follows = [&] (const Display::Side& side)
            {
                const auto values = c.shown (side);
                return std::all_of (values.begin(), values.end(), [&] (float v) { return std::abs (v - (level + c.expectedOffset)) < c.tolerance; });
            };

            EXPECT_TRUE (unit.showsUntil (follows)) << ::testing::PrintToString (c.shown (unit.leftSide()));
        }
    }

    EXPECT_TRUE (node.stop());
}
