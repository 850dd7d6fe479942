/*
 * Pins down the parameter table and state handling of Dwis_ParamsManager. The table tests call its
 * static lookups by id for name, default, range and set membership, comparing them with
 * hand-written lists; some lists are parameterized suites, so a wrong entry shows up under its own
 * id. The manager tests build instances with a null processor and change values directly, through
 * a loaded state or from a second thread. Much of what they check arrives through the message
 * queue, so a test has to pump messages before it looks at the result of a load or of a
 * cross-thread write.
 */
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/hid/PackedBandGroup.h"
#include "shared/link/NodeEntry.h"
#include "tests/framework/params/TestParamsManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

/** Applies a state in binary form as the plug-in does (readState, then applyState); whether it was
    one of this plug-in's states. */
bool restoreState (Dwis_ParamsManager& manager, const void* data, int sizeInBytes)
{
    const auto root = Dwis_ParamsManager::readState (data, sizeInBytes);

    // An invalid tree means the bytes were not recognised, and returning here leaves the manager
    // as it was.
    if (! root.isValid())
        return false;

    // A true result means only that the state was accepted. The manager still reports that it is
    // restoring after this call, so callers pump messages until isRestoringState() turns false
    // before they rely on the end of the load.
    manager.applyState (root);
    return true;
}

/** Ids from a list such as "7-10, 14, 16-18". */
std::set<int> idSet (const char* list)
{
    // A set makes overlapping or repeated entries harmless and lets callers test membership with
    // count(), which is 0 or 1.
    std::set<int> ids;

    for (const auto& token : juce::StringArray::fromTokens (list, ",", {}))
    {
        const auto item = token.trim();
        // Without a dash the whole token is the number, so "14" gives first = last = 14, while
        // "7-10" splits into 7 and 10. The dash is always read as a separator, so a negative id
        // cannot be written in a list: "-1" would read as 0 to 1.
        const auto first = item.upToFirstOccurrenceOf ("-", false, false).getIntValue();
        const auto last = item.contains ("-") ? item.fromFirstOccurrenceOf ("-", false, false).getIntValue() : first;

        // The upper end is included, so "7-10" adds 7, 8, 9 and 10. A range written backwards adds
        // nothing and raises no error.
        for (int id = first; id <= last; ++id)
            ids.insert (id);
    }

    return ids;
}

// Ids expected to be part of the saved state, in the format idSet reads. The literals are joined
// by the compiler, so the comma that ends one line is needed: without it 313 and 315 would run
// together into a single token. The list includes the node entries 398 to 437, which the thread
// barrier test then takes out again.
const char* const persistedIds = "7-10, 14, 16-18, 20-35, 68-147, 244-265, 270-288, 291-294, 297-299, 312, 313, "
                                 "315, 316, 325, 326, 328-346, 355-360, 370-375, 377-393, 396, 398-441, 443-445, "
                                 "468, 485-502, 504-506, 509-511";
// Expected result of isGlobalNaId. Global and persisted are separate properties that overlap: 1 is
// in this list only, while the other ids here also appear in persistedIds.
const char* const globalIds = "1, 7, 10, 21, 22, 491, 498, 504";

// Builds the suffix of a parameterized test's name. GoogleTest allows only letters, digits and
// underscores there, so -1 becomes "IdMinus1" and 512 becomes "Id512". Suffixes must also be
// unique within a suite, so an id can be listed just once in each instantiation.
std::string idName (int id)
{
    return id < 0 ? "IdMinus" + std::to_string (-id) : "Id" + std::to_string (id);
}

// Colours are stored as signed 32-bit ints, but a literal with alpha 0xFF is too large for int.
// The cast keeps the bit pattern, so 0xFF6FEA1F becomes -9442785, the value the table is expected
// to return.
int argb (std::uint32_t bits)
{
    return static_cast<int> (bits);
}

//==============================================================================
struct NameCase
{
    int id;
    const char* name;
};

// Empty fixture that only carries the parameter type. TEST_P and INSTANTIATE_TEST_SUITE_P are tied
// together by this class name, so renaming it means changing both.
class DwisNaNames : public ::testing::TestWithParam<NameCase>
{
};

//==============================================================================
enum class Kind
{
    boolean,
    integer,
    int64,
    floating,
    text
};

// One expected default: the exact juce::var type as well as the value. Kind decides whether number
// or text is compared, and the other field is then ignored.
struct DefaultCase
{
    int id;
    Kind kind;
    // A double holds each 32-bit int exactly, so packed colours can be compared through this field
    // without rounding.
    double number; // bool, int, int64 and double
    const char* text = "";
};

// Short builders that keep the long list below readable and fix the expected type. The choice of
// letter matters: b (0, false), i (1, 0) and d (39, 0.0) all store the number 0.0 and differ only
// in kind, which is what the type check looks at.
DefaultCase b (int id, bool v) { return { id, Kind::boolean, v ? 1.0 : 0.0 }; }
DefaultCase i (int id, int v) { return { id, Kind::integer, double (v) }; }
DefaultCase d (int id, double v) { return { id, Kind::floating, v }; }
DefaultCase s (int id, const char* v) { return { id, Kind::text, 0.0, v }; }

class DwisNaDefaults : public ::testing::TestWithParam<DefaultCase>
{
};

//==============================================================================
struct RangeCase
{
    int id;
    double start;
    double end;
    double interval;
};

class DwisNaRanges : public ::testing::TestWithParam<RangeCase>
{
};

// Copies the bytes out of a binary var. A var that holds no binary data gives an empty vector, the
// same result as an empty block, so a caller has to expect at least one byte to tell a wrong type
// from a match.
std::vector<std::uint8_t> bytesOf (const juce::var& value)
{
    const auto* block = value.getBinaryData();
    if (block == nullptr)
        return {};

    const auto* data = static_cast<const std::uint8_t*> (block->getData());
    return { data, data + block->getSize() };
}

} // namespace

