// The NA table of the main plug-in: names, defaults, ranges, persisted and global ids.

#include "Dialwise/Dwis_ParamsManager.h"

#include "Dialwise/hid/PackedBandGroup.h"
#include "shared/link/NodeEntry.h"

#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <vector>

namespace
{

/** Inclusive id span. */
struct Span
{
    int first;
    int last;
};

// Naming Span in the first element is what selects this overload; a list of bare numbers goes to
// the int one below. Both ends count, so { 3, 6 } matches 3, 4, 5 and 6, and a single id needs the
// same number twice.
bool isIn (int id, std::initializer_list<Span> spans) noexcept
{
    for (const auto& span : spans)
        if (id >= span.first && id <= span.last)
            return true;

    return false;
}

// Suits scattered ids, where spans would repeat each number. Both overloads search linearly,
// allocate nothing and return false for an empty list.
bool isIn (int id, std::initializer_list<int> ids) noexcept
{
    for (const auto candidate : ids)
        if (id == candidate)
            return true;

    return false;
}

//==============================================================================
std::vector<juce::String> buildNames()
{
    // An id is nothing but the position of its name in this vector. The defaults, ranges,
    // persisted and global lists below address parameters by that number, so a name inserted or
    // removed in the middle shifts every later id and makes those lists point at the wrong
    // parameters.
    std::vector<juce::String> names;
    names.reserve (Dwis_ParamsManager::numNaParams);

    // Each call hands out the next free id, so the nesting of the loops below decides the
    // numbering: the innermost loop varies fastest. The range comments between the blocks are the
    // check to keep when editing.
    const auto add = [&names] (const juce::String& name) { names.push_back (name); };
    const auto addAll = [&add] (std::initializer_list<const char*> list)
    {
        for (const auto* name : list)
            add (name);
    };
    const auto number = [] (int n) { return juce::String (n); };

    // 0-23
    addAll ({ "IS CONNECTED", "CONNECTED DEV SN", "SHOULD BE CONNECTED", "CAN UNDO", "CAN REDO", "CAN PASTE",
              "IS MOUSE OVER EDITOR", "EDITOR SIZE", "SNAPSHOT VISIBLE", "SELECTED PRESET", "HINTS VISIBLE",
              "HINT DESCRIPTION", "AUTOMATABLE PARAM ID", "NON AUTOMATABLE PARAM ID",
              "AUDIO PROCESSOR SAMPLE RATE", "SYSTEM EXT IO" });
    addAll ({ "SCREEN METER TYPE LEFT", "SCREEN METER TYPE RiGHT", "SCREEN BRIGHTNESS", "CLOCK DATA",
              "CLOCK COUNTER", "CLOCK COLOUR", "CLOCK ALARM COLOUR", "CLOCK ALARM" });

    // 24-35
    for (const auto* side : { "SCR-L", "SCR-R" })
        for (const auto* item : { "MODE", "SD COLOR", "SHOW OVERS", "SHOW PEAKS", "SHOW DBFS", "ITUR" })
            add (juce::String ("KMRT CFG ") + item + " " + side);

    // 36-67
    for (const auto* side : { "SCR-L", "SCR-R" })
        for (const auto* item : { "EXTRAS LEFT OVERS", "EXTRAS RIGHT OVERS", "EXTRAS LEFT WIDGET RMS",
                                  "EXTRAS RIGHT WIDGET CREAST", "PEAK LEVEL 0", "PEAK LEVEL 1", "RMS LEVEL 0",
                                  "RMS LEVEL 1", "PEAK HOLD LEVEL 0", "PEAK HOLD LEVEL 1", "PEAK HOLD LEVEL 2",
                                  "PEAK HOLD LEVEL 3", "CLIP 0", "CLIP 1", "CLIP 2", "CLIP 3" })
            add (juce::String ("KMRT DATA ") + item + " " + side);

    // 68-147
    for (int group = 1; group <= 4; ++group)
        for (const auto* field : { "NAME", "RGB", "SCALE LABEL", "RMS", "STEREO" })
            for (int k = 0; k < 4; ++k)
                add ("LEVEL CFG " + number (group) + " " + field + " " + number (k));

    // 148-243
    for (const auto* side : { "L", "R" })
        for (const auto* what : { "LEVEL", "PEAK", "CLIP" })
            for (int n = 1; n <= 16; ++n)
                add ("LEVEL DATA " + juce::String (n).paddedLeft ('0', 2) + " " + what + " SCR-" + side);

    // 244-287: pairs, the even id for the left screen
    for (const auto* item : { "RANGE", "TRUE PEAK", "MOMENTARY VALUE", "SHORT-TERM VALUE", "LONG-TERM (INTEGRATED)",
                              "LONG-TERM MIN VALUE", "LONG-TERM MAX VALUE", "OVER SHORT-TERM LIMIT",
                              "UNDER SHORT-TERM LIMIT", "MOMENTARY PEAK", "DBTP PEAK", "MESSAGE A", "MESSAGE B",
                              "NUMBERS COLOR", "WARNING COLOR", "INTEGRAL WARNING", "UNIT", "EBU SCALE",
                              "SHOW RELATIVE VALUES [LU]", "TRUE PEAK WARNING", "SHOW LRA", "ENABLE WARN MESSAGE" })
        for (const auto* side : { "SCR-L", "SCR-R" })
            add (juce::String ("LUFS ") + item + " " + side);

    // 288-299
    for (const auto* side : { "SCR-L", "SCR-R" })
        for (const auto* item : { "SCALE", "RGB", "WARN RGB", "SD COLOR", "SHOW PEAKS", "MODE" })
            add (juce::String ("RTA CFG ") + item + " " + side);

    // 300-303
    for (int n = 1; n <= 4; ++n)
        add ("RTA DATA " + number (n) + " LEVEL/PEAK/CLIP/WARN");

    // 304-329
    for (const auto* side : { "L", "R" })
    {
        // A side takes 13 consecutive ids, eight data cells and then five settings. The left one
        // has 304-311 and 312-316, the right one 317-324 and 325-329, so a right id is its left
        // counterpart plus 13.
        for (int k = 0; k < 8; ++k)
            add ("CORR DATA " + number (k) + " - SCR " + side);

        for (const auto* item : { "CORR RGB", "CORR WARN RGB", "CORR PHASE", "CORR SHOW PHASE", "CORR SD COLOR" })
            add (juce::String (item) + " SCR " + side);
    }

    // 330-346
    for (const auto* side : { "LEFT", "RIGHT" })
        for (int k = 0; k < 4; ++k)
        {
            // Name and colour alternate, so names fall on even ids and colours on odd ones: 330 +
            // 8 * side + 2 * k for the name. Name 0 of the right side is therefore 338, and its
            // colour 339.
            add ("VU CFG NAME " + number (k) + " " + side);
            add ("VU CFG RGB " + number (k) + " " + side);
        }
    // A single id, 346, without a right-hand partner, so the blocks after it no longer start on an
    // even id.
    add ("VU CFG STYLE SCR LEFT");

    // 347-354
    for (const auto* side : { "LEFT", "RIGHT" })
        for (int k = 0; k < 4; ++k)
            add ("VU LEVEL " + number (k) + " " + side);

    // 355-360
    addAll ({ "DORROUGH CFG NAME 0 LEFT", "DORROUGH CFG NAME 0 RIGHT", "DORROUGH CFG RGB 0 LEFT",
              "DORROUGH CFG RGB 0 RIGHT", "DORROUGH CFG TYPE 1 LEFT", "DORROUGH CFG TYPE 1 RIGHT" });

    // 361-368
    for (const auto* side : { "LEFT", "RIGHT" })
        for (const auto* which : { "LOWER LEDS A", "HIGHER LEDS A", "LOWER LEDS B", "HIGHER LEDS B" })
            add (juce::String ("DORROUGH LEVEL - ") + which + " - " + side);

    // 369-386
    for (const auto* side : { "SCREEN-L", "SCREEN-R" })
        for (const auto* item : { "PLAY", "AUTO PLAY", "PROPERTY BUTTON", "TARGET", "SHORT MIN", "SHORT MAX", "DBTP LIMIT" })
            add (juce::String ("LUFS ") + item + " " + side);
    // These four come after both sides' seven items instead of inside the loop, so the distance of
    // 7 between left and right (369 and 376) does not hold here: the pairs are 383 with 385 and
    // 384 with 386.
    addAll ({ "LUFS INTEGRATION TIME SCREEN-L", "LUFS HOLD ALL WARNINGS SCREEN-L", "LUFS INTEGRATION TIME SCREEN-R",
              "LUFS HOLD ALL WARNINGS SCREEN-R" });

    // 387-397
    addAll ({ "WINDOW K-METER PEAK HOLD TIME", "VU1 REFERENCE SHIFT", "VU2 REFERENCE SHIFT", "PPM REFERENCE SHIFT",
              "DBFS METER - SHOW HOLD PEAK NEEDLE", "DBFS METER - SHOW RMS NEEDLE", "DBFS METER - SHOW TEXT VALUES",
              "DAW PLAYHEAD BAR POSITION IN QUARTER NOTES", "DAW PLAYHEAD TIME POSITION IN SECONDS",
              "CLOCK STOPPER START", "CLOCK STOPPER RESET" });

    // 398-437
    const auto nodeEntry = [&add] (const juce::String& source, const char* side)
    {
        add ("SHM NODE ENTRY - " + source + " - SCR-" + side);
    };
    nodeEntry ("K-METER", "L");
    nodeEntry ("K-METER", "R");
    // The side is the outer loop: 400-407 are the eight left entries, 408-415 the right ones.
    for (const auto* side : { "L", "R" })
        for (int n = 1; n <= 8; ++n)
            nodeEntry ("LEVELS " + number (n), side);
    // Grouped by side, not by input: 416 and 417 are A and B of the left screen, 418 and 419 those
    // of the right.
    nodeEntry ("LUFS A", "L");
    nodeEntry ("LUFS B", "L");
    nodeEntry ("LUFS A", "R");
    nodeEntry ("LUFS B", "R");
    // Here the sides alternate within each source, unlike the LUFS entries before: RTA is 420 and
    // 421, and CORRELATION L ends the run with 426 and 427.
    for (const auto* source : { "RTA", "CORRELATION S", "CORRELATION M", "CORRELATION L" })
    {
        nodeEntry (source, "L");
        nodeEntry (source, "R");
    }
    for (const auto* side : { "L", "R" })
        for (int n = 1; n <= 4; ++n)
            nodeEntry ("QUADRO VU " + number (n), side);
    nodeEntry ("DORROUGH", "L");
    nodeEntry ("DORROUGH", "R");

    // 438-451
    addAll ({ "SHOW METER CONTROLS", "WINDOW METER WIDGET RMS IN", "WINDOW METER WIDGET CREST FACTOR IN",
              "ALWAYS SHOW WIDGET", "OPEN AUDIO PLAYER", "AUDITION ID", "PEAK FALL RATE", "PEAK FALL TIME" });
    // Three left and right pairs, 446-451. The plug-in constructor listens to these six through a
    // separate loop, because a trigger counts by its change and not by its value.
    addAll ({ "RESET LUFS TRIGGER - SCR L", "RESET LUFS TRIGGER - SCR R", "RESET LUFS TRUE PEAK TRIGGER - SCR L",
              "RESET LUFS TRUE PEAK TRIGGER - SCR R", "RESET LUFS MOMENTARY TRIGGER - SCR L",
              "RESET LUFS MOMENTARY TRIGGER - SCR R" });

    // 452-467
    for (const auto* side : { "L", "R" })
        for (int n = 1; n <= 8; ++n)
            add ("LEVEL " + number (n) + " - RESET - SCR " + side);

    // 468-484
    add ("IS METER CHOOSER PANEL OPENED");
    // Names fill 469-476 and colours 477-484, so the colour of a node is the id of its name plus
    // 8. The K-METER name of the left screen is 469, its colour 477.
    for (const auto* what : { "NAME", "COLOUR" })
        for (const auto* meter : { "K-METER", "LUFS", "RTA", "CORR" })
            for (const auto* side : { "L", "R" })
                add (juce::String (meter) + " NODE " + what + " - SCR " + side);

    // 485-511
    addAll ({ "VU SCREEN VARIANT (SINGLE/QUAD) - SCR L", "VU SCREEN VARIANT (SINGLE/QUAD) - SCR R",
              "CORRELATION SCREEN VARIANT (30/10/3) - SCR L", "CORRELATION SCREEN VARIANT (30/10/3) - SCR R",
              "LUFS SCREEN VARIANT (SMALL/LARGE) - SCR L", "LUFS SCREEN VARIANT (SMALL/LARGE) - SCR R" });
    addAll ({ "DWIS CHOOSER LAYOUT BAR POSITION", "DWIS CHOOSER SORT NODES BY NAME", "DWIS VU TEXT VALUES - KEEP MAX",
              "NODE ENTRY OF SINGLE VU - SCR L", "NODE ENTRY OF SINGLE VU - SCR R", "SCREEN METER TYPES ARRAY - SCR L",
              "SCREEN METER TYPES ARRAY - SCR R", "CLOCK TIME FORMAT 12/24", "CLOCK DURATION OF THE SESSION",
              "CLOCK ALARM THRESHOLD", "NE-SHM SLOT - SCR-L", "NE-SHM SLOT - SCR-R", "IS DWIS PREPARED TO PLAY",
              "LAST TIME DEVICE CONNECTION", "DORROUGH PEAK HOLD TIME ID", "DORROUGH REFERENCE SHIFT",
              "DORROUGH RESET PEAK HOLD", "DIALWISE IS POWERED DC", "SINGLE VU SPAN SCREEN OWNER",
              "SAVED METER TYPE - SCR L", "SAVED METER TYPE - SCR R" });

    // Catches a wrong total in debug builds only. Two names swapped, or one dropped and another
    // added elsewhere, keep the count and pass unnoticed.
    jassert (names.size() == static_cast<std::size_t> (Dwis_ParamsManager::numNaParams));
    return names;
}

const std::vector<juce::String>& naNames()
{
    // Built on the first call and kept until the program ends; the language makes this
    // initialisation thread-safe, so callers may hold the returned reference.
    static const auto names = buildNames();
    return names;
}

const std::unordered_map<juce::String, int>& naIdsByName()
{
    // The index is derived from naNames(), so the two cannot disagree, and the call inside makes
    // sure that the names exist first.
    static const auto ids = []
    {
        std::unordered_map<juce::String, int> map;

        // The first id of a name wins, should two ever share one.
        for (std::size_t id = 0; id < naNames().size(); ++id)
            map.emplace (naNames()[id], static_cast<int> (id));

        return map;
    }();

    return ids;
}

//==============================================================================
juce::var colour (std::uint32_t argb)
{
    // Colours are held as the 32-bit ARGB pattern in an int.
    return juce::var (static_cast<int> (argb));
}

// The bytes are copied into a block that the var then takes over, so the result does not depend on
// the lifetime of the list.
juce::var binary (std::initializer_list<std::uint8_t> bytes)
{
    juce::MemoryBlock block;
    for (const auto b : bytes)
        block.append (&b, 1);
    return juce::var (std::move (block));
}

// Builds a new array for each call. Copies of a juce::var that holds an array share its contents,
// so one array kept for several ids would let a change to one show up in the others.
juce::var intArray (int count)
{
    juce::Array<juce::var> values;
    for (int i = 0; i < count; ++i)
        values.add (0);
    return juce::var (values);
}

juce::var rtaBandCells()
{
    // Fifteen cells of three bytes make 45 bytes for one id, so the four ids 300-303 together hold
    // 60 cells.
    constexpr int cells = 15;
    juce::MemoryBlock block (3 * cells, true);

    for (int i = 0; i < cells; ++i)
        Dwis_ParamsManager::initRtaBandCell (static_cast<std::uint8_t*> (block.getData()) + 3 * i);

    return juce::var (std::move (block));
}

juce::var localClockData()
{
    // The time is read once, so the hour and the minute belong together even when the hour turns
    // between the two getters.
    const auto now = juce::Time::getCurrentTime();
    // The hour sits above the low byte and the minute in it: 14:35 becomes 14 * 256 + 35 = 3619.
    // Dividing by 256 gives the hour back, and the remainder is the minute.
    return juce::var (now.getHours() * 256 + now.getMinutes());
}

} // namespace

