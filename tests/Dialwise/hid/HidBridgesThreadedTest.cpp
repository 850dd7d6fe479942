/*
 * Runs the bridges, and then the VU label set-up, on a HID thread while the message thread keeps
 * changing the parameters they depend on. In both tests an atomic round counter holds the HID
 * thread back until the message thread has finished one full round, and a done flag ends the
 * message loop, so the two are sure to overlap. How they interleave differs from run to run, so
 * the tests ask for finite values and a clean finish, not for exact numbers.
 */
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/HidBridgeCore.h"
#include "Dialwise/hid/HidLinkParts.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/hid/StandInNodeSources.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

using qs::test::setNa;

/** Every bridge of both sides, in one list. */
std::vector<HidBridge_iMeter*> bridgesOf (HidLinkParts& parts)
{
    // The pointers are borrowed: the parts keep ownership and must outlive the list and the thread
    // that ticks from it.
    std::vector<HidBridge_iMeter*> all;

    for (auto& side : parts.bridges)
    {
        for (auto* b : { side.kmtr.get(), side.rta.get(), side.lufs.get(), side.dorrough.get() })
            all.push_back (b);

        for (auto& b : side.correlation)
            all.push_back (b.get());

        for (auto& b : side.vu)
            all.push_back (b.get());

        for (auto& b : side.levels)
            all.push_back (b.get());
    }

    return all;
}

} // namespace

TEST (HidBridgesThreaded, TheHidThreadTicksEveryBridgeWhileTheMessageThreadReadsAndRetunesTheSameMeters)
{
    qs::test::QuietProcessor processor;
    // Clock and nodes are declared before the parts that are given them, so they are destroyed
    // after them.
    qs::platform::ManualEngineClock clock;
    qs::test::StandInNodeSources nodes;

    for (auto& sides : nodes.levelSources)
        for (auto& s : sides)
            s.record.level = { -12.0f, -12.0f };

    nodes.loudnessSources[1].record.momentary = -23.0f;

    // Every kind measures the own input on one side or the other.
    const std::vector<std::pair<int, int>> ownEntries { { 398, 3 }, { 400, 4 }, { 416, 5 }, { 421, 9 }, { 422, 10 }, { 428, 14 }, { 436, 15 } };

    for (const auto& [entry, type] : ownEntries)
    {
        // Six of the seven pairs go to side 0, so its saved type is overwritten each time and ends
        // as 15, while side 1 keeps 9. The entries have ids of their own and all stay set.
        const auto side = entry == 421 ? 1 : 0;
        setNa (processor, entry, qs::test::ownEntry (processor));
        setNa (processor, DwisNa::savedMeterTypeLeft + side, type);
        processor.setScreenMeterSource (juce::qs::dsp_meter::meterKindOfScreenType (type), side, 0, false);
    }

    processor.prepareToPlay (48000.0, 480);

    auto parts = makeHidLinkParts (processor, clock, &nodes);
    const auto bridges = bridgesOf (parts);

    // The editor's reads: the message thread keeps ballistics of its own in the local pipelines.
    processor.getLevelPipeline().engine().registerReaderThread();
    processor.getKmtrPipeline().engine().registerReaderThread();

    std::atomic<bool> hidDone { false };
    std::atomic<int> messageRounds { 0 };
    constexpr int frames = 400;

    std::thread hidThread ([&]
    {
        const auto id = qs::platform::currentThreadId();
        // Registration takes no thread id, so it has to be called on the thread that will read.
        // The loudness engines are registered only here, because the message thread reads just the
        // level and KMTR pipelines directly.
        processor.getLevelPipeline().engine().registerReaderThread();
        processor.getKmtrPipeline().engine().registerReaderThread();
        processor.getLufsPipeline (0).engine().registerReaderThread();
        processor.getLufsPipeline (1).engine().registerReaderThread();

        for (auto* b : bridges)
            b->onDeviceConnected (id);

        // The message thread's loop runs at least once before the frames, however the two are
        // scheduled, and goes on while they run.
        while (messageRounds.load() == 0)
            std::this_thread::yield();

        for (int i = 0; i < frames; ++i)
        {
            // Only this thread moves the clock, once per frame and by the same 1/60 s the ticks
            // are told, so all bridges of a frame see one time.
            clock.advance (1.0 / 60.0);

            for (auto* b : bridges)
                b->tick (1.0 / 60.0);
        }

        for (auto* b : bridges)
            b->onDeviceDisconnected (id);

        hidDone = true;
    });

    const auto input = qs::test::signals::toBuffer (qs::test::signals::sine (440.0, 48000.0, 480, 0.3), 2);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    juce::qs::dsp_meter::MData_LEVEL levels;
    juce::qs::dsp_meter::MData_KMTR<2> kmtr;
    int round = 0;

    while (! hidDone)
    {
        // processBlock works in place, so the input is copied in afresh every round. The message
        // thread also plays the audio thread's part here.
        buffer.makeCopyOf (input);
        processor.processBlock (buffer, midi);
        processor.getLevelPipeline().readForCallingThread (levels);
        processor.getKmtrPipeline().readForCallingThread (kmtr);

        // Sources, settings and resets change under the ticks.
        const auto r = round++;
        // The cycles have different lengths, so the combination of settings repeats only after 420
        // rounds. Id 446 alternates between true and false on even rounds, 447 gets false on odd
        // ones, and the shifts at 388 to 390 run from -3 to 3.
        setNa (processor, 409, r % 3 == 0 ? qs::test::ownEntry (processor) : r % 3 == 1 ? qs::test::foreignEntry (processor) : qs::test::noEntry());
        setNa (processor, 419 - 1, r % 2 == 0 ? qs::test::foreignEntry (processor) : qs::test::ownEntry (processor));
        setNa (processor, 446 + (r & 1), r % 4 == 0);
        setNa (processor, 448, r % 5 == 0);
        setNa (processor, 371, r % 5);
        setNa (processor, 383, r % 4);
        setNa (processor, 346, r % 4);
        setNa (processor, 359, r % 6);
        setNa (processor, 388 + r % 3, r % 7 - 3);
        qs::test::pumpPendingMessages();
        // Counted at the end of the round, so the HID thread's first frame finds the settings
        // already written.
        ++messageRounds;
    }

    hidThread.join();
    // Delivers what the last frames queued after the loop's final pump.
    qs::test::pumpPendingMessages();

    for (const auto id : { 148, 200, 40, 246, 248, 347, 351, 314 })
        EXPECT_TRUE (std::isfinite (static_cast<double> (processor.getDwisParamsManager().getNaValue (id)))) << id;

    EXPECT_GT (round, 0);
}

