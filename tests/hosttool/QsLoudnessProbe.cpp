// qs_loudness_probe: reads one node's loudness through the shared segment as a main plug-in does, for
// tools that play a programme through a hosted node (tools/loudness-under-load.sh). It maps the
// segment that the plug-ins of its environment use (QS_DIALWISE_SHM_NAME), waits for a live node
// slot, takes a request entry under an instance id of its own and then, about every 10 ms as a main
// plug-in's reader thread does, writes its loudness request body and reads the node's loudness
// record; it stores the reader heartbeat once a second. It writes one line per event to standard
// output:
//
//     node <slot> <instance id>       the node it reads
//     measuring <slot>                the node measures for it: the programme may start now
//     result integrated=<LUFS> momentaryMax=<LUFS> highestMomentary=<LUFS> shortTerm=<LUFS>
//            momentary=<LUFS> truePeakMax=<dBTP> measuredTime=<s> behind=<s> playState=<state>
//            measurement=<n> records=<n> invalid=<n> resubscribed=<n> end=<measured|wall>
//
// or "error <reason>" and exit code 1. The result is the last record's (its integrated loudness,
// momentary maximum, short-term and momentary loudness, true-peak maximum, measured time, play state
// and measurement number), the highest momentary loudness of any record read since "measuring",
// how far the node's measured time is behind the wall-clock time since "measuring" (about a hop and
// a worker pass when the node measures all its audio; more by the audio it lost; PLAYING only),
// the records read since then, those skipped as invalid, and how often the entry was taken again.
//
// Usage: qs_loudness_probe --duration <seconds> [--cap <seconds>] [--ready] [--wait <seconds>]
//
// By default the probe clicks PLAY once the node runs its loudness for it (a user request, as the
// PLAY button of a main plug-in's screen sends it), so that the node measures in PLAYING and counts
// the measured time; it says "measuring" once a record shows PLAYING with measured audio, and ends
// once the node has measured --duration seconds of audio since that record. A programme started on
// "measuring" then ends for the probe when the node has taken in that much of it: audio the node
// lost moves that point later, into whatever followed the programme. Its bodies carry auto play
// off, as a main plug-in's default settings do: a node that follows a host's transport would pause
// where the host (as qs_host_tool) reports no playing transport. With --ready it asks for no play
// state and the node measures in READY (integrated loudness and momentary maximum run there too,
// without measured time): it says "measuring" at the first record and ends --duration seconds of
// wall time later. --cap ends it after that many seconds of wall time from "measuring" in any case
// (default twice the duration plus 10 s), for a node that measures less audio than it is given;
// --wait bounds the wait for a node slot and for the node to measure (default 30 s).
//
// Everything read from the segment is outside input: the node's slot is checked on every pass (in
// use, the same node, alive), the record is taken only when read consistently and of the loudness
// kind, and its values only through the payload codec, whose floats are finite and whose play state
// is a valid one; a record whose measured time is negative is counted as invalid and skipped.

#include "framework/metering/MeterKinds.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "shared/link/ShmConfigCodec.h"
#include "shared/link/ShmPayloadCodec.h"
#include "shared/link/ShmUserRequests.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;
using PlayState = juce::ShmPayloadCodec::PlayState;
using Clock = std::chrono::steady_clock;

std::atomic<bool> stopRequested { false };

extern "C" void requestStop (int)
{
    stopRequested.store (true);
}

struct Options
{
    double duration = 0.0;
    double cap = -1.0; // -1: twice the duration plus 10 s
    double wait = 30.0;
    bool ready = false;
};

bool parse (int argc, char** argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);

        if (arg == "--ready")
        {
            options.ready = true;
            continue;
        }

        if (i + 1 >= argc)
        {
            error = "missing value of " + arg;
            return false;
        }

        const auto value = juce::String (argv[++i]).getDoubleValue();

        if (arg == "--duration")  options.duration = value;
        else if (arg == "--cap")  options.cap = value;
        else if (arg == "--wait") options.wait = value;
        else
        {
            error = "unknown option " + arg;
            return false;
        }
    }

    if (! (options.duration > 0.0) || ! (options.wait > 0.0))
        error = "duration and wait must be positive";

    if (options.cap < 0.0)
        options.cap = 2.0 * options.duration + 10.0;

    return error.empty();
}