//==============================================================================
TEST (DwisNaTable, HasFiveHundredTwelveUniqueNames)
{
    // Collects names to prove they are unique: a name used by two ids is stored once, which would
    // leave 511 entries and fail the size check after the loop.
    std::set<juce::String> names;

    for (int id = 0; id < Dwis_ParamsManager::numNaParams; ++id)
    {
        const auto name = Dwis_ParamsManager::getNaName (id);
        EXPECT_TRUE (name.isNotEmpty()) << id;
        EXPECT_EQ (name, name.trim()) << id;
        EXPECT_FALSE (name.contains ("  ")) << id;
        names.insert (name);
    }

    EXPECT_EQ (names.size(), 512u);
    // The ids just outside the table, -1 and 512, must give an empty name rather than read past
    // either end.
    EXPECT_TRUE (Dwis_ParamsManager::getNaName (-1).isEmpty());
    EXPECT_TRUE (Dwis_ParamsManager::getNaName (512).isEmpty());
}

// The comparison is exact, including case, spacing and punctuation, so a change to a single letter
// of a listed name fails here.
TEST_P (DwisNaNames, NameOfId)
{
    EXPECT_EQ (Dwis_ParamsManager::getNaName (GetParam().id), GetParam().name);
}

// A sample of ids, many at the edges of repeating blocks, where an index slip would show. Each
// LEVEL CFG block takes 20 ids: block 1 runs from 68 to 87, block 2 starts at 88 and block 4 ends
// at 147. Left and right do not follow one pattern: the LEVELS node entries alternate sides from
// id to id, while 416 and 417 are LUFS A and B of the left screen and 418 is A of the right.
INSTANTIATE_TEST_SUITE_P (
    Blocks, DwisNaNames,
    ::testing::Values (
        NameCase { 0, "IS CONNECTED" }, NameCase { 15, "SYSTEM EXT IO" }, NameCase { 17, "SCREEN METER TYPE RiGHT" },
        NameCase { 23, "CLOCK ALARM" }, NameCase { 24, "KMRT CFG MODE SCR-L" }, NameCase { 29, "KMRT CFG ITUR SCR-L" },
        NameCase { 35, "KMRT CFG ITUR SCR-R" }, NameCase { 36, "KMRT DATA EXTRAS LEFT OVERS SCR-L" },
        NameCase { 39, "KMRT DATA EXTRAS RIGHT WIDGET CREAST SCR-L" }, NameCase { 46, "KMRT DATA PEAK HOLD LEVEL 2 SCR-L" },
        NameCase { 67, "KMRT DATA CLIP 3 SCR-R" }, NameCase { 68, "LEVEL CFG 1 NAME 0" },
        NameCase { 76, "LEVEL CFG 1 SCALE LABEL 0" }, NameCase { 87, "LEVEL CFG 1 STEREO 3" },
        NameCase { 88, "LEVEL CFG 2 NAME 0" }, NameCase { 147, "LEVEL CFG 4 STEREO 3" },
        NameCase { 148, "LEVEL DATA 01 LEVEL SCR-L" }, NameCase { 165, "LEVEL DATA 02 PEAK SCR-L" },
        NameCase { 195, "LEVEL DATA 16 CLIP SCR-L" }, NameCase { 196, "LEVEL DATA 01 LEVEL SCR-R" },
        NameCase { 243, "LEVEL DATA 16 CLIP SCR-R" }, NameCase { 244, "LUFS RANGE SCR-L" },
        NameCase { 245, "LUFS RANGE SCR-R" }, NameCase { 252, "LUFS LONG-TERM (INTEGRATED) SCR-L" },
        NameCase { 280, "LUFS SHOW RELATIVE VALUES [LU] SCR-L" }, NameCase { 287, "LUFS ENABLE WARN MESSAGE SCR-R" },
        NameCase { 288, "RTA CFG SCALE SCR-L" }, NameCase { 299, "RTA CFG MODE SCR-R" },
        NameCase { 300, "RTA DATA 1 LEVEL/PEAK/CLIP/WARN" }, NameCase { 303, "RTA DATA 4 LEVEL/PEAK/CLIP/WARN" },
        NameCase { 304, "CORR DATA 0 - SCR L" }, NameCase { 311, "CORR DATA 7 - SCR L" },
        NameCase { 312, "CORR RGB SCR L" }, NameCase { 316, "CORR SD COLOR SCR L" }, NameCase { 317, "CORR DATA 0 - SCR R" },
        NameCase { 329, "CORR SD COLOR SCR R" }, NameCase { 330, "VU CFG NAME 0 LEFT" }, NameCase { 331, "VU CFG RGB 0 LEFT" },
        NameCase { 338, "VU CFG NAME 0 RIGHT" }, NameCase { 345, "VU CFG RGB 3 RIGHT" },
        NameCase { 346, "VU CFG STYLE SCR LEFT" }, NameCase { 347, "VU LEVEL 0 LEFT" }, NameCase { 354, "VU LEVEL 3 RIGHT" },
        NameCase { 355, "DORROUGH CFG NAME 0 LEFT" }, NameCase { 360, "DORROUGH CFG TYPE 1 RIGHT" },
        NameCase { 361, "DORROUGH LEVEL - LOWER LEDS A - LEFT" }, NameCase { 368, "DORROUGH LEVEL - HIGHER LEDS B - RIGHT" },
        NameCase { 369, "LUFS PLAY SCREEN-L" }, NameCase { 370, "LUFS AUTO PLAY SCREEN-L" },
        NameCase { 375, "LUFS DBTP LIMIT SCREEN-L" }, NameCase { 376, "LUFS PLAY SCREEN-R" },
        NameCase { 382, "LUFS DBTP LIMIT SCREEN-R" }, NameCase { 383, "LUFS INTEGRATION TIME SCREEN-L" },
        NameCase { 386, "LUFS HOLD ALL WARNINGS SCREEN-R" }, NameCase { 387, "WINDOW K-METER PEAK HOLD TIME" },
        NameCase { 397, "CLOCK STOPPER RESET" }, NameCase { 398, "SHM NODE ENTRY - K-METER - SCR-L" },
        NameCase { 399, "SHM NODE ENTRY - K-METER - SCR-R" }, NameCase { 400, "SHM NODE ENTRY - LEVELS 1 - SCR-L" },
        NameCase { 415, "SHM NODE ENTRY - LEVELS 8 - SCR-R" }, NameCase { 416, "SHM NODE ENTRY - LUFS A - SCR-L" },
        NameCase { 417, "SHM NODE ENTRY - LUFS B - SCR-L" }, NameCase { 418, "SHM NODE ENTRY - LUFS A - SCR-R" },
        NameCase { 421, "SHM NODE ENTRY - RTA - SCR-R" }, NameCase { 422, "SHM NODE ENTRY - CORRELATION S - SCR-L" },
        NameCase { 427, "SHM NODE ENTRY - CORRELATION L - SCR-R" }, NameCase { 428, "SHM NODE ENTRY - QUADRO VU 1 - SCR-L" },
        NameCase { 435, "SHM NODE ENTRY - QUADRO VU 4 - SCR-R" }, NameCase { 437, "SHM NODE ENTRY - DORROUGH - SCR-R" },
        NameCase { 438, "SHOW METER CONTROLS" }, NameCase { 443, "AUDITION ID" }, NameCase { 445, "PEAK FALL TIME" },
        NameCase { 446, "RESET LUFS TRIGGER - SCR L" }, NameCase { 451, "RESET LUFS MOMENTARY TRIGGER - SCR R" },
        NameCase { 452, "LEVEL 1 - RESET - SCR L" }, NameCase { 467, "LEVEL 8 - RESET - SCR R" },
        NameCase { 468, "IS METER CHOOSER PANEL OPENED" }, NameCase { 469, "K-METER NODE NAME - SCR L" },
        NameCase { 472, "LUFS NODE NAME - SCR R" }, NameCase { 476, "CORR NODE NAME - SCR R" },
        NameCase { 477, "K-METER NODE COLOUR - SCR L" }, NameCase { 484, "CORR NODE COLOUR - SCR R" },
        NameCase { 485, "VU SCREEN VARIANT (SINGLE/QUAD) - SCR L" }, NameCase { 490, "LUFS SCREEN VARIANT (SMALL/LARGE) - SCR R" },
        NameCase { 491, "DWIS CHOOSER LAYOUT BAR POSITION" }, NameCase { 498, "CLOCK TIME FORMAT 12/24" },
        NameCase { 503, "IS DWIS PREPARED TO PLAY" }, NameCase { 509, "SINGLE VU SPAN SCREEN OWNER" },
        NameCase { 511, "SAVED METER TYPE - SCR R" }),
    [] (const auto& info) { return idName (info.param.id); });