TEST (HidBridgesThreaded, TheVuSetUpOnTheHidThreadTakesLabelsAndEntriesWhileTheyChange)
{
    qs::test::QuietProcessor processor;
    qs::platform::ManualEngineClock clock;
    HidBridgeCore core (processor, clock, makeHidLinkParts (processor, clock, nullptr));

    std::atomic<bool> hidDone { false };
    std::atomic<int> messageRounds { 0 };

    std::thread hidThread ([&]
    {
        while (messageRounds.load() == 0)
            std::this_thread::yield();

        // The second argument is 4 on every third call and otherwise i % 4, so it covers 0 to 4:
        // calls 1 to 4 pass 1, 2, 4 and 0. The whole pattern repeats after 24 calls.
        for (int i = 0; i < 2000; ++i)
            core.setupVuScreenLabels (i & 1, i % 3 == 0 ? 4 : i % 4, (i & 4) != 0);

        hidDone = true;
    });

    for (int round = 0; ! hidDone; ++round)
    {
        juce::NodeEntry entry;
        entry.instanceId = static_cast<std::uint32_t> (round % 3);
        entry.channelMode = round % 4;
        // Each of these eight ids always gets the same channel mode, since 4 divides 8, but its
        // instance id changes: 428 gets 0, 2 and 1 in rounds 0, 8 and 16.
        setNa (processor, 428 + round % 8, juce::NodeEntry::toNaValue (entry));
        setNa (processor, 494 + round % 2, juce::NodeEntry::toNaValue (entry));
        // The text differs every round, so each write replaces the string the HID thread may be
        // using for its labels.
        setNa (processor, 330 + 2 * (round % 8), "Name " + juce::String (round));
        qs::test::pumpPendingMessages();
        ++messageRounds;
    }

    hidThread.join();
}
