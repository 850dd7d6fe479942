/*
 * Checks the bindings that carry a parameter from the thread that sets it to the thread that
 * writes reports, and the conversions they use. Setting a parameter converts its value and may
 * mark the binding changed; a later pull hands the converted value to the write callback and
 * clears the mark. The three binding classes differ in which repeated values count as a change.
 * The last test runs setting and pulling on two threads at once to check that values arrive whole,
 * in order and without losing the last one.
 */
#include "Dialwise/hid/HidNonAutomatableParameter.h"
#include "Dialwise/hid/HidParamBinding.h"
#include "tests/framework/params/TestParamsManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace
{

using Buf45 = HidNonAutomatableParameter_BUF<45>;

// Every byte has the same value, so a buffer mixed from two sets can be recognised. The default
// size is the one that fillFromBlock accepts.
juce::var blockOf (std::uint8_t fill, std::size_t size = 45)
{
    std::vector<std::uint8_t> bytes (size, fill);
    return juce::var (juce::MemoryBlock (bytes.data(), bytes.size()));
}

// Copies only a binary value of exactly 45 bytes; for any other value `out` keeps what it held.
void fillFromBlock (const juce::var& value, Buf45::Bytes& out)
{
    if (const auto* block = value.getBinaryData(); block != nullptr && block->getSize() == out.size())
        std::memcpy (out.data(), block->getData(), out.size());
}

/** One binding of each class on NA 1, with the last value it wrote to its payload. */
struct Bindings
{
    // The write callbacks capture `this`, so a Bindings object must stay where it was built: a
    // copy or a move would leave them writing to the old object.
    explicit Bindings (qs::test::TestParamsManager& params)
        : intBinding (params, 1, [] (const juce::var& v) { return HidFieldConversion::integerOf (v); },
                      [this] (std::int32_t v) { lastInt = v; }),
          int64Binding (params, 2, [] (const juce::var& v) { return static_cast<juce::int64> (v); },
                        [this] (std::int64_t v) { lastInt64 = v; }),
          bufBinding (params, 3, fillFromBlock, [this] (const Buf45::Bytes& v) { lastBuf = v; })
    {
    }

    // Declared ahead of the bindings so that these targets are initialised before the bindings
    // exist and outlive them.
    std::int32_t lastInt = 0;
    std::int64_t lastInt64 = 0;
    Buf45::Bytes lastBuf {};

    HidNonAutomatableParameter_INT intBinding;
    HidNonAutomatableParameter_INT64 int64Binding;
    Buf45 bufBinding;
};

} // namespace

// An equal value set again marks the INT binding changed, but not the INT64 or BUF binding. For
// INT64 a change of the var's kind counts as a change, even when the number stays 5.
TEST (HidNonAutomatableParameter, EqualValuesMarkOnlyIntegerFieldsChanged)
{
    qs::test::TestParamsManager params;
    params.setNaParam (nullptr, 1, 5);
    params.setNaParam (nullptr, 2, juce::var (juce::int64 { 5 }));
    params.setNaParam (nullptr, 3, blockOf (5));

    Bindings b (params);

    struct Step
    {
        const char* what;
        juce::var intValue, int64Value, bufValue;
        bool intChanged, int64Changed, bufChanged;
    };

    // The value read at construction is not a notification: the first notification is always taken.
    const std::vector<Step> steps {
        { "first equal set", 5, juce::var (juce::int64 { 5 }), blockOf (5), true, true, true },
        { "repeated equal set", 5, juce::var (juce::int64 { 5 }), blockOf (5), true, false, false },
        { "same number, other kind", 5.0, juce::var (5), blockOf (5), true, true, false },
        { "new value", 7, juce::var (juce::int64 { 1LL << 39 }), blockOf (7), true, true, true },
    };

    // Construction marks every binding changed; the first pull writes the value read then.
    ASSERT_TRUE (b.intBinding.pullIfChanged());
    // Each of these pulls also clears the construction mark, so the steps below see only the marks
    // made by their own sets.
    ASSERT_TRUE (b.int64Binding.pullIfChanged());
    ASSERT_TRUE (b.bufBinding.pullIfChanged());
    EXPECT_EQ (b.lastInt, 5);
    EXPECT_EQ (b.lastInt64, 5);
    // Byte 44 is the last of the 45, so this shows that the copy reached the end.
    EXPECT_EQ (b.lastBuf[44], 5);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        params.setNaParam (nullptr, 1, step.intValue);
        params.setNaParam (nullptr, 2, step.int64Value);
        params.setNaParam (nullptr, 3, step.bufValue);

        // Each result is stated per binding because one step can mark some of them and not the
        // others: the repeated set gives true, false, false.
        EXPECT_EQ (b.intBinding.pullIfChanged(), step.intChanged);
        EXPECT_EQ (b.int64Binding.pullIfChanged(), step.int64Changed);
        EXPECT_EQ (b.bufBinding.pullIfChanged(), step.bufChanged);

        // Nothing is pulled twice.
        EXPECT_FALSE (b.intBinding.pullIfChanged() || b.int64Binding.pullIfChanged() || b.bufBinding.pullIfChanged());
    }

    EXPECT_EQ (b.lastInt, 7);
    // 1 << 39 does not fit in 32 bits, so this would fail if the value were narrowed on its way.
    EXPECT_EQ (b.lastInt64, 1LL << 39);
    EXPECT_EQ (b.lastBuf[0], 7);
}

