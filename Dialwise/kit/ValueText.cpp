/*
 * Turns typed text into a number in the slider's unit, allowing a simple calculation such as
 * "10/4". The unit is stripped first and may leave a scale factor, then the characters are
 * checked, and then one operator splits the text into two operands. The result is written back
 * into the same string.
 */
#include "Dialwise/kit/ValueText.h"

#include <cmath>
#include <limits>

namespace juce
{

namespace
{

/** The number a text starts with (0 when it starts with none), in single precision; values beyond
    the float range become infinite rather than an undefined conversion. */
float readLeadingNumber (const String& text)
{
    const auto value = text.getDoubleValue();

    if (std::abs (value) > static_cast<double> (std::numeric_limits<float>::max()))
        return value < 0.0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();

    return static_cast<float> (value);
}

/** Index of an operator, or -1; one found at the very start counts as absent. */
int findOperator (const String& text, juce_wchar op, int startIndex = 0)
{
    // Index 0 has no left operand before it, so a sign there is not taken for an operator.
    const auto index = text.indexOfChar (startIndex, op);
    return index > 0 ? index : -1;
}

bool hasOnlyNumberCharacters (const String& text)
{
    int multiplications = 0, additions = 0, divisions = 0, ratios = 0, dots = 0;
    int pendingMinus = 0;
    bool operatorSeen = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        switch (c)
        {
            case '*': if (++multiplications > 1) return false; operatorSeen = true; break;
            case '+': if (++additions > 1) return false;       operatorSeen = true; break;
            case '/': if (++divisions > 1) return false;       operatorSeen = true; break;
            case ':': if (++ratios > 1) return false;          operatorSeen = true; break;

            case '-':
                // A digit clears the pending minus, so "3*-2" passes while "3--2" is refused.
                if (++pendingMinus > 1)
                    return false;
                break;

            case '.':
                // A second decimal point belongs to a second operand.
                if (dots++ > 0 && ! operatorSeen && pendingMinus == 0)
                    return false;
                break;

            default:
                if (c < '0' || c > '9')
                    return false;

                if (pendingMinus > 0)
                    --pendingMinus;
                break;
        }
    }

    return true;
}

} // namespace

// The text is edited in place along the way, so it may already be lower-cased and stripped when
// false is returned; a caller that needs the original must keep a copy.
bool evaluateValueText (String& text, const String& unit)
{
    if (text.isEmpty())
        return false;

    auto factor = 1.0f;

    if (unit.isNotEmpty())
    {
        const auto lowerUnit = unit.toLowerCase();
        text = text.toLowerCase().trim();

        const auto unitLength = lowerUnit.length();
        // A text no longer than the unit is compared whole: "hz" alone becomes empty and is
        // refused below.
        const auto tail = text.length() > unitLength ? text.getLastCharacters (unitLength) : text;

        if (tail == lowerUnit)
        {
            text = text.dropLastCharacters (unitLength);

            // "1.5 khz" loses "hz", then "k", and with factor 1000 ends as 1500. The "k" counts
            // only in front of "hz".
            if (lowerUnit == "hz" && text.endsWithChar ('k'))
            {
                text = text.dropLastCharacters (1);
                factor = 1000.0f;
            }
        }
        else if (text.endsWithChar ('s') && lowerUnit == "ms")
        {
            // Seconds typed into a millisecond field: "0.5 s" gives 500. Text ending in "ms" was
            // already taken by the branch above.
            text = text.dropLastCharacters (1);
            factor = 1000.0f;
        }
        else if (text.endsWithChar ('b') && lowerUnit == "db")
        {
            text = text.dropLastCharacters (1);
            // One bel is ten decibels, so "1.2b" gives 12.
            factor = 10.0f;
        }
    }

    // A comma is a decimal point here, never a thousands separator: "1,5" is 1.5 and "1,000" is 1.
    text = text.trim().replaceCharacter (',', '.').removeCharacters (" ");

    if (text.isEmpty() || ! hasOnlyNumberCharacters (text))
        return false;

    const auto operands = [&text] (int index)
    {
        return std::make_pair (readLeadingNumber (text.substring (0, index)), readLeadingNumber (text.substring (index + 1)));
    };

    const auto division = findOperator (text, '/') > 0 ? findOperator (text, '/') : findOperator (text, ':');
    const auto multiplication = findOperator (text, '*');
    const auto addition = findOperator (text, '+');
    // The search starts at 1 to skip a leading sign: "-5-3" splits at the second minus into -5 and
    // 3, giving -8. Subtraction is tried last, so the minus in "5*-2" stays with its operand.
    const auto subtraction = findOperator (text, '-', 1);

    float result = 0.0f;
    bool twoDecimals = true;

    if (division > 0)
    {
        const auto [left, right] = operands (division);

        if (right != 0.0f)
        {
            // The factor scales one operand only, so "6/2 khz" is 3000. A sum or difference is
            // scaled as a whole: "2+3 khz" is 5000.
            result = left * factor / right;
        }
        else
        {
            result = 1000.0f;
            twoDecimals = false;
        }
    }
    else if (multiplication > 0)
    {
        const auto [left, right] = operands (multiplication);
        result = left * factor * right;
    }
    else if (addition > 0)
    {
        const auto [left, right] = operands (addition);
        result = (left + right) * factor;
    }
    else if (subtraction > 0)
    {
        const auto [left, right] = operands (subtraction);
        result = (left - right) * factor;
    }
    else
    {
        result = readLeadingNumber (text) * factor;
        twoDecimals = false;
    }

    // Digits alone can overflow a float (and infinity times zero is not a number): refuse rather
    // than hand the caller a value it cannot use.
    if (! std::isfinite (result))
        return false;

    // A calculated result gets two decimals, so "10/4" becomes "2.50"; a plain number keeps the
    // default float formatting.
    text = twoDecimals ? String (result, 2) : String (result);
    return true;
}

} // namespace juce
