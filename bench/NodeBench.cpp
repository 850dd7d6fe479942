// The node plug-in with every meter kind requested, fed 48 kHz stereo: what its audio thread costs per
// block (64, 512 and 4096 samples), what its worker costs per second of audio, with and without
// publishing every result into the shared segment, and the memory a prepared node holds.

#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/DwisNodePluginInstance.h"
#include "bench/AudioSecondsCounter.h"
#include "bench/MeterBenchSupport.h"
#include "platform/ProcessId.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "shared/link/ShmConfigCodec.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;

constexpr Kinds::Mask everyKind = Kinds::kMeter | Kinds::levels | Kinds::loudness | Kinds::spectrum | Kinds::correlation30
                                | Kinds::correlation10 | Kinds::correlation3 | Kinds::vuNeedles | Kinds::dorrough;
constexpr int numKinds = 9;

/** Shared memory that cannot be opened: a node that publishes nothing. */
class NoSharedMemory final : public qs::platform::SharedMemory
{
public:
    std::unique_ptr<qs::platform::SharedMemoryView> open (std::string_view, std::size_t, qs::platform::SharedMemoryOpenMode,
                                                          const Setup&) override
    {
        return nullptr;
    }
};

/** A node of its own segment, prepared, with a main plug-in's request for every kind in its slot (or,
    without publishing, node NA 57 set to every kind). */
class NodeBenchRig
{
public:
    NodeBenchRig (bool publishing, int blockSize, double sampleRate = qs::bench::benchRate)
        : segmentName ("Local\\Quillstrand_Bench_" + std::to_string (qs::platform::currentProcessId()))
    {
        ::setenv (juce::QsSharedMemorySegment::nameOverrideVariable, segmentName.c_str(), 1);

        node = publishing ? std::make_unique<DwisNodePluginInstance>()
                          : std::make_unique<DwisNodePluginInstance> (noMemory);
        node->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        node->prepareToPlay (sampleRate, blockSize);
        node->getShmWriter().stopTimer();

        if (publishing)
        {
            main.createOrOpen (segmentName);
            const auto slot = node->getShmWriter().getSlot();
            const auto entry = main.registerSubscriber (slot, 7);
            main.access().writeRequestBody (slot, entry, 7, juce::ShmConfigCodec::makeBody (7, Kinds::levels, everyKind, {}));
            node->getShmWriter().onWriterTimer();
        }
        else
        {
            node->getNodeParamsManager().setNaParam (nullptr, DwisNodeNa::measureTypeFlags, static_cast<int> (everyKind) << 16);
        }
    }

    ~NodeBenchRig()
    {
        node->releaseResources();
        node.reset();
        ::unsetenv (juce::QsSharedMemorySegment::nameOverrideVariable);
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser; // timers and asynchronous updates
    const std::string segmentName;
    NoSharedMemory noMemory;
    juce::QsSharedMemorySegment main;
    std::unique_ptr<DwisNodePluginInstance> node;
};

/** The worker's pass over every registered pipeline of the node, run by the bench (the worker is
    switched off). */
void runWorkerPass (DwisNodePluginInstance& node, double elapsed)
{
    for (const auto kind : { Kinds::kMeter, Kinds::levels, Kinds::loudness, Kinds::spectrum, Kinds::correlation30,
                             Kinds::correlation10, Kinds::correlation3, Kinds::vuNeedles, Kinds::dorrough })
    {
        auto* pipeline = node.getPipeline (kind);

        for (auto hops = pipeline->hopsWaiting(); hops > 0 && pipeline->frameReady(); --hops)
            pipeline->processFrame();

        pipeline->publish (elapsed);
    }
}

/** The audio thread's processBlock of one block (the argument: its size), every capture with room, as
    while a worker keeps up: the blocks run in batches that fit the smallest capture (the spectrum's),
    and the worker's pass between batches is not timed. */
void BM_NodeAudioThreadPerBlock (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    NodeBenchRig rig (true, blockSize);
    auto& node = *rig.node;
    node.getMeterWorker().setEnabled (false);

    const auto audio = qs::bench::stereoNoise();
    juce::AudioBuffer<float> block (2, blockSize);
    block.copyFrom (0, 0, audio, 0, 0, blockSize);
    block.copyFrom (1, 0, audio, 1, 0, blockSize);
    juce::MidiBuffer midi;
    const auto blocksPerBatch = std::max (1, node.getFftPipeline().capture().getCapacity() / blockSize - 1);

    // The node writes no sample, so the same block serves every iteration.
    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerBatch; ++b)
            node.processBlock (block, midi);