TEST (HidNonAutomatableParameter, PullWritesUnconditionallyAndClearsTheFlag)
{
    qs::test::TestParamsManager params;
    Bindings b (params);
    params.setNaParam (nullptr, 1, 3);

    // Resetting the target makes the next write visible, since the parameter's value stays 3
    // throughout.
    b.lastInt = 0;
    b.intBinding.pull();
    EXPECT_EQ (b.lastInt, 3);
    EXPECT_FALSE (b.intBinding.isChanged());

    b.lastInt = 0;
    // The mark is already clear here, and pull writes all the same; pullIfChanged would not.
    b.intBinding.pull();
    EXPECT_EQ (b.lastInt, 3);
    EXPECT_FALSE (b.intBinding.pullIfChanged());
}

// A binding on an id without a parameter still delivers one value, -1, on its first pull. Setting
// that id later has no effect on it.
TEST (HidNonAutomatableParameter, AnIdOutsideTheTableGivesMinusOneForGood)
{
    qs::test::TestParamsManager params;
    std::int32_t written = 0;
    HidNonAutomatableParameter_INT binding (params, 99, HidFieldConversion::integerOf,
                                            [&written] (std::int32_t v) { written = v; });

    ASSERT_TRUE (binding.pullIfChanged());
    EXPECT_EQ (written, -1);

    // As a colour, -1 is 0xFFFFFFFF, so the three bytes written are all 0xFF: white.
    std::array<std::uint8_t, 3> colour {};
    HidFieldConversion::writeColour (colour.data(), written);
    EXPECT_EQ (colour, (std::array<std::uint8_t, 3> { 0xFF, 0xFF, 0xFF }));

    params.setNaParam (nullptr, 99, 5);
    EXPECT_FALSE (binding.pullIfChanged());
}

TEST (HidNonAutomatableParameter, ABindingStopsListeningWhenDestroyed)
{
    qs::test::TestParamsManager params;
    int conversions = 0;

    {
        // The conversion runs at construction and again on a notification, not on a pull, so
        // counting its calls shows whether the binding still listens. The write callback can be
        // null because nothing is pulled here.
        HidNonAutomatableParameter_INT binding (params, 1, [&conversions] (const juce::var&) { ++conversions; return 0; }, nullptr);
        params.setNaParam (nullptr, 1, 1);
    }

    params.setNaParam (nullptr, 1, 2);
    EXPECT_EQ (conversions, 2); // construction and the one change while it lived
}

