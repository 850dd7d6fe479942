// One main plug-in reading 64 live nodes that publish every meter kind: what its reader thread "Qs Meter
// Mother Thread" costs per second of wall time. The thread passes about every 10 ms over at most 38
// node pipelines; each pass here is timed alone and the cost is given as the share of one core at 100
// passes a second.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "platform/ProcessId.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "shared/link/ShmPayloadCodec.h"

#include "bench/ScreenBenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

constexpr int nodeReaderNumNodes = 64;
constexpr double nodeReaderPassesPerSecond = 100.0;
constexpr std::uint16_t nodeReaderEveryKind[] { 0x0002, 0x0004, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200, 0x0400 };

/** 64 nodes in a segment of the bench's own, a main plug-in whose 38 node-entry parameters each take
    another node, and every one of its pipelines registered with its reader thread (run by hand). */
class ReaderBenchRig
{
public:
    ReaderBenchRig() : segmentName ("Local\\Quillstrand_Bench_Reader_" + std::to_string (qs::platform::currentProcessId()))
    {
        ::setenv (juce::QsSharedMemorySegment::nameOverrideVariable, segmentName.c_str(), 1);
        nodes.createOrOpen (segmentName);

        for (int n = 0; n < nodeReaderNumNodes; ++n)
        {
            slots[n] = nodes.access().claimSlot (0x10000u + static_cast<std::uint32_t> (n), 0);
            nodes.access().storeHeartbeat (slots[n]);
        }

        publishAll (1.0);

        Dwis_NodesServices services;
        services.delayedCalls = &calls;
        services.startTimer = false;
        main = std::make_unique<Dwis_PluginInstance> (services);
        auto& manager = main->getNodesManager();
        manager.cancelDefaultRouting();

        for (int id = Dwis_NodesManager::firstEntry; id <= Dwis_NodesManager::lastEntry; ++id)
        {
            juce::NodeEntry e;
            e.instanceId = 0x10000u + static_cast<std::uint32_t> (id - Dwis_NodesManager::firstEntry);
            main->getDwisParamsManager().setNaParam (nullptr, id, juce::NodeEntry::toNaValue (e));
        }

        // Every pipeline read at once, whatever the screens show: the most a pass can read.
        for (int id = Dwis_NodesManager::firstEntry; id <= Dwis_NodesManager::lastEntry; ++id)
            manager.getWorker().addPipeline (manager.getPipeline (id));
    }

    ~ReaderBenchRig()
    {
        main.reset();
        ::unsetenv (juce::QsSharedMemorySegment::nameOverrideVariable);
    }

    /** Every node publishes a record of every kind stamped `time`. */
    void publishAll (double time)
    {
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::Levels levels;
        levels.level = levels.peak = levels.max = { -20.0f, -21.0f };
        juce::ShmPayloadCodec::encode (levels, time, payload);

        for (int n = 0; n < nodeReaderNumNodes; ++n)
            for (const auto kind : nodeReaderEveryKind)
                nodes.access().publishRecord (slots[n], kind, payload);
    }

    Shm_Worker& worker() { return main->getNodesManager().getWorker(); }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const std::string segmentName;
    juce::QsSharedMemorySegment nodes;
    std::array<int, nodeReaderNumNodes> slots {};
    qs::bench::NoDelayedCalls calls;
    std::unique_ptr<Dwis_PluginInstance> main;
};

/** Arg 1: every pass finds a new record in every pipeline (the nodes publish faster than the reader
    passes); arg 0: nothing new (only keep-alives and ticks). */
void BM_NodeReaderPass (benchmark::State& state)
{
    const auto fresh = state.range (0) != 0;
    ReaderBenchRig rig;
    auto& worker = rig.worker();
    double passSeconds = 0.0;
    auto time = 2.0;

    for (auto _ : state)
    {
        if (fresh)
            rig.publishAll (time += 0.01);

        const auto start = std::chrono::steady_clock::now();
        const auto fed = worker.runPass (1.0 / nodeReaderPassesPerSecond);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        passSeconds += seconds;
        benchmark::DoNotOptimize (fed);
    }

    state.counters["pipelines"] = worker.getNumListed();
    state.counters["core_percent"] = 100.0 * passSeconds * nodeReaderPassesPerSecond / static_cast<double> (state.iterations());
    state.SetLabel (fresh ? "one pass, 38 pipelines, new records" : "one pass, 38 pipelines, nothing new");
}

} // namespace

BENCHMARK (BM_NodeReaderPass)->Arg (1)->Arg (0)->UseManualTime()->Unit (benchmark::kMicrosecond);
