/*
 * Feeds numbered screen parameters to the mapper functions and checks which settings field each
 * one changes. A mapper returns true when the number is one of its own and false otherwise,
 * leaving the settings as they were. The left and right screens use different numbers for the same
 * field, so the tests compare both sides, the numbers just outside the accepted ones, and the
 * cutting of texts to their fixed size.
 */
#include "Dialwise/link/ScreenSettingsMappers.h"

#include <gtest/gtest.h>

TEST (ScreenSettingsMappers, LoudnessParametersOfEitherSideFillTheirFields)
{
    juce::ShmLufsSettings left, right;

    // One field with its number on either side, a value to send and a check that the field
    // received it. The check is a plain function pointer, so its lambda can't capture anything.
    struct Case
    {
        int leftId, rightId;
        juce::var value;
        bool (*check) (const juce::ShmLufsSettings&);
    };

    // The first text has 16 characters and loses one, because the field keeps 15 bytes and a
    // closing zero. The two colours arrive as a negative int and as a positive 64-bit value; both
    // must end as the same 32 bits.
    const Case cases[] = {
        { 266, 267, "Sixteen chars!!!", [] (const auto& r) { return r.messageAText() == "Sixteen chars!!"; } },
        { 268, 269, "READY", [] (const auto& r) { return r.messageBText() == "READY"; } },
        { 270, 271, juce::var (static_cast<int> (0xFFF3C80Cu)), [] (const auto& r) { return r.numbersColour == static_cast<std::int32_t> (0xFFF3C80Cu); } },
        { 272, 273, juce::var (static_cast<juce::int64> (0xFFEF4206u)), [] (const auto& r) { return r.warningColour == static_cast<std::int32_t> (0xFFEF4206u); } },
        { 274, 275, true, [] (const auto& r) { return r.integralWarning == 1; } },
        { 276, 277, 1, [] (const auto& r) { return r.unit == 1; } },
        { 278, 279, true, [] (const auto& r) { return r.ebuScale == 1; } },
        { 280, 281, true, [] (const auto& r) { return r.showRelative == 1; } },
        { 282, 283, true, [] (const auto& r) { return r.truePeakWarning == 1; } },
        { 284, 285, true, [] (const auto& r) { return r.showLra == 1; } },
        { 286, 287, true, [] (const auto& r) { return r.enableWarnMessage == 1; } },
        { 384, 386, true, [] (const auto& r) { return r.holdAllWarnings == 1; } },
        { 383, 385, 3, [] (const auto& r) { return r.integrationTime == 3; } },
        { 371, 378, 5, [] (const auto& r) { return r.propertyButton == 5; } },
        { 369, 376, 2, [] (const auto& r) { return r.playState == 2; } },
        { 370, 377, true, [] (const auto& r) { return r.autoPlay == 1; } },
        { 372, 379, -18.0, [] (const auto& r) { return r.target == -18.0f; } },
        { 373, 380, -40.5, [] (const auto& r) { return r.shortTermMin == -40.5f; } },
        { 374, 381, -14.0, [] (const auto& r) { return r.shortTermMax == -14.0f; } },
        { 375, 382, -2.0, [] (const auto& r) { return r.truePeakLimit == -2.0f; } },
        { 446, 447, true, [] (const auto& r) { return r.reset == 1; } },
        { 448, 449, true, [] (const auto& r) { return r.truePeakReset == 1; } },
        { 450, 451, true, [] (const auto& r) { return r.momentaryReset == 1; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.leftId);
        EXPECT_TRUE (applyLufsScreenParam (c.leftId, left, c.value));
        EXPECT_TRUE (applyLufsScreenParam (c.rightId, right, c.value));
        EXPECT_TRUE (c.check (left));
        EXPECT_TRUE (c.check (right));
    }

    const auto before = left;
    // These lie right beside the accepted runs 266 to 287, 369 to 386 and 446 to 451. Two of them
    // belong to other mappers: 387 to the K-meter and 452 to the levels.
    for (const int other : { 0, 265, 288, 368, 387, 445, 452 })
        EXPECT_FALSE (applyLufsScreenParam (other, left, 1)) << other;
    EXPECT_EQ (left, before);
}

TEST (ScreenSettingsMappers, TextsAreCutWithoutSplittingACharacter)
{
    juce::ShmLufsSettings r;
    applyLufsScreenParam (266, r, juce::String::fromUTF8 ("Messung l\xC3\xA4uft..."));
    // The limit counts bytes, and the umlaut takes two: up to the first full stop the text fills
    // exactly 15, so the other two stops are dropped.
    EXPECT_EQ (r.messageAText(), "Messung l\xC3\xA4uft.");
    EXPECT_EQ (r.messageA[15], 0);

    // Fourteen digits and a two-byte character make 16 bytes. Cutting at 15 would leave half a
    // character, so the text ends after the 14th digit.
    applyLufsScreenParam (266, r, juce::String::fromUTF8 ("12345678901234\xC3\xA4"));
    EXPECT_EQ (r.messageAText(), "12345678901234");
}

TEST (ScreenSettingsMappers, KmeterAndLevelParameters)
{
    juce::ShmKmeterSettings k;
    EXPECT_TRUE (applyKmeterScreenParam (30, k, 2));
    EXPECT_TRUE (applyKmeterScreenParam (25, k, true));
    EXPECT_TRUE (applyKmeterScreenParam (32, k, true));
    EXPECT_TRUE (applyKmeterScreenParam (28, k, true));
    EXPECT_TRUE (applyKmeterScreenParam (35, k, true));
    EXPECT_TRUE (applyKmeterScreenParam (387, k, 1));
    EXPECT_FALSE (applyKmeterScreenParam (36, k, 1));
    // All fields are compared together, so a value that strays into the fourth one, expected to be
    // 0, fails as well.
    EXPECT_EQ (k, (juce::ShmKmeterSettings { 2, 1, 1, 0, 1, 1, 1 }));

    for (const int id : { 80, 103, 120, 143 })
    {
        // Fresh settings for each number, so a field set by the number before can't hide one that
        // does nothing.
        juce::ShmLevelSettings level;
        EXPECT_TRUE (applyLevelScreenParam (id, level, 1)) << id;
        EXPECT_EQ (level.rmsMode, 1);
    }

    for (const int id : { 84, 107, 124, 147 })
    {
        juce::ShmLevelSettings level;
        EXPECT_TRUE (applyLevelScreenParam (id, level, true)) << id;
        EXPECT_EQ (level.stereo, 1);
    }

    for (const int id : { 452, 467 })
    {
        juce::ShmLevelSettings level;
        EXPECT_TRUE (applyLevelScreenParam (id, level, true)) << id;
        EXPECT_EQ (level.reset, 1);
    }

    juce::ShmLevelSettings untouched;
    // Mostly close neighbours of accepted numbers, such as 79 below 80, 148 above 147 and 468
    // above 467.
    for (const int id : { 79, 88, 99, 108, 148, 451, 468 })
        EXPECT_FALSE (applyLevelScreenParam (id, untouched, 1)) << id;
    EXPECT_EQ (untouched, juce::ShmLevelSettings {});
}