TEST (HidFieldConversion, ConvertsAsTheReportsNeed)
{
    using namespace HidFieldConversion;

    std::array<std::uint8_t, 3> colour {};
    // The top byte is dropped and the others are stored low byte first.
    writeColour (colour.data(), static_cast<std::int32_t> (0xFF362AF0u));
    EXPECT_EQ (colour, (std::array<std::uint8_t, 3> { 0xF0, 0x2A, 0x36 }));

    // Each row holds the decibels, the rounded tenths and their two bytes, low byte first. -12.25
    // dB is -122.5 tenths, which rounds to the even -122, or 0xFF86 in two's complement, stored as
    // 86 FF.
    const std::vector<std::tuple<double, std::int16_t, std::uint8_t, std::uint8_t>> tenths {
        { -12.25, -122, 0x86, 0xFF },  // ties go to even
        { -12.75, -128, 0x80, 0xFF },
        { -12.3, -123, 0x85, 0xFF },
        { 0.05, 0, 0x00, 0x00 },       // 0.5 tenths: to even
        { 1.0e9, 32767, 0xFF, 0x7F },  // saturates
        { -1.0e300, -32768, 0x00, 0x80 },
        { std::numeric_limits<double>::quiet_NaN(), 0, 0x00, 0x00 },
    };

    for (const auto& [db, expected, low, high] : tenths)
    {
        SCOPED_TRACE (db);
        EXPECT_EQ (tenthsOf (db), expected);
        std::array<std::uint8_t, 2> bytes {};
        writeInt16 (bytes.data(), tenthsOf (db));
        EXPECT_EQ (bytes, (std::array<std::uint8_t, 2> { low, high }));
    }

    // Fractions are cut towards zero, text is parsed, an empty var and NaN give 0, and numbers out
    // of range stop at the int32 limits.
    const std::vector<std::pair<juce::var, std::int32_t>> integers {
        { 2.9, 2 }, { -2.9, -2 }, { true, 1 }, { juce::var ("42"), 42 }, { juce::var(), 0 },
        { std::numeric_limits<double>::quiet_NaN(), 0 }, { 1.0e20, std::numeric_limits<std::int32_t>::max() },
        { -1.0e20, std::numeric_limits<std::int32_t>::min() },
    };

    for (const auto& [value, expected] : integers)
        EXPECT_EQ (integerOf (value), expected) << value.toString();

    // Only the masked bit may change: setting 0x02 turns 0xA5 into 0xA7, and clearing 0x01 then
    // gives 0xA6.
    std::uint8_t byte = 0xA5;
    writeFlag (byte, 0x02, true);
    EXPECT_EQ (byte, 0xA7);
    writeFlag (byte, 0x01, false);
    EXPECT_EQ (byte, 0xA6);
}

TEST (HidNonAutomatableParameterThreaded, APullNeverSeesATornValueAndNeverMissesTheLast)
{
    // One thread sets the parameters as fast as it can while the other pulls, as the message thread
    // and the HID thread do.
    qs::test::TestParamsManager params;
    params.setNaParam (nullptr, 1, 0);
    constexpr int lastValue = 3000;

    std::atomic<bool> torn { false };
    std::atomic<bool> wentBack { false };
    // These plain ints need no atomics: while the threads run, only the reader's pulls touch them,
    // and the test reads them after join.
    int lastBufSeen = 0;
    std::int32_t lastIntSeen = 0;

    Buf45 bufBinding (params, 3, fillFromBlock, [&] (const Buf45::Bytes& v)
    {
        // Each set fills the whole block with one value, so two different bytes in it would mean
        // parts of two sets.
        if (std::any_of (v.begin(), v.end(), [&v] (std::uint8_t b) { return b != v[0]; }))
            torn = true;

        // Byte values wrap every 256 sets.
        lastBufSeen = v[0];
    });

    HidNonAutomatableParameter_INT intBinding (params, 1, HidFieldConversion::integerOf, [&] (std::int32_t v)
    {
        // The writer only counts up, so a smaller value would be an old one delivered late.
        // Skipped values are fine, because a pull takes just the latest.
        if (v < lastIntSeen)
            wentBack = true;

        lastIntSeen = v;
    });

    std::atomic<bool> writerDone { false };

    std::thread writer ([&]
    {
        for (int i = 1; i <= lastValue; ++i)
        {
            params.setNaParam (nullptr, 3, blockOf (static_cast<std::uint8_t> (i & 0xFF)));
            params.setNaParam (nullptr, 1, i);
        }

        // The release store pairs with the reader's acquire load: once the reader sees the flag,
        // all the sets before it are visible too.
        writerDone.store (true, std::memory_order_release);
    });

    std::thread reader ([&]
    {
        while (! writerDone.load (std::memory_order_acquire))
        {
            bufBinding.pullIfChanged();
            intBinding.pullIfChanged();
        }

        // A last set can fall between the reader's final pass and its check of the flag. Without
        // these two pulls that value could be missed.
        bufBinding.pullIfChanged();
        intBinding.pullIfChanged();
    });

    writer.join();
    reader.join();

    EXPECT_FALSE (torn.load());
    EXPECT_FALSE (wentBack.load());
    // The last block is filled with 3000 & 0xFF = 3000 - 11 * 256 = 184.
    EXPECT_EQ (lastBufSeen, lastValue & 0xFF);
    EXPECT_EQ (lastIntSeen, lastValue);
}
