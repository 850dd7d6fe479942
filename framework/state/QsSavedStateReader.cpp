#include "framework/state/QsSavedStateReader.h"

#include "framework/params/QsParamsManager.h"
#include "framework/state/QsNaSettingsTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace juce
{

namespace
{

/** Integers and flags always (an int64 narrows by its low bits), a double when it is finite and
    within [lowest, highest]. */
bool isNumberWithin (const juce::var& value, double lowest, double highest)
{
    if (value.isInt() || value.isBool() || value.isInt64())
        return true;

    if (value.isDouble())
    {
        const auto v = static_cast<double> (value);
        return std::isfinite (v) && v >= lowest && v <= highest;
    }

    return false;
}

} // namespace

QsSavedStateReader::ValueKind QsSavedStateReader::kindOf (const juce::var& defaultValue)
{
    if (defaultValue.isString())
        return { Kind::text, 0 };
    if (defaultValue.isArray())
        return { Kind::array, 0 };
    if (defaultValue.isDouble())
        return { Kind::real, 0 };
    if (defaultValue.isInt64())
        return { Kind::int64, 0 };
    if (const auto* block = defaultValue.getBinaryData())
        return { Kind::binary, block->getSize() };

    return { Kind::number, 0 };
}

std::vector<QsSavedStateReader::ValueKind> QsSavedStateReader::kindsOfDefaults (int count,
                                                                              const std::function<juce::var (int)>& defaultOf)
{
    std::vector<ValueKind> kinds;

    for (int id = 0; id < count; ++id)
        kinds.push_back (kindOf (defaultOf (id)));

    return kinds;
}

bool QsSavedStateReader::isOfKind (const juce::var& value, const ValueKind& kind)
{
    switch (kind.kind)
    {
        case Kind::text:   return value.isString();
        // Every list a state holds is one of whole numbers; an element of another kind (a block, a
        // NaN) would leave JUCE's own comparison of two lists undefined.
        case Kind::array:
            return value.isArray()
                && std::all_of (value.getArray()->begin(), value.getArray()->end(), [] (const juce::var& element)
                                { return isNumberWithin (element, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()); });
        case Kind::binary: return value.isBinaryData() && value.getBinaryData()->getSize() == kind.blockSize;
        case Kind::real:   return isNumberWithin (value, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
        // Just inside the int64 range: its ends are not exact doubles.
        case Kind::int64:  return isNumberWithin (value, -9.2e18, 9.2e18);
        case Kind::number: break;
    }

    return isNumberWithin (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

std::optional<int> QsSavedStateReader::intFrom (const juce::var& value)
{
    if (value.isInt() || value.isBool())
        return static_cast<int> (value);

    if (value.isInt64())
        return static_cast<int> (static_cast<juce::int64> (value)); // low 32 bits

    if (value.isDouble())
    {
        const auto v = static_cast<double> (value);

        if (std::isfinite (v) && v > std::numeric_limits<int>::min() - 1.0 && v < std::numeric_limits<int>::max() + 1.0)
            return static_cast<int> (v);

        return std::nullopt;
    }

    if (value.isString())
        return value.toString().getIntValue();

    return std::nullopt;
}

juce::String QsSavedStateReader::textFrom (const juce::var& value)
{
    return value.isString() ? value.toString() : juce::String();
}

std::optional<std::uint32_t> QsSavedStateReader::bitsOf (const juce::ValueTree& tree, const juce::Identifier& property)
{
    if (! tree.hasProperty (property))
        return std::nullopt;

    return static_cast<std::uint32_t> (intFrom (tree[property]).value_or (0));
}

QsSavedStateReader::QsSavedStateReader (Table t) : table (std::move (t))
{
}

std::optional<juce::var> QsSavedStateReader::checked (int id, const juce::var& value) const
{
    const auto kind = table.kindOf (id);

    if (! isOfKind (value, kind))
        return std::nullopt;

    if (kind.kind != Kind::number && kind.kind != Kind::int64 && kind.kind != Kind::real)
        return value;

    const auto range = table.rangeOf != nullptr ? table.rangeOf (id) : std::nullopt;

    if (! range.has_value())
        return value;

    const auto v = static_cast<double> (value);
    const auto inside = v >= range->getStart() && v <= range->getEnd();

    if (const auto choiceDefault = table.defaultOfChoice != nullptr ? table.defaultOfChoice (id) : std::nullopt)
    {
        if (! inside)
            return *choiceDefault;

        // Every reader then sees the same choice, whether it truncates or rounds.
        if (value.isDouble())
            return juce::var (QsParamsManager::naValueAsInt (value));

        return value;
    }

    // Every reader then sees the same amount, whether it truncates or rounds.
    if (table.holdsWholeNumbers != nullptr && table.holdsWholeNumbers (id))
        return juce::var (QsParamsManager::naValueAsInt (range->clipValue (v)));

    if (inside)
        return value;

    // An int id stays an int where the end is a whole number.
    const auto clipped = range->clipValue (v);

    if (kind.kind == Kind::number && clipped == std::trunc (clipped)
        && clipped >= std::numeric_limits<int>::min() && clipped <= std::numeric_limits<int>::max())
        return juce::var (static_cast<int> (clipped));

    return juce::var (clipped);
}

void QsSavedStateReader::readSettings (const juce::ValueTree& settings, const std::function<void (int)>& reset,
                                       const std::function<void (int, const juce::var&)>& load) const
{
    for (const auto& setting : settings)
    {
        const auto id = table.findId (textFrom (setting[QsNaSettingsTree::nameProperty]));

        if (id < 0)
            continue;

        if (table.isResetOnLoad (id))
        {
            reset (id);
            continue;
        }

        // A missing value, or one of another kind, leaves the id as it is.
        if (! table.isLoaded (id) || ! setting.hasProperty (QsNaSettingsTree::valueProperty))
            continue;

        if (const auto value = checked (id, setting[QsNaSettingsTree::valueProperty]))
            load (id, *value);
    }
}

} // namespace juce