        state.PauseTiming();
        runWorkerPass (node, blocksPerBatch * blockSize / qs::bench::benchRate);
        state.ResumeTiming();
    }

    const auto blocks = static_cast<double> (state.iterations()) * blocksPerBatch;
    state.counters["per_block"] = benchmark::Counter (blocks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_kind"] = benchmark::Counter (blocks * numKinds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel ("per " + std::to_string (blockSize) + "-sample block of 48 kHz stereo, 9 kinds (per_block)");
}

/** Bytes the heap holds for a node from its construction until it is prepared (the arguments: rate
    and block size) with every kind registered: the pipelines' captures, frames, records and
    windows, and the node's fixed part. Timed is nothing; the counters are what matters. */
void BM_NodeMemoryPrepared (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    NoSharedMemory noMemory;

    const auto heapInUse = []
    {
        const auto info = ::mallinfo2();
        return static_cast<double> (info.uordblks + info.hblkhd);
    };

    auto bytes = 0.0;

    for (auto _ : state)
    {
        const auto before = heapInUse();
        auto node = std::make_unique<DwisNodePluginInstance> (noMemory);
        node->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        node->prepareToPlay (sampleRate, blockSize);
        node->getNodeParamsManager().setNaParam (nullptr, DwisNodeNa::measureTypeFlags, static_cast<int> (everyKind) << 16);
        bytes = heapInUse() - before;
        node->releaseResources();
    }

    state.counters["bytes"] = bytes;
    state.SetLabel ("heap of a prepared node, 9 kinds");
}

/** The worker's side per second of audio: the second enters the captures through processBlock
    (untimed: the audio thread's part), then the worker's passes, one per 512-sample block as the
    audio would have arrived, each processing the hops that have arrived and publishing every kind. */
void BM_NodeWorkerPerSecond (benchmark::State& state)
{
    const auto publishing = state.range (0) != 0;
    NodeBenchRig rig (publishing, qs::bench::benchSamples);
    rig.node->getMeterWorker().setEnabled (false);
    auto& node = *rig.node;

    const auto audio = qs::bench::stereoNoise();
    juce::MidiBuffer midi;
    constexpr auto elapsed = qs::bench::hostBlock / qs::bench::benchRate;

    // Each pipeline with its hop and the hops processed so far in this second.
    struct Due
    {
        juce::qs::dsp_meter::MWorkerPipeline<2>* pipeline;
        int hop;
        int processed = 0;
    };

    // The loudness capture hands over two records per hop (its shown and its measured grid).
    std::vector<Due> pipelines {
        { &node.getKmtrPipeline(), node.getKmtrPipeline().capture().getHopLength() },
        { &node.getLevelPipeline(), node.getLevelPipeline().capture().getHopLength() },
        { &node.getLufsPipeline(), node.getLufsPipeline().capture().getHopLength() / 2 },
        { &node.getFftPipeline(), node.getFftPipeline().frameProvider().getHopLength() },
        { &node.getVuPipeline(), node.getVuPipeline().capture().getHopLength() },
        { &node.getDorrPipeline(), node.getDorrPipeline().capture().getHopLength() },
    };

    for (const auto kind : { Kinds::correlation30, Kinds::correlation10, Kinds::correlation3 })
        pipelines.push_back ({ node.getCorrelationPipeline (kind), node.getCorrelationPipeline (kind)->frameProvider().getHopLength() });

    for (auto _ : state)
    {
        state.PauseTiming();
        auto second = audio;
        node.processBlock (second, midi);

        for (auto& p : pipelines)
            p.processed = 0;

        state.ResumeTiming();

        for (int arrived = qs::bench::hostBlock; arrived < qs::bench::benchSamples + qs::bench::hostBlock; arrived += qs::bench::hostBlock)
        {
            for (auto& p : pipelines)
            {
                for (const auto due = std::min (arrived, qs::bench::benchSamples) / p.hop; p.processed < due && p.pipeline->frameReady(); ++p.processed)
                    p.pipeline->processFrame();

                p.pipeline->publish (elapsed);
            }
        }
    }

    qs::bench::reportAudioSeconds (state, qs::bench::benchSeconds);
    state.SetLabel (publishing ? "per second of 48 kHz stereo, 9 kinds, publishing" : "per second of 48 kHz stereo, 9 kinds, engines alone");
}

} // namespace

BENCHMARK (BM_NodeAudioThreadPerBlock)->Arg (64)->Arg (512)->Arg (4096)->ArgName ("block")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_NodeMemoryPrepared)->Args ({ 48000, 512 })->Args ({ 384000, 16384 })->ArgNames ({ "rate", "block" })->Iterations (1);
BENCHMARK (BM_NodeWorkerPerSecond)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