const char* nameOf (PlayState state)
{
    switch (state)
    {
        case PlayState::READY:   return "READY";
        case PlayState::STOPPED: return "STOPPED";
        case PlayState::PLAYING: return "PLAYING";
        case PlayState::PAUSED:  return "PAUSED";
    }

    return "READY";
}

void say (const std::string& line)
{
    std::printf ("%s\n", line.c_str());
    std::fflush (stdout);
}

int fail (const std::string& reason)
{
    say ("error " + reason);
    return 1;
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** The first in-use slot whose node is alive and has an id, or -1. */
int findLiveNode (const juce::ShmSegmentAccess& segment)
{
    for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
        if (segment.isInUse (k) && segment.instanceId (k) != 0 && segment.isAlive (k))
            return k;

    return -1;
}

/** A session tag as a main plug-in's nodes manager picks one: never 0. */
std::uint16_t makeSessionTag()
{
    const auto tag = static_cast<std::uint16_t> (static_cast<std::uint32_t> (::getpid()) * 2654435761u >> 16);
    return tag != 0 ? tag : std::uint16_t { 1 };
}

/** One main plug-in's request for a node's loudness: the body a loudness screen with the default
    settings places, with the user requests of this probe stamped in. */
class LoudnessRequest
{
public:
    LoudnessRequest (std::uint32_t owner, std::uint16_t session) : id (owner), sessionTag (session)
    {
        // What a main plug-in's loudness side holds before anyone changes it.
        settings = juce::ShmLufsSettings::nodeDefaults();
        settings.truePeakLimit = 0.0f;
        requests.integrationTime = static_cast<std::uint8_t> (settings.integrationTime & 0x03u);
        requests.autoPlay = settings.autoPlay != 0;
    }

    /** A user's click of PLAY. */
    void clickPlay()
    {
        requests.playState = static_cast<std::uint8_t> (PlayState::PLAYING);
        ++requests.playRequests;
    }

    juce::ShmRequestBody body() const
    {
        auto b = juce::ShmConfigCodec::makeBody (id, Kinds::loudness, Kinds::loudness, juce::ShmConfigCodec::encodeLufs (settings));
        juce::ShmUserRequestCodec::stamp (b, requests, sessionTag);
        return b;
    }

private:
    const std::uint32_t id;
    const std::uint16_t sessionTag;
    juce::ShmLufsSettings settings;
    juce::ShmUserRequests requests;
};

/** Leaves the probe's request entry (the one it holds at the time) when the probe ends. */
struct EntryLeaver
{
    juce::ShmSegmentAccess& access;
    const int slot;
    const int& entry;
    const std::uint32_t owner;

    ~EntryLeaver() { access.leaveEntry (slot, entry, owner); }
};

std::string format (const char* name, double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), " %s=%.2f", name, value);
    return text;
}

} // namespace

