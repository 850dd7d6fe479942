/*
 * Ticks a minimal bridge on a second thread while the test's own thread pumps messages and reads
 * the same parameter. Every block read must come from a single tick, and the last tick's block
 * must arrive in the end.
 */
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/HidBridge_iMeter.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

constexpr int bandCellsId = 300; // a 45-byte block, as the spectrum bridge writes it

/** Publishes a 45-byte block whose bytes all hold the tick count. */
class BlockBridge final : public HidBridge_iMeter
{
public:
    explicit BlockBridge (Dwis_PluginInstance& processor)
        : HidBridge_iMeter (processor, [] (std::uint32_t) {}, [] (std::uint32_t) {})
    {
        addDataParameter (bandCellsId);
    }

    void paramChanged (int, juce::var) override {}

    void tick (double) override
    {
        std::array<std::uint8_t, 45> cells {};
        // The count wraps at 256, but neighbouring ticks always differ, so a block mixed from two
        // of them has unequal bytes.
        cells.fill (static_cast<std::uint8_t> (++ticks));
        setDataParameter (bandCellsId, juce::var (juce::MemoryBlock (cells.data(), cells.size())));
    }

    // Touched only by the thread that ticks, so it needs no atomic.
    int ticks = 0;
};

bool isWholeBlock (const juce::var& value)
{
    const auto* block = value.getBinaryData();

    if (block == nullptr || block->getSize() != 45)
        return false;

    const auto* bytes = static_cast<const std::uint8_t*> (block->getData());
    return std::all_of (bytes, bytes + 45, [bytes] (std::uint8_t b) { return b == bytes[0]; });
}

} // namespace

TEST (HidBridgeThreaded, ValuesABridgeWritesOnTheHidThreadReachTheStoreOnTheMessageThread)
{
    qs::test::QuietProcessor processor;
    auto& params = processor.getDwisParamsManager();
    BlockBridge bridge (processor);
    constexpr int frames = 2000;

    const std::array<std::uint8_t, 45> zeros {};
    // The first reads may come before any tick has been delivered, and a parameter without a
    // 45-byte block would count as torn.
    params.setNaParam (nullptr, bandCellsId, juce::var (juce::MemoryBlock (zeros.data(), zeros.size())));

    std::atomic<bool> done { false };
    std::thread hidThread ([&]
    {
        for (int i = 0; i < frames; ++i)
            bridge.tick (1.0 / 60.0);

        done = true;
    });

    // The message thread reads the parameter while the bridge writes it: every read is a whole value.
    bool allWhole = true;

    while (! done)
    {
        qs::test::pumpPendingMessages();
        allWhole = allWhole && isWholeBlock (params.getNaValue (bandCellsId));
    }

    // Joined before the ASSERT below, which returns on failure: destroying a thread that is still
    // joinable ends the program.
    hidThread.join();

    EXPECT_TRUE (allWhole);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&]
    {
        const auto value = params.getNaValue (bandCellsId);
        // 2000 & 0xFF is 208, the byte of the last tick. It may still be queued when the loop
        // ends, hence the further pumping.
        return isWholeBlock (value) && static_cast<const std::uint8_t*> (value.getBinaryData()->getData())[0] == (frames & 0xFF);
    }));
}
