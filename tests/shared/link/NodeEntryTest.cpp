/*
 * Checks the conversion of a NodeEntry to and from the binary value that carries it. toNaValue
 * writes a fixed block of 48 bytes, four little-endian 32-bit fields followed by a 32-byte name,
 * and fromNaValue accepts a block of exactly that size and otherwise returns the default entry.
 * The name has two paths with different rules: setName cuts and terminates what it stores, while
 * getName has to cope with whatever bytes a block brought in.
 */
#include "shared/link/NodeEntry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

juce::NodeEntry makeEntry()
{
    juce::NodeEntry entry;
    entry.slot = 17;
    entry.instanceId = 0x89ABCDEFu;
    entry.colour = 0xFF102030u;
    entry.channelMode = juce::NodeEntry::rightChannel;
    entry.setName ("Kick In");
    return entry;
}

// Fills the block with 1, 2, 3 and so on, so each byte shows its own offset and none is 0. In a
// 48-byte block the name field therefore starts with 0x11 and has no terminator until a test
// writes one.
juce::var blockOfSize (std::size_t size)
{
    juce::MemoryBlock block (size, true);
    for (std::size_t i = 0; i < size; ++i)
        static_cast<std::uint8_t*> (block.getData())[i] = static_cast<std::uint8_t> (i + 1);
    return juce::var (std::move (block));
}

void expectDefault (const juce::NodeEntry& entry)
{
    EXPECT_EQ (entry.slot, -1);
    EXPECT_EQ (entry.instanceId, 0u);
    EXPECT_EQ (entry.colour, 0xFFE3A018u);
    EXPECT_EQ (entry.channelMode, 0);
    // The whole name array has to be zero, not just its first character, because equality compares
    // the raw bytes.
    for (auto c : entry.name)
        EXPECT_EQ (c, '\0');
    EXPECT_FALSE (entry.isAssigned());
}

} // namespace

TEST (NodeEntry, DefaultIsAnUnassignedEntryWithoutSlot)
{
    expectDefault (juce::NodeEntry {});
    EXPECT_EQ (juce::NodeEntry {}, juce::NodeEntry::fromNaValue (juce::var()));
}

TEST (NodeEntry, BytesAreLittleEndianInTheFixedLayout)
{
    const auto value = juce::NodeEntry::toNaValue (makeEntry());
    ASSERT_TRUE (value.isBinaryData());
    ASSERT_EQ (value.getBinaryData()->getSize(), 48u);

    const auto* bytes = static_cast<const std::uint8_t*> (value.getBinaryData()->getData());
    // Slot 17, the id 0x89ABCDEF, the colour 0xFF102030 and the channel mode 3, each with its
    // lowest byte first.
    const std::uint8_t head[16] = { 17, 0, 0, 0, 0xEF, 0xCD, 0xAB, 0x89, 0x30, 0x20, 0x10, 0xFF, 3, 0, 0, 0 };
    EXPECT_EQ (std::memcmp (bytes, head, sizeof (head)), 0);
    // Eight bytes cover the seven characters and the terminator.
    EXPECT_EQ (std::memcmp (bytes + 16, "Kick In", 8), 0);

    juce::NodeEntry ownInstance;
    ownInstance.instanceId = 5;
    const auto own = juce::NodeEntry::toNaValue (ownInstance);
    const auto* ownBytes = static_cast<const std::uint8_t*> (own.getBinaryData()->getData());
    // In two's complement -1 has all bits set, so its first and fourth bytes are both 0xFF.
    EXPECT_EQ (ownBytes[0], 0xFF); // slot -1
    EXPECT_EQ (ownBytes[3], 0xFF);
}

TEST (NodeEntry, RoundTripKeepsEveryByteIncludingThoseAfterTheTerminator)
{
    auto source = blockOfSize (48);
    auto* bytes = static_cast<std::uint8_t*> (source.getBinaryData()->getData());
    bytes[16 + 3] = 0; // a name "\x11\x12\x13" followed by junk bytes

    const auto entry = juce::NodeEntry::fromNaValue (source);
    EXPECT_EQ (entry.getName().length(), 3);

    const auto back = juce::NodeEntry::toNaValue (entry);
    // The entry carries the name as raw bytes, so the junk behind the terminator survives although
    // getName does not show it.
    EXPECT_EQ (*back.getBinaryData(), *source.getBinaryData());
}

TEST (NodeEntry, AnythingButAFortyEightByteBlockReadsAsTheDefault)
{
    for (const auto& value : { blockOfSize (47), blockOfSize (49), blockOfSize (0), juce::var (0),
                               juce::var (1234), juce::var ("an entry"), juce::var (2.5) })
    {
        SCOPED_TRACE (value.toString().toStdString());
        expectDefault (juce::NodeEntry::fromNaValue (value));
    }

    // The counterpart to the refusals above: the same filling at the right size is read as data.
    EXPECT_NE (juce::NodeEntry::fromNaValue (blockOfSize (48)), juce::NodeEntry {});
}