//==============================================================================
TEST_P (DwisNaDefaults, DefaultOfId)
{
    const auto& c = GetParam();
    const auto value = Dwis_ParamsManager::getNaDefault (c.id);

    // The stored type is checked before the value because juce::var converts freely: a bool false
    // would also read as 0.0 further down. ASSERT ends the test on a wrong type, so the value
    // comparison runs only on the type expected.
    switch (c.kind)
    {
        case Kind::boolean:  ASSERT_TRUE (value.isBool()); break;
        case Kind::integer:  ASSERT_TRUE (value.isInt()); break;
        case Kind::int64:    ASSERT_TRUE (value.isInt64()); break;
        case Kind::floating: ASSERT_TRUE (value.isDouble()); break;
        case Kind::text:     ASSERT_TRUE (value.isString()); break;
    }

    if (c.kind == Kind::text)
        EXPECT_EQ (value.toString(), c.text);
    else
        EXPECT_EQ (static_cast<double> (value), c.number);
}

// Values are compared exactly. 0.30000001192092896 for id 491 is the float 0.3f widened to double,
// so a default written as the double 0.3 would not match. Defaults also follow the block layout:
// 148 to 163 are ints, 164 to 179 doubles and 180 to 195 bools, sampled at their ends. The last
// two entries fix the answer for ids outside the table, an int -1.
INSTANTIATE_TEST_SUITE_P (
    Blocks, DwisNaDefaults,
    ::testing::Values (
        b (0, false), i (1, 0), b (2, true), b (3, false), b (6, false), d (7, 1.0), b (8, false), s (9, "Default"),
        b (10, false), s (11, ""), i (12, -1), i (13, -1), d (14, 44100.0), i (15, 0), i (16, 0), i (18, 50),
        i (20, 0), i (21, argb (0xFF6FEA1F)), i (22, argb (0xFFEF4206)), b (23, false), i (24, 0), b (25, true),
        b (28, true), i (29, 0), i (30, 0), b (34, true), i (36, 0), d (38, -70.0), d (39, 0.0), d (40, -120.0),
        d (47, -120.0), b (48, false), i (52, 0), d (54, -70.0), d (55, 0.0), d (63, -120.0), b (67, false),
        s (68, "---"), s (71, "---"), i (72, argb (0xFFEF4206)), i (73, argb (0xFFECE80E)),
        i (74, argb (0xFF0BAFEC)), i (75, argb (0xFFEF07C3)), i (76, 0), i (77, -6), i (78, -12), i (79, -18),
        i (80, 0), b (84, true), s (88, "---"), i (92, argb (0xFFEF4206)), i (96, -24), i (99, -42),
        b (104, true), i (116, 0), i (119, -18), i (133, argb (0xFFECE80E)), i (136, -24), i (139, -42),
        b (147, true), i (148, 0), i (163, 0), d (164, -200.0), d (179, -200.0), b (180, false), b (195, false),
        i (196, 0), d (212, -200.0), b (228, false), b (243, false), d (244, 0.0), d (257, 0.0), i (258, 0),
        i (261, 0), d (262, -100.0), d (265, -100.0), s (266, "00:00:00:0"), s (267, "00:00:00:0"),
        s (268, "READY"), s (269, "READY"), i (270, argb (0xFFF3C80C)), i (273, argb (0xFFEF4206)), b (274, false),
        i (276, 0), i (278, 1), i (279, 1), b (280, true), b (281, true), b (282, false), b (287, false),
        i (289, argb (0xFF26E853)), i (290, argb (0xFFEF4206)), b (291, true), b (292, true), i (293, 0),
        i (295, argb (0xFF26E853)), i (296, argb (0xFFEF4206)), b (298, true), i (299, 0),
        i (312, argb (0xFF362AF0)), i (313, argb (0xFFEF4206)), d (314, 0.5), b (315, true), b (316, true),
        i (325, argb (0xFF362AF0)), i (326, argb (0xFFEF4206)), d (327, 0.5), b (329, true), s (330, "TRACK 1"),
        i (331, argb (0xFF6FEA1F)), s (332, "TRACK 2"), i (333, argb (0xFFEF4206)), i (335, argb (0xFF0E8BEF)),
        i (337, argb (0xFFEF07C3)), s (338, "TRACK 5"), i (339, argb (0xFFEF4206)), i (341, argb (0xFF6FEA1F)),
        i (343, argb (0xFFEF07C3)), s (344, "TRACK 8"), i (345, argb (0xFF0E8BEF)), i (346, 2), d (347, -100.0),
        d (354, -100.0), s (355, "Dorrough L"), s (356, "Dorrough R"), i (357, argb (0xFFEF4206)),
        i (358, argb (0xFFEF4206)), i (359, 0), d (361, -180.0), d (368, -180.0), i (369, 0), b (370, true),
        i (371, 0), d (372, -23.0), d (373, -30.0), d (374, -12.0), d (375, 0.0), i (376, 0), b (377, true),
        d (379, -23.0), d (380, -30.0), d (381, -12.0), d (382, 0.0), i (383, 0), b (384, false), b (386, false),
        i (387, 0), i (388, 0), b (391, true), b (393, true), b (396, false), b (397, false), b (438, true),
        d (439, -120.0), d (440, 0.0), b (441, false), b (442, false), i (443, 0), i (444, 1), i (445, 0),
        b (446, false), b (467, false), b (468, true), i (469, -1), i (484, -1), i (485, 4), i (486, 4),
        i (487, 0), i (489, 0), d (491, 0.30000001192092896), i (492, 0), b (493, true), i (498, 1), i (499, 480),
        i (500, 15), b (503, false), i (505, 0), i (506, 0), b (507, false), b (508, false), i (509, -1),
        i (510, 0), i (511, 0), i (-1, -1), i (512, -1)),
    [] (const auto& info) { return idName (info.param.id); });

