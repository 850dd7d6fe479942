#pragma once

#include "Dialwise/widgets/QSDW_KMeterComponent.h"
#include "framework/metering/MPipeline_KMTR.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/Dialwise/widgets/KMeterTestSignals.h"
#include "tests/framework/metering/PipelineDriver.h"
#include "tests/shared/kit/ManualFrameSource.h"

#include <memory>
#include <string>

namespace qs::test
{

/** A main plug-in on a test segment whose left K-meter widget is shown, fed by one of three sources:
    - the processor's own K-meter pipeline (its entry names the processor);
    - a node in a slot of the segment, played by a real K-meter engine whose records go into the
      node's slot as the node's writer puts them there; the nodes manager's reader pass follows each
      of the engine's publishes, as its thread would;
    - nothing: the widget falls on its own.
    Everything runs on the test thread with manual clocks: the engine clock of the node and the
    reader, and the frames of the widget. The message thread reads the node updater through its
    reader slot, as in the editor. It is not registered with the processor's own pipeline (whose
    clock is the system's): the widget then reads that pipeline's newest record as published. */
struct KMeterWidgetRig : NodesManagerRig
{
    using Pipeline = Dwis_PluginInstance::KmtrPipeline;
    static constexpr std::uint32_t nodeId = 0x2601;
    static constexpr double sampleRate = 48000.0;
    static constexpr int samplesPerFrame = 800; // one widget frame of 1/60 s

    explicit KMeterWidgetRig (const std::string& testName, int scaleMode = 1) : NodesManagerRig (testName)
    {
        manager().cancelDefaultRouting();
        slot = addNode (nodeId, "Bass");
        show (0, juce::qs::dsp_meter::ScreenType::kMeter);
        params().setNaParam (nullptr, 24, scaleMode);

        node.prepare (sampleRate, PipelineDriver<Pipeline>::maxBlockSize, 2);
        node.engine().setRequestedScale (scaleMode);
        node.engine().setDataCallback ([this] (const Pipeline::Engine::Record& record, double timeStamp)
        {
            juce::ShmPayload payload {};
            juce::ShmPayloadCodec::encode (record, timeStamp, payload);
            nodeSide.access().publishRecord (slot, 0x0002, payload);
        });
        nodeDriver.afterEachHop = [this] { manager().getWorker().runPass (nodeDriver.hopSeconds()); };

        own().prepare (sampleRate, PipelineDriver<Pipeline>::maxBlockSize, 2);

        widget = std::make_unique<QSDW_KMeterComponent> (*main, 0, frames);
        widget->setBounds (0, 0, 766, 296);
        widget->setVisible (true);
    }

    ~KMeterWidgetRig()
    {
        widget.reset();
        node.engine().setDataCallback ({});
        updater().unregisterDisplayReader();
    }

    Pipeline& own() { return main->getKmtrPipeline(); }
    Shm_Updater_KMTR& updater() { return dynamic_cast<ShmPipeline_KMTR&> (*manager().getPipeline (398)).getKindUpdater(); }

    /** Routes the widget's side to the node and registers the message thread with its updater. */
    void routeToNode()
    {
        route (398, nodeId);
        updater().registerDisplayReader();
    }

    void routeToOwnInput()
    {
        params().setNaParam (nullptr, 398, ownEntry (*main));
        params().setNaParam (nullptr, 24, params().getNaValue (24)); // the processor's engine takes the scale
    }

    void unroute() { clear (398); }

    /** `seconds` of the signal (times `gain`), frame by frame: the audio of one frame through the
        routed source's engine (the node's or the processor's own), then one frame of the widget. */
    void play (kmeter::Signal signal, double seconds, float gain = 1.0f)
    {
        const auto frameCount = static_cast<int> (seconds * 60.0);
        const auto audio = kmeter::minus20Dbfs (signal, frameCount * samplesPerFrame, sampleRate);

        for (int f = 0; f < frameCount; ++f)
        {
            const auto* block = audio.data() + static_cast<size_t> (f) * samplesPerFrame;
            auto& driver = widget->getSource() == QSDW_KMeterComponent::Source::local ? ownDriver : nodeDriver;
            driver.feed (2, samplesPerFrame, [block, gain, first = driver.samplesFed] (int, int i) { return gain * block[i - first]; });
            frames.frame (17);
        }
    }

    /** A frame of the widget once the reader interpolates no more: its render time (11 ms behind)
        has reached the newest record, which it then shows as it is. */
    void settledFrame()
    {
        engineClock.advance (0.012);
        frames.frame (12);
    }

    /** What the source of the widget holds for the message thread now, as published. */
    QSDW_KMeterComponent::Record sourceRecord()
    {
        QSDW_KMeterComponent::Record r;
        const auto copy = [&r] (const QSDW_KMeterComponent::Record& newest, double) { r = newest; };

        if (widget->getSource() == QSDW_KMeterComponent::Source::local)
            own().engine().readNewest (copy);
        else
            updater().readNewest (copy);

        return r;
    }

    int slot = -1;
    Pipeline node { engineClock };
    PipelineDriver<Pipeline> nodeDriver { node, engineClock, sampleRate };
    PipelineDriver<Pipeline> ownDriver { main->getKmtrPipeline(), engineClock, sampleRate };
    ManualFrameSource frames;
    std::unique_ptr<QSDW_KMeterComponent> widget;
};

} // namespace qs::test
