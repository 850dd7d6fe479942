/*
 * Writes a user's requests into a request body and reads them back, using two places:
 * configuration bytes of three particular kinds, and the request block, which accompanies a body
 * of whatever kind. Stamping fills both, so a reader that knows only the configuration bytes still
 * finds its part. Reading takes the block when the owner id in it is the body's subscriber id, and
 * otherwise falls back to the bytes of the body's kind. Both ways share the last word, with the
 * session tag in its high half and the play-request count in its low half.
 */
#include "shared/link/ShmUserRequests.h"

namespace juce
{

namespace
{

// The kinds whose configurations carried user requests before the request block.
constexpr std::uint16_t userRequestLevelsKind = 0x0004;
constexpr std::uint16_t userRequestLoudnessKind = 0x0010;
constexpr std::uint16_t userRequestDorroughKind = 0x0400;

// Configuration bytes of the triggers and of the requested play state (bits 5-6 of byte 39) and
// integration time (bits 0-1).
constexpr std::size_t userRequestLoudnessResetByte = 45;
constexpr std::size_t userRequestTruePeakResetByte = 46;
constexpr std::size_t userRequestMomentaryResetByte = 47;
constexpr std::size_t userRequestLevelClipResetByte = 5;
constexpr std::size_t userRequestDorroughHoldResetByte = 12;
constexpr std::size_t userRequestPlayStateByte = 39;
constexpr int userRequestPlayStateShift = 5;
constexpr std::uint8_t userRequestPlayStateBits = 0x03;
constexpr std::uint8_t userRequestIntegrationTimeBits = 0x03;
constexpr std::uint8_t userRequestAutoPlayBit = 0x80; // bit 7 of byte 39

// The request block: the owner's id, then the triggers in the order of Trigger, the play state,
// the asked integration time (bit 7: one was asked) and the number of choices.
constexpr std::size_t userRequestBlockTriggers = 4;
constexpr std::size_t userRequestBlockPlayState = 9;
constexpr std::size_t userRequestBlockIntegrationTime = 10;
constexpr std::size_t userRequestBlockChoices = 11;
// Marks a byte as filled in, so that an asked value of 0 differs from a byte left at 0.
constexpr std::uint8_t userRequestBlockAsked = 0x80;

// The clicks of AUTO: their number, what they ask for (bit 0, bit 7 set) and the writer's session tag.
constexpr std::size_t userRequestBlockAutoPlayClicks = 12;
constexpr std::size_t userRequestBlockAutoPlay = 13;
constexpr std::size_t userRequestBlockAutoPlayTag = 14;
constexpr std::uint8_t userRequestBlockAutoPlayOn = 0x01;
constexpr std::uint8_t userRequestBlockShownAutoPlayOn = 0x02;
// Tells whether a shown state was given at all; the state itself is the bit 0x02. Without this
// bit, "shown as off" and "not told" would look the same.
constexpr std::uint8_t userRequestBlockShownAutoPlay = 0x40;

// The five triggers take bytes 4 to 8, so the play state must start at 9; another trigger without
// moving the later bytes fails to compile here.
static_assert (userRequestBlockTriggers + ShmUserRequestCodec::numTriggers == userRequestBlockPlayState);
static_assert (userRequestBlockAutoPlayTag + 2 == ShmLayout::requestBlockSize);

/** The kind and byte that carried a trigger before the request block. */
struct UserRequestPlace
{
    std::uint16_t kind;
    std::size_t byte;
};

UserRequestPlace userRequestPlaceOf (ShmUserRequestCodec::Trigger trigger) noexcept
{
    using Trigger = ShmUserRequestCodec::Trigger;

    switch (trigger)
    {
        case Trigger::loudnessReset:     return { userRequestLoudnessKind, userRequestLoudnessResetByte };
        case Trigger::truePeakReset:     return { userRequestLoudnessKind, userRequestTruePeakResetByte };
        case Trigger::momentaryReset:    return { userRequestLoudnessKind, userRequestMomentaryResetByte };
        case Trigger::levelClipReset:    return { userRequestLevelsKind, userRequestLevelClipResetByte };
        case Trigger::dorroughHoldReset: return { userRequestDorroughKind, userRequestDorroughHoldResetByte };
    }

    // Reached for a value the switch does not name. Kind 0 makes readKindBytes skip the trigger,
    // so byte 0 of a configuration is not taken for a counter.
    return { 0, 0 };
}

// Puts the id together low byte first, mirroring the loop in stamp, so the result does not depend
// on the machine's byte order.
std::uint32_t userRequestBlockOwner (const ShmRequestBody& body) noexcept
{
    const auto& b = body.requestBlock;
    return static_cast<std::uint32_t> (b[0]) | static_cast<std::uint32_t> (b[1]) << 8
         | static_cast<std::uint32_t> (b[2]) << 16 | static_cast<std::uint32_t> (b[3]) << 24;
}

/** What the kind-specific bytes of a body without the request block carry. */
ShmUserRequestCodec::Reading readKindBytes (const ShmRequestBody& body) noexcept
{
    ShmUserRequestCodec::Reading reading;

    // A body has one kind, so a loudness body yields three triggers and a levels or Dorrough body
    // one; the others keep the value of a fresh Reading.
    for (std::size_t t = 0; t < ShmUserRequestCodec::numTriggers; ++t)
        if (const auto place = userRequestPlaceOf (static_cast<ShmUserRequestCodec::Trigger> (t)); place.kind != 0 && body.kind() == place.kind)
            reading.triggers[t] = body.configuration[place.byte];

    if (body.kind() == userRequestLoudnessKind)
    {
        const auto byte39 = body.configuration[userRequestPlayStateByte];
        // The mask drops bit 7, which the shift brings down as well: 0xC5 >> 5 is 6, and 6 & 3
        // gives state 2. The time below is then 1.
        const auto state = static_cast<std::uint8_t> ((byte39 >> userRequestPlayStateShift) & userRequestPlayStateBits);
        reading.play = ShmUserRequestCodec::PlayRequest { static_cast<std::uint16_t> (body.last & 0xFFFFu), state };

        // Such a main plug-in asked for a new time by sending another one: that change is its
        // user's choice.
        const auto time = static_cast<std::uint8_t> (byte39 & userRequestIntegrationTimeBits);
        // The time also stands in for the count of choices, so the count changes exactly when the
        // time does; choosing the same time again leaves both unchanged.
        reading.integrationTime = ShmUserRequestCodec::IntegrationTimeRequest { time, time };
    }

    return reading;
}

} // namespace

// The subscriber id, the kind word and the configuration must be in place before this call: the id
// is copied into the block, the kind selects the bytes to patch, and a configuration filled in
// later would overwrite them. For other kinds the configuration stays untouched and the block
// alone carries the requests.
void ShmUserRequestCodec::stamp (ShmRequestBody& body, const ShmUserRequests& r, std::uint16_t sessionTag,
                                 std::optional<bool> shownAutoPlay) noexcept
{
    auto& c = body.configuration;

    switch (body.kind())
    {
        case userRequestLoudnessKind:
            c[userRequestLoudnessResetByte] = r.loudnessResets;
            c[userRequestTruePeakResetByte] = r.truePeakResets;
            c[userRequestMomentaryResetByte] = r.momentaryResets;
            // Only bits 5-6 are replaced, as the byte is shared with other settings: 0x81 with
            // state 2 becomes 0xC1.
            c[userRequestPlayStateByte] = static_cast<std::uint8_t> ((c[userRequestPlayStateByte] & ~(userRequestPlayStateBits << userRequestPlayStateShift))
                                                                     | (r.playState & userRequestPlayStateBits) << userRequestPlayStateShift);

            // Without a value the time bits stay as the configuration had them; the same goes for
            // bit 7 below.
            if (r.integrationTime.has_value())
                c[userRequestPlayStateByte] = static_cast<std::uint8_t> ((c[userRequestPlayStateByte] & ~userRequestIntegrationTimeBits)
                                                                         | (*r.integrationTime & userRequestIntegrationTimeBits));

            if (r.autoPlay.has_value())
                c[userRequestPlayStateByte] = static_cast<std::uint8_t> ((c[userRequestPlayStateByte] & ~userRequestAutoPlayBit)
                                                                         | (*r.autoPlay ? userRequestAutoPlayBit : 0));
            break;

        case userRequestLevelsKind:
            c[userRequestLevelClipResetByte] = r.levelClipResets;
            break;

        case userRequestDorroughKind:
            c[userRequestDorroughHoldResetByte] = r.dorroughHoldResets;
            break;

        default:
            break;
    }

    auto& b = body.requestBlock;
    // Some bytes below are written only on a condition. Without this reset they would keep what an
    // earlier stamp put there and be read as asked.
    b = {};

    for (std::size_t i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t> (body.subscriberId >> (8 * i));

    // The reader copies these five by index, so exchanging two lines would deliver one trigger as
    // another.
    b[userRequestBlockTriggers + 0] = r.loudnessResets;
    b[userRequestBlockTriggers + 1] = r.truePeakResets;
    b[userRequestBlockTriggers + 2] = r.momentaryResets;
    b[userRequestBlockTriggers + 3] = r.levelClipResets;
    b[userRequestBlockTriggers + 4] = r.dorroughHoldResets;
    b[userRequestBlockPlayState] = static_cast<std::uint8_t> (r.playState & userRequestPlayStateBits);

    // Time 0 is stored as 0x80 and time 2 as 0x82, which leaves 0 to mean that none was asked.
    if (r.integrationTime.has_value())
        b[userRequestBlockIntegrationTime] = static_cast<std::uint8_t> (userRequestBlockAsked | (*r.integrationTime & userRequestIntegrationTimeBits));

    b[userRequestBlockChoices] = r.integrationTimeChoices;

    b[userRequestBlockAutoPlayClicks] = r.autoPlayClicks;
    // Bit 7 is set on each stamp; an empty autoPlay is written like "off", beside the click count.
    b[userRequestBlockAutoPlay] = static_cast<std::uint8_t> (userRequestBlockAsked | (r.autoPlay.value_or (false) ? userRequestBlockAutoPlayOn : 0));

    // With AUTO asked on, a shown state of off gives 0xC1 and one of on gives 0xC3.
    if (shownAutoPlay.has_value())
        b[userRequestBlockAutoPlay] |= static_cast<std::uint8_t> (userRequestBlockShownAutoPlay | (*shownAutoPlay ? userRequestBlockShownAutoPlayOn : 0));
    // Low byte first, and the same tag as in the last word: the reader accepts the AUTO bytes only
    // while the two agree.
    b[userRequestBlockAutoPlayTag] = static_cast<std::uint8_t> (sessionTag & 0xFFu);
    b[userRequestBlockAutoPlayTag + 1] = static_cast<std::uint8_t> (sessionTag >> 8);

    // Tag 0x1234 with 5 play requests gives 0x12340005. The count has to fit in 16 bits, or it
    // would alter the tag.
    body.last = static_cast<std::uint32_t> (sessionTag) << 16 | r.playRequests;
}

ShmUserRequestCodec::Reading ShmUserRequestCodec::read (const ShmRequestBody& body) noexcept
{
    // An unwritten block gives owner 0, which is refused even when the subscriber id is 0 too.
    const auto owner = userRequestBlockOwner (body);

    // A block whose owner is not the body's was left in the entry by someone before (a main plug-in
    // built before the block does not write one).
    if (owner == 0 || owner != body.subscriberId)
    {
        auto reading = readKindBytes (body);
        reading.session = sessionTagOf (body);
        return reading;
    }

    const auto& b = body.requestBlock;
    Reading reading;
    reading.session = sessionTagOf (body);

    for (std::size_t t = 0; t < numTriggers; ++t)
        reading.triggers[t] = b[userRequestBlockTriggers + t];

    // The count comes from the last word and the state from the block; the mask keeps the state
    // within 0..3 whatever the byte holds.
    reading.play = PlayRequest { static_cast<std::uint16_t> (body.last & 0xFFFFu),
                                 static_cast<std::uint8_t> (b[userRequestBlockPlayState] & userRequestPlayStateBits) };

    IntegrationTimeRequest time;
    time.choices = b[userRequestBlockChoices];

    // The count of choices is passed on even when no time was asked; the time then keeps its
    // initial value.
    if ((b[userRequestBlockIntegrationTime] & userRequestBlockAsked) != 0)
        time.time = static_cast<std::uint8_t> (b[userRequestBlockIntegrationTime] & userRequestIntegrationTimeBits);

    reading.integrationTime = time;

    // Only a word this writer wrote: one that an earlier owner of the entry left carries another tag.
    const auto tag = static_cast<std::uint16_t> (b[userRequestBlockAutoPlayTag] | b[userRequestBlockAutoPlayTag + 1] << 8);

    // Tag 0 is refused although both sides may hold it, so a body without a session tag yields no
    // AUTO request.
    if (const auto flags = b[userRequestBlockAutoPlay]; (flags & userRequestBlockAsked) != 0 && tag != 0 && tag == reading.session)
    {
        AutoPlayRequest autoPlay { b[userRequestBlockAutoPlayClicks], (flags & userRequestBlockAutoPlayOn) != 0, std::nullopt };

        // Bit 0x02 counts only together with this one: flags of 0x83 leave the shown state empty.
        if ((flags & userRequestBlockShownAutoPlay) != 0)
            autoPlay.shown = (flags & userRequestBlockShownAutoPlayOn) != 0;

        reading.autoPlay = autoPlay;
    }

    return reading;
}

// Needs no valid block, so it serves both ways of reading and ShmShownKinds; a last word of 0
// gives tag 0.
std::uint16_t ShmUserRequestCodec::sessionTagOf (const ShmRequestBody& body) noexcept
{
    return static_cast<std::uint16_t> (body.last >> 16);
}

} // namespace juce
