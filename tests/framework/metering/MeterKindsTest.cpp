/*
 * Pins the numeric contract between screen type ids, their names and the bit that stands for each
 * meter kind. Expected bits and names are written as literals, so renumbering or renaming in the
 * header fails here instead of passing unnoticed. A table drives the two lookups one type at a
 * time, including ids out of range, and a final loop checks what must hold across the whole id
 * range.
 */
#include "framework/metering/MeterKinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>

namespace
{

using namespace juce::qs::dsp_meter;

TEST (MeterKinds, BitValuesAreFixed)
{
    EXPECT_EQ (MeterKindBits::clock, 0x0001);
    EXPECT_EQ (MeterKindBits::kMeter, 0x0002);
    EXPECT_EQ (MeterKindBits::levels, 0x0004);
    EXPECT_EQ (MeterKindBits::loudness, 0x0010);
    EXPECT_EQ (MeterKindBits::spectrum, 0x0020);
    EXPECT_EQ (MeterKindBits::correlation30, 0x0040);
    EXPECT_EQ (MeterKindBits::correlation10, 0x0080);
    EXPECT_EQ (MeterKindBits::correlation3, 0x0100);
    EXPECT_EQ (MeterKindBits::vuNeedles, 0x0200);
    EXPECT_EQ (MeterKindBits::dorrough, 0x0400);
    // The ten bits above add up to 0x07F7; 0x0008 belongs to no kind, which is why the mask is not
    // 0x07FF.
    EXPECT_EQ (MeterKindBits::all, 0x07F7);
    static_assert (sizeof (MeterKindBits::Mask) == 2);
}

//==============================================================================
struct ScreenCase
{
    std::int32_t type;
    const char* name;
    MeterKindBits::Mask kind;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ScreenCase. Without it a failing case would be printed as raw bytes, pointer included.
void PrintTo (const ScreenCase& c, std::ostream* os)
{
    *os << "type " << c.type;
}

class ScreenTypes : public ::testing::TestWithParam<ScreenCase>
{
};

TEST_P (ScreenTypes, NameAndKind)
{
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ (screenTypeName (GetParam().type), GetParam().name) << "type " << GetParam().type;
    EXPECT_EQ (meterKindOfScreenType (GetParam().type), GetParam().kind) << "type " << GetParam().type;
}

constexpr auto intMin = std::numeric_limits<std::int32_t>::min();
constexpr auto intMax = std::numeric_limits<std::int32_t>::max();

// The last four rows are ids outside 0 to 17: the nearest on either side and both ends of the
// integer range. Each must fall back to the service name and the clock bit.
INSTANTIATE_TEST_SUITE_P (Table, ScreenTypes,
    ::testing::Values (ScreenCase { ScreenType::intro, "sv_intro", 0x0001 },
                       ScreenCase { ScreenType::clock, "sv_clock", 0x0001 },
                       ScreenCase { ScreenType::metronome, "sv_metro", 0x0001 },
                       ScreenCase { ScreenType::kMeter, "sv_kmtr", 0x0002 },
                       ScreenCase { ScreenType::levels, "sv_levels", 0x0004 },
                       ScreenCase { ScreenType::loudnessS, "sv_lufsS", 0x0010 },
                       ScreenCase { ScreenType::loudnessL, "sv_lufsL", 0x0010 },
                       ScreenCase { ScreenType::loudnessA, "sv_lufsA", 0x0010 },
                       ScreenCase { ScreenType::loudnessB, "sv_lufsB", 0x0010 },
                       ScreenCase { ScreenType::spectrum, "sv_rta", 0x0020 },
                       ScreenCase { ScreenType::correlation30, "sv_corrS", 0x0040 },
                       ScreenCase { ScreenType::correlation10, "sv_corrM", 0x0080 },
                       ScreenCase { ScreenType::correlation3, "sv_corrL", 0x0100 },
                       ScreenCase { ScreenType::vuSingle, "sv_vuS", 0x0200 },
                       ScreenCase { ScreenType::vuQuad, "sv_vuQ", 0x0200 },
                       ScreenCase { ScreenType::dorrough, "sv_dorr", 0x0400 },
                       ScreenCase { ScreenType::message, "sv_msg", 0x0001 },
                       ScreenCase { ScreenType::service, "sv_service", 0x0001 },
                       ScreenCase { -1, "sv_service", 0x0001 },
                       ScreenCase { 18, "sv_service", 0x0001 },
                       ScreenCase { intMin, "sv_service", 0x0001 },
                       ScreenCase { intMax, "sv_service", 0x0001 }));

TEST (MeterKinds, ScreenIdsAreFixed)
{
    EXPECT_EQ (ScreenType::intro, 0);
    EXPECT_EQ (ScreenType::kMeter, 3);
    EXPECT_EQ (ScreenType::loudnessS, 5);
    EXPECT_EQ (ScreenType::loudnessB, 8);
    EXPECT_EQ (ScreenType::vuSingle, 13);
    EXPECT_EQ (ScreenType::vuQuad, 14);
    EXPECT_EQ (ScreenType::service, 17);
    // One past the highest id, 17, so a loop from 0 to below count visits each id once.
    EXPECT_EQ (ScreenType::count, 18);
}

TEST (MeterKinds, EveryScreenTypeGivesOneSingleBitThatAMaskMayHold)
{
    std::set<std::string> names;

    for (std::int32_t type = 0; type < ScreenType::count; ++type)
    {
        const auto kind = meterKindOfScreenType (type);
        // Needed beside the next check, which zero would also pass.
        EXPECT_NE (kind, 0) << type;
        // Subtracting 1 clears the lowest set bit and sets those below it: 0x0040 & 0x003F is 0,
        // while two bits such as 0x0006 & 0x0005 leave 0x0004.
        EXPECT_EQ (kind & (kind - 1), 0) << "more than one bit for type " << type;
        EXPECT_EQ (kind & ~MeterKindBits::all, 0) << type;
        names.insert (screenTypeName (type));
    }

    // The set drops duplicates by content, so one shared name would leave 17 entries instead of
    // 18.
    EXPECT_EQ (names.size(), static_cast<std::size_t> (ScreenType::count)) << "two types share a name";
}

} // namespace