TEST (DwisNaTable, BinaryDefaultsHaveTheirBytes)
{
    const std::vector<std::uint8_t> dbGrid { 0x00, 0xF4, 0xE8, 0xDC, 0xD0, 0xC4, 0xB8, 0xAC, 0xA0 };
    EXPECT_EQ (bytesOf (Dwis_ParamsManager::getNaDefault (288)), dbGrid);
    EXPECT_EQ (bytesOf (Dwis_ParamsManager::getNaDefault (294)), dbGrid);

    // The expected block is one three-byte cell repeated 15 times, 45 bytes in all, and the same
    // for the four ids 300 to 303.
    std::vector<std::uint8_t> bandCells;
    for (int cell = 0; cell < 15; ++cell)
        bandCells.insert (bandCells.end(), { 0x8F, 0x1F, 0x03 });

    for (int id = 300; id <= 303; ++id)
        EXPECT_EQ (bytesOf (Dwis_ParamsManager::getNaDefault (id)), bandCells) << id;

    // initRtaBandCell has to write the same three bytes that fill the table's default, so a cell
    // reset through it equals a cell that was never set. The buffer starts at zero so that bytes
    // left unwritten would show.
    std::uint8_t cell[3] = {};
    Dwis_ParamsManager::initRtaBandCell (cell);
    EXPECT_EQ (std::vector<std::uint8_t> (cell, cell + 3), (std::vector<std::uint8_t> { 0x8F, 0x1F, 0x03 }));
}

TEST (DwisNaTable, CorrelationDataDefaultsArePackedBandGroupsOfOneHundredFifty)
{
    // Two runs of eight ids, 304 to 311 and 317 to 324. The ids between them hold other settings
    // of the same meter, so this cannot be one continuous loop.
    for (const auto first : { 304, 317 })
        for (int id = first; id < first + 8; ++id)
        {
            const auto value = Dwis_ParamsManager::getNaDefault (id);
            ASSERT_TRUE (value.isInt64()) << id;
            // The number is 150 repeated at bits 0, 10, 20 and 30: 150 + 150 * 2^10 + 150 * 2^20 +
            // 150 * 2^30 = 0x2589625896. It does not fit in 32 bits, which is why the value must
            // be an int64. Unpacking it below checks that PackedBandGroup agrees with the raw
            // constant.
            EXPECT_EQ (static_cast<juce::int64> (value), 0x2589625896) << id;

            const auto group = PackedBandGroup::fromInt64 (static_cast<juce::int64> (value));
            for (int field = 0; field < 4; ++field)
            {
                EXPECT_EQ (group.fieldValue (field), 150);
                EXPECT_FALSE (group.fieldFlag (field));
            }
        }
}

