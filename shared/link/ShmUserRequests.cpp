#include "shared/link/ShmUserRequests.h"

namespace juce
{

namespace
{

// The kinds whose configurations carry user requests.
constexpr std::uint16_t userRequestLevelsKind = 0x0004;
constexpr std::uint16_t userRequestLoudnessKind = 0x0010;
constexpr std::uint16_t userRequestDorroughKind = 0x0400;

// Configuration bytes of the triggers and of the requested play state (bits 5-6 of byte 39).
constexpr std::size_t userRequestLoudnessResetByte = 45;
constexpr std::size_t userRequestTruePeakResetByte = 46;
constexpr std::size_t userRequestMomentaryResetByte = 47;
constexpr std::size_t userRequestLevelClipResetByte = 5;
constexpr std::size_t userRequestDorroughHoldResetByte = 12;
constexpr std::size_t userRequestPlayStateByte = 39;
constexpr int userRequestPlayStateShift = 5;
constexpr std::uint8_t userRequestPlayStateBits = 0x03;
constexpr std::uint8_t userRequestIntegrationTimeBits = 0x03; // bits 0-1 of byte 39
constexpr std::uint8_t userRequestAutoPlayBit = 0x80;         // bit 7 of byte 39

/** The kind and byte that carry a trigger. */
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

    return { 0, 0 };
}

} // namespace

void ShmUserRequestCodec::stamp (ShmRequestBody& body, const ShmUserRequests& r, std::uint16_t sessionTag) noexcept
{
    auto& c = body.configuration;

    switch (body.kind())
    {
        case userRequestLoudnessKind:
            c[userRequestLoudnessResetByte] = r.loudnessResets;
            c[userRequestTruePeakResetByte] = r.truePeakResets;
            c[userRequestMomentaryResetByte] = r.momentaryResets;
            c[userRequestPlayStateByte] = static_cast<std::uint8_t> ((c[userRequestPlayStateByte] & ~(userRequestPlayStateBits << userRequestPlayStateShift))
                                                                     | (r.playState & userRequestPlayStateBits) << userRequestPlayStateShift);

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

    body.last = static_cast<std::uint32_t> (sessionTag) << 16 | r.playRequests;
}

std::optional<std::uint8_t> ShmUserRequestCodec::triggerOf (const ShmRequestBody& body, Trigger trigger) noexcept
{
    const auto place = userRequestPlaceOf (trigger);

    if (place.kind == 0 || body.kind() != place.kind)
        return std::nullopt;

    return body.configuration[place.byte];
}

std::optional<ShmUserRequestCodec::PlayRequest> ShmUserRequestCodec::playRequestOf (const ShmRequestBody& body) noexcept
{
    if (body.kind() != userRequestLoudnessKind)
        return std::nullopt;

    const auto state = static_cast<std::uint8_t> ((body.configuration[userRequestPlayStateByte] >> userRequestPlayStateShift) & userRequestPlayStateBits);
    return PlayRequest { static_cast<std::uint16_t> (body.last & 0xFFFFu), state };
}

std::uint16_t ShmUserRequestCodec::sessionTagOf (const ShmRequestBody& body) noexcept
{
    return static_cast<std::uint16_t> (body.last >> 16);
}

} // namespace juce