//==============================================================================
juce::String Dwis_ParamsManager::getNaName (int id)
{
    // Checked before the table is indexed, since the vector access below checks nothing itself. An
    // id outside the table yields an empty string.
    if (! juce::isPositiveAndBelow (id, numNaParams))
        return {};

    return naNames()[static_cast<std::size_t> (id)];
}

// The whole name must match, upper and lower case included. An unknown name gives -1, which the
// functions taking an id treat as out of range.
int Dwis_ParamsManager::findNaId (const juce::String& name)
{
    const auto& ids = naIdsByName();
    const auto found = ids.find (name);
    return found != ids.end() ? found->second : -1;
}

// The tests run from top to bottom and the first match returns, so an id added to two lists takes
// the earlier one. The type of the var is part of the default: false, 0 and 0.0 are kept apart on
// purpose by separate lists.
juce::var Dwis_ParamsManager::getNaDefault (int id)
{
    // The same -1 is also the regular default of some valid ids, such as 12 and 13, so a caller
    // cannot recognise an invalid id by this result.
    if (! juce::isPositiveAndBelow (id, numNaParams))
        return juce::var (-1);

    if (isIn (id, { Span { 0, 0 }, { 3, 6 }, { 8, 8 }, { 10, 10 }, { 23, 23 }, { 48, 51 }, { 64, 67 }, { 180, 195 },
                    { 228, 243 }, { 274, 275 }, { 282, 287 }, { 384, 384 }, { 386, 386 }, { 396, 397 },
                    { 441, 442 }, { 446, 467 }, { 503, 503 }, { 507, 508 } }))
        return juce::var (false);

    if (isIn (id, { Span { 2, 2 }, { 25, 28 }, { 31, 34 }, { 84, 87 }, { 104, 107 }, { 124, 127 }, { 144, 147 },
                    { 280, 281 }, { 291, 292 }, { 297, 298 }, { 315, 316 }, { 328, 329 }, { 370, 370 },
                    { 377, 377 }, { 391, 393 }, { 438, 438 }, { 468, 468 }, { 493, 493 } }))
        return juce::var (true);

    if (id == 7)
        return juce::var (1.0);
    if (id == 9)
        return juce::var ("Default");
    if (id == 11)
        return juce::var (juce::String());
    if (isIn (id, { Span { 12, 13 }, { 469, 484 }, { 509, 509 } }))
        return juce::var (-1);
    if (id == 14)
        return juce::var (44100.0);
    if (id == 18)
        return juce::var (50);
    // The one default that depends on the moment of the call: two calls a minute apart differ, so
    // it must not be compared with an earlier result to see whether the value was changed.
    if (id == 19)
        return localClockData();

    // With full alpha the top bit is set, so the stored int is negative: 0xFF6FEA1F is held as
    // -9442785.
    if (isIn (id, { 21, 331, 341 }))
        return colour (0xFF6FEA1F);
    if (isIn (id, { 22, 72, 92, 112, 132, 272, 273, 290, 296, 313, 326, 333, 339, 357, 358 }))
        return colour (0xFFEF4206);
    // The four levels groups repeat one palette. A group spans 20 ids, so colour 1 is 73, 93, 113
    // and 133, with colour 0 in the list above and colours 2 and 3 in the lists below.
    if (isIn (id, { 73, 93, 113, 133 }))
        return colour (0xFFECE80E);
    if (isIn (id, { 74, 94, 114, 134 }))
        return colour (0xFF0BAFEC);
    if (isIn (id, { 75, 95, 115, 135, 337, 343 }))
        return colour (0xFFEF07C3);
    if (isIn (id, { 270, 271 }))
        return colour (0xFFF3C80C);
    if (isIn (id, { 289, 295 }))
        return colour (0xFF26E853);
    if (isIn (id, { 312, 325 }))
        return colour (0xFF362AF0);
    if (isIn (id, { 335, 345 }))
        return colour (0xFF0E8BEF);

    if (isIn (id, { 38, 54 }))
        return juce::var (-70.0);
    if (isIn (id, { Span { 39, 39 }, { 55, 55 }, { 244, 257 }, { 375, 375 }, { 382, 382 }, { 440, 440 } }))
        return juce::var (0.0);
    if (isIn (id, { Span { 40, 47 }, { 56, 63 }, { 439, 439 } }))
        return juce::var (-120.0);

    if (isIn (id, { Span { 68, 71 }, { 88, 91 }, { 108, 111 }, { 128, 131 } }))
        return juce::var ("---");

    // Scale labels of the levels meters: four steps of 6 dB per group, the second group continuing
    // where the first one ends.
    if (isIn (id, { Span { 76, 79 }, { 116, 119 } }))
        return juce::var (-6 * ((id - 76) % 40));
    // The remainder by 40 folds the fourth group onto the second: id 98 gives -24 - 6 * 2 = -36,
    // and id 137 gives 41 % 40 = 1 and so -30.
    if (isIn (id, { Span { 96, 99 }, { 136, 139 } }))
        return juce::var (-24 - 6 * ((id - 96) % 40));

    if (isIn (id, { Span { 164, 179 }, { 212, 227 } }))
        return juce::var (-200.0);
    if (isIn (id, { Span { 262, 265 }, { 347, 354 } }))
        return juce::var (-100.0);
    if (isIn (id, { 266, 267 }))
        return juce::var ("00:00:00:0");
    if (isIn (id, { 268, 269 }))
        return juce::var ("READY");
    if (isIn (id, { 278, 279, 444, 498 }))
        return juce::var (1);

    if (isIn (id, { 288, 294 }))
        return binary ({ 0x00, 0xF4, 0xE8, 0xDC, 0xD0, 0xC4, 0xB8, 0xAC, 0xA0 }); // 0, -12, ..., -96 dB
    if (isIn (id, { Span { 300, 303 } }))
        return rtaBandCells();
    // Eight ids per screen, each holding one packed group. The value is passed as a 64-bit integer
    // because a plain int would cut off the upper half.
    if (isIn (id, { Span { 304, 311 }, { 317, 324 } }))
        return juce::var (static_cast<juce::int64> (PackedBandGroup::uniform (150).toInt64()));

    if (isIn (id, { 314, 327 }))
        return juce::var (0.5);
    // Names sit on even ids, so halving the distance from 330 counts them: 330 gives TRACK 1, 336
    // TRACK 4, and the right side goes on with 338 as TRACK 5 up to 344 as TRACK 8.
    if (isIn (id, { 330, 332, 334, 336, 338, 340, 342, 344 }))
        return juce::var ("TRACK " + juce::String ((id - 330) / 2 + 1));
    if (id == 346)
        return juce::var (2);
    if (id == 355)
        return juce::var ("Dorrough L");
    if (id == 356)
        return juce::var ("Dorrough R");
    if (isIn (id, { Span { 361, 368 } }))
        return juce::var (-180.0);
    if (isIn (id, { 372, 379 }))
        return juce::var (-23.0);
    if (isIn (id, { 373, 380 }))
        return juce::var (-30.0);
    if (isIn (id, { 374, 381 }))
        return juce::var (-12.0);
    if (id == 394)
        return intArray (4);
    if (id == 395)
        return intArray (5);
    // An empty entry goes through the same conversion as a real one, so a reader finds one format
    // whether or not a node was ever chosen.
    if (isIn (id, { Span { 398, 437 }, { 494, 495 }, { 501, 502 } }))
        return juce::NodeEntry::toNaValue (juce::NodeEntry {});
    if (isIn (id, { 485, 486 }))
        return juce::var (4);
    // The float widened to double is about 0.3000000119, not 0.3. An equality test against the
    // double literal 0.3 would fail.
    if (id == 491)
        return juce::var (static_cast<double> (0.3f));
    if (isIn (id, { 496, 497 }))
        return intArray (1);
    if (id == 499)
        return juce::var (480);
    if (id == 500)
        return juce::var (15);
    // The start of the Unix epoch as text. The conversion writes local time with its offset, so
    // the string differs between time zones although the instant is the same.
    if (id == 504)
        return juce::var (juce::Time (0).toISO8601 (false));

    // Whatever no list above names gets an int zero. CONNECTED DEV SN (id 1) ends here, and
    // attachHidDevice takes a serial of zero to mean that no particular unit is wanted.
    return juce::var (0);
}

