/*
 * Follows records from a node's slot to the display: a worker pass has the reader fetch what is
 * new for each listed pipeline, the pipeline's updater merges it and applies the ballistics, and
 * the display side reads the newest result. Most tests run the passes by hand with a fixed time
 * step, so the outcome doesn't depend on real time; the threaded ones let the worker's own thread
 * do it. A pipeline has to be bound to a node before the worker accepts it, and the tests with a
 * thread switch the worker off before they remove the pipeline.
 */
#include "Dialwise/link/Shm_Worker.h"
#include "tests/Dialwise/link/ShmReaderTestRig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using qs::test::ShmReaderRig;

namespace
{

/** A levels pipeline bound to a node of the rig, read by the rig's reader. */
struct LevelsFixture
{
    // The reader attaches before the pipeline is bound, since the pipeline reads through it and
    // attaching settles the id to bind to.
    explicit LevelsFixture (const std::string& name) : rig (name)
    {
        slot = rig.addNode (0xABCD);
        auto id = std::uint32_t { 0xABCD };
        rig.reader.attachShmReader (id);
        pipeline.bind (id, slot);
    }

    juce::ShmPayloadCodec::Levels newest()
    {
        juce::ShmPayloadCodec::Levels out;
        pipeline.getKindUpdater().readNewest ([&] (const auto& record, double) { out = record; });
        return out;
    }

    // The order of the members matters: the pipeline refers to the rig's reader and the engine
    // clock, so both are built before it, and the worker, declared after the pipeline, is
    // destroyed before it.
    ShmReaderRig rig;
    qs::platform::ManualEngineClock engineClock;
    ShmPipeline_LVL pipeline { 400, 0, rig.reader, 0x0004, engineClock };
    Shm_Worker worker { engineClock };
    int slot = -1;
};

/** An updater whose first tick holds the pass until the test lets it go. */
struct HeldFirstTick final : Shm_UpdaterPipeView
{
    void prepare (double, int, int) override {}
    void setNodeData (const juce::ShmPayload&) override {}
    bool followNode (std::uint32_t, bool) override { return false; }
    Source getSource() const noexcept override { return {}; }
    bool registerDisplayReader() noexcept override { return false; }
    void unregisterDisplayReader() noexcept override {}
    const juce::qs::dsp_meter::ReaderThreadSlots& getDisplayReaderSlots() const noexcept override { return slots; }

    void tick (double) override
    {
        // The exchange lets only the first tick through to the wait; later ones return at once, so
        // the worker's thread runs freely after the release.
        if (entered.exchange (true))
            return;

        // Sleeps while the flag is false, and returns straight away if the release came first, so
        // the order of the two threads doesn't matter. `ended` is set only after it, as proof that
        // the pass got past the hold.
        released.wait (false);
        ended = true;
    }

    void release()
    {
        // Stored before the notification, or the woken thread would still see false and go back to
        // sleep.
        released = true;
        released.notify_all();
    }

    std::atomic<bool> entered { false }, released { false }, ended { false };
    juce::qs::dsp_meter::ReaderThreadSlots slots;
};

struct HeldPipeline final : Shm_Pipeline
{
    HeldPipeline (juce::QsSharedMemoryReader& r, HeldFirstTick& u) : Shm_Pipeline (400, 0, r, 0x0004), updater (u) {}
    Shm_UpdaterPipeView& getUpdater() noexcept override { return updater; }
    HeldFirstTick& updater;
};

} // namespace

TEST (Shm_Worker, ANodeThatStopsPublishingFallsWithTheLocalBallistics)
{
    LevelsFixture f ("WorkerFalls");
    ASSERT_GE (f.slot, 0);
    f.worker.addPipeline (&f.pipeline);
    ASSERT_TRUE (f.worker.isListed (&f.pipeline));

    // The same records through a local response, advanced by the same times.
    juce::qs::dsp_meter::MResponse_LEVEL<2> local;
    juce::ShmPayloadCodec::Levels accumulated, fresh;
    fresh.level = fresh.peak = fresh.max = { -20.0f, -20.0f };
    constexpr double dt = 0.01;

    for (int pass = 0; pass < 200; ++pass)
    {
        const auto publishing = pass < 50;

        if (publishing)
            f.rig.publishLevels (f.slot, -20.0f, pass);

        // The result counts the pipelines that received a new record in this pass: 1 for the first
        // 50 passes, then 0, although the display goes on falling.
        EXPECT_EQ (f.worker.runPass (dt), publishing ? 1 : 0) << pass;

        if (publishing)
            local.merge (fresh, accumulated);

        const auto shown = f.newest();
        ASSERT_EQ (shown, accumulated) << pass;
        // Advanced only after the comparison, because a pass shows a new record undiminished and
        // its fall becomes visible in the next one. Advancing earlier would put the local copy one
        // step ahead.
        local.advance (accumulated, dt);
    }

    // The last 150 passes of 0.01 s make about 1.5 s without records, enough for a fall of more
    // than 10 dB from -20.
    EXPECT_LT (f.newest().level[0], -30.0f);
    EXPECT_FLOAT_EQ (f.newest().max[0], -20.0f); // the maximum holds
}

