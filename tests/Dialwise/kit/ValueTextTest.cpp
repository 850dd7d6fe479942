/*
 * Runs tables of typed strings through `evaluateValueText`, which rewrites the text in place and
 * tells whether it holds a usable number. The first test reads the number back from accepted
 * texts, and the second checks what a refused text is left as. Each row starts from a fresh string
 * because the call changes it.
 */
#include "Dialwise/kit/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct Case
{
    const char* typed;
    const char* unit;
    bool accepted;
    // Ignored for refused rows.
    double value;            // what the caller reads from the text when accepted
    const char* exact = nullptr; // the exact text, where it matters
};

TEST (EvaluateValueText, UnitsOperatorsAndGarbage)
{
    // Units convert to the row's own unit: "1.5 s" becomes 1500 ms and "-0.6b" becomes -6 dB. A
    // result with an operator is written with two decimals, so "1:4" gives "0.25", and a missing
    // second operand leaves the first. A converted unit and an operator do not combine. An operand
    // beyond the float range is refused even when multiplied by 0, since infinity times 0 is not a
    // number.
    const Case cases[] = {
        // Units: suffix, alternative units, case, spaces, decimal comma.
        { "1.5 s", "ms", true, 1500.0 },
        { "250ms", "ms", true, 250.0 },
        { "250 MS", "ms", true, 250.0 },
        { "2,5", "ms", true, 2.5 },
        { "s", "ms", false, 0.0 },
        { "-0.6b", "db", true, -6.0 },
        { "-6 dB", "db", true, -6.0 },
        { "1.2khz", "hz", true, 1200.0 },
        { "1.2k", "hz", false, 0.0 },
        { "50 %", "%", true, 50.0 },
        { "12,5", "", true, 12.5 },
        { "12 ms", "", false, 0.0 },
        // One operation.
        { "100/4", "ms", true, 25.0, "25.00" },
        { "1:4", "", true, 0.25, "0.25" },
        { "5/0", "", true, 1000.0 },
        { "3*4", "", true, 12.0, "12.00" },
        { "1.5*2.5", "", true, 3.75, "3.75" },
        { "3+", "", true, 3.0, "3.00" },
        { "-3-2", "", true, -5.0, "-5.00" },
        { "-5", "", true, -5.0 },
        { "+5", "", true, 5.0 },
        { "2 s*3", "ms", false, 0.0 },
        // Refused.
        { "", "ms", false, 0.0 },
        { "", "", false, 0.0 },
        { "   ", "", false, 0.0 },
        { "abc", "", false, 0.0 },
        { "1.5.2", "ms", false, 0.0 },
        { "1.5-2.5", "", false, 0.0 },
        { "1..2", "", false, 0.0 },
        { "--3", "", false, 0.0 },
        { "1+2+3", "", false, 0.0 },
        { "2**3", "", false, 0.0 },
        { "1e5", "", false, 0.0 },
        { "1E999", "", false, 0.0 },
        { "nan", "", false, 0.0 },
        { "NaN", "%", false, 0.0 },
        { "inf", "", false, 0.0 },
        { "-infinity", "db", false, 0.0 },
        { "0x1F", "", false, 0.0 },
        { "\xc2\xbd", "", false, 0.0 },                                 // one half sign
        { "\xd9\xa1\xd9\xa2", "", false, 0.0 },                         // Arabic-Indic digits
        // Beyond the float range: refused rather than infinite or not a number.
        { "999999999999999999999999999999999999999999", "", false, 0.0 },
        { "99999999999999999999*99999999999999999999", "", false, 0.0 },
        { "99999999999999999999999999999999999999999*0", "", false, 0.0 },
        { "-999999999999999999999999999999999999999999 ms", "ms", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("'") + c.typed + "' unit '" + c.unit + "'");
        auto text = juce::String::fromUTF8 (c.typed);
        const auto accepted = juce::evaluateValueText (text, c.unit);

        // Stops at the first mismatch, because the checks below make sense only when the outcome
        // is the expected one.
        ASSERT_EQ (accepted, c.accepted) << "left as '" << text << "'";

        if (! accepted)
            continue;

        const auto value = text.getDoubleValue();
        EXPECT_TRUE (std::isfinite (value)) << text;
        // The relative part allows for float precision, about 0.0015 at 1500; the absolute part
        // keeps the tolerance above zero for small values.
        EXPECT_NEAR (value, c.value, std::abs (c.value) * 1.0e-6 + 1.0e-6) << text;
        EXPECT_EQ (static_cast<float> (value), text.getFloatValue()) << "reads back to the same float";

        if (c.exact != nullptr)
        {
            EXPECT_EQ (text, c.exact);
        }
    }
}

TEST (EvaluateValueText, ARefusedTextIsLeftLowerCasedAndCleaned)
{
    // With a unit given, the text is lower-cased, its spaces go, a comma becomes a point and a
    // matching unit is cut off. With an empty unit " 12 Ms " loses its spaces but keeps its
    // capital.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "1.5.2 MS", "ms", "1.5.2" },
        { " 12 Ms ", "", "12Ms" },
        { "1,5 ABC", "%", "1.5abc" },
        { "", "ms", "" },
    };

    for (const auto& [typed, unit, left] : cases)
    {
        juce::String text (typed);
        EXPECT_FALSE (juce::evaluateValueText (text, unit));
        EXPECT_EQ (text, left) << typed;
    }
}

} // namespace