namespace
{

/** The range the table lists for the id; nothing for ids without one. */
std::optional<juce::NormalisableRange<double>> listedNaRange (int id)
{
    // An interval of 0 means a continuous range without steps. The interval also matters to
    // isChoiceNaId, which accepts exactly 1.0.
    const auto range = [] (double start, double end, double interval)
    {
        return std::optional<juce::NormalisableRange<double>> (std::in_place, start, end, interval);
    };

    if (! juce::isPositiveAndBelow (id, Dwis_ParamsManager::numNaParams))
        return std::nullopt;

    if (id == 7)
        return range (0.5, 2.0, 0.01);
    // The current and the saved screen types share one range and have to stay alike. Its width of
    // 17 is also the limit in isChoiceNaId, so a further screen type means changing both places.
    if (isIn (id, { 16, 17, 510, 511 }))
        return range (0.0, 17.0, 1.0);
    if (id == 18)
        return range (0.0, 100.0, 0.1);
    if (isIn (id, { 24, 30, 293, 299, 387, 444, 445, 487, 488, 492, 505 }))
        return range (0.0, 2.0, 1.0);
    // The levels meters' modes (80-83, 100-103, 120-123, 140-143: 0 peak, 1 RMS) are choices like
    // their stereo flags beside them.
    if (isIn (id, { Span { 25, 29 }, { 31, 35 }, { 48, 51 }, { 64, 67 }, { 80, 87 }, { 100, 107 }, { 120, 127 },
                    { 140, 147 }, { 180, 195 }, { 228, 243 }, { 274, 287 }, { 291, 292 }, { 297, 298 },
                    { 498, 498 } }))
        return range (0.0, 1.0, 1.0);
    if (isIn (id, { 36, 37, 52, 53 }))
        return range (0.0, 1000.0, 1.0);
    if (isIn (id, { 38, 54 }))
        return range (-70.0, 0.0, 0.1);
    if (isIn (id, { 39, 55 }))
        return range (0.0, 20.0, 0.1);
    if (isIn (id, { Span { 40, 47 }, { 56, 63 } }))
        return range (-120.0, 10.0, 0.1);
    // These limits cover an unsigned 32-bit colour, while the stored int is signed and negative
    // for an opaque one. That mismatch is why the ids are listed again in isRangeOnlyAdvice.
    if (isIn (id, { Span { 72, 75 }, { 92, 95 }, { 112, 115 }, { 132, 135 } }))
        return range (0.0, 4294967295.0, 1.0);
    if (isIn (id, { Span { 76, 79 }, { 96, 99 }, { 116, 119 }, { 136, 139 } }))
        return range (-90.0, -1.0, 1.0);
    if (isIn (id, { Span { 148, 179 }, { 196, 227 } }))
        return range (-90.0, 0.0, 0.1);
    if (isIn (id, { Span { 244, 257 }, { 262, 265 } }))
        return range (-100.0, 100.0, 0.2);
    if (isIn (id, { Span { 258, 261 } }))
        return range (0.0, 2147483647.0, 1.0);
    if (isIn (id, { 289, 290, 295, 296, 331, 333, 335, 337, 339, 341, 343, 345, 357, 358 }))
        return range (0.0, 16777215.0, 1.0);
    if (isIn (id, { 346, 369, 376, 383, 385, 489, 490 }))
        return range (0.0, 3.0, 1.0);
    if (isIn (id, { Span { 347, 354 } }))
        return range (-20.0, 20.0, 0.0);
    if (isIn (id, { 359, 360, 485, 486 }))
        return range (0.0, 4.0, 1.0);
    if (isIn (id, { Span { 361, 368 } }))
        return range (-180.0, 180.0, static_cast<double> (0.1f));
    if (isIn (id, { 371, 378 }))
        return range (0.0, 5.0, 1.0);
    if (isIn (id, { 372, 379 }))
        return range (-33.0, -9.0, 0.1);
    if (isIn (id, { 373, 380 }))
        return range (-90.0, -15.0, 0.1);
    if (isIn (id, { 374, 381 }))
        return range (-36.0, -12.0, 0.1);
    if (isIn (id, { 375, 382 }))
        return range (-8.0, 0.0, 0.1);
    // Steps of 1 over a width of 50 make these amounts, not choices, by the test in isChoiceNaId.
    if (isIn (id, { Span { 388, 390 } }))
        return range (-20.0, 30.0, 1.0);
    if (id == 443)
        return range (0.0, 7.0, 1.0);
    if (id == 491)
        return range (0.25, 0.75, 0.00001);
    if (id == 499)
        return range (0.0, 1440.0, 1.0);
    // Fails the choice test twice, by its step of 5 and by its width. The default of 15 lies on a
    // step.
    if (id == 500)
        return range (0.0, 1440.0, 5.0);
    if (id == 506)
        return range (-20.0, 20.0, 1.0);
    if (id == 509)
        return range (-1.0, 1.0, 1.0);

    // No range is a different answer from a wide one: getNaRange replaces it with 0 to 1, while
    // getLoadRange and isChoiceNaId need to see that nothing is listed.
    return std::nullopt;
}

/** Ids whose listed range describes no stored value: colours are held as the 32-bit ARGB pattern in
    an int (negative for an opaque colour), and the levels scale labels are signed dB that their
    readers take by magnitude (their defaults lie outside the range). */
bool isRangeOnlyAdvice (int id) noexcept
{
    // Each span joins four colours and the four scale labels after them, 72-75 and 76-79 in the
    // first group. A new colour id with a listed range has to be added here too, or its negative
    // values count as out of range.
    return isIn (id, { Span { 72, 79 }, { 92, 99 }, { 112, 119 }, { 132, 139 } })
        || isIn (id, { 289, 290, 295, 296, 331, 333, 335, 337, 339, 341, 343, 345, 357, 358 });
}

} // namespace