TEST (DwisNaTable, NodeEntryDefaultsAreTheUnassignedEntry)
{
    // Four node entries lie outside the continuous run 398 to 437, which makes 44 ids in all.
    std::vector<int> ids { 494, 495, 501, 502 };
    for (int id = 398; id <= 437; ++id)
        ids.push_back (id);

    for (const auto id : ids)
    {
        const auto value = Dwis_ParamsManager::getNaDefault (id);
        // The size is asserted first, so only a real 48-byte block goes on to be decoded and
        // compared with a default-constructed entry.
        ASSERT_EQ (bytesOf (value).size(), 48u) << id;
        EXPECT_EQ (juce::NodeEntry::fromNaValue (value), juce::NodeEntry {}) << id;
    }
}

TEST (DwisNaTable, ArrayDefaults)
{
    // ASSERT inside a lambda leaves only the lambda, so a failure for one id does not stop the
    // checks of the ids after it.
    const auto expectZeros = [] (int id, int count)
    {
        const auto value = Dwis_ParamsManager::getNaDefault (id);
        ASSERT_TRUE (value.isArray()) << id;
        ASSERT_EQ (value.size(), count) << id;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_TRUE (value[i].isInt());
            EXPECT_EQ (static_cast<int> (value[i]), 0);
        }
    };

    expectZeros (394, 4);
    expectZeros (395, 5);
    expectZeros (496, 1);
    expectZeros (497, 1);

    // Each request gets its own array.
    auto first = Dwis_ParamsManager::getNaDefault (496);
    // Copies of a juce::var share the array they refer to. If the manager handed out one stored
    // default, this add would change it and the next request would return two elements.
    first.getArray()->add (7);
    EXPECT_EQ (Dwis_ParamsManager::getNaDefault (496).size(), 1);
}

TEST (DwisNaTable, ClockDataDefaultIsTheLocalTimeWhenAsked)
{
    // Packs the hour above the low byte: 13:45 gives 13 * 256 + 45 = 3373.
    const auto packed = [] (const juce::Time& t) { return t.getHours() * 256 + t.getMinutes(); };

    // The clock is read on both sides of the call because the minute may change in between. The
    // value must equal one of the two readings; a between-check would fail at midnight, when 23:59
    // (6143) is followed by 0.
    const auto before = packed (juce::Time::getCurrentTime());
    const auto value = Dwis_ParamsManager::getNaDefault (19);
    const auto after = packed (juce::Time::getCurrentTime());

    ASSERT_TRUE (value.isInt());
    EXPECT_TRUE (static_cast<int> (value) == before || static_cast<int> (value) == after);
    // Takes the value apart again: for 3373 the low byte is 45 and the rest is 13. This catches
    // swapped fields that still give a plausible number.
    EXPECT_LT (static_cast<int> (value) & 0xFF, 60);
    EXPECT_LT (static_cast<int> (value) >> 8, 24);
}

TEST (DwisNaTable, LastConnectionDefaultIsTheEpochInLocalTimeWithoutDividers)
{
    const auto value = Dwis_ParamsManager::getNaDefault (504);
    ASSERT_TRUE (value.isString());

    const auto text = value.toString();
    // Without dividers the date takes eight digits, 19700101, or 19691231 west of UTC, so T stands
    // at index 8. The text ends in Z or in a four-digit offset with its sign, such as +0100, hence
    // the look at the last five characters. These shape checks matter because fromISO8601 also
    // gives time zero for text it cannot parse.
    EXPECT_EQ (text.indexOfChar ('T'), 8) << text;
    EXPECT_FALSE (text.containsChar (':')) << text;
    EXPECT_TRUE (text.endsWithChar ('Z') || text.getLastCharacters (5).containsAnyOf ("+-")) << text;
    EXPECT_EQ (juce::Time::fromISO8601 (text), juce::Time (0)) << text;
}

//==============================================================================
TEST_P (DwisNaRanges, RangeOfId)
{
    const auto& c = GetParam();
    const auto range = Dwis_ParamsManager::getNaRange (c.id);

    // Limits and interval are compared without tolerance, and no range may be skewed.
    EXPECT_EQ (range.start, c.start);
    EXPECT_EQ (range.end, c.end);
    EXPECT_EQ (range.interval, c.interval);
    EXPECT_EQ (range.skew, 1.0);
    EXPECT_FALSE (range.symmetricSkew);
}