int main (int argc, char** argv)
{
    Options options;
    std::string error;

    if (! parse (argc, argv, options, error))
        return fail (error);

    std::signal (SIGTERM, requestStop);
    std::signal (SIGINT, requestStop);

    juce::QsSharedMemorySegment segment ("LOUDNESS PROBE");

    if (! segment.createOrOpen (juce::QsSharedMemorySegment::segmentName()))
        return fail ("cannot map the segment " + juce::QsSharedMemorySegment::segmentName().toStdString());

    auto access = segment.access();
    access.storeReaderHeartbeat();

    // The node's slot.
    const auto started = Clock::now();
    auto slot = -1;

    while ((slot = findLiveNode (access)) < 0)
    {
        if (stopRequested.load() || secondsSince (started) > options.wait)
            return fail ("no live node");

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    const auto nodeId = access.instanceId (slot);
    const auto ownId = segment.generateInstanceId (nodeId);
    auto entry = segment.registerSubscriber (slot, ownId);

    if (entry < 0)
        return fail ("no request entry free in slot " + std::to_string (slot));

    // However the probe ends, the node measures nothing more for it.
    const EntryLeaver leaver { access, slot, entry, ownId };

    say ("node " + std::to_string (slot) + " " + std::to_string (nodeId));

    LoudnessRequest request (ownId, makeSessionTag());
    auto heartbeatAt = Clock::now();
    std::optional<Clock::time_point> measuringSince;
    auto measuredAtStart = 0.0; // ms, the node's measured time in the record that started the measuring
    auto playClicked = options.ready;
    auto lastStamp = -1.0;
    auto records = 0, invalid = 0, resubscribed = 0;
    auto highestMomentary = -120.0f;
    juce::ShmPayloadCodec::Lufs last;
    auto lastState = PlayState::READY;
    const char* end = nullptr;

    while (end == nullptr)
    {
        if (stopRequested.load())
            return fail ("stopped");

        if (! access.isInUse (slot) || access.instanceId (slot) != nodeId || ! access.isAlive (slot))
            return fail ("the node left its slot");

        if (Clock::now() - heartbeatAt >= std::chrono::seconds (1))
        {
            access.storeReaderHeartbeat();
            heartbeatAt = Clock::now();
        }

        // The reader thread's pass: the body first, then the record.
        if (! access.writeRequestBody (slot, entry, ownId, request.body()))
        {
            // Another main took the entry over, or the node cleared it: subscribe again, as a main
            // plug-in that follows its routed node does.
            entry = segment.registerSubscriber (slot, ownId);
            ++resubscribed;

            if (entry < 0)
                return fail ("the request entry was lost and none is free");
        }

        juce::ShmPayload payload {};

        if (access.readRecord (slot, Kinds::loudness, payload))
        {
            const auto stamp = juce::ShmPayloadCodec::timeStampOf (payload);

            if (stamp != lastStamp)
            {
                lastStamp = stamp;
                juce::ShmPayloadCodec::Lufs data;
                auto state = PlayState::READY;
                juce::ShmPayloadCodec::decode (payload, data, state);

                if (data.measuredTime < 0.0)
                {
                    ++invalid;
                }
                else
                {
                    // The node runs its loudness for this probe: PLAY is clicked once.
                    if (! playClicked)
                    {
                        request.clickPlay();
                        playClicked = true;
                    }

                    const auto measuring = options.ready || (state == PlayState::PLAYING && data.measuredTime > 0.0);

                    if (! measuringSince.has_value() && measuring)
                    {
                        measuringSince = Clock::now();
                        measuredAtStart = data.measuredTime;
                        say ("measuring " + std::to_string (slot));
                    }

                    if (measuringSince.has_value())
                    {
                        ++records;
                        highestMomentary = std::max (highestMomentary, data.momentary);
                        last = data;
                        lastState = state;

                        if (! options.ready && data.measuredTime - measuredAtStart >= options.duration * 1000.0)
                            end = "measured";
                    }
                }
            }
        }

        if (measuringSince.has_value())
        {
            const auto elapsed = secondsSince (*measuringSince);

            if (end == nullptr && options.ready && elapsed >= options.duration)
                end = "wall";
            else if (end == nullptr && elapsed >= options.cap)
                end = "wall";
        }
        else if (secondsSince (started) > options.wait)
        {
            return fail ("the node does not measure");
        }

        if (end == nullptr)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    say ("result" + format ("integrated", last.integrated) + format ("momentaryMax", last.momentaryMax)
         + format ("highestMomentary", highestMomentary) + format ("shortTerm", last.shortTerm)
         + format ("momentary", last.momentary) + format ("truePeakMax", last.truePeakMax)
         + format ("measuredTime", last.measuredTime / 1000.0)
         + format ("behind", options.ready ? 0.0 : secondsSince (*measuringSince) - (last.measuredTime - measuredAtStart) / 1000.0)
         + " playState=" + nameOf (lastState)
         + " measurement=" + std::to_string (last.measurementNumber) + " records=" + std::to_string (records) + " invalid=" + std::to_string (invalid)
         + " resubscribed=" + std::to_string (resubscribed) + " end=" + end);
    return 0;
}