// Gives a usable range for whatever id it gets, 0 to 1 without steps if none is listed. It also
// returns the ranges that are only advice, so stored values should be limited by getLoadRange
// instead.
juce::NormalisableRange<double> Dwis_ParamsManager::getNaRange (int id)
{
    return listedNaRange (id).value_or (juce::NormalisableRange<double> (0.0, 1.0, 0.0));
}

std::optional<juce::Range<double>> Dwis_ParamsManager::getLoadRange (int id)
{
    // Has to come before the look-up, because these ids do have a listed range. Limiting the
    // default of id 289, a negative int, to 0 to 16777215 would turn it into 0 and lose the
    // colour.
    if (isRangeOnlyAdvice (id))
        return std::nullopt;

    // Only the two ends are passed on; the interval is dropped, so a value between two steps is
    // still within the range.
    if (const auto range = listedNaRange (id))
        return range->getRange();

    return std::nullopt;
}

// By range alone, id 16 (0 to 17) passes, id 506 (-20 to 20) is too wide and id 18 fails by its
// step of 0.1. The kind of the id must be a number as well.
bool Dwis_ParamsManager::isChoiceNaId (int id)
{
    const auto range = listedNaRange (id);

    // A whole-number range of at most 18 values (the screen types 0..17) holds choices: screen types,
    // styles, scales, variants, modes and flags. Wider whole-number ranges are amounts (minutes, dB,
    // counts), where the nearest end is the sound reading of a value beyond it.
    return range.has_value() && ! isRangeOnlyAdvice (id) && kindOfNaId (id).kind == juce::QsSavedStateReader::Kind::number
        && range->interval == 1.0 && range->end - range->start <= 17.0;
}

