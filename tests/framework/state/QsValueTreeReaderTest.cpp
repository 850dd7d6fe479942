/*
 * Holds QsValueTreeReader::read to two promises: what JUCE's writer produces comes back equivalent
 * to the original, and a block that is cut short, malformed, nested too deep or over the size
 * limit gives an invalid tree. Good input comes from everyKind, serialised by bytesOf. Damaged
 * input is spelled out with Bytes, whose calls chain in stream order, while withValue,
 * nestedChildren and nestedArrays supply the tree around the part under test.
 */
#include "framework/state/QsValueTreeReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using juce::QsValueTreeReader;

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    // The block is exactly as long as what was written, without the stream's spare capacity; the
    // truncation and limit tests count on that size.
    return stream.getMemoryBlock();
}

/** A tree with every kind of value JUCE writes, nested children and a nested array. */
juce::ValueTree everyKind()
{
    juce::ValueTree root ("ROOT");
    root.setProperty ("INT", -12345, nullptr);
    root.setProperty ("INT64", juce::int64 (0x123456789abLL), nullptr);
    root.setProperty ("TRUE", true, nullptr);
    root.setProperty ("FALSE", false, nullptr);
    root.setProperty ("DOUBLE", -0.30000001192092896, nullptr);
    // Covers UTF-8 characters of two, three and four bytes. The literal is split before the "e"
    // because e is a hex digit and would otherwise be read as part of the \x9f escape.
    root.setProperty ("TEXT", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x8e\xb5")), nullptr);
    root.setProperty ("EMPTY TEXT", juce::String(), nullptr);
    root.setProperty ("VOID", juce::var(), nullptr);

    // Zeros at both ends and in-between bytes above 0x7f show up a reader that treats binary data
    // as text.
    const std::uint8_t raw[] { 0, 0xff, 0x80, 0x7f, 0 };
    root.setProperty ("BINARY", juce::var (juce::MemoryBlock (raw, sizeof (raw))), nullptr);

    juce::Array<juce::var> inner { 1, juce::var ("two"), 3.5 };
    juce::Array<juce::var> outer { juce::var (inner), juce::var(), juce::var (juce::Array<juce::var>()) };
    root.setProperty ("ARRAY", juce::var (outer), nullptr);

    juce::ValueTree child ("CHILD");
    child.setProperty ("N", 1, nullptr);
    child.appendChild (juce::ValueTree ("GRANDCHILD"), nullptr);
    root.appendChild (child, nullptr);
    root.appendChild (juce::ValueTree ("EMPTY"), nullptr);
    return root;
}

/** Raw stream bytes, for the damage JUCE's writer never makes. */
class Bytes
{
public:
    // Bytes go in unchecked, so a case can hold invalid UTF-8; the closing zero is what ends a
    // string in the stream.
    Bytes& text (const std::string& s)
    {
        for (const auto c : s)
            data.push_back (static_cast<std::uint8_t> (c));

        data.push_back (0);
        return *this;
    }

    Bytes& append (const Bytes& other)
    {
        // Byte by byte: g++ 12 misreads a range insert here as an overflow.
        for (const auto b : other.data)
            data.push_back (b);

        return *this;
    }

    Bytes& raw (std::initializer_list<int> values)
    {
        for (const auto v : values)
            data.push_back (static_cast<std::uint8_t> (v));
        return *this;
    }

    /** JUCE's compressed int of a non-negative value. */
    Bytes& count (std::uint32_t v)
    {
        if (v == 0)
            return raw ({ 0 });

        Bytes le;
        // Low byte first, with leading zero bytes dropped: 1000000 is 0x0f4240 and becomes 3,
        // 0x40, 0x42, 0x0f. Four bytes at most, so the length byte never reaches its top bit,
        // which marks a negative number.
        for (auto x = v; x != 0; x >>= 8)
            le.data.push_back (static_cast<std::uint8_t> (x & 0xff));

        data.push_back (static_cast<std::uint8_t> (le.data.size()));
        return append (le);
    }

    /** A leaf node header: type, then `properties` properties follow. */
    Bytes& node (const std::string& type, std::uint32_t properties) { return text (type).count (properties); }

    juce::ValueTree read() const { return QsValueTreeReader::read (data.data(), data.size()); }

    std::vector<std::uint8_t> data;
};

/** A root "R" with one property "P" whose value is `value`, and no children. */
Bytes withValue (const Bytes& value)
{
    // The value must bring its own size prefix. A void value, a single 0, gives "R" 0, 1 1, "P" 0,
    // 0 and then 0 for no children.
    Bytes b;
    b.node ("R", 1).text ("P").append (value).count (0);
    return b;
}

/** A chain of `depth` children below the root. */
Bytes nestedChildren (int depth)
{
    Bytes b;
    // Each pass leaves a node that promises one child, and the next node written is that child.
    // Depth 2 therefore gives three nodes, the last one promising none.
    for (int i = 0; i < depth; ++i)
        b.node ("C", 0).count (1);
    b.node ("C", 0).count (0);
    return b;
}

/** A value of `depth` arrays, each holding the next. */
Bytes nestedArrays (int depth)
{
    // Built inside out: each level's size is its payload plus the marker.
    Bytes value;
    value.count (0); // the innermost: a void value

    for (int i = 0; i < depth; ++i)
    {
        Bytes level;
        level.count (1).append (value);

        Bytes wrapped;
        // The size counts the marker 7 as well as the payload. At depth 1 the payload is 1 1 0
        // (one element, void), three bytes, so the value reads 1 4 7 1 1 0.
        wrapped.count (static_cast<std::uint32_t> (level.data.size() + 1)).raw ({ 7 }).append (level);
        value = wrapped;
    }

    return withValue (value);
}

} // namespace