// Ids whose values are not numbers, such as the text at 68 and the binary block at 288, report the
// plain range 0 to 1 with interval 0, and so do the invalid ids -1 and 512. An interval of 0 means
// no snapping to steps. 0.10000000149011612 for id 361 is 0.1f widened to double, unlike the
// double 0.1 used elsewhere in the list.
INSTANTIATE_TEST_SUITE_P (
    Blocks, DwisNaRanges,
    ::testing::Values (
        RangeCase { 0, 0, 1, 0 }, RangeCase { 7, 0.5, 2.0, 0.01 }, RangeCase { 16, 0, 17, 1 }, RangeCase { 17, 0, 17, 1 },
        RangeCase { 18, 0, 100, 0.1 }, RangeCase { 19, 0, 1, 0 }, RangeCase { 24, 0, 2, 1 }, RangeCase { 25, 0, 1, 1 },
        RangeCase { 29, 0, 1, 1 }, RangeCase { 30, 0, 2, 1 }, RangeCase { 35, 0, 1, 1 }, RangeCase { 36, 0, 1000, 1 },
        RangeCase { 53, 0, 1000, 1 }, RangeCase { 38, -70, 0, 0.1 }, RangeCase { 55, 0, 20, 0.1 },
        RangeCase { 40, -120, 10, 0.1 }, RangeCase { 63, -120, 10, 0.1 }, RangeCase { 48, 0, 1, 1 },
        RangeCase { 68, 0, 1, 0 }, RangeCase { 72, 0, 4294967295.0, 1 }, RangeCase { 135, 0, 4294967295.0, 1 },
        RangeCase { 76, -90, -1, 1 }, RangeCase { 139, -90, -1, 1 }, RangeCase { 80, 0, 1, 1 },
        RangeCase { 103, 0, 1, 1 }, RangeCase { 143, 0, 1, 1 },
        RangeCase { 84, 0, 1, 1 }, RangeCase { 147, 0, 1, 1 }, RangeCase { 148, -90, 0, 0.1 },
        RangeCase { 179, -90, 0, 0.1 }, RangeCase { 180, 0, 1, 1 }, RangeCase { 196, -90, 0, 0.1 },
        RangeCase { 227, -90, 0, 0.1 }, RangeCase { 243, 0, 1, 1 }, RangeCase { 244, -100, 100, 0.2 },
        RangeCase { 258, 0, 2147483647.0, 1 }, RangeCase { 261, 0, 2147483647.0, 1 }, RangeCase { 265, -100, 100, 0.2 },
        RangeCase { 266, 0, 1, 0 }, RangeCase { 274, 0, 1, 1 }, RangeCase { 287, 0, 1, 1 },
        RangeCase { 288, 0, 1, 0 }, RangeCase { 289, 0, 16777215, 1 }, RangeCase { 293, 0, 2, 1 },
        RangeCase { 299, 0, 2, 1 }, RangeCase { 300, 0, 1, 0 }, RangeCase { 304, 0, 1, 0 },
        RangeCase { 331, 0, 16777215, 1 }, RangeCase { 345, 0, 16777215, 1 }, RangeCase { 346, 0, 3, 1 },
        RangeCase { 347, -20, 20, 0 }, RangeCase { 357, 0, 16777215, 1 }, RangeCase { 359, 0, 4, 1 },
        RangeCase { 361, -180, 180, 0.10000000149011612 }, RangeCase { 369, 0, 3, 1 }, RangeCase { 371, 0, 5, 1 },
        RangeCase { 372, -33, -9, 0.1 }, RangeCase { 373, -90, -15, 0.1 }, RangeCase { 374, -36, -12, 0.1 },
        RangeCase { 375, -8, 0, 0.1 }, RangeCase { 376, 0, 3, 1 }, RangeCase { 378, 0, 5, 1 },
        RangeCase { 382, -8, 0, 0.1 }, RangeCase { 383, 0, 3, 1 }, RangeCase { 385, 0, 3, 1 },
        RangeCase { 387, 0, 2, 1 }, RangeCase { 388, -20, 30, 1 }, RangeCase { 390, -20, 30, 1 },
        RangeCase { 398, 0, 1, 0 }, RangeCase { 443, 0, 7, 1 }, RangeCase { 444, 0, 2, 1 }, RangeCase { 445, 0, 2, 1 },
        RangeCase { 485, 0, 4, 1 }, RangeCase { 487, 0, 2, 1 }, RangeCase { 489, 0, 3, 1 },
        RangeCase { 491, 0.25, 0.75, 0.00001 }, RangeCase { 492, 0, 2, 1 }, RangeCase { 498, 0, 1, 1 },
        RangeCase { 499, 0, 1440, 1 }, RangeCase { 500, 0, 1440, 5 }, RangeCase { 505, 0, 2, 1 },
        RangeCase { 506, -20, 20, 1 }, RangeCase { 509, -1, 1, 1 }, RangeCase { 510, 0, 17, 1 },
        RangeCase { 511, 0, 17, 1 }, RangeCase { -1, 0, 1, 0 }, RangeCase { 512, 0, 1, 0 }),
    [] (const auto& info) { return idName (info.param.id); });

//==============================================================================
TEST (DwisNaTable, PersistedAndGlobalSetsAreExactlyTheListedIds)
{
    const auto persisted = idSet (persistedIds);
    const auto global = idSet (globalIds);

    // Runs two ids past each end of the table, so ids outside it must be reported as neither
    // persisted nor global. Comparing both ways catches an id missing from the manager's sets as
    // well as one too many.
    for (int id = -2; id < 514; ++id)
    {
        EXPECT_EQ (Dwis_ParamsManager::isPersistedNaId (id), persisted.count (id) == 1) << id;
        EXPECT_EQ (Dwis_ParamsManager::isGlobalNaId (id), global.count (id) == 1) << id;
    }
}

TEST (DwisParamsManager, ThreadBarriersExistForPersistedIdsOutsideTheNodeEntries)
{
    Dwis_ParamsManager manager (nullptr);
    const auto persisted = idSet (persistedIds);

    for (int id = -1; id <= 512; ++id)
    {
        // A barrier is expected only for an id that is persisted and not a node entry. So 439 has
        // one, 398 is persisted but has none, and 1 has none because it is not persisted.
        const auto expected = persisted.count (id) == 1 && (id < 398 || id > 437);
        const auto* barrier = manager.getThreadBarrier (id);
        EXPECT_EQ (barrier != nullptr, expected) << id;

        if (barrier != nullptr)
        {
            EXPECT_EQ (barrier->getId(), id);
        }
    }

    // These ids are spelled out without idSet, so they still hold the rule if the list or its
    // parsing is wrong.
    EXPECT_EQ (manager.getThreadBarrier (1), nullptr);
    EXPECT_NE (manager.getThreadBarrier (9), nullptr);
    EXPECT_EQ (manager.getThreadBarrier (398), nullptr);
    EXPECT_NE (manager.getThreadBarrier (439), nullptr);
}

