#pragma once

#include "DialwiseNode/DwisNodePluginInstance.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/framework/metering/MeterPipelineDriver.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/ManualDelayedCalls.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qs::test
{

/** A main plug-in (the nodes manager on manual clocks and delayed calls) and a real node plug-in on
    one test segment, all on the test thread. The node is prepared as a host prepares it; then its
    worker and writer timer are switched off and the rig runs them: every frame of audio (1/60 s)
    goes through the node's processBlock, a pass over the node's pipelines, the nodes manager's reader
    pass, whatever else the test runs with the frames (`everyFrame`) and one display frame; every
    100 ms, as its timer does, the node's writer ticks (and takes the main plug-ins' requests, which
    the readers may have written several times, or replaced, since). By default the node publishes on
    every frame; `pace` can give it the node's own rate instead (`nodesOwnPace`). The same audio goes into the main plug-in's own loudness pipeline, so that a screen
    routed to the own input measures what the node measures (the node at `nodeGain`). A second node
    (`addSecondNode`) takes the same audio at its own gain and pace. With `clockRate` below 1 the hosts render faster than
    real time; `hostsStall` lets the clock run without audio. */
struct LiveNodeRig : NodesManagerRig
{
    using LufsPipeline = Dwis_PluginInstance::LufsPipeline;
    using Fill = std::function<void (juce::AudioBuffer<float>&, std::int64_t)>;

    static constexpr double sampleRate = 48000.0;
    static constexpr int samplesPerFrame = 800;

    /** Every how many frames of 1/60 s the nodes' workers publish and their writers tick (every
        100 ms, as their timers do, by default). */
    struct Pace
    {
        int framesPerPublish = 1;
        int framesPerWriterTick = 6;
    };

    /** A node's own: its worker publishes 30 times a second, its writer ticks every 100 ms. */
    static constexpr Pace nodesOwnPace { 2, 6 };

    /** `side`: the side whose own loudness pipeline the rig drives. */
    explicit LiveNodeRig (const std::string& testName, int side = 0) : NodesManagerRig (testName), ownSide (side)
    {
        manager().cancelDefaultRouting();

        node = makeNode();
    }

    ~LiveNodeRig()
    {
        for (auto* n : { &secondNode, &node })
            removeNode (*n);
    }

    /** A second node on the segment, fed the rig's audio times `gain`. */
    void addSecondNode (float gain)
    {
        secondNode = makeNode();
        secondNodeGain = gain;
    }

    /** The node goes as its host closes it: it leaves its slot. */
    static void removeNode (std::unique_ptr<DwisNodePluginInstance>& n)
    {
        if (n == nullptr)
            return;

        n->releaseResources();
        n.reset();
        pumpPendingMessages();
    }

    std::uint32_t nodeId() const { return node->getShmWriter().getCurrentId(); }
    std::uint32_t secondNodeId() const { return secondNode->getShmWriter().getCurrentId(); }
    juce::var nodeNa (int id) const { return node->getNodeParamsManager().getNaValue (id); }

    /** The entry `naId` names the node, whose writer takes the request at once; a moment of silence
        lets the main plug-in take in what the node publishes (its play state among it). */
    void routeToNode (int naId) { routeTo (naId, nodeId()); }

    /** The same for a node of the rig by its id. */
    void routeTo (int naId, std::uint32_t id)
    {
        route (naId, id);
        tickNode();
        silence (0.1);
    }

    /** The entry `naId` names this main plug-in's own input. */
    void routeToOwnInput (int naId) { params().setNaParam (nullptr, naId, ownEntry (*main)); }

    /** One tick of each node's writer and the messages it posted (its parameter barriers). */
    void tickNode()
    {
        for (auto* n : { node.get(), secondNode.get() })
            if (n != nullptr)
                n->getShmWriter().onWriterTimer();

        pumpPendingMessages();
    }

    /** Audio of `fill (block, firstSample)` for `seconds`, frame by frame. */
    void play (double seconds, const Fill& fill)
    {
        if (ownInputThroughProcessor)
        {
            playThroughProcessor (seconds, fill);
            return;
        }

        juce::AudioBuffer<float> nodeBlock (2, samplesPerFrame);
        const auto start = ownDriver.position;
        ownDriver.clockRate = clockRate;

        ownDriver.run (ownDriver.samplesFor (seconds),
                       [&] (juce::AudioBuffer<float>& b, std::int64_t first)
                       {
                           fill (b, first - start);
                           nodeBlock.makeCopyOf (b, true);
                       },
                       [&] { afterOwnPublish (nodeBlock); });
    }

    /** Audio of `fill` frame by frame until `condition` holds after a frame: for a test that waits
        for an answer (a node that takes a request, a reader that passes a record on). Returns whether
        it held; the wall-clock cap only bounds a failing test. */
    bool playUntil (const std::function<bool()>& condition, const Fill& fill)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + failingWaitMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return condition();

            play (samplesPerFrame / sampleRate, fill);
        }

        return true;
    }

    bool silenceUntil (const std::function<bool()>& condition)
    {
        return playUntil (condition, [] (juce::AudioBuffer<float>& b, std::int64_t) { b.clear(); });
    }

    /** Whether the node that entry `naId` of `mainPlugin` routes to has answered: the node took the
        main's request for `kind` (its record of the kind carries it) and the main's reader reports
        that node. */
    static bool nodeAnswered (Dwis_PluginInstance& mainPlugin, int naId, std::uint16_t kind)
    {
        auto& manager = mainPlugin.getNodesManager();
        auto* pipeline = manager.getPipeline (naId);

        if (pipeline == nullptr)
            return false;

        const auto slot = pipeline->getSlot();
        const Shm_UpdaterPipeView::Source reporting { pipeline->getNodeId(), Shm_UpdaterPipeView::SourceStatus::reporting };
        return slot >= 0 && manager.getReader().isRequestLive (slot, kind) && pipeline->getUpdater().getSource() == reporting;
    }

    /** A tone sequence (dBFS peak, seconds) on both channels. */
    void tones (std::vector<std::pair<double, double>> segments, double frequencyHz = 1000.0)
    {
        const ToneSequence tone { frequencyHz, std::move (segments) };
        play (tone.totalSeconds(), [&tone] (juce::AudioBuffer<float>& b, std::int64_t first) { tone.fill (b, first, sampleRate); });
    }

    void silence (double seconds)
    {
        play (seconds, [] (juce::AudioBuffer<float>& b, std::int64_t) { b.clear(); });
    }

    /** The hosts stop calling the plug-ins for `seconds` of clock (a stalled or suspended track): no
        audio arrives, while frame by frame every worker passes at its pace, the nodes' writers tick,
        the main plug-in reads and the display draws. */
    void hostsStall (double seconds)
    {
        const auto frameSeconds = samplesPerFrame / sampleRate;

        for (auto n = std::llround (seconds / frameSeconds); n > 0; --n)
        {
            ownDriver.idlePublish (frameSeconds);
            nextFrame (frameSeconds);
        }
    }

    /** Display frames without audio: the node's writer still ticks (at its pace). */
    void idleFrames (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            if (++frameCount % pace.framesPerWriterTick == 0)
                tickNode();

            manager().getWorker().runPass (1.0 / 60.0);
            runEveryFrame (1.0 / 60.0);
            displayFrame();
        }
    }

    /** How the own input reaches the main plug-in's loudness pipeline: by default the rig pushes the
        audio into it and runs it, whatever the main plug-in wants; set, the audio goes through the
        main plug-in's processBlock, as a host gives it, and the pipeline runs only while the main
        plug-in has it registered with its worker, as the worker runs it. */
    bool ownInputThroughProcessor = false;

    /** Through the processor: the main plug-in whose processBlock takes the audio (the rig's own
        main while null), and the host's block size (at most the size every plug-in was prepared
        for). */
    Dwis_PluginInstance* ownInputMain = nullptr;
    int blockSamples = samplesPerFrame;

    /** The screens' delayed calls, stepped with the frames. */
    ManualDelayedCalls* screenCalls = nullptr;

    /** Run with every frame (its elapsed seconds), after the main plug-in's reader pass: another main
        plug-in's reader, another screen's delayed calls. */
    std::vector<std::function<void (double)>> everyFrame;

    ManualFrameSource frames;
    Pace pace;
    double clockRate = 1.0; // seconds of clock per second of audio
    std::unique_ptr<DwisNodePluginInstance> node, secondNode;
    float nodeGain = 1.0f, secondNodeGain = 1.0f;
    const int ownSide;
    MeterPipelineDriver<LufsPipeline> ownDriver { main->getLufsPipeline (ownSide), engineClock, sampleRate, 2, { samplesPerFrame } };