TEST (Shm_Worker, ABoundPipelineWhoseNodePublishesNothingKeepsItsFloor)
{
    LevelsFixture f ("WorkerFloor");
    f.worker.addPipeline (&f.pipeline);

    // Time passes without a record, and the ballistics must not move the values below the floor
    // they started from.
    for (int pass = 0; pass < 20; ++pass)
        f.worker.runPass (0.01);

    EXPECT_EQ (f.newest(), juce::ShmPayloadCodec::Levels {});
}

TEST (Shm_Worker, UnboundPipelinesAreNotListedAndNoneTwice)
{
    LevelsFixture f ("WorkerList");
    ShmPipeline_LVL unbound { 401, 1, f.rig.reader, 0x0004, f.engineClock };

    // A pipeline without a node and a null pointer are both refused by the return value, and
    // neither enters the list.
    EXPECT_FALSE (f.worker.addPipeline (&unbound));
    EXPECT_FALSE (f.worker.addPipeline (nullptr));
    EXPECT_FALSE (f.worker.isListed (&unbound));

    f.worker.addPipeline (&f.pipeline);
    f.worker.addPipeline (&f.pipeline);
    EXPECT_EQ (f.worker.getNumListed(), 1);

    f.worker.removePipeline (&f.pipeline);
    EXPECT_EQ (f.worker.getNumListed(), 0);
    EXPECT_FALSE (f.worker.isRunning()); // never enabled
}

TEST (Shm_Worker, GarbageInARecordNeverReachesTheDisplayAsANonFiniteValue)
{
    LevelsFixture f ("WorkerGarbage");
    ShmPipeline_CORR correlation { 422, 0, f.rig.reader, 0x0040, 30, f.engineClock };
    ShmPipeline_VU_dbfs vu { 428, 0, f.rig.reader, 0x0200, f.engineClock };
    ShmPipeline_LUFS lufs { 416, 0, f.rig.reader, 0x0010, f.engineClock };
    correlation.bind (0xABCD, f.slot);
    vu.bind (0xABCD, f.slot);
    lufs.bind (0xABCD, f.slot);

    for (auto* p : std::initializer_list<Shm_Pipeline*> { &f.pipeline, &correlation, &vu, &lufs })
        f.worker.addPipeline (p);

    // Every payload byte 0xFF: NaN in every float, -1 in every count.
    juce::ShmPayload garbage;
    garbage.fill (0xFF);

    for (const auto kind : { 0x0004u, 0x0040u, 0x0200u, 0x0010u })
        f.rig.nodeSide.access().publishRecord (f.slot, kind, garbage);

    // All four count as received: a broken payload isn't rejected as a whole, its values are made
    // usable one by one.
    EXPECT_EQ (f.worker.runPass (0.01), 4);
    // A pass with nothing new, so the ballistics now work on the values just taken in; a NaN kept
    // there would spread through this step.
    f.worker.runPass (0.01);

    const auto finite = [] (float v) { return std::isfinite (v); };
    const auto levels = f.newest();

    for (const auto v : levels.level)
        EXPECT_TRUE (finite (v));

    correlation.getKindUpdater().readNewest ([&] (const auto& r, double) {
        EXPECT_TRUE (finite (r.value));
        EXPECT_EQ (r.bands.size(), 30u);

        for (const auto v : r.bands)
            EXPECT_TRUE (finite (v));

        // A payload carries 29 bands: the 30th keeps its reset value.
        EXPECT_EQ (r.bands[29], 0.0f);
    });

    vu.getKindUpdater().readNewest ([&] (const auto& r, double) {
        for (const auto v : r.peakNeedle)
            EXPECT_TRUE (finite (v));
    });

    lufs.getKindUpdater().readNewest ([&] (const auto& r, double) {
        EXPECT_TRUE (finite (r.momentary));
        EXPECT_TRUE (std::isfinite (r.truePeak));
        // The count was -1 in the payload and must not reach the display as a negative number.
        EXPECT_GE (r.shortTermBelowMin, 0);
    });
}

