/*
 * Converts a level in dB to a count of lit LEDs, splits that count into colour zones, and supplies
 * the printed numbers with their arc turns. A level goes through countOf, which settles NaN and
 * both ends, then mappedCount; the result suits barLedsPerZone. Limits and zone borders sit in one
 * table row per type, while the number lists, the turns and the curve of type 4 are written out
 * separately and must be kept in step by hand.
 */
#include "Dialwise/widgets/QSDW_DorroughScale.h"

#include <algorithm>
#include <cmath>

namespace
{

/** Nearest whole number, ties to even (the default rounding mode). */
int QSDW_DorroughScaleNearest (float x) noexcept
{
    return static_cast<int> (std::nearbyint (x));
}

int QSDW_DorroughScaleCeil (float x) noexcept
{
    return static_cast<int> (std::ceil (x));
}

// Positions are 0-based LEDs, one below the count: in type 0 a level of 0 dB reaches count 26 and
// its number stands at 25.
std::vector<QSDW_DorroughScale::Number> QSDW_DorroughScaleNumbersOf (int type)
{
    std::vector<QSDW_DorroughScale::Number> list;

    switch (type)
    {
        case 0:
            for (int p = 0; p <= 24; p += 2)
                list.push_back ({ p, -25 + p });

            for (int p = 25; p <= 35; ++p)
                list.push_back ({ p, p - 25 });

            list.push_back ({ 37, 12 });
            list.push_back ({ 39, 14 });
            break;

        case 1:
            for (int p = 0; p <= 34; p += 2)
                list.push_back ({ p, -36 + p });

            for (int p = 35; p <= 39; ++p)
                list.push_back ({ p, p - 36 });
            break;

        case 2:
            for (int p = 0; p <= 18; p += 2)
                list.push_back ({ p, -20 + p });

            for (int p = 19; p <= 29; ++p)
                list.push_back ({ p, p - 20 });

            for (const auto p : { 31, 33, 35, 37 })
                list.push_back ({ p, p - 20 });

            list.push_back ({ 39, 20 });
            break;

        case 3:
            for (int p = 0; p <= 38; p += 2)
                list.push_back ({ p, -39 + p });

            list.push_back ({ 39, 0 });
            break;

        case 4:
        {
            // Two LEDs per 6 dB down here; from position 10 on it is one LED per dB, starting at
            // -29.
            const int low[] = { -57, -51, -45, -39, -33 };

            for (int k = 0; k < 5; ++k)
                list.push_back ({ 2 * k, low[k] });

            for (int p = 10; p <= 38; p += 2)
                list.push_back ({ p, -29 + (p - 10) });

            list.push_back ({ 39, 0 });
            break;
        }

        default:
            break;
    }

    return list;
}

} // namespace

const QSDW_DorroughScale::Type& QSDW_DorroughScale::typeTable (int type) noexcept
{
    // Repeated 40s leave the later bands empty: type 1 has 25 green, 11 amber and 4 red LEDs and
    // no second amber or red band.
    static const std::array<Type, numTypes> types { {
        { -25.0f, -6.0f, 14.0f, { 12, 24, 27, 37, 40 } },
        { -36.0f, -17.0f, 3.0f, { 25, 36, 40, 40, 40 } },
        { -20.0f, -1.0f, 20.0f, { 10, 19, 22, 33, 40 } },
        { -39.0f, -20.0f, 0.0f, { 8, 18, 21, 31, 40 } },
        { -57.0f, -20.0f, 0.0f, { 20, 38, 40, 40, 40 } },
    } };

    return types[static_cast<size_t> (std::clamp (type, 0, numTypes - 1))];
}

