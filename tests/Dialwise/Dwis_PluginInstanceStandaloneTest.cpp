// The main plug-in as JUCE's standalone program builds it, which prepares it only while an audio
// device runs: its node reader runs all the same, from construction to destruction, and the meters
// routed to a node (and the unit's, where one is attached) read the node. In a DAW the reader still
// follows prepareToPlay and releaseResources.

#include "tests/Dialwise/hid/SimulatedUnitLink.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

using ScreenType = juce::qs::dsp_meter::ScreenType;
using Kinds = juce::qs::dsp_meter::MeterKindBits;

constexpr std::uint32_t standaloneNodeId = 0x5A1D;
constexpr double standaloneFrameSeconds = 1.0 / 60.0;

/** A main plug-in built as the wrapper of `type` builds it (JUCE names the wrapper while the
    processor is constructed), never prepared, on the rig's manual clocks; a node on the test segment
    whose level meter 1 is on the left screen and whose 30-band correlation is on the right one; and,
    once connected, the hardware link of a simulated unit over the plug-in's node readers, answered
    from a stand-in HID thread. The reader thread is the plug-in's own: the test makes no pass. */
struct StandaloneMainRig : qs::test::NodesManagerRig
{
    StandaloneMainRig (const std::string& name, juce::AudioProcessor::WrapperType type) : NodesManagerRig (name, false)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        makeMain();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        manager().cancelDefaultRouting();
        slot = addNode (standaloneNodeId, "Vocals");
        show (0, ScreenType::levels);
        show (1, ScreenType::correlation30);
        route (levelEntry, standaloneNodeId);
        route (correlationEntry, standaloneNodeId);
    }

    /** The node publishes a level (dBFS, both channels) and a correlation (overall and every band). */
    void publish (float levelDb, float correlation)
    {
        auto access = nodeSide.access();
        const auto now = engineClock.nowSeconds();

        juce::ShmPayloadCodec::Levels levels;
        levels.level = levels.peak = levels.max = { levelDb, levelDb };
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::encode (levels, now, payload);
        access.publishRecord (slot, Kinds::levels, payload);

        juce::ShmPayloadCodec::Correlation corr;
        corr.value = correlation;
        corr.bands.assign (30, correlation);
        payload = {};
        juce::ShmPayloadCodec::encode (corr, now, payload);
        access.publishRecord (slot, Kinds::correlation30, payload);
    }

    /** What the meters routed to the node read now, as the editor's screens read it. */
    float shownLevel()
    {
        juce::qs::dsp_meter::MData_LEVEL shown;
        dynamic_cast<ShmPipeline_LVL&> (*manager().getPipeline (levelEntry)).getKindUpdater().readForCallingThread (shown);
        return std::max (shown.peak[0], shown.peak[1]);
    }

    float shownCorrelation()
    {
        juce::qs::dsp_meter::MData_Correl_WMB shown;
        shown.bands.resize (30);
        dynamic_cast<ShmPipeline_CORR&> (*manager().getPipeline (correlationEntry)).getKindUpdater().readForCallingThread (shown);
        return shown.value;
    }

    /** Frames until `done` holds: each frame the node publishes the level and correlation, time
        moves on, and an attached unit answers a status report. Whether it held. */
    bool framesUntil (float levelDb, float correlation, const std::function<bool()>& done)
    {
        return qs::test::waitForCondition ([&]
        {
            publish (levelDb, correlation);
            engineClock.advance (standaloneFrameSeconds);

            if (unit != nullptr)
                unit->statusReport();

            qs::test::pumpPendingMessages();
            return done();
        });
    }

    /** Frames until the meters read the node's level and correlation; whether they did. */
    bool readsTheNode (float levelDb, float correlation)
    {
        return framesUntil (levelDb, correlation, [&]
        {
            return std::abs (shownLevel() - levelDb) < 0.1f && std::abs (shownCorrelation() - correlation) < 0.05f;
        });
    }

    /** The unit attaches, takes over the host's state and gets the refresh pass; whether it did. */
    bool connectUnit()
    {
        unit = std::make_unique<qs::test::SimulatedUnitLink> (*main, engineClock);
        return unit->connect();
    }

    /** The unit's level meter 1, channel 1, in dB on the default -42 dB floor. */
    float unitLevel() const { return qs::test::SimulatedUnitDisplay::levelDecibels (unit->display.sides[0].levelChannels[0].level, -42.0f); }

    /** The unit's overall correlation of the right screen, -1..+1 (its phase: 0..699, 350 for 0). */
    float unitCorrelation() const { return static_cast<float> (unit->display.sides[1].correlation.phase) / 349.5f - 1.0f; }

    Shm_Worker& reader() { return manager().getWorker(); }

    static constexpr int levelEntry = 400;       // level meter 1 of the left screen
    static constexpr int correlationEntry = 423; // the 30-band correlation of the right screen

    int slot = -1;
    std::unique_ptr<qs::test::SimulatedUnitLink> unit;
};

} // namespace

TEST (DialwiseStandaloneThreaded, ANeverPreparedStandaloneMainShowsANodesLevelAndCorrelationOnItsScreensAndItsUnit)
{
    StandaloneMainRig rig ("standaloneNeverPrepared", juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_EQ (rig.main->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_FALSE (static_cast<bool> (rig.params().getNaValue (DwisNa::preparedToPlay)));
    EXPECT_TRUE (rig.reader().isEnabled());

    EXPECT_TRUE (rig.readsTheNode (-12.0f, 1.0f)) << rig.shownLevel() << " dB, correlation " << rig.shownCorrelation();

    // The unit shows what the screens show, though the plug-in was never prepared.
    ASSERT_TRUE (rig.connectUnit());
    EXPECT_TRUE (rig.readsTheNode (-21.0f, -1.0f));
    // The link eases the unit's needles towards a reading frame by frame, so time moves on.
    EXPECT_TRUE (rig.framesUntil (-21.0f, -1.0f, [&]
    {
        return std::abs (rig.unitLevel() + 21.0f) < 0.2f && std::abs (rig.unitCorrelation() + 1.0f) < 0.05f;
    })) << rig.unitLevel() << " dB, correlation " << rig.unitCorrelation();

    // A device that starts and stops again (the user picks one, then "<< none >>") leaves the
    // reader running.
    rig.main->prepareToPlay (48000.0, 512);
    rig.main->releaseResources();
    EXPECT_TRUE (rig.reader().isEnabled());
    EXPECT_TRUE (rig.readsTheNode (-6.0f, 0.5f));
}

TEST (DialwiseStandaloneThreaded, InADawTheNodeReaderRunsOnlyWhilePrepared)
{
    StandaloneMainRig rig ("dawPrepareFollowed", juce::AudioProcessor::wrapperType_VST3);
    EXPECT_FALSE (rig.reader().isEnabled());
    EXPECT_FALSE (rig.reader().isRunning());

    rig.main->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (rig.reader().isEnabled());
    EXPECT_TRUE (rig.readsTheNode (-12.0f, 1.0f));

    rig.main->releaseResources();
    EXPECT_FALSE (rig.reader().isEnabled());
}