TEST (Shm_Worker, ResetsDropTheDisplayToTheKindsFloor)
{
    LevelsFixture f ("WorkerResets");
    ShmPipeline_VU_dbfs vu { 428, 0, f.rig.reader, 0x0200, f.engineClock };
    ShmPipeline_DORR dorr { 436, 0, f.rig.reader, 0x0400, f.engineClock };
    vu.bind (0xABCD, f.slot);
    dorr.bind (0xABCD, f.slot);
    f.worker.addPipeline (&f.pipeline);
    f.worker.addPipeline (&vu);
    f.worker.addPipeline (&dorr);

    f.rig.publishLevels (f.slot, -6.0f);
    f.worker.runPass (0.01);
    ASSERT_FLOAT_EQ (f.newest().level[0], -6.0f);

    f.pipeline.resetDisplay();
    ASSERT_TRUE (vu.getKindUpdater().setStyle (3));
    // An unknown style is refused and style 3 stays in force, which the floor of -40 checked below
    // depends on.
    EXPECT_FALSE (vu.getKindUpdater().setStyle (7));
    ASSERT_TRUE (dorr.getKindUpdater().setScaleType (4));
    // The reset alone isn't enough for the check: the slot is emptied too, so that no record can
    // lift the values from the floor again.
    f.rig.nodeSide.access().clearNodeSlot (f.slot); // nothing new arrives
    f.worker.runPass (0.01);
    f.worker.runPass (0.01);

    EXPECT_EQ (f.newest(), juce::ShmPayloadCodec::Levels {});
    vu.getKindUpdater().readNewest ([] (const auto& r, double) { EXPECT_FLOAT_EQ (r.rmsNeedle[0], -40.0f); EXPECT_FLOAT_EQ (r.peakMarker[1], -181.0f); });
    dorr.getKindUpdater().readNewest ([] (const auto& r, double) { EXPECT_FLOAT_EQ (r.rms[0], -57.0f); });

    // A reference shift moves the needles' floor down by the shift.
    vu.getKindUpdater().setReferenceShift (6.0f);
    f.worker.runPass (0.01);
    f.worker.runPass (0.01);
    EXPECT_FLOAT_EQ (vu.getKindUpdater().getReferenceShift(), 6.0f);
    // The floor of -40 less the shift of 6 gives -46.
    vu.getKindUpdater().readNewest ([] (const auto& r, double) { EXPECT_FLOAT_EQ (r.rmsNeedle[0], -46.0f); });
}

TEST (Shm_WorkerThreaded, TheThreadStartsOnTheFirstRegistrationAndFeedsTheUpdater)
{
    LevelsFixture f ("WorkerThread");
    Shm_Worker worker; // the real clock: the thread measures its own passes
    worker.setEnabled (true);
    // Enabling alone starts no thread; the first pipeline added while enabled does.
    EXPECT_FALSE (worker.isRunning()); // nothing listed yet

    f.rig.publishLevels (f.slot, -20.0f);
    EXPECT_TRUE (worker.addPipeline (&f.pipeline));
    EXPECT_TRUE (worker.isRunning());

    // The record is published once and its level falls from then on, so the wait looks at the
    // maximum, which holds at -20. Two passes are asked for to see the thread go on beyond the
    // first.
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] {
        juce::ShmPayloadCodec::Levels shown;
        f.pipeline.getKindUpdater().readForCallingThread (shown);
        return shown.max[0] == -20.0f && worker.getPassCount() >= 2;
    }));

    worker.setEnabled (false);
    worker.removePipeline (&f.pipeline);
}