int QSDW_DorroughScale::mappedCount (int type, float x) noexcept
{
    if (type == 4)
    {
        // Rounding up lights the first LED as soon as the level leaves the bottom: -56 dB gives
        // 0.375, so 1. The clamps of the four pieces meet at 9, 11 and 20, so the count never
        // drops as the level rises.
        if (x <= -33.0f)
            return std::clamp (QSDW_DorroughScaleCeil (0.375f * x + 21.375f), 0, 9);

        if (x <= -29.0f)
            return std::clamp (QSDW_DorroughScaleCeil (0.5f * x + 25.5f), 9, 11);

        if (x <= -20.0f)
            return std::clamp (QSDW_DorroughScaleNearest (x + 40.0f), 11, 20);

        return std::clamp (QSDW_DorroughScaleNearest (x + 40.0f), 20, 40);
    }

    const auto& t = typeTable (type);

    // Type 0 has 19 dB below the middle and 20 above it: -15.5 dB gives 9.5 * 20 / 19 = 10, and 0
    // dB gives 26.
    if (x <= t.midDb)
        return std::clamp (QSDW_DorroughScaleNearest ((x - t.minDb) * 20.0f / (t.midDb - t.minDb)), 0, 20);

    return std::clamp (QSDW_DorroughScaleNearest (20.0f + (x - t.midDb) * 20.0f / (t.maxDb - t.midDb)), 20, 40);
}

int QSDW_DorroughScale::countOf (int type, float db) noexcept
{
    const auto& t = typeTable (type);

    // NaN fails every ordered comparison, so it is tested by itself before it can reach the cast
    // to int, which is undefined for it.
    if (std::isnan (db) || db <= t.minDb)
        return 0;

    if (db >= t.maxDb)
        return numLeds;

    return mappedCount (type, db);
}

int QSDW_DorroughScale::zoneOfLed (const Type& type, int led) noexcept
{
    const auto& b = type.zoneBounds;

    if (led < b[0])
        return 0;

    if (led < b[1] || (led >= b[2] && led < b[3]))
        return 1;

    return 2;
}

std::array<int, QSDW_DorroughScale::numZones> QSDW_DorroughScale::barLedsPerZone (const Type& type, int count) noexcept
{
    const auto& b = type.zoneBounds;
    // Each running end starts at the one before, so the differences are the lit LEDs of each band.
    // Type 0 at count 30 gives the ends 12, 24, 27, 30, 30 and so 12 green, 15 amber and 3 red.
    // std::max keeps each upper limit from falling below the lower one, which std::clamp does not
    // allow.
    const auto c1 = std::clamp (count, 0, b[0]);
    const auto c2 = std::clamp (count, c1, std::max (c1, b[1]));
    const auto c3 = std::clamp (count, c2, std::max (c2, b[2]));
    const auto c4 = std::clamp (count, c3, std::max (c3, b[3]));
    const auto c5 = std::clamp (count, c4, std::max (c4, b[4]));
    return { c1, (c2 - c1) + (c4 - c3), (c3 - c2) + (c5 - c4) };
}

const std::vector<QSDW_DorroughScale::Number>& QSDW_DorroughScale::numbers (int type)
{
    static const std::array<std::vector<Number>, numTypes> tables { QSDW_DorroughScaleNumbersOf (0), QSDW_DorroughScaleNumbersOf (1),
                                                                    QSDW_DorroughScaleNumbersOf (2), QSDW_DorroughScaleNumbersOf (3),
                                                                    QSDW_DorroughScaleNumbersOf (4) };
    return tables[static_cast<size_t> (std::clamp (type, 0, numTypes - 1))];
}

float QSDW_DorroughScale::arcNudge (int type, const Number& number, bool isFirst) noexcept
{
    // Small turns that keep the figures clear of each other where the numbers step by one.
    auto nudge = isFirst ? 0.0f : 0.0047123893f;
    const auto v = number.value;

    // Matched on the exact value, so a changed number list needs these cases checked; types 3 and
    // 4 get only the base turn.
    if (type == 0)
        nudge += v == -1 ? -0.0070685833f : v == 10 ? 0.0047123893f : 0.0f;
    else if (type == 1)
        nudge += v == -1 ? -0.0047123893f : v == -2 ? -0.011309735f : v == -4 ? -0.0056548673f : 0.0f;
    else if (type == 2)
        nudge += v == -1 ? -0.0047123893f : v == -2 ? -0.0084823f : v == -4 ? -0.00424115f : 0.0f;

    return nudge;
}
