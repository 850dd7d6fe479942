#pragma once

#include <array>
#include <vector>

/** The scales of the Dorrough LED display: for each of the five scale types ("40A", "40B", "40C",
    "280-D", "280-E") the levels at its bottom, middle and top, the borders of its colour zones, the
    map from a level to the number of LEDs it reaches, and the numbers written along the LEDs.

    A count c (0 .. 40) is the LED position a level reaches: LED k (0-based) belongs to count k + 1.
    The "40" types draw one arc, the "280" types two rows (one per channel). LED k lies in zone 1
    (green) below b1, in zone 2 (amber) from b1 to below b2 and from b3 to below b4, in zone 3 (red)
    from b2 to below b3 and from b4 to below b5. Plain functions; any thread. */
struct QSDW_DorroughScale
{
    static constexpr int numLeds = 40;
    static constexpr int numTypes = 5;
    static constexpr int numZones = 3;

    struct Type
    {
        float minDb, midDb, maxDb;
        std::array<int, 5> zoneBounds; // b1 .. b5
    };

    /** A number of the scale: its LED position and its value (dB). */
    struct Number
    {
        int position;
        int value;
    };

    static bool isValidType (int type) noexcept { return type >= 0 && type < numTypes; }

    /** The table of a valid type. */
    static const Type& typeTable (int type) noexcept;

    /** Types 3 and 4 ("280-D", "280-E") draw two rows. */
    static bool isTwoRowType (int type) noexcept { return type == 3 || type == 4; }

    /** The count of a level strictly between the type's bottom and top: linear from the bottom to the
        middle (count 20) and from the middle to the top (count 40), nearest whole count with ties to
        even; type 4 maps -57 .. -33 dB onto 9 LEDs, -33 .. -29 dB onto two, then 1 dB per LED. */
    static int mappedCount (int type, float db) noexcept;

    /** The count shown for a level: 0 at or below the bottom, 40 at or above the top, else mappedCount.
        A NaN reads as the bottom. */
    static int countOf (int type, float db) noexcept;

    /** The zone (0: green, 1: amber, 2: red) of LED k. */
    static int zoneOfLed (const Type& type, int led) noexcept;

    /** The lit LEDs of each zone for a bar that reaches count c. */
    static std::array<int, numZones> barLedsPerZone (const Type& type, int count) noexcept;

    /** The scale numbers of a type, from the bottom. */
    static const std::vector<Number>& numbers (int type);

    /** The extra turn (rad) of an arc type's number, beyond its LED position. */
    static float arcNudge (int type, const Number& number, bool isFirst) noexcept;
};
