#pragma once

#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/framework/metering/PipelineDriver.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/ManualDelayedCalls.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::test
{

/** What the live meter widgets need, all on one manual engine clock: a main plug-in whose nodes
    manager reads a node that the test plays on a test segment (its reader passes made by the test),
    local pipelines that stand for the processor's own input, node-side pipelines whose results the
    test node publishes into its slot as the node's writers do, and frames stepped by hand. The
    message thread (the test's) reads as a registered display reader, as in the editor. */
struct WidgetRig : NodesManagerRig
{
    static constexpr double sampleRate = 48000.0;
    static constexpr std::uint32_t nodeId = 0x5A11;
    static constexpr double frameSeconds = 0.016;

    using FftPipeline = QSDW_MeterContext::FftPipeline;
    using CorrelationPipeline = QSDW_MeterContext::CorrelationPipeline;
    using DorrPipeline = QSDW_MeterContext::DorrPipeline;

    /** The same kinds of pipeline twice: the instance's own input, and the node's measurement. */
    struct Pipelines
    {
        explicit Pipelines (qs::platform::ManualEngineClock& clock)
            : spectrum (clock), correlation30 (clock), correlation10 (clock), correlation3 (clock), dorrough (clock)
        {
            correlation30.setBandCount (30);
            correlation10.setBandCount (10);
            correlation3.setBandCount (3);

            for (auto* c : correlations())
                c->setTimeConstant (100.0f);

            spectrum.prepare (sampleRate, PipelineDriver<FftPipeline>::maxBlockSize, 2);
            dorrough.prepare (sampleRate, PipelineDriver<DorrPipeline>::maxBlockSize, 2);

            for (auto* c : correlations())
                c->prepare (sampleRate, PipelineDriver<CorrelationPipeline>::maxBlockSize, 2);
        }

        std::array<CorrelationPipeline*, 3> correlations() { return { &correlation30, &correlation10, &correlation3 }; }

        FftPipeline spectrum;
        CorrelationPipeline correlation30, correlation10, correlation3;
        DorrPipeline dorrough;
    };

    explicit WidgetRig (const std::string& testName) : NodesManagerRig (testName)
    {
        manager().cancelDefaultRouting();
        slot = addNode (nodeId, "Node");

        own.spectrum.engine().registerReaderThread();
        own.dorrough.engine().registerReaderThread();

        for (auto* c : own.correlations())
            c->engine().registerReaderThread();

        // The node's writers: each published result goes into the node's slot.
        publishFrom (node.spectrum, juce::qs::dsp_meter::MeterKindBits::spectrum);
        publishFrom (node.correlation30, juce::qs::dsp_meter::MeterKindBits::correlation30);
        publishFrom (node.correlation10, juce::qs::dsp_meter::MeterKindBits::correlation10);
        publishFrom (node.correlation3, juce::qs::dsp_meter::MeterKindBits::correlation3);
        publishFrom (node.dorrough, juce::qs::dsp_meter::MeterKindBits::dorrough);
    }

    ~WidgetRig()
    {
        node.spectrum.engine().setDataCallback ({});
        node.dorrough.engine().setDataCallback ({});

        for (auto* c : node.correlations())
            c->engine().setDataCallback ({});

        for (auto& updater : registeredUpdaters)
            updater();
    }

    /** The widgets' context: the processor's parameter and nodes managers, the test's own-input
        pipelines, the animator and its frames. */
    QSDW_MeterContext context()
    {
        auto c = QSDW_MeterContext::of (*main, animator);
        c.spectrum = &own.spectrum;
        c.correlation = { &own.correlation30, &own.correlation10, &own.correlation3 };
        c.dorrough = &own.dorrough;
        return c;
    }

    static juce::var entry (std::uint32_t id, int channelMode = juce::NodeEntry::stereo)
    {
        juce::NodeEntry e;
        e.instanceId = id;
        e.channelMode = channelMode;
        e.setName ("Source");
        return juce::NodeEntry::toNaValue (e);
    }

    juce::var ownEntry (int channelMode = juce::NodeEntry::stereo) const { return entry (main->getOwnInstanceId(), channelMode); }
    juce::var nodeEntry (int channelMode = juce::NodeEntry::stereo) const { return entry (nodeId, channelMode); }
    static juce::var noEntry() { return juce::NodeEntry::toNaValue (juce::NodeEntry {}); }

    /** Shows `screenType` on `side` and routes the node to `naId` with a channel mode, so that the
        nodes manager binds and reads it; the message thread reads the updater with ballistics of its
        own, as the editor's does. */
    template <typename Updater>
    Updater& routeNode (int side, int screenType, int naId, int channelMode = juce::NodeEntry::stereo)
    {
        show (side, screenType);
        params().setNaParam (nullptr, naId, nodeEntry (channelMode));
        auto* pipeline = dynamic_cast<ShmPipelineOf<Updater>*> (manager().getPipeline (naId));
        jassert (pipeline != nullptr);
        auto& updater = pipeline->getKindUpdater();

        if (updater.registerDisplayReader())
            registeredUpdaters.push_back ([&updater] { updater.unregisterDisplayReader(); });

        return updater;
    }

    void readerPass (double seconds) { manager().getWorker().runPass (seconds); }

    /** `seconds` of audio from `fn (channel, sampleIndex)` through an own-input pipeline and a
        node-side pipeline (either may be null), in steps of a widget frame: 16 ms of audio, then one
        frame. Every hop of the node's pipeline is published into the node's slot and followed by a
        reader pass of the hop's length. */
    template <typename Pipeline>
    void run (Pipeline* ownPipeline, Pipeline* nodePipeline, double seconds, const std::function<float (int, int)>& fn)
    {
        std::unique_ptr<PipelineDriver<Pipeline>> ownDriver, nodeDriver;

        if (ownPipeline != nullptr)
            ownDriver = std::make_unique<PipelineDriver<Pipeline>> (*ownPipeline, engineClock, sampleRate);

        if (nodePipeline != nullptr)
        {
            nodeDriver = std::make_unique<PipelineDriver<Pipeline>> (*nodePipeline, engineClock, sampleRate);
            nodeDriver->afterEachHop = [this, d = nodeDriver.get()] { readerPass (d->hopSeconds()); };
        }

        const auto samplesPerFrame = static_cast<int> (sampleRate * frameSeconds);
        const auto base = fed;

        for (auto done = 0.0; done < seconds; done += frameSeconds)
        {
            for (auto* driver : { ownDriver.get(), nodeDriver.get() })
                if (driver != nullptr)
                    driver->feed (2, samplesPerFrame, [&] (int c, int i) { return fn (c, static_cast<int> (base + i)); });

            fed += samplesPerFrame;
            frames.frame (static_cast<juce::uint32> (frameSeconds * 1000.0));
        }
    }

    /** Frames without new audio: the clock moves on and the readers show the newest results. */
    void idleFrames (int count, bool readerPasses = false)
    {
        for (int i = 0; i < count; ++i)
        {
            engineClock.advance (frameSeconds);

            if (readerPasses)
                readerPass (frameSeconds);

            frames.frame (static_cast<juce::uint32> (frameSeconds * 1000.0));
        }
    }

    /** Stereo pink noise (different on each channel) at about -20 dBFS RMS. */
    std::function<float (int, int)> pinkNoise()
    {
        constexpr auto length = static_cast<int> (sampleRate * 8);
        auto left = std::make_shared<std::vector<float>> (signals::pinkNoise (length, 0.5, 1234));
        auto right = std::make_shared<std::vector<float>> (signals::pinkNoise (length, 0.5, 4321));
        return [left, right] (int c, int i) { return (c == 0 ? *left : *right)[static_cast<size_t> (i % length)]; };
    }

    static std::function<float (int, int)> sine (double hz, double amplitude)
    {
        return [hz, amplitude] (int, int i) { return static_cast<float> (amplitude * std::sin (signals::twoPi * hz * i / sampleRate)); };
    }

    ManualFrameSource frames;
    Dwis_ScreenAnimator animator { frames, std::make_unique<ManualDelayedCalls>() };
    Pipelines own { engineClock }, node { engineClock };
    int slot = -1;
    long long fed = 0; // samples of the signals fed so far: the next sample index

private:
    template <typename Pipeline>
    void publishFrom (Pipeline& pipeline, std::uint16_t kind)
    {
        using Record = typename Pipeline::Engine::Record;
        pipeline.engine().setDataCallback ([this, kind] (const Record& data, double timeStamp)
        {
            juce::ShmPayload payload {};
            juce::ShmPayloadCodec::encode (data, timeStamp, payload);
            nodeSide.access().publishRecord (slot, kind, payload);
        });
    }

    std::vector<std::function<void()>> registeredUpdaters;
};

} // namespace qs::test
