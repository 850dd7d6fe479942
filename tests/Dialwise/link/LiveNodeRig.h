#pragma once

#include "DialwiseNode/DwisNodePluginInstance.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/framework/metering/MeterPipelineDriver.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/ManualDelayedCalls.h"
#include "tests/support/TestSupport.h"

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
    goes through the node's processBlock, one pass over the node's pipelines, the nodes manager's
    reader pass, whatever else the test runs with the frames (`everyFrame`) and one display frame;
    every 100 ms, as its timer does, the node's writer ticks (and takes the main plug-ins' requests,
    which the readers may have written several times, or replaced, since). The same audio goes into
    the main plug-in's own loudness pipeline, so that a screen routed to the own input measures what
    the node measures. */
struct LiveNodeRig : NodesManagerRig
{
    using LufsPipeline = Dwis_PluginInstance::LufsPipeline;
    using Fill = std::function<void (juce::AudioBuffer<float>&, std::int64_t)>;

    static constexpr double sampleRate = 48000.0;
    static constexpr int samplesPerFrame = 800;

    explicit LiveNodeRig (const std::string& testName) : NodesManagerRig (testName)
    {
        manager().cancelDefaultRouting();

        node = std::make_unique<DwisNodePluginInstance> (qs::platform::systemSharedMemory(), segmentClock);
        node->setPlayConfigDetails (2, 2, sampleRate, samplesPerFrame);
        node->prepareToPlay (sampleRate, samplesPerFrame);
        node->getMeterWorker().setEnabled (false);
        node->getShmWriter().stopTimer();
        pumpPendingMessages();
    }

    ~LiveNodeRig()
    {
        node->releaseResources();
        node.reset();
    }

    std::uint32_t nodeId() const { return node->getShmWriter().getCurrentId(); }
    juce::var nodeNa (int id) const { return node->getNodeParamsManager().getNaValue (id); }

    /** The entry `naId` names the node, whose writer takes the request at once; a moment of silence
        lets the main plug-in take in what the node publishes (its play state among it). */
    void routeToNode (int naId)
    {
        route (naId, nodeId());
        tickNode();
        silence (0.1);
    }

    /** The entry `naId` names this main plug-in's own input. */
    void routeToOwnInput (int naId) { params().setNaParam (nullptr, naId, ownEntry (*main)); }

    /** One tick of the node's writer and the messages it posted (its parameter barriers). */
    void tickNode()
    {
        node->getShmWriter().onWriterTimer();
        pumpPendingMessages();
    }

    /** Audio of `fill (block, firstSample)` for `seconds`, frame by frame. */
    void play (double seconds, const Fill& fill)
    {
        juce::AudioBuffer<float> nodeBlock (2, samplesPerFrame);
        const auto start = ownDriver.position;

        ownDriver.run (ownDriver.samplesFor (seconds),
                       [&] (juce::AudioBuffer<float>& b, std::int64_t first)
                       {
                           fill (b, first - start);
                           nodeBlock.makeCopyOf (b, true);
                       },
                       [&] { afterOwnPublish (nodeBlock); });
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

    /** Display frames without audio: the node's writer still ticks at its pace. */
    void idleFrames (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            writerTimerStep (samplesPerFrame);
            manager().getWorker().runPass (1.0 / 60.0);
            runEveryFrame (1.0 / 60.0);
            displayFrame();
        }
    }

    /** The screens' delayed calls, stepped with the frames. */
    ManualDelayedCalls* screenCalls = nullptr;

    /** Run with every frame (its elapsed seconds), after the main plug-in's reader pass: another main
        plug-in's reader, another screen's delayed calls. */
    std::vector<std::function<void (double)>> everyFrame;

    ManualFrameSource frames;
    std::unique_ptr<DwisNodePluginInstance> node;
    MeterPipelineDriver<LufsPipeline> ownDriver { main->getLufsPipeline(), engineClock, sampleRate, 2, { samplesPerFrame } };

private:
    /** After the own pipeline's publish (the engine clock has moved on by the block). */
    void afterOwnPublish (juce::AudioBuffer<float>& nodeBlock)
    {
        const auto elapsed = nodeBlock.getNumSamples() / sampleRate;
        juce::MidiBuffer midi;
        node->processBlock (nodeBlock, midi);
        runNodePass (elapsed);
        writerTimerStep (nodeBlock.getNumSamples());
        manager().getWorker().runPass (elapsed);
        runEveryFrame (elapsed);
        displayFrame();
    }

    /** The node's writer timer: a tick once 100 ms of audio have passed since the last one. */
    void writerTimerStep (int samples)
    {
        constexpr auto samplesPerTick = static_cast<int> (sampleRate / 10.0);
        samplesSinceWriterTick += samples;

        if (samplesSinceWriterTick < samplesPerTick)
            return;

        samplesSinceWriterTick -= samplesPerTick;
        tickNode();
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

    int samplesSinceWriterTick = 0;

    /** The node's worker pass over every pipeline it runs. */
    void runNodePass (double elapsed)
    {
        using Kinds = juce::qs::dsp_meter::MeterKindBits;

        for (const auto kind : { Kinds::kMeter, Kinds::levels, Kinds::loudness, Kinds::spectrum, Kinds::correlation30,
                                 Kinds::correlation10, Kinds::correlation3, Kinds::vuNeedles, Kinds::dorrough })
        {
            auto* pipeline = node->getPipeline (kind);

            if (! node->getMeterWorker().hasPipeline (pipeline))
                continue;

            for (auto hops = pipeline->hopsWaiting(); hops > 0 && pipeline->frameReady(); --hops)
                pipeline->processFrame();

            pipeline->publish (elapsed);
        }
    }
};

} // namespace qs::test