// The gaps are deliberate parts of the list: the meter data (36-67, 148-243, 347-354), the play
// states 369 and 376 and the reset triggers 446-451 stay out. Merging neighbouring spans would
// start saving such values.
bool Dwis_ParamsManager::isPersistedNaId (int id) noexcept
{
    return isIn (id, { Span { 7, 10 }, { 14, 14 }, { 16, 18 }, { 20, 35 }, { 68, 147 }, { 244, 265 }, { 270, 288 },
                       { 291, 294 }, { 297, 299 }, { 312, 313 }, { 315, 316 }, { 325, 326 }, { 328, 346 },
                       { 355, 360 }, { 370, 375 }, { 377, 393 }, { 396, 396 }, { 398, 441 }, { 443, 445 },
                       { 468, 468 }, { 485, 502 }, { 504, 506 }, { 509, 511 } });
}

// Independent of isPersistedNaId: id 1 is global but not in the persisted list, while the other
// seven are in both. Adding an id here does not add it there.
bool Dwis_ParamsManager::isGlobalNaId (int id) noexcept
{
    return isIn (id, { 1, 7, 10, 21, 22, 491, 498, 504 });
}

// Writes exactly three bytes, so the caller must provide that many from the given address on;
// rtaBandCells steps through its block by three for this reason.
void Dwis_ParamsManager::initRtaBandCell (std::uint8_t* cell) noexcept
{
    // Little-endian 0x1F8F: level and held peak at position 399 (the floor), clip and warn clear.
    cell[0] = 0x8F;
    cell[1] = 0x1F;
    // The cell read as 24 bits is 0x031F8F. Its low nine bits are 0x18F, the level at 399; the
    // next nine, 0x031F8F >> 9, are 399 again for the peak and reach into this byte, whose upper
    // six bits stay zero.
    cell[2] = 0x03;
}
