#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace juce
{

/** Names one audio source of a meter: a channel of a node plug-in that owns a slot of the shared
    segment, or this main-plug-in instance itself.

    It is the value of the node-entry NA parameters (a 48-byte memory block) and the payload of the
    drag that starts on a channel chip of the nodes list. As bytes it is always this little-endian
    layout, whatever the machine:

    | offset | width    | field                                                             |
    |--------|----------|-------------------------------------------------------------------|
    | 0      | i32      | slot 0..63 in the segment; -1 for this main instance or no node   |
    | 4      | u32      | instance id; 0 means unassigned                                   |
    | 8      | u32      | ARGB colour                                                       |
    | 12     | i32      | channel mode: 0 mono, 1 stereo, 2 left channel, 3 right channel   |
    | 16     | char[32] | display name, UTF-8, NUL-terminated, at most 31 bytes of text     |

    The entry is assigned when its instance id is not 0; the slot is only a hint. A plain value: any
    thread may use its own copy. */
struct NodeEntry
{
    /** Size of the entry as bytes. */
    static constexpr std::size_t sizeInBytes = 48;

    /** Size of the name field, terminator included. */
    static constexpr std::size_t nameFieldSize = 32;

    static constexpr std::int32_t noSlot = -1;
    static constexpr std::uint32_t defaultColour = 0xFFE3A018;

    enum ChannelMode : std::int32_t
    {
        mono = 0,
        stereo = 1,
        leftChannel = 2,
        rightChannel = 3
    };

    std::int32_t slot = noSlot;
    std::uint32_t instanceId = 0;
    std::uint32_t colour = defaultColour;
    std::int32_t channelMode = mono;

    /** The raw name field as stored. Bytes after the terminator are kept as they came, so that an
        entry read from bytes writes back the identical bytes. */
    std::array<char, nameFieldSize> name {};

    bool isAssigned() const noexcept { return instanceId != 0; }

    /** The name as text: the bytes up to the first NUL, at most the whole field when it has none, cut
        before the first byte that is not valid UTF-8 (a field from outside may end inside a character). */
    juce::String getName() const;

    /** Copies at most 31 bytes of the text's UTF-8 form into the name field, never splitting a
        character, and fills the rest of the field with NUL, so byte 31 is always NUL. */
    void setName (const juce::String& text);

    /** Writes the 48 bytes of the entry. */
    void writeTo (std::uint8_t* destination) const noexcept;

    /** Reads an entry from 48 bytes. */
    static NodeEntry readFrom (const std::uint8_t* source) noexcept;

    /** The entry that a var holds: when the var holds a memory block of exactly 48 bytes, those
        bytes; in every other case (void, a number, a text, a block of another length) the default,
        unassigned entry. Never fails. */
    static NodeEntry fromNaValue (const juce::var& value);

    /** A var holding a new 48-byte memory block with the entry's bytes. */
    static juce::var toNaValue (const NodeEntry& entry);

    /** Field by field: slot, instance id, colour, channel mode, then the 32 name bytes as raw bytes. */
    bool operator== (const NodeEntry& other) const noexcept = default;
};

} // namespace juce