TEST (DwisParamsManager, FreshManagerHoldsTheDefaultsAndEngage)
{
    // The null processor is accepted by the manager, which lets the tests run without a plug-in
    // instance.
    Dwis_ParamsManager manager (nullptr);

    ASSERT_EQ (manager.getNaCount(), 512);
    EXPECT_EQ (static_cast<double> (manager.getNaValue (7)), 1.0);
    EXPECT_EQ (static_cast<int> (manager.getNaValue (485)), 4);

    const auto list = manager.getNaValue (496);
    ASSERT_TRUE (list.isArray());
    EXPECT_EQ (list.size(), 1);
    EXPECT_EQ (static_cast<int> (list[0]), 0);

    EXPECT_EQ (manager.getNaValue (304), Dwis_ParamsManager::getNaDefault (304));
    EXPECT_EQ (manager.getNaValue (420), Dwis_ParamsManager::getNaDefault (420));
    // An instance answers an id outside the table with the same -1 as the static default lookup.
    EXPECT_EQ (manager.getNaValue (512), juce::var (-1));

    ASSERT_EQ (manager.getNumAutomatableParameters(), 1);
    EXPECT_EQ (manager.getAutomatableValue (Dwis_ParamsManager::engageIndex), 1.0f);
    EXPECT_FALSE (manager.isRestoringState());
}

TEST (DwisParamsManager, ListenersSeeTheRestoreFlagWhileAStateIsApplied)
{
    /** Notes whether the manager said it was restoring when ENGAGE changed. */
    struct FlagProbe final : juce::QsParamsManager::AutomatableParamListener
    {
        explicit FlagProbe (const Dwis_ParamsManager& m) : manager (m) {}
        void valueChanged (int, float) override { flags.push_back (manager.isRestoringState()); }
        void gestureChanged (int, bool) override {}

        const Dwis_ParamsManager& manager;
        std::vector<bool> flags;
    };

    Dwis_ParamsManager saved (nullptr);
    // ENGAGE starts at 1 in a fresh manager, so saving 0 gives the load a real change to report to
    // the probe.
    saved.setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 0.0f);
    juce::MemoryOutputStream state;
    saved.createState().writeToStream (state);

    Dwis_ParamsManager manager (nullptr);
    FlagProbe probe (manager);
    manager.addAutomatableListener (&probe, Dwis_ParamsManager::engageIndex);

    const char foreign[] = "not a state";
    // Foreign data must be turned down before anything is applied, so the listener has heard
    // nothing at this point.
    EXPECT_FALSE (restoreState (manager, foreign, sizeof (foreign)));
    EXPECT_TRUE (probe.flags.empty());

    ASSERT_TRUE (restoreState (manager, state.getData(), static_cast<int> (state.getDataSize())));
    // The flag has to outlast applyState, because listeners are still to be told about loaded
    // values from the message queue.
    EXPECT_TRUE (manager.isRestoringState());

    // The load ends once its values have arrived on the message thread.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! manager.isRestoringState(); }));
    // Exactly one call, made while the flag was set. The change made by hand afterwards adds a
    // false without any pumping.
    EXPECT_EQ (probe.flags, std::vector<bool> { true });

    manager.setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 1.0f);
    EXPECT_EQ (probe.flags, (std::vector<bool> { true, false }));
    // The probe is declared after the manager and so destroyed first; removing it keeps the
    // manager from holding a pointer to a dead listener.
    manager.removeAutomatableListener (&probe, Dwis_ParamsManager::engageIndex);
}

TEST (DwisParamsManager, RestoreFlagCoversReactionsPostedByTheLoadAndClearsForEveryLaterChange)
{
    // A listener that, like the editor's views, reacts to a loaded value with a posted call and
    // notes whether the manager still called it part of the load.
    struct PostingListener final : juce::QsParamsManager::NonAutomatableParamListener
    {
        explicit PostingListener (Dwis_ParamsManager& m) : manager (m) {}

        void paramChanged (int, juce::var) override
        {
            direct.push_back (manager.isRestoringState());
            // The posted call captures this, so the listener must still exist when the queue runs.
            // The test pumps all pending messages before it ends for that reason.
            juce::MessageManager::callAsync ([this] { posted.push_back (manager.isRestoringState()); });
        }

        Dwis_ParamsManager& manager;
        std::vector<bool> direct, posted;
    };

    constexpr int vuStyleId = 346;
    ASSERT_TRUE (Dwis_ParamsManager::isPersistedNaId (vuStyleId));

    Dwis_ParamsManager saved (nullptr);
    saved.setNaParam (nullptr, vuStyleId, juce::var (2));
    juce::MemoryOutputStream state;
    saved.createState().writeToStream (state);

    Dwis_ParamsManager manager (nullptr);
    PostingListener listener (manager);
    manager.addNaListener (&listener, vuStyleId, true);

    // Two rounds show that the flag is set again by a second load and does not stay cleared, or
    // stuck, after the first.
    for (int load = 0; load < 2; ++load)
    {
        // 2 is both the saved value and the default, so the parameter is moved to 0 first.
        // Otherwise the load would bring a value the manager already holds. Across the rounds the
        // value goes 2, 0, 2, 1, 0, 2, 1, a real change at each step.
        manager.setNaParam (nullptr, vuStyleId, juce::var (0));
        ASSERT_TRUE (restoreState (manager, state.getData(), static_cast<int> (state.getDataSize())));
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! manager.isRestoringState(); }));
        // The flag may clear before the last reaction has run, so the rest of the queue is emptied
        // before the notes are read.
        qs::test::pumpPendingMessages();

        // The first change of each round is the test's own, then the load's value and its reaction.
        ASSERT_EQ (listener.direct.size(), static_cast<std::size_t> (2 * (load + 1)));
        // In round 0 the indices are 0 and 1, in round 1 they are 2 and 3. The posted note of the
        // test's own change is left unchecked: it was queued before the load but runs only once
        // messages are pumped, after the load has begun.
        EXPECT_FALSE (listener.direct[static_cast<std::size_t> (2 * load)]);
        EXPECT_TRUE (listener.direct[static_cast<std::size_t> (2 * load + 1)]);
        EXPECT_TRUE (listener.posted[static_cast<std::size_t> (2 * load + 1)]);
        EXPECT_EQ (static_cast<int> (manager.getNaValue (vuStyleId)), 2);

        // After the load every change is the user's again.
        manager.setNaParam (nullptr, vuStyleId, juce::var (1));
        qs::test::pumpPendingMessages();
        EXPECT_FALSE (listener.direct.back());
        EXPECT_FALSE (listener.posted.back());
        // Drops the notes of this extra change so that each round leaves exactly two entries and
        // the index arithmetic above stays valid.
        listener.direct.pop_back();
        listener.posted.pop_back();
    }

    manager.removeNaListener (&listener, vuStyleId);
}