TEST (QsValueTreeReader, ReadsWhatJuceWritesWithEveryKindOfValue)
{
    const auto original = everyKind();
    const auto bytes = bytesOf (original);

    const auto read = QsValueTreeReader::read (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (read.isEquivalentTo (original));
    EXPECT_TRUE (read.isEquivalentTo (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize())));

    // Bytes after the tree are ignored, as JUCE's reader ignores them.
    auto longer = bytes;
    longer.append ("trailing", 8);
    EXPECT_TRUE (QsValueTreeReader::read (longer.getData(), longer.getSize()).isEquivalentTo (original));
}

TEST (QsValueTreeReader, EveryTruncationIsRefused)
{
    const auto bytes = bytesOf (everyKind());

    // Even the longest prefix, one byte short, lacks the child count of the last node, so no
    // length in this range holds a whole tree.
    for (std::size_t size = 0; size < bytes.getSize(); ++size)
        EXPECT_FALSE (QsValueTreeReader::read (bytes.getData(), size).isValid()) << size << " of " << bytes.getSize();

    EXPECT_FALSE (QsValueTreeReader::read (nullptr, 10).isValid());
}

TEST (QsValueTreeReader, RefusesDamageThatWouldMisleadJucesReader)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };

    // Sizes inside withValue include the marker byte. "Short of its size" claims 5 bytes, but
    // marker, count and one void element fill only 4; "beyond its size" claims 2, which ends
    // inside the two-byte count. The count 0x7fffffff is the largest positive int, so it passes a
    // sign check and has to be caught against the bytes that are left.
    const std::vector<Case> cases {
        { "empty type", Bytes().node ("", 0).count (0) },
        { "empty property name", Bytes().node ("R", 1).text ("").raw ({ 0 }).count (0) },
        { "negative property count", Bytes().text ("R").raw ({ 0x81, 1 }).count (0) },
        { "compressed int of five bytes", Bytes().text ("R").raw ({ 5, 1, 0, 0, 0, 0 }).count (0) },
        { "count beyond int range", Bytes().text ("R").raw ({ 4, 0xff, 0xff, 0xff, 0xff }).count (0) },
        { "more properties than bytes", Bytes().node ("R", 1000000).text ("P").count (0) },
        { "more children than bytes", Bytes().node ("R", 0).count (0x7fffffff) },
        { "binary value larger than the block", withValue (Bytes().count (0x7fffffff).raw ({ 8, 1, 2 })) },
        { "array count larger than the block", withValue (Bytes().count (6).raw ({ 7 }).count (0x7fffffff)) },
        { "array elements short of its size", withValue (Bytes().count (5).raw ({ 7 }).count (1).count (0)) },
        { "array elements beyond its size", withValue (Bytes().count (2).raw ({ 7 }).count (2).count (0).count (0)) },
        { "int of three bytes", withValue (Bytes().count (4).raw ({ 1, 1, 2, 3 })) },
        { "double of four bytes", withValue (Bytes().count (5).raw ({ 4, 0, 0, 0, 0 })) },
        { "true with a payload", withValue (Bytes().count (2).raw ({ 2, 1 })) },
        { "type that is not UTF-8", Bytes().text ("R\xff").count (0).count (0) },
        { "name with a surrogate", Bytes().node ("R", 1).text ("\xed\xa0\x80").raw ({ 0 }).count (0) },
        { "text value cut inside a character", withValue (Bytes().count (3).raw ({ 5, 'a', 0xe2 })) },
        { "text value with an overlong form", withValue (Bytes().count (4).raw ({ 5, 0xc0, 0xaf, 0 })) },
        { "children nested too deep", nestedChildren (QsValueTreeReader::maxDepth + 1) },
        { "arrays nested too deep", nestedArrays (QsValueTreeReader::maxDepth + 1) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (c.bytes.read().isValid()) << c.what;

    // The deepest nesting that is still taken.
    EXPECT_TRUE (nestedChildren (QsValueTreeReader::maxDepth).read().isValid());
    // Together with the maxDepth + 1 cases above, these pin the limit from both sides.
    EXPECT_TRUE (nestedArrays (QsValueTreeReader::maxDepth).read().isValid());

    // A marker JUCE does not know reads as a void value, as in JUCE.
    const auto unknown = withValue (Bytes().count (3).raw ({ 42, 1, 2 })).read();
    // The size 3 covers the marker and two payload bytes. They must be skipped as a whole, or the
    // child count would be read from the payload.
    ASSERT_TRUE (unknown.isValid());
    EXPECT_TRUE (unknown["P"].isVoid());
    // A missing property also reads as void, so only this check shows that "P" was kept.
    EXPECT_TRUE (unknown.hasProperty ("P"));
}

TEST (QsValueTreeReader, BlocksBeyondTheLimitAreNotRead)
{
    const auto bytes = bytesOf (everyKind());

    // The limit is inclusive: a block of exactly that size is read, and one byte less refuses it.
    EXPECT_TRUE (QsValueTreeReader::read (bytes.getData(), bytes.getSize(), bytes.getSize()).isValid());
    EXPECT_FALSE (QsValueTreeReader::read (bytes.getData(), bytes.getSize(), bytes.getSize() - 1).isValid());
}