// Disabled, the worker leaves its pipelines to its owner (or to a test that runs the passes itself):
// the switch-off returns only once the thread's pass in progress has ended.
TEST (Shm_WorkerThreaded, SwitchingOffWaitsForThePassInProgress)
{
    LevelsFixture f ("WorkerOff");
    // Declared before the pipeline and the worker that use it, and so destroyed after them.
    HeldFirstTick updater;
    HeldPipeline pipeline (f.rig.reader, updater);
    pipeline.bind (0xABCD, f.slot);
    Shm_Worker worker { f.engineClock };
    worker.setEnabled (true);
    ASSERT_TRUE (worker.addPipeline (&pipeline));
    ASSERT_TRUE (qs::test::waitForCondition ([&] { return updater.entered.load(); }));

    std::atomic<bool> passEndedFirst { false };
    // Switching off blocks until the held pass ends, and it is this thread that releases it, so
    // the call needs a thread of its own. The flag is copied right after the call returns, to
    // catch a return that came too early.
    std::thread owner ([&] {
        worker.setEnabled (false);
        passEndedFirst = updater.ended.load();
    });

    // The switch-off has begun (the flag goes first); the pass still holds.
    const auto begun = qs::test::waitForCondition ([&] { return ! worker.isEnabled(); });
    updater.release();
    owner.join();
    ASSERT_TRUE (begun);
    EXPECT_TRUE (passEndedFirst);
    worker.removePipeline (&pipeline);
}

// A loudness reader holds one node's measurement only: followed to another node, or left by a node
// that lost its slot (gone), it rests and reads READY, and its source tells whose records it holds
// (with "none" until the node followed has published, "away" while it has no slot).
TEST (Shm_Worker, ALoudnessReaderHoldsOnlyTheMeasurementOfTheNodeItFollows)
{
    using Status = Shm_UpdaterPipeView::SourceStatus;
    using PlayState = juce::ShmPayloadCodec::PlayState;

    LevelsFixture f ("WorkerLufsSource");
    constexpr std::uint32_t a = 0xABCD, b = 0xBEEF;
    const auto slotB = f.rig.addNode (b);
    auto id = b;
    // The reader is attached to both nodes from the start, so the later change of node is a matter
    // of binding the pipeline only.
    f.rig.reader.attachShmReader (id);

    ShmPipeline_LUFS lufs { 416, 0, f.rig.reader, 0x0010, f.engineClock };
    auto& updater = lufs.getKindUpdater();
    lufs.bind (a, f.slot);
    f.worker.addPipeline (&lufs);

    // Fills several fields with values other than their defaults, so that anything left over from
    // one node shows when the whole record is compared with an empty one.
    const auto publish = [&f] (int slot, float integrated, double timeStamp)
    {
        juce::ShmPayloadCodec::Lufs r;
        r.integrated = r.shortTerm = integrated;
        r.timerReached = 1;
        r.measuredTime = 5000.0;
        r.measurementNumber = 3;
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::encode (r, PlayState::PLAYING, timeStamp, payload);
        f.rig.nodeSide.access().publishRecord (slot, 0x0010, payload);
    };

    const auto newest = [&updater]
    {
        juce::ShmPayloadCodec::Lufs r;
        updater.readNewest ([&r] (const auto& record, double) { r = record; });
        return r;
    };

    const auto expectRest = [&] (Shm_UpdaterPipeView::Source source, const char* when)
    {
        EXPECT_EQ (updater.getSource(), source) << when;
        EXPECT_EQ (newest(), juce::ShmPayloadCodec::Lufs {}) << when;
        EXPECT_EQ (updater.getPlayState(), PlayState::READY) << when;
    };

    // Binding alone doesn't name the source yet: until a pass has run, the id is 0 even though the
    // pipeline is bound to the first node.
    EXPECT_EQ (updater.getSource(), (Shm_UpdaterPipeView::Source { 0, Status::none }));
    publish (f.slot, -12.0f, 1.0);
    f.worker.runPass (0.01);
    EXPECT_EQ (updater.getSource(), (Shm_UpdaterPipeView::Source { a, Status::reporting }));
    EXPECT_EQ (newest().integrated, -12.0f);
    EXPECT_EQ (updater.getPlayState(), PlayState::PLAYING);

    // Another node, which has not published yet.
    lufs.bind (b, slotB);
    // No record has come from the second node, yet this pass must already drop the -12 of the
    // first and name the second as the source.
    f.worker.runPass (0.01);
    expectRest ({ b, Status::none }, "another node");

    publish (slotB, -30.0f, 2.0);
    f.worker.runPass (0.01);
    EXPECT_EQ (updater.getSource(), (Shm_UpdaterPipeView::Source { b, Status::reporting }));
    EXPECT_EQ (newest().integrated, -30.0f);

    // The node has gone: its slot was released.
    lufs.bind (b, -1);
    f.worker.runPass (0.01);
    expectRest ({ b, Status::away }, "gone");

    f.worker.removePipeline (&lufs);
}