private:
    std::unique_ptr<DwisNodePluginInstance> makeNode()
    {
        auto n = std::make_unique<DwisNodePluginInstance> (qs::platform::systemSharedMemory(), segmentClock);
        n->setPlayConfigDetails (2, 2, sampleRate, samplesPerFrame);
        n->prepareToPlay (sampleRate, samplesPerFrame);
        n->getMeterWorker().setEnabled (false);
        n->getShmWriter().stopTimer();
        pumpPendingMessages();
        return n;
    }

    void playThroughProcessor (double seconds, const Fill& fill)
    {
        auto& processor = ownInputMain != nullptr ? *ownInputMain : *main;
        juce::AudioBuffer<float> block (2, blockSamples), nodeBlock (2, blockSamples);
        juce::MidiBuffer midi;
        const auto start = ownDriver.position;

        for (auto left = ownDriver.samplesFor (seconds); left > 0; left -= blockSamples)
        {
            const auto n = static_cast<int> (std::min<std::int64_t> (left, blockSamples));
            block.setSize (2, n, false, false, true);
            fill (block, ownDriver.position - start);
            nodeBlock.makeCopyOf (block, true);
            processor.processBlock (block, midi);
            ownDriver.position += n;
            engineClock.advance (n / sampleRate);

            // Each side's own measurement runs as the worker would run it, while it is registered.
            for (int side = 0; side < 2; ++side)
            {
                auto& pipeline = processor.getLufsPipeline (side);

                if (! processor.getMeterWorker().hasPipeline (&pipeline))
                    continue;

                for (auto hops = pipeline.hopsWaiting(); hops > 0 && pipeline.frameReady(); --hops)
                    pipeline.processFrame();

                pipeline.publish (n / sampleRate);
            }

            afterOwnPublish (nodeBlock);
        }
    }

    /** After the own pipeline's publish (the engine clock has moved on by the block). */
    void afterOwnPublish (juce::AudioBuffer<float>& nodeBlock)
    {
        juce::MidiBuffer midi;

        if (secondNode != nullptr)
        {
            juce::AudioBuffer<float> quieter;
            quieter.makeCopyOf (nodeBlock);
            quieter.applyGain (secondNodeGain);
            secondNode->processBlock (quieter, midi);
        }

        if (node != nullptr)
        {
            nodeBlock.applyGain (nodeGain);
            node->processBlock (nodeBlock, midi);
        }

        nextFrame (clockRate * nodeBlock.getNumSamples() / sampleRate);
    }

    /** What follows a frame's audio (if any), `elapsed` seconds of clock after the previous frame:
        the nodes' worker passes and writer ticks at their pace, the main plug-in's reader pass, the
        test's own steps and a display frame. */
    void nextFrame (double elapsed)
    {
        ++frameCount;
        sincePublish += elapsed;

        if (frameCount % pace.framesPerPublish == 0)
        {
            for (auto* n : { node.get(), secondNode.get() })
                if (n != nullptr)
                    runNodePass (*n, sincePublish);

            sincePublish = 0.0;
        }

        if (frameCount % pace.framesPerWriterTick == 0)
            tickNode();

        manager().getWorker().runPass (elapsed);
        runEveryFrame (elapsed);
        displayFrame();
    }

    void runEveryFrame (double elapsed)
    {
        for (const auto& f : everyFrame)
            f (elapsed);
    }

    void displayFrame()
    {
        frames.frame (17);

        if (screenCalls != nullptr)
            screenCalls->advance (17);
    }

    /** A node's worker pass over every pipeline it runs. */
    static void runNodePass (DwisNodePluginInstance& n, double elapsed)
    {
        using Kinds = juce::qs::dsp_meter::MeterKindBits;

        for (const auto kind : { Kinds::kMeter, Kinds::levels, Kinds::loudness, Kinds::spectrum, Kinds::correlation30,
                                 Kinds::correlation10, Kinds::correlation3, Kinds::vuNeedles, Kinds::dorrough })
        {
            auto* pipeline = n.getPipeline (kind);

            if (! n.getMeterWorker().hasPipeline (pipeline))
                continue;

            for (auto hops = pipeline->hopsWaiting(); hops > 0 && pipeline->frameReady(); --hops)
                pipeline->processFrame();

            pipeline->publish (elapsed);
        }
    }

    int frameCount = 0;         // frames of audio or idle frames so far
    double sincePublish = 0.0;  // s of clock since the nodes last published
};

} // namespace qs::test
