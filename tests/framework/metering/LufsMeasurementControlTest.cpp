/*
 * Checks how LufsMeasurementControl moves between its play states and what each move does to the
 * reset count and the measurement number. Every check compares snapshots, or the booleans the
 * calls return, on a control the test has just built, so no state passes from one test to another.
 * A parameterised table covers direct requests; separate tests cover resets, a new integration
 * time, following a host transport and the comparison of reset counts that have wrapped.
 */
#include "framework/metering/LufsMeasurementControl.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using juce::qs::dsp_meter::LufsMeasurementControl;
using PlayState = LufsMeasurementControl::PlayState;

const char* controlStateName (PlayState s)
{
    switch (s)
    {
        case PlayState::READY: return "READY";
        case PlayState::STOPPED: return "STOPPED";
        case PlayState::PLAYING: return "PLAYING";
        case PlayState::PAUSED: return "PAUSED";
    }

    // Reached only by a value outside the four enumerators. It must not end up in a generated test
    // name, since GoogleTest accepts only letters, digits and underscores there.
    return "?";
}

/** A control brought into `state` by requests. */
void enter (LufsMeasurementControl& control, PlayState state)
{
    // A new control is already READY. Going through PLAYING and back would also end in READY, but
    // with both counters raised.
    if (state == PlayState::READY)
        return;

    // PAUSED and STOPPED are entered from a running measurement. For PLAYING the second request
    // changes nothing.
    control.requestPlayState (PlayState::PLAYING);
    control.requestPlayState (state);
}

struct Request
{
    PlayState from, to;
    int resets, numbers; // added to the reset count and to the measurement number
};

class LufsMeasurementControlRequest : public ::testing::TestWithParam<Request>
{
};

TEST_P (LufsMeasurementControlRequest, ChangesTheWordAsTabled)
{
    const auto r = GetParam();
    LufsMeasurementControl control;
    // Switched on first so that the last expectation can show that a request leaves the flag
    // alone.
    control.setAutoPlay (true);
    enter (control, r.from);
    // Taken after enter(), whose own requests move the counters. For STOPPED to PLAYING the number
    // is already 1 here and must become 2.
    const auto before = control.snapshot();
    ASSERT_EQ (before.state, r.from);

    EXPECT_EQ (control.requestPlayState (r.to), r.from != r.to);
    const auto after = control.snapshot();
    EXPECT_EQ (after.state, r.to);
    EXPECT_EQ (after.resetCount, before.resetCount + static_cast<std::uint32_t> (r.resets));
    EXPECT_EQ (after.measurementNumber, before.measurementNumber + r.numbers);
    EXPECT_TRUE (after.autoPlay);
}

// Playing from READY or STOPPED begins a new measurement, so both counters rise; from PAUSED it
// resumes and neither does. Going back to READY resets without a new number. Each pair may appear
// only once, because the pair forms the test name and GoogleTest needs unique names.
INSTANTIATE_TEST_SUITE_P (Table, LufsMeasurementControlRequest,
                          ::testing::Values (Request { PlayState::READY, PlayState::PLAYING, 1, 1 },
                                             Request { PlayState::STOPPED, PlayState::PLAYING, 1, 1 },
                                             Request { PlayState::PAUSED, PlayState::PLAYING, 0, 0 },
                                             Request { PlayState::PLAYING, PlayState::PLAYING, 0, 0 },
                                             Request { PlayState::PLAYING, PlayState::PAUSED, 0, 0 },
                                             Request { PlayState::READY, PlayState::PAUSED, 0, 0 },
                                             Request { PlayState::PLAYING, PlayState::STOPPED, 0, 0 },
                                             Request { PlayState::PLAYING, PlayState::READY, 1, 0 },
                                             Request { PlayState::PAUSED, PlayState::READY, 1, 0 },
                                             Request { PlayState::READY, PlayState::READY, 0, 0 }),
                          [] (const auto& info) { return std::string (controlStateName (info.param.from)) + "_to_" + controlStateName (info.param.to); });

TEST (LufsMeasurementControl, AResetAndANewIntegrationTimeStartAfresh)
{
    for (const auto state : { PlayState::READY, PlayState::PLAYING, PlayState::PAUSED, PlayState::STOPPED })
    {
        LufsMeasurementControl control;
        enter (control, state);
        const auto before = control.snapshot();

        control.resetMeasurement();
        auto after = control.snapshot();
        EXPECT_EQ (after.state, state) << controlStateName (state);
        EXPECT_EQ (after.resetCount, before.resetCount + 1);
        EXPECT_EQ (after.measurementNumber, before.measurementNumber);

        // A running or paused measurement stops; the next one is a new one.
        control.startNewIntegrationTime();
        after = control.snapshot();
        const auto running = state == PlayState::PLAYING || state == PlayState::PAUSED;
        EXPECT_EQ (after.state, running ? PlayState::STOPPED : state) << controlStateName (state);
        // Still counted from the first snapshot: one reset from resetMeasurement() and one from
        // startNewIntegrationTime().
        EXPECT_EQ (after.resetCount, before.resetCount + 2);
        EXPECT_EQ (after.measurementNumber, before.measurementNumber + 1);
    }
}

TEST (LufsMeasurementControl, TheTransportIsFollowedOnlyWithAutoPlayAndOnlyOverTheWordAsItWas)
{
    LufsMeasurementControl control;
    EXPECT_FALSE (control.followTransport (true)) << "auto play is off";
    EXPECT_EQ (control.snapshot().state, PlayState::READY);

    control.setAutoPlay (true);
    EXPECT_TRUE (control.followTransport (true));
    EXPECT_EQ (control.snapshot().state, PlayState::PLAYING);
    EXPECT_EQ (control.snapshot().measurementNumber, 1);
    // The state is already PLAYING, so a repeated report changes nothing and returns false.
    EXPECT_FALSE (control.followTransport (true));

    EXPECT_TRUE (control.followTransport (false));
    EXPECT_EQ (control.snapshot().state, PlayState::PAUSED);

    EXPECT_TRUE (control.followTransport (true)); // continues: the same measurement
    EXPECT_EQ (control.snapshot().measurementNumber, 1);

    // A user's stop: a host that stops leaves it, one that plays starts the next measurement.
    control.requestPlayState (PlayState::STOPPED);
    EXPECT_FALSE (control.followTransport (false));
    EXPECT_EQ (control.snapshot().state, PlayState::STOPPED);
    EXPECT_TRUE (control.followTransport (true));
    EXPECT_EQ (control.snapshot().measurementNumber, 2);
}

TEST (LufsMeasurementControl, ResetCountsWrapAndStillCompare)
{
    using C = LufsMeasurementControl;
    EXPECT_TRUE (C::isNewerResetCount (1, 0));
    EXPECT_FALSE (C::isNewerResetCount (0, 1));
    EXPECT_FALSE (C::isNewerResetCount (5, 5));
    // Zero follows the mask value by one step, so a plain greater-than would order these two the
    // wrong way round.
    EXPECT_TRUE (C::isNewerResetCount (0, C::resetCountMask)); // wrapped
    EXPECT_FALSE (C::isNewerResetCount (C::resetCountMask, 0));
}

} // namespace
