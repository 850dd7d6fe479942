/*
 * Builds a working segment, overwrites parts of it with input bytes, then runs the segment
 * operations on the result and reports the first answer that breaks a rule. exerciseFuzzInput
 * chains these steps, and the slot mask returned by applyPatches travels on to exerciseSegment,
 * where it limits the per-slot work. One Checks object is passed by reference through checkBody
 * and checkPayload and collects the verdict of the whole run. Within exerciseSegment all reading
 * comes before the writing, because the writes replace the damaged contents that the readers are
 * meant to meet.
 */
#include "tests/support/ShmMalformedHarness.h"

#include "platform/SegmentClock.h"
#include "shared/link/ShmConfigCodec.h"
#include "shared/link/ShmPayloadCodec.h"
#include "shared/link/ShmSegmentAccess.h"
#include "shared/link/ShmText.h"
#include "shared/link/ShmTime.h"
#include "shared/link/ShmUserRequests.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace qs::test
{

namespace
{

using juce::ShmLayout;

// One bit per record kind. The nine bits together make 0x07F6, the mask that fillWorkingSegment
// passes with its request bodies and, shifted up by 16, with its records.
constexpr std::uint32_t kinds[] = { 0x0002, 0x0004, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200, 0x0400 };

/** Collects the first failed check. Descriptions are static texts: checks that pass cost no
    allocation, which keeps the fuzzer fast under the sanitizers. */
struct Checks
{
    const char* failure = nullptr;

    // A failed check neither throws nor returns early, so the operations after it still run. Only
    // the first text is kept, since later failures may just follow from the first.
    void require (bool condition, const char* what)
    {
        if (! condition && failure == nullptr)
            failure = what;
    }

    void finite (float v, const char* what) { require (std::isfinite (v), what); }
    void finite (double v, const char* what) { require (std::isfinite (v), what); }
    void isFlag (std::uint8_t v, const char* what) { require (v <= 1, what); }

    template <typename Values>
    void allFinite (const Values& values, const char* what)
    {
        for (auto v : values)
            finite (v, what);
    }

    // The size is compared first, then fittingLength must keep the whole text: a shorter result
    // would mean that the end has to be cut off to fit. An embedded zero byte fails too, as a
    // reader that stops at the terminator would see a different text.
    void text (const std::string& s, std::size_t maxBytes, const char* what)
    {
        require (s.size() <= maxBytes && juce::ShmText::fittingLength (s, maxBytes) == s.size()
                     && s.find ('\0') == std::string::npos,
                 what);
    }
};

// Runs every configuration decoder over the same bytes without asking which kind the body names:
// in a damaged segment any decoder can meet any bytes, so each must give values in range by
// itself.
void checkBody (Checks& checks, const juce::ShmRequestBody& body)
{
    const auto& c = body.configuration;

    const auto k = juce::ShmConfigCodec::decodeKmeter (c);
    for (auto f : { k.sdColour, k.showOvers, k.showPeaks, k.showDbfs, k.itur })
        checks.isFlag (f, "K-meter");

    const auto level = juce::ShmConfigCodec::decodeLevel (c);
    checks.isFlag (level.stereo, "level stereo");
    checks.isFlag (level.reset, "level reset");

    const auto lufs = juce::ShmConfigCodec::decodeLufs (c);
    checks.text (lufs.messageAText(), 15, "message A");
    checks.text (lufs.messageBText(), 15, "message B");
    // The arrays are checked besides the texts: byte 15 must be zero, which leaves 15 bytes for
    // the message, the limit used above.
    checks.require (lufs.messageA[15] == 0 && lufs.messageB[15] == 0, "message without terminator");
    for (auto v : { lufs.target, lufs.shortTermMin, lufs.shortTermMax, lufs.truePeakLimit })
        checks.finite (v, "loudness level");
    for (auto f : { lufs.integralWarning, lufs.unit, lufs.ebuScale, lufs.showRelative, lufs.truePeakWarning, lufs.showLra,
                    lufs.enableWarnMessage, lufs.holdAllWarnings, lufs.autoPlay, lufs.reset, lufs.truePeakReset,
                    lufs.momentaryReset })
        checks.isFlag (f, "loudness");
    // The limits are the largest values of two bits (3) and three bits (7).
    checks.require (lufs.integrationTime <= 3 && lufs.propertyButton <= 7 && lufs.playState <= 3, "loudness field out of its bits");
    // Bits above the low 24 must be clear: 0x01FF0000 would leave 0x01000000 after the mask and
    // fail.
    checks.require ((lufs.numbersColour & ~0xFFFFFF) == 0 && (lufs.warningColour & ~0xFFFFFF) == 0, "loudness colour beyond RGB");

    const auto spectrum = juce::ShmConfigCodec::decodeSpectrum (c);
    checks.isFlag (spectrum.sdColour, "spectrum");
    checks.isFlag (spectrum.showPeaks, "spectrum");

    const auto correlation = juce::ShmConfigCodec::decodeCorrelation (c);
    checks.isFlag (correlation.showPhase, "correlation");
    checks.isFlag (correlation.sdColour, "correlation");

    const auto dorrough = juce::ShmConfigCodec::decodeDorrough (c);
    checks.finite (dorrough.referenceShift, "Dorrough shift");
    checks.isFlag (dorrough.resetPeakHold, "Dorrough reset");

    // Both requests are optional. An absent one passes, through has_value or through the fallback
    // value 0, and only a present one has its range checked.
    const auto requests = juce::ShmUserRequestCodec::read (body);
    checks.require (! requests.play.has_value() || requests.play->state <= 3, "requested play state out of its bits");
    checks.require (! requests.integrationTime.has_value() || requests.integrationTime->time.value_or (0) <= 3,
                    "asked integration time out of its bits");
}

// Decodes the payload as the given kind. The time stamp is checked for each kind, also for bits
// without a case below, such as 0x0001 or 0x0008, which end in the default.
void checkPayload (Checks& checks, std::uint32_t kind, const juce::ShmPayload& payload)
{
    using Codec = juce::ShmPayloadCodec;

    checks.finite (Codec::timeStampOf (payload), "time stamp");

    switch (kind)
    {
        case 0x0002:
        {
            Codec::Kmeter d;
            Codec::decode (payload, d);
            checks.allFinite (d.peak, "K-meter");
            checks.allFinite (d.peakMax, "K-meter");
            checks.allFinite (d.rms, "K-meter");
            checks.allFinite (d.rmsMax, "K-meter");
            break;
        }
        case 0x0004:
        {
            Codec::Levels d;
            Codec::decode (payload, d);
            checks.allFinite (d.level, "level");
            checks.allFinite (d.peak, "level");
            checks.allFinite (d.max, "level");
            checks.isFlag (d.clip[0], "clip");
            checks.isFlag (d.clip[1], "clip");
            break;
        }
        case 0x0010:
        {
            Codec::Lufs d;
            Codec::PlayState state {};
            // The play state comes back through its own argument. It is compared as an integer
            // because an enum variable can hold a number that none of its enumerators names.
            Codec::decode (payload, d, state);
            checks.finite (d.truePeak, "true peak");
            checks.finite (d.measuredTime, "measured time");
            for (auto v : { d.momentary, d.shortTerm, d.integrated, d.loudnessRange, d.truePeakMax, d.momentaryMax,
                            d.lastIntegrated, d.integratedMin, d.integratedMax })
                checks.finite (v, "loudness");
            checks.require (d.shortTermBelowMin >= 0 && d.shortTermAboveMax >= 0, "negative count");
            checks.isFlag (d.warning, "warning");
            checks.isFlag (d.warningHeld, "warning held");
            checks.isFlag (d.timerReached, "timer");
            checks.require (static_cast<int> (state) >= 0 && static_cast<int> (state) <= 3, "play state out of range");
            checks.require (Codec::integrationTimeOf (payload).value_or (0) <= 3, "integration time out of its bits");
            break;
        }
        case 0x0020:
        {
            // The bands need their size before decoding, which atFloor provides; the check after
            // it shows that decode left the size at 30.
            auto d = Codec::Spectrum::atFloor();
            Codec::decode (payload, d);
            checks.require (d.bands.size() == 30, "spectrum bands resized");
            checks.allFinite (d.bands, "spectrum");
            break;
        }
        case 0x0040: case 0x0080: case 0x0100:
        {
            Codec::Correlation d;
            // These three kinds share one decoder, and the caller chooses the band count by sizing
            // the vector: 30 for 0x0040, 10 for 0x0080, 3 for 0x0100. The size is remembered to
            // prove that decode did not change it.
            d.bands.assign (kind == 0x0040 ? 30u : kind == 0x0080 ? 10u : 3u, 0.0f);
            const auto size = d.bands.size();
            Codec::decode (payload, d);
            checks.require (d.bands.size() == size, "correlation bands resized");
            checks.finite (d.value, "correlation");
            checks.allFinite (d.bands, "correlation");
            break;
        }
        case 0x0200:
        {
            Codec::Vu d;
            Codec::decode (payload, d);
            for (const auto* values : { &d.peakNeedle, &d.heldPeakNeedle, &d.rmsNeedle, &d.peakMarker, &d.rmsMarker })
                checks.allFinite (*values, "VU");
            break;
        }
        case 0x0400:
        {
            Codec::Dorrough d;
            Codec::decode (payload, d);
            checks.allFinite (d.rms, "Dorrough");
            checks.allFinite (d.peak, "Dorrough");
            checks.allFinite (d.heldPeak, "Dorrough");
            break;
        }
        default:
            break;
    }
}

// Accepts -1, the answer for no slot, and the indices from 0 to numSlots - 1.
bool isSlotOrNone (int k) { return k >= -1 && k < ShmLayout::numSlots; }

} // namespace

// The order matters: the image is zeroed and initialised before slots are claimed, and a slot is
// claimed before its label, subscribers and records are written.
void fillWorkingSegment (juce::ShmSegmentLayout& image, std::uint32_t clockMs)
{
    // Clears whatever the caller's image held, so that the contents do not depend on its earlier
    // use.
    std::memset (static_cast<void*> (&image), 0, sizeof (image));

    const qs::platform::ManualSegmentClock clock (clockMs);
    juce::ShmSegmentAccess segment (&image, clock);
    segment.initialiseIfNotReady();
    juce::ShmSegmentAccess::countAttach (&image);
    segment.storeReaderHeartbeat();

    // Eight slots are put in use and the others stay free, so that patches can hit both sorts.
    for (int n = 0; n < 8; ++n)
    {
        // The ids run from 0x1000 to 0x1007. Nodes 0, 3 and 6 share 0x77 as the second id, the
        // others pass 0; exerciseSegment later claims a slot with the same 0x77.
        const auto slot = segment.claimSlot (0x1000u + static_cast<std::uint32_t> (n), n % 3 == 0 ? 0x77u : 0u);
        // The label ends in a two-byte and a three-byte UTF-8 character, so a patch can leave a
        // broken sequence that the label reader has to handle.
        segment.setLabel (slot, "Node " + std::to_string (n) + " \xC3\xA9\xE2\x82\xAC");

        for (std::uint32_t subscriber = 1; subscriber <= 3; ++subscriber)
        {
            const auto entry = segment.registerSubscriber (slot, subscriber);
            // The sum n + subscriber runs from 1 to 10, so the remainder by nine reaches each kind
            // at least once: node 0 with subscriber 1 gets 0x0004, node 7 with subscriber 2 gets
            // 0x0002.
            const auto kind = static_cast<std::uint16_t> (kinds[(static_cast<std::size_t> (n) + subscriber) % std::size (kinds)]);
            auto lufs = juce::ShmLufsSettings::nodeDefaults();
            juce::ShmLufsSettings::setMessage (lufs.messageA, "Programme");
            segment.writeRequestBody (slot, entry, subscriber,
                                      juce::ShmConfigCodec::makeBody (subscriber, kind, 0x07F6, juce::ShmConfigCodec::encodeLufs (lufs)));
        }

        juce::ShmPayload payload {};

        for (auto kind : kinds)
        {
            // Gives the buffer a pattern that differs by kind in its low byte: for kind 0x0010,
            // byte 3 is 21 + 16 = 37.
            for (std::size_t i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<std::uint8_t> (i * 7 + kind);

            juce::ShmPayloadCodec::Levels levels;
            // The level encoder serves all nine kinds, so the other eight records hold bytes that
            // their own encoders did not write.
            juce::ShmPayloadCodec::encode (levels, 12.5, payload);
            // The low half carries the kind and the high half the mask of all nine, so kind 0x0010
            // is published as 0x07F60010.
            segment.publishRecord (slot, kind | 0x07F60000u, payload);
        }
    }
}

// Every header byte is reduced by a remainder, so no input is rejected and each change of a byte
// leads to another patch or the same one. A patch whose length exceeds the remaining data is
// shortened, not dropped.
std::uint64_t applyPatches (juce::ShmSegmentLayout& image, const std::uint8_t* data, std::size_t size)
{
    auto* bytes = reinterpret_cast<std::uint8_t*> (&image);
    std::size_t position = 0;
    std::uint64_t touched = 0;

    // target, slot, index, offset, length, then the bytes
    while (position + 5 <= size)
    {
        const auto target = data[position] % 5;
        const auto slot = static_cast<std::size_t> (data[position + 1] % ShmLayout::numSlots);
        const auto index = static_cast<std::size_t> (data[position + 2] % 16);
        const auto offset = static_cast<std::size_t> (data[position + 3]);
        const auto length = static_cast<std::size_t> (data[position + 4] % 64);
        // The loop condition guarantees these five bytes, so position stays at or below size and
        // size - position cannot wrap below zero.
        position += 5;

        const auto slotBase = ShmLayout::headerSize + slot * ShmLayout::slotSize;
        std::size_t start = 0;

        // The case fixes only where the patch starts. Its bytes may run on past the chosen entry,
        // record or slot into the next one.
        switch (target)
        {
            case 0:  start = offset % ShmLayout::headerSize; break;
            case 1:  start = slotBase + offset % ShmLayout::entriesOffset; break;
            case 2:  start = slotBase + ShmLayout::entriesOffset + index * ShmLayout::entrySize + offset % ShmLayout::entrySize; break;
            case 3:  start = slotBase + ShmLayout::recordsOffset + index * ShmLayout::recordSize + offset % ShmLayout::recordSize; break;
            // The factors spread two small numbers over a wide range: offset 2 and index 1 start
            // 194 + 4099 = 4293 bytes after the slot's base, and the remainder brings starts past
            // the end back to the front.
            default: start = (slotBase + offset * 97 + index * 4099) % ShmLayout::segmentSize; break;
        }

        // The copy ends at the patch's length, the end of the input or the end of the segment,
        // whichever comes first.
        const auto count = std::min ({ length, size - position, ShmLayout::segmentSize - start });
        std::memcpy (bytes + start, data + position, count);
        position += count;

        // A patch has at most 63 bytes, so this marks the slot of its first byte, and the test
        // after the loop marks the slot of its last byte. Both are needed for a patch across a
        // border: one of 20 bytes that starts 10 before the end of the header marks nothing here,
        // but slot 0 below. Bytes in the header belong to no slot.
        for (auto byte = start; byte < start + count; byte += 64)
            if (byte >= ShmLayout::headerSize)
                touched |= std::uint64_t { 1 } << ((byte - ShmLayout::headerSize) / ShmLayout::slotSize);

        if (count > 0 && start + count - 1 >= ShmLayout::headerSize)
            touched |= std::uint64_t { 1 } << ((start + count - 1 - ShmLayout::headerSize) / ShmLayout::slotSize);
    }

    return touched;
}

std::string exerciseSegment (juce::ShmSegmentLayout& image, std::uint32_t clockMs, std::uint64_t slots, bool initialiseAgain)
{
    const qs::platform::ManualSegmentClock clock (clockMs);
    juce::ShmSegmentAccess segment (&image, clock);
    Checks checks;

    // The answers are dropped because damaged bytes may give either one; the calls are made so
    // that a sanitizer sees their memory accesses.
    segment.isReady();
    segment.isClosing();
    segment.attachCount();
    segment.isReaderHeartbeatStale();

    // Indices outside the range are examined whatever the mask says. Testing them first also keeps
    // the shift away from negative or too large counts.
    const auto examined = [slots] (int k)
    {
        return k < 0 || k >= ShmLayout::numSlots || ((slots >> k) & 1u) != 0;
    };

    for (int k = -1; k <= ShmLayout::numSlots; ++k)
    {
        if (! examined (k))
            continue;

        segment.isInUse (k);
        segment.isAlive (k);
        segment.colour (k);
        segment.isStereo (k);
        segment.hasAnyRecord (k);

        // A damaged heartbeat can hold any value, yet the age must come out from 0 up to but not
        // including the period.
        const auto age = juce::ShmTime::ageOf (segment.heartbeat (k), segment.now());
        checks.require (age >= 0 && age < juce::ShmTime::period, "heartbeat age out of range");

        checks.text (segment.label (k), ShmLayout::labelSize - 1, "label");
        checks.require (segment.labelBytes (k)[ShmLayout::labelSize - 1] == 0, "label bytes without terminator");

        // Tries a start below the range, the slot after this one and a start beyond the last slot;
        // the search has to cope with each.
        for (const auto start : { -5, k + 1, 70 })
        {
            checks.require (isSlotOrNone (segment.findSlotById (segment.instanceId (k), start)), "slot by id out of range");
            checks.require (isSlotOrNone (segment.findSlotByParentId (segment.parentId (k), start)), "slot by parent out of range");
        }

        const auto ids = segment.readSubscriberIds (k);
        checks.require (ids.size() == (juce::ShmSegmentAccess::isValidSlot (k) ? 16u : 0u), "subscriber list size");

        // Goes one entry beyond both ends. In the acknowledgement loop, bit 16 is lost in the cast
        // to 16 bits, so a request for no kind at all is tried as well.
        for (int j = -1; j <= ShmLayout::numEntries; ++j)
        {
            segment.isEntryActive (k, j);
            segment.subscriberId (k, j);

            if (const auto body = segment.readRequestBody (k, j))
                checkBody (checks, *body);

            // Acknowledgements are only compared, never used as an index.
            for (std::uint32_t bitNumber = 0; bitNumber < 17; ++bitNumber)
                segment.requestAck (k, j, static_cast<std::uint16_t> (1u << bitNumber));
        }

        juce::ShmPayload payload {};

        // Tries every single bit from 0 to 16, not just the kinds in use; a payload is decoded
        // only when readRecord delivered one.
        for (std::uint32_t bitNumber = 0; bitNumber < 17; ++bitNumber)
            if (segment.readRecord (k, 1u << bitNumber, payload))
                checkPayload (checks, 1u << bitNumber, payload);

        // No bit, two bits, a bit above the low 16 and all bits: readRecord must refuse each.
        for (const auto oddKind : { 0u, 3u, 0x10000u, 0xFFFFFFFFu })
            checks.require (! segment.readRecord (k, oddKind, payload), "record read for a kind that is not one bit");

        for (int r = -1; r <= ShmLayout::numRecords; ++r)
            segment.recordFlags (k, r);
    }

    // What plug-ins write into a damaged segment stays in range too.
    for (int k = -1; k <= ShmLayout::numSlots; ++k)
    {
        if (! examined (k))
            continue;

        // The id is read back from the entry, so the write below names the subscriber the entry
        // holds at that moment, even when that id is damaged.
        const auto owner = segment.subscriberId (k, 0);
        // Registers the same subscriber twice, so the second call meets what the first one left.
        // The answer -1, for no entry, is allowed.
        checks.require (segment.registerSubscriber (k, 0xABCDu) >= -1 && segment.registerSubscriber (k, 0xABCDu) < 16,
                        "entry out of range");
        segment.writeRequestBody (k, 0, owner, {});
        segment.acknowledgeRequest (k, 2, segment.subscriberId (k, 2), segment.readRequestBody (k, 2).value_or (juce::ShmRequestBody {}));
        segment.clearRequestAcks (k);
        segment.leaveEntry (k, 1, segment.subscriberId (k, 1));
        // Fewer ids than the 16 entries of a slot.
        const std::uint32_t restored[] = { 1, 2, 3 };
        segment.restoreSubscriberIds (k, restored);
        // The flags found in record 2 are used as the flags to publish, so damaged values also
        // reach the writing side.
        segment.publishRecord (k, segment.recordFlags (k, 2), juce::ShmPayload {});
        segment.releaseDeadSlot (k);
    }

    // The clock reading picks the slot, which keeps a run repeatable: 1,234,567 picks slot 7.
    segment.isSubscriberActive (segment.subscriberId (static_cast<int> (clockMs % 64), 0));
    checks.require (isSlotOrNone (segment.claimSlot (0x5151u, 0x77u)), "claimed slot out of range");
    // Gives an index from -3 to 66, so both ends are overshot for some readings; 1,234,567 gives
    // 47 - 3 = 44.
    segment.clearNodeSlot (static_cast<int> (clockMs % 70) - 3);

    if (! initialiseAgain)
        return checks.failure != nullptr ? checks.failure : std::string();

    // However damaged, a segment that is initialised again is a ready one with every slot free.
    if (! segment.initialiseIfNotReady())
    {
        // When the first call did not initialise, the changed magic makes the segment count as not
        // ready, so that the second call does the work.
        image.header.magic[0] = 'X';
        segment.initialiseIfNotReady();
    }

    checks.require (segment.isReady(), "initialisation did not make the segment ready");

    // Looks at every slot whatever the mask says, because initialisation covers the whole segment.
    for (int k = 0; k < ShmLayout::numSlots; ++k)
        checks.require (! segment.isInUse (k) && segment.labelBytes (k)[0] == 0 && ! segment.hasAnyRecord (k),
                        "slot not free after initialisation");

    return checks.failure != nullptr ? checks.failure : std::string();
}

std::string exerciseFuzzInput (juce::ShmSegmentLayout& image, const std::uint8_t* data, std::size_t size)
{
    // The reading the working segment is filled at. It stays in use for inputs under four bytes,
    // which are also too short for a patch.
    std::uint32_t clockMs = 1'234'567;

    if (size >= 4)
    {
        // Copied bytewise because the input need not be aligned for a 32-bit read. The value
        // follows the machine's byte order.
        std::memcpy (&clockMs, data, 4);
        data += 4;
        size -= 4;
    }

    // The working segment is built once; every input starts from a copy of it.
    static const auto working = []
    {
        auto segment = std::make_unique<juce::ShmSegmentLayout>();
        fillWorkingSegment (*segment, 1'234'567);
        return segment;
    }();

    // Overwrites the whole image, so nothing of the previous input is left; the shared original
    // itself is not changed.
    std::memcpy (static_cast<void*> (&image), working.get(), sizeof (image));
    const auto touched = applyPatches (image, data, size);
    // Slot 0 is added so that an input that patches only the header, or nothing, still exercises
    // one slot. Initialisation runs when the low four bits of the reading are zero: for 0x20, but
    // not for 0x21.
    return exerciseSegment (image, clockMs, touched | 1u, (clockMs & 0x0Fu) == 0);
}

} // namespace qs::test
