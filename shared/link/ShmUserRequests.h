#pragma once

#include "shared/link/ShmSegmentAccess.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace juce
{

/** What the users of one main plug-in asked of one node: counters that the main plug-in changes only
    when a user clicks on a screen routed to that node, and that every request body it writes for
    that node carries, whatever screen or side placed the body.

    A node's measurement belongs to its user: its resets, its play state and its integration time
    change only by such a click (or by the node's own transport). Carried as counters rather than as
    states, a click reads the same from every body of the main plug-in, so that routing the node to
    another screen or side, a second main plug-in, a main plug-in made again or a node that attaches
    again or loads its state repeats no action and invents none: the node acts only on a counter that
    differs from the one it saw last from the same main plug-in in the same session
    (ShmUserRequestCodec). */
struct ShmUserRequests
{
    /** Loudness RESET, the true-peak and momentary maxima's resets, the level meters' clip reset and
        the Dorrough held peaks' reset: one more for each click. */
    std::uint8_t loudnessResets = 0;
    std::uint8_t truePeakResets = 0;
    std::uint8_t momentaryResets = 0;
    std::uint8_t levelClipResets = 0;
    std::uint8_t dorroughHoldResets = 0;

    /** The play state (0 READY, 1 STOPPED, 2 PLAYING, 3 PAUSED) the last PLAY, PAUSE or END asked
        for, and how many were asked. */
    std::uint8_t playState = 0;
    std::uint16_t playRequests = 0;

    /** The loudness integration time (the setting's position, 0..3) a user last chose on a screen
        that showed the node: the node's time is its own, and no routing, no side's setting hands it
        another. Nothing before the first choice; a loudness body then carries its side's setting in
        its configuration, which the node does not take. */
    std::optional<std::uint8_t> integrationTime;

    /** How many times a user chose an integration time on a screen that shows the node: the node
        takes the time only with a choice (and ends its running measurement there). */
    std::uint8_t integrationTimeChoices = 0;

    /** Whether the node's loudness measurement follows its host's transport (AUTO). The first side of
        the main plug-in that shows the node's loudness gives it; after that only a user changes it:
        a click of AUTO on a side that shows the node, and PAUSE or END there, which end it. So every
        body for the node carries the same, whichever side placed it, and another setting of the other
        side, or a routing, never reads as a click. Nothing before; a body then carries its side's.
        A node whose user set its auto play keeps it against this value: what reaches such a node is
        a click (autoPlayClicks). */
    std::optional<bool> autoPlay;

    /** How many times a user clicked AUTO on a screen that shows the node: each click asks the node
        for `autoPlay` as it is then, whatever the bodies carried before (a click may ask for the value
        this main plug-in asked before, of a node whose own user has changed it since). */
    std::uint8_t autoPlayClicks = 0;

    bool operator== (const ShmUserRequests&) const = default;
};

/** How request bodies carry the user requests, and the session they belong to.

    Every body carries all of them in the request block beside it (the entry's bytes 12..27, written
    and read under the body's counter): 0..3 the owner's id (the body's subscriber id: a block whose
    owner is not the body's was left by someone else and carries nothing), 4..8 the five trigger
    counters (loudness reset, true-peak reset, momentary reset, level clip reset, Dorrough held-peak
    reset), 9 the requested play state (bits 0-1), 10 the asked integration time (bits 0-1, bit 7
    set when one was asked), 11 the number of integration-time choices. The body's last word holds
    the play-request count in its low 16 bits and the main plug-in's session tag in its high 16 bits:
    a number its nodes manager picks when it is made (never 0), so that a main plug-in made again
    under the same instance id is a new session.

    The block's last word carries the clicks of AUTO (whether the node's loudness measurement follows
    its host's transport): 12 the number of clicks, 13 bit 0 the auto play they ask for and bit 7 set,
    bit 1 the AUTO of the side that shows the node's loudness and placed the body, with bit 6 set (what
    a node that nothing gave its auto play yet takes), 14..15 the session tag again. Main plug-ins
    built before that word wrote only the first twelve bytes and cleared only those when they took an
    entry: a word whose tag is not the body's was left by another writer, and its body carries no
    clicks. A loudness body also carries the auto play
    itself in bit 7 of byte 39, when it was given; from a main plug-in that sends no clicks the node
    takes a change of that bit from one body to the next as its user's click of AUTO.

    Main plug-ins built before the block carried the triggers only in the reset bytes of the kinds
    that have them (loudness bytes 45, 46 and 47, levels byte 5, Dorrough byte 12) and the play state
    and asked integration time only in a loudness body's byte 39 (bits 5-6 and 0-1); the stamp still
    writes those bytes for nodes of that age, and a node reads a body without the block as such a
    main plug-in meant it.

    Plain functions; any thread; nothing allocates. What they read is outside input: every byte is
    taken as it is, and a kind that carries nothing gives nothing. */
struct ShmUserRequestCodec
{
    enum class Trigger
    {
        loudnessReset,
        truePeakReset,
        momentaryReset,
        levelClipReset,
        dorroughHoldReset
    };

    static constexpr std::size_t numTriggers = 5;

    /** The node's reading of a play request. */
    struct PlayRequest
    {
        std::uint16_t count = 0;
        std::uint8_t state = 0; // 0..3

        bool operator== (const PlayRequest&) const = default;
    };

    /** The node's reading of the integration time asked of it. */
    struct IntegrationTimeRequest
    {
        std::uint8_t choices = 0;         // how many users chose one
        std::optional<std::uint8_t> time; // 0..3; nothing while none was asked

        bool operator== (const IntegrationTimeRequest&) const = default;
    };

    /** The node's reading of the clicks of AUTO. */
    struct AutoPlayRequest
    {
        std::uint8_t clicks = 0;
        bool on = false;            // what the last click asked for
        std::optional<bool> shown;  // the AUTO of the side that shows the node's loudness and placed the body

        bool operator== (const AutoPlayRequest&) const = default;
    };

    /** What one body carries of the user requests; nothing for what it does not carry. */
    struct Reading
    {
        std::uint16_t session = 0;
        std::array<std::optional<std::uint8_t>, numTriggers> triggers {}; // indexed by Trigger
        std::optional<PlayRequest> play;
        std::optional<IntegrationTimeRequest> integrationTime;
        std::optional<AutoPlayRequest> autoPlay;

        bool operator== (const Reading&) const = default;
    };

    /** Main side: writes `requests` into the body's request block, for nodes built before the block
        also into what the body's kind carries of them, and the play-request count and `sessionTag`
        into its last word. `shownAutoPlay`: the AUTO of the side that places a loudness body of the
        node it shows. The block's owner is the body's subscriber id, which must be set. */
    static void stamp (ShmRequestBody& body, const ShmUserRequests& requests, std::uint16_t sessionTag,
                       std::optional<bool> shownAutoPlay = {}) noexcept;

    /** Node side: what the body carries of the user requests. */
    static Reading read (const ShmRequestBody& body) noexcept;

    /** Node side: the session tag of the main plug-in that wrote `body` (0 from older ones). */
    static std::uint16_t sessionTagOf (const ShmRequestBody& body) noexcept;
};

} // namespace juce
