#pragma once

#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/widgets/KMeterTestSignals.h"
#include "tests/framework/metering/PipelineDriver.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/ManualDelayedCalls.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::test
{

/** A main plug-in on a test segment whose levels screen of one side is shown, with nodes in slots of
    the segment. Each node is played by a real level engine (on a clock of its own) whose records go
    into the node's slot as the node's writer puts them there; after each frame's audio the nodes
    manager's reader pass runs, as its thread would, and then the screen takes one frame. The
    processor's own level pipeline is fed the same way for meters routed to this instance.

    Everything runs on the test thread with manual clocks and frames. The message thread reads each
    routed node's updater through its reader slot, as in the editor; the processor's own pipeline is
    read as published (its clock is the system's). */
struct LevelsScreenRig : NodesManagerRig
{
    using Pipeline = Dwis_PluginInstance::LevelPipeline;
    using Record = QSDW_LevelsComponent::Record;
    static constexpr double sampleRate = 48000.0;
    static constexpr int samplesPerFrame = 800; // one frame of 1/60 s

    /** A node plug-in's level meter: its engine, its signal and the gain the signal is played at. */
    struct Node
    {
        Node (double rate) : driver (pipeline, clock, rate) {}

        std::uint32_t id = 0;
        int slot = -1;
        kmeter::Signal signal = kmeter::Signal::sine1k;
        float gain = 1.0f;
        qs::platform::ManualEngineClock clock;
        Pipeline pipeline { clock };
        PipelineDriver<Pipeline> driver;
    };

    explicit LevelsScreenRig (const std::string& testName, int sideToShow = 0) : NodesManagerRig (testName), side (sideToShow)
    {
        manager().cancelDefaultRouting();
        show (side, 4);

        own().prepare (sampleRate, PipelineDriver<Pipeline>::maxBlockSize, 2);
        animator = std::make_unique<Dwis_ScreenAnimator> (frames, std::make_unique<ManualDelayedCalls>());
        screen = std::make_unique<QSDW_LevelsScr> (QSDW_MeterContext::of (*main, *animator), side);
        screen->setVisible (true);
    }

    ~LevelsScreenRig()
    {
        screen.reset();

        for (auto& n : nodes)
            n->pipeline.engine().setDataCallback ({});

        for (int meter = 0; meter < QSDW_LevelsComponent::numSlots; ++meter)
            updater (meter).unregisterDisplayReader();
    }

    int entryId (int meter) const { return 400 + 8 * side + meter; }
    QSDW_LevelsComponent& levels() { return screen->getLevels(); }
    Pipeline& own() { return main->getLevelPipeline(); }
    Shm_Updater_Levels& updater (int meter) { return dynamic_cast<ShmPipeline_LVL&> (*manager().getPipeline (entryId (meter))).getKindUpdater(); }

    /** A stereo node in a fresh slot, playing `signal` at -20 dBFS times `gain`. */
    Node& addLevelNode (std::uint32_t id, kmeter::Signal signal, float gain, const std::string& label = "node",
                        std::uint32_t colour = 0xFF112233)
    {
        auto& n = *nodes.emplace_back (std::make_unique<Node> (sampleRate));
        n.id = id;
        n.signal = signal;
        n.gain = gain;
        n.slot = addNode (id, label, true, colour);
        n.pipeline.prepare (sampleRate, PipelineDriver<Pipeline>::maxBlockSize, 2);
        n.pipeline.engine().setDataCallback ([this, slot = n.slot] (const Record& record, double timeStamp)
        {
            juce::ShmPayload payload {};
            juce::ShmPayloadCodec::encode (record, timeStamp, payload);
            nodeSide.access().publishRecord (slot, 0x0004, payload);
        });
        return n;
    }

    /** Routes a meter to a node and registers the message thread with the meter's updater. */
    void routeToNode (int meter, const Node& n)
    {
        route (entryId (meter), n.id);
        updater (meter).registerDisplayReader();
    }

    void routeToOwnInput (int meter) { params().setNaParam (nullptr, entryId (meter), ownEntry (*main)); }
    void unroute (int meter) { clear (entryId (meter)); }

    /** `seconds` of every node's signal and of the own input's (`ownSignal` times `ownGain`), frame by
        frame: each frame's audio through the engines, the reader's pass, then a frame of the screen. */
    void play (double seconds, kmeter::Signal ownSignal = kmeter::Signal::sine1k, float ownGain = 1.0f)
    {
        const auto frameCount = static_cast<int> (seconds * 60.0);
        const auto length = frameCount * samplesPerFrame;
        const auto sine = kmeter::minus20Dbfs (kmeter::Signal::sine1k, length, sampleRate);
        const auto pink = kmeter::minus20Dbfs (kmeter::Signal::pinkNoise, length, sampleRate);
        const auto audioOf = [&] (kmeter::Signal s) -> const std::vector<float>& { return s == kmeter::Signal::sine1k ? sine : pink; };

        for (int f = 0; f < frameCount; ++f)
        {
            const auto offset = static_cast<size_t> (f) * samplesPerFrame;

            for (auto& n : nodes)
                feed (n->driver, audioOf (n->signal).data() + offset, n->gain);

            feed (ownDriver, audioOf (ownSignal).data() + offset, ownGain);

            engineClock.advance (1.0 / 60.0);

            if (readerPasses)
                manager().getWorker().runPass (1.0 / 60.0);

            frames.frame (17);
        }
    }

    /** A frame of the screen once the readers interpolate no more: their render time (11 ms behind)
        has reached the newest record, which they then show as it is. */
    void settledFrame()
    {
        engineClock.advance (0.012);
        frames.frame (12);
    }

    /** What a meter's source holds for the message thread now, as published; the widget's own
        record for a meter without one. */
    Record sourceRecord (int meter)
    {
        Record r;
        const auto copy = [&r] (const Record& newest, double) { r = newest; };

        switch (levels().getSource (meter))
        {
            case QSDW_LevelsComponent::Source::local:    own().engine().readNewest (copy); break;
            case QSDW_LevelsComponent::Source::node:     updater (meter).readNewest (copy); break;
            case QSDW_LevelsComponent::Source::fallOnly: r = levels().getSlotData (meter); break;
        }

        return r;
    }

    const int side;

    /** Whether `play` makes the reader's passes (false while the reader thread runs for real). */
    bool readerPasses = true;

    std::vector<std::unique_ptr<Node>> nodes;
    qs::platform::ManualEngineClock ownClock;
    PipelineDriver<Pipeline> ownDriver { main->getLevelPipeline(), ownClock, sampleRate };
    ManualFrameSource frames;
    std::unique_ptr<Dwis_ScreenAnimator> animator;
    std::unique_ptr<QSDW_LevelsScr> screen;

private:
    static void feed (PipelineDriver<Pipeline>& driver, const float* block, float gain)
    {
        driver.feed (2, samplesPerFrame, [block, gain, first = driver.samplesFed] (int, int i) { return gain * block[i - first]; });
    }
};

} // namespace qs::test
