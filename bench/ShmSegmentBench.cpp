// Cost of the segment's hot paths: a node's publication of one result record (its meter worker,
// every publish pass), a main plug-in's read of one record (its reader thread, about every 10 ms
// per pipeline), alone and while a writer on another core rewrites the same record, and the nodes
// manager's scan of all 64 slots. A reader makes at most 8 attempts and never waits: the contended
// read reports how often it came back without data.

#include "platform/SegmentClock.h"
#include "shared/link/ShmSegmentAccess.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{

struct BenchSegment
{
    std::unique_ptr<juce::ShmSegmentLayout> layout = std::make_unique<juce::ShmSegmentLayout>();
    qs::platform::ManualSegmentClock clock { 10'000'000 };
    juce::ShmSegmentAccess access { layout.get(), clock };
    int slot = -1;

    BenchSegment()
    {
        access.initialiseIfNotReady();

        // A full house: every slot in use and labelled, as the scan meets it at its busiest.
        for (std::uint32_t id = 1; id <= 64; ++id)
            access.setLabel (access.claimSlot (id, 0), "Track " + std::to_string (id));

        slot = 17;
    }
};

juce::ShmPayload somePayload()
{
    juce::ShmPayload p;
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t> (i * 3);
    return p;
}

void BM_ShmPublishRecord (benchmark::State& state)
{
    BenchSegment s;
    const auto payload = somePayload();

    for (auto _ : state)
        benchmark::DoNotOptimize (s.access.publishRecord (s.slot, 0x00100010, payload));
}

void BM_ShmReadRecord (benchmark::State& state)
{
    BenchSegment s;
    s.access.publishRecord (s.slot, 0x00100010, somePayload());
    juce::ShmPayload out {};

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (s.access.readRecord (s.slot, 0x0010, out));
        benchmark::ClobberMemory();
    }
}

void BM_ShmReadRecordWhileRewritten (benchmark::State& state)
{
    BenchSegment s;
    const auto payload = somePayload();
    s.access.publishRecord (s.slot, 0x00100010, payload);

    std::atomic<bool> running { true };
    std::thread writer ([&]
    {
        while (running.load (std::memory_order_relaxed))
            s.access.publishRecord (s.slot, 0x00100010, payload);
    });

    juce::ShmPayload out {};
    std::int64_t withoutData = 0;

    for (auto _ : state)
    {
        if (! s.access.readRecord (s.slot, 0x0010, out))
            ++withoutData;

        benchmark::ClobberMemory();
    }

    running = false;
    writer.join();

    state.counters["withoutData"] = benchmark::Counter (static_cast<double> (withoutData) / static_cast<double> (state.iterations()));
}

// The longest a read can take: a counter left odd (a writer that died mid-write) fails all 8
// attempts, and the reader returns.
void BM_ShmReadRecordDeadWriter (benchmark::State& state)
{
    BenchSegment s;
    s.access.publishRecord (s.slot, 0x00100010, somePayload());
    ++s.layout->slots[static_cast<std::size_t> (s.slot)].records[4].sequence;
    juce::ShmPayload out {};

    for (auto _ : state)
        benchmark::DoNotOptimize (s.access.readRecord (s.slot, 0x0010, out));
}

void BM_ShmScanAllSlots (benchmark::State& state)
{
    BenchSegment s;

    for (auto _ : state)
    {
        std::uint32_t sum = 0;

        for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
        {
            if (! s.access.isInUse (k) || ! s.access.isAlive (k))
                continue;

            sum += s.access.instanceId (k) + s.access.parentId (k) + s.access.colour (k);
            sum += s.access.isStereo (k) ? 1u : 0u;
            sum += s.access.labelBytes (k)[0];
        }

        benchmark::DoNotOptimize (sum);
    }
}

} // namespace

BENCHMARK (BM_ShmPublishRecord);
BENCHMARK (BM_ShmReadRecord);
BENCHMARK (BM_ShmReadRecordWhileRewritten)->UseRealTime();
BENCHMARK (BM_ShmReadRecordDeadWriter);
BENCHMARK (BM_ShmScanAllSlots);