TEST (NodeEntry, NameKeepsAtMostThirtyOneBytesAndAlwaysEndsWithNul)
{
    juce::NodeEntry entry;

    // 26 letters and 5 digits, the longest name that leaves room for the terminator in 32 bytes.
    const juce::String exact31 ("abcdefghijklmnopqrstuvwxyz01234");
    entry.setName (exact31);
    EXPECT_EQ (entry.getName(), exact31);
    EXPECT_EQ (entry.name[31], '\0');

    entry.setName (exact31 + "5");
    EXPECT_EQ (entry.getName(), exact31);
    EXPECT_EQ (entry.name[31], '\0');

    // A shorter name clears what a longer one left behind.
    entry.setName ("Bus");
    EXPECT_EQ (entry.getName(), "Bus");
    // Index 4 held 'e' and index 30 held '4' from the longer name. Both must be zero now, or two
    // entries named "Bus" could compare as different.
    EXPECT_EQ (entry.name[4], '\0');
    EXPECT_EQ (entry.name[30], '\0');
}

TEST (NodeEntry, CutNameNeverSplitsACharacter)
{
    // 30 ASCII bytes and a two-byte character: the character does not fit into 31 bytes.
    const auto text = juce::String::repeatedString ("x", 30) + juce::String::fromUTF8 ("\xc3\xa9");
    juce::NodeEntry entry;
    entry.setName (text);

    EXPECT_EQ (entry.getName(), juce::String::repeatedString ("x", 30));
    // A lead byte 0xC3 left at index 30 would make the field invalid UTF-8, even though the text
    // before it is intact.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (entry.name.data(), 32));
}

TEST (NodeEntry, UnterminatedNameFromOutsideIsReadWithinTheField)
{
    auto value = blockOfSize (48);
    auto* bytes = static_cast<std::uint8_t*> (value.getBinaryData()->getData());
    std::memset (bytes + 16, 'A', 32);

    // All 32 bytes are returned, one more than setName would store: the end of the field stops the
    // reading when no terminator does.
    EXPECT_EQ (juce::NodeEntry::fromNaValue (value).getName(), juce::String::repeatedString ("A", 32));
}

TEST (NodeEntry, NameFromOutsideStopsBeforeABrokenCharacter)
{
    // A field cut inside a character, or holding bytes that are no UTF-8: the name is the valid text
    // before them (JUCE's decoder would report the broken bytes as an assertion).
    const struct
    {
        const char* bytes;
        int length;
        const char* expected;
    } cases[] = {
        { "Vocals \xc3", 8, "Vocals " },                 // the field ends after a lead byte
        { "Bass\x80tail", 9, "Bass" },                   // a lone continuation byte
        { "Kick\xe2\x86", 6, "Kick" },                   // a three-byte character cut after two
        { "\xc3\xa9t\xc3\xa9\xff", 6, "\xc3\xa9t\xc3\xa9" }, // valid text, then a byte never used
    };

    for (const auto& c : cases)
    {
        auto value = blockOfSize (48);
        auto* bytes = static_cast<std::uint8_t*> (value.getBinaryData()->getData());
        // Clearing the field first puts a terminator right after the copied bytes; otherwise the
        // filling of the block would follow them as part of the name.
        std::memset (bytes + 16, 0, 32);
        std::memcpy (bytes + 16, c.bytes, static_cast<size_t> (c.length));

        EXPECT_EQ (juce::NodeEntry::fromNaValue (value).getName(), juce::String::fromUTF8 (c.expected)) << c.expected;
    }

    // 32 bytes without a terminator whose last character is cut.
    auto value = blockOfSize (48);
    auto* bytes = static_cast<std::uint8_t*> (value.getBinaryData()->getData());
    std::memset (bytes + 16, 'A', 31);
    // 0xC3 announces a two-byte character, but its second byte would lie outside the field, so the
    // name ends after the 31 letters.
    bytes[16 + 31] = 0xC3;
    EXPECT_EQ (juce::NodeEntry::fromNaValue (value).getName(), juce::String::repeatedString ("A", 31));
}

TEST (NodeEntry, EqualityComparesEveryFieldAndTheRawNameBytes)
{
    const auto a = makeEntry();
    auto b = a;
    EXPECT_EQ (a, b);

    // "Kick In" ends at index 7, so both entries still show the same name.
    b.name[20] = 'z'; // after the terminator: still a different entry
    EXPECT_NE (a, b);

    // Starting again from the copy makes the channel mode the only difference.
    b = a;
    b.channelMode = juce::NodeEntry::stereo;
    EXPECT_NE (a, b);
}