TEST (DwisParamsManager, PersistedChangesStartTheStateTimerOthersDoNot)
{
    Dwis_ParamsManager manager (nullptr);
    qs::test::RecordingNaListener listener;
    manager.addNaListener (&listener, 1, true);
    manager.addNaListener (&listener, 9, true);

    // 1 "CONNECTED DEV SN" is machine-wide but not part of the state.
    manager.setNaParam (nullptr, 1, juce::var (juce::int64 (1234)));
    // 19 is neither persisted nor global, so together with 1 it covers both kinds of id that must
    // not mark the state as changed.
    manager.setNaParam (nullptr, 19, juce::var (300));
    EXPECT_FALSE (manager.isTimerRunning (Dwis_ParamsManager::stateChangedTimer));

    manager.setNaParam (nullptr, 9, juce::var ("Mine"));
    EXPECT_TRUE (manager.isTimerRunning (Dwis_ParamsManager::stateChangedTimer));
    EXPECT_EQ (manager.getTimerInterval (Dwis_ParamsManager::stateChangedTimer), 200);

    // The base store and notification are unchanged.
    EXPECT_EQ (manager.getNaValue (9).toString(), "Mine");
    EXPECT_EQ (static_cast<juce::int64> (manager.getNaValue (1)), 1234);
    // The listener is registered for 1 and 9 only, so the change of 19 is not counted and the
    // second call is the one for 9.
    ASSERT_EQ (listener.count(), 2);
    EXPECT_EQ (listener.calls[1].first, 9);

    // Without a processor the timer only stops itself.
    manager.timerCallback (Dwis_ParamsManager::stateChangedTimer);
    EXPECT_FALSE (manager.isTimerRunning (Dwis_ParamsManager::stateChangedTimer));

    manager.removeNaListener (&listener, 1);
    manager.removeNaListener (&listener, 9);
}

TEST (DwisParamsManager, OnlyAChangedSavedValueStartsTheStateTimer)
{
    struct Case
    {
        int id;
        juce::var value;
        bool starts;
    };

    // The comparison that decides about the timer has to respect type and content. For 443 the
    // default is the int 0: setting 0 again is no change, but false is, although both convert to
    // 0, because the state would then hold a bool.
    const Case cases[] {
        { 9, Dwis_ParamsManager::getNaDefault (9), false }, // the value it holds
        { 443, juce::var (0), false },
        { 443, juce::var (3), true },
        { 443, juce::var (false), true },                    // saved as another type
        { 416, Dwis_ParamsManager::getNaDefault (416), false },
        { 416, juce::var (juce::MemoryBlock (48, true)), true }, // same size, other bytes
    };

    for (const auto& c : cases)
    {
        // A new manager for each case gives a stopped timer and default values, so no case depends
        // on the one before.
        Dwis_ParamsManager manager (nullptr);
        manager.setNaParam (nullptr, c.id, c.value);
        EXPECT_EQ (manager.isTimerRunning (Dwis_ParamsManager::stateChangedTimer), c.starts) << c.id << " " << c.value.toString();
        // A plain == would accept the int 0 where false was set; equalsWithSameType proves the new
        // type was stored too.
        EXPECT_TRUE (manager.getNaValue (c.id).equalsWithSameType (c.value)) << c.id; // stored in every case
    }
}

TEST (DwisParamsManagerThreaded, ThreadBarrierAppliesAValueFromAnotherThreadOnTheMessageThread)
{
    Dwis_ParamsManager manager (nullptr);
    auto* barrier = manager.getThreadBarrier (443);
    ASSERT_NE (barrier, nullptr);

    std::thread writer ([barrier] { barrier->setValueFromAnyThread (juce::var (5)); });
    // Joining first makes the next check meaningful: the writer has finished, yet the value is
    // still 0 because nothing has pumped the message queue. It also keeps the barrier pointer from
    // being used after the manager is gone.
    writer.join();
    EXPECT_EQ (static_cast<int> (manager.getNaValue (443)), 0);

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return static_cast<int> (manager.getNaValue (443)) == 5; }));
    // A value that came through the barrier must count as a change of the state, just like a
    // direct setNaParam on the message thread.
    EXPECT_TRUE (manager.isTimerRunning (Dwis_ParamsManager::stateChangedTimer));
}
