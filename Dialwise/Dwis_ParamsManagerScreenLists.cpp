// The screen meter-type lists of the main plug-in and the rules that keep each screen's list, its
// current type and its screen variants consistent.

#include "Dialwise/Dwis_ParamsManager.h"

#include "shared/link/NodeEntry.h"

#include <algorithm>

namespace
{

constexpr int screenTypeLeft = 16;      // + side: the type the screen shows
constexpr int vuVariantLeft = 485;      // + side: 0..3 one VU meter of quad source k, 4 four meters
constexpr int loudnessVariantLeft = 489; // + side
constexpr int typeListLeft = 496;       // + side
constexpr int spanOwner = 509;          // side whose single VU spans both screens, -1 none
constexpr int currentTypeLeft = DwisNa::savedMeterTypeLeft; // + side

constexpr int singleVu = 13;
constexpr int quadVu = 14;
constexpr int quadVuVariant = 4;

int clampSide (int side) noexcept
{
    return side <= 0 ? 0 : 1;
}

bool isLoudnessType (int type) noexcept
{
    return type >= 5 && type <= 8;
}

bool isVuType (int type) noexcept
{
    return type == singleVu || type == quadVu;
}

int asInt (const juce::var& value) noexcept
{
    return juce::QsParamsManager::naValueAsInt (value);
}

int indexOfType (const juce::Array<juce::var>& list, int type)
{
    for (int i = 0; i < list.size(); ++i)
        if (asInt (list.getReference (i)) == type)
            return i;

    return -1;
}

juce::var defaultList()
{
    return Dwis_ParamsManager::getNaDefault (typeListLeft);
}

/** Replaces the first occurrence of `from` by `to`. */
void replaceFirst (juce::Array<juce::var>& list, int from, int to)
{
    if (const auto i = indexOfType (list, from); i >= 0)
        list.set (i, to);
}

} // namespace

int Dwis_ParamsManager::loudnessTypeOfVariant (int variant) noexcept
{
    return variant >= 0 && variant <= 3 ? 5 + variant : 5;
}

int Dwis_ParamsManager::getSavedMeterType (int side) const
{
    return asInt (getNaValue (side == 0 ? currentTypeLeft : currentTypeLeft + 1));
}

void Dwis_ParamsManager::normaliseMeterTypeList (juce::Array<juce::var>& list, int type)
{
    const auto replaceFamily = [&list, type] (int first, int last)
    {
        for (int member = first; member <= last; ++member)
            if (member != type)
                replaceFirst (list, member, type);
    };

    if (isLoudnessType (type))
        replaceFamily (5, 8);
    else if (type >= 10 && type <= 12)
        replaceFamily (10, 12);
    else if (isVuType (type))
    {
        replaceFirst (list, singleVu, quadVu);
        replaceFirst (list, -singleVu, -quadVu);
    }
}

void Dwis_ParamsManager::makeCurrent (int s, int type, const juce::var& list)
{
    setInternally (currentTypeLeft + s, type);
    setInternally (screenTypeLeft + s, type);
    setThroughManager (typeListLeft + s, list);
}

void Dwis_ParamsManager::showType (int s, int type, const juce::var& list)
{
    // A side that showed a VU type goes back to its four meters.
    if (isVuType (getSavedMeterType (s)) && asInt (getNaValue (vuVariantLeft + s)) != quadVuVariant)
        setThroughManager (vuVariantLeft + s, quadVuVariant);

    makeCurrent (s, type, list);
}

void Dwis_ParamsManager::selectScreenMeterType (int side, int type)
{
    const auto s = clampSide (side);
    auto list = getNaValue (typeListLeft + s);

    if (! list.isArray())
    {
        setThroughManager (typeListLeft + s, defaultList());
        return;
    }

    if (type == singleVu)
        type = quadVu;

    if (indexOfType (*list.getArray(), type) < 0)
    {
        addScreenMeterType (s, type);
        return;
    }

    showType (s, type, list);
}

void Dwis_ParamsManager::addScreenMeterType (int side, int type)
{
    const auto s = clampSide (side);
    auto list = getNaValue (typeListLeft + s);

    if (! list.isArray())
    {
        setThroughManager (typeListLeft + s, defaultList());
        return;
    }

    if (type == singleVu)
        type = quadVu;

    auto& entries = *list.getArray();
    normaliseMeterTypeList (entries, type);

    if (const auto i = indexOfType (entries, type); i < 0)
        entries.add (type);
    else
        entries.move (i, -1);

    showType (s, type, list);
}

void Dwis_ParamsManager::removeScreenMeterType (int side, int type)
{
    const auto s = clampSide (side);
    auto list = getNaValue (typeListLeft + s);

    if (! list.isArray())
    {
        setThroughManager (typeListLeft + s, defaultList());
        return;
    }

    auto& entries = *list.getArray();
    int current = 0;

    if (const auto i = indexOfType (entries, type); i >= 0)
    {
        if (isVuType (type) && asInt (getNaValue (vuVariantLeft + s)) != quadVuVariant)
            setThroughManager (vuVariantLeft + s, quadVuVariant);

        entries.remove (i);

        if (i < entries.size())
            current = asInt (entries.getReference (i));
        else if (i > 0)
            current = asInt (entries.getReference (i - 1));
    }

    makeCurrent (s, current, list);
}

//==============================================================================
void Dwis_ParamsManager::applyScreenRule (NonAutomatableParamListener* source, int id, const juce::var& value)
{
    switch (id)
    {
        case vuVariantLeft:
        case vuVariantLeft + 1:
        {
            const auto s = id - vuVariantLeft;
            const auto variant = asInt (value);

            if (variant == quadVuVariant)
            {
                setInternally (id, value);

                if (asInt (getNaValue (spanOwner)) == s)
                    setInternally (spanOwner, -1);

                return;
            }

            // The single meter shows quad source `variant`; a stereo source spans both screens.
            const auto sourceId = variant >= 0 && variant <= 3 ? DwisNa::quadVuEntryLeft + 4 * s + variant : -1;
            const auto entry = juce::NodeEntry::fromNaValue (getNaValue (sourceId));

            if (entry.channelMode == juce::NodeEntry::stereo)
                setInternally (spanOwner, s);

            setInternally (id, value);
            return;
        }

        case loudnessVariantLeft:
        case loudnessVariantLeft + 1:
        {
            const auto s = id - loudnessVariantLeft;
            juce::QsParamsManager::setNaParam (source, id, value);

            const auto current = getSavedMeterType (s);
            const auto wanted = loudnessTypeOfVariant (asInt (value));

            // Only the current type follows; the screen type (16/17) is left to the screens.
            if (isLoudnessType (current) && current != wanted)
                setInternally (currentTypeLeft + s, wanted);

            return;
        }

        case typeListLeft:
        case typeListLeft + 1:
        {
            const auto s = id - typeListLeft;
            juce::QsParamsManager::setNaParam (source, id, value);

            if (! value.isArray())
            {
                setThroughManager (id, defaultList());
                return;
            }

            if (isLoudnessType (getSavedMeterType (s)))
            {
                const auto type = loudnessTypeOfVariant (asInt (getNaValue (loudnessVariantLeft + s)));
                setInternally (currentTypeLeft + s, type);
                setInternally (screenTypeLeft + s, type);
            }

            return;
        }

        case spanOwner:
        case currentTypeLeft:
        case currentTypeLeft + 1:
            // Only a state being loaded may set these from outside; the manager's own rules set
            // them internally.
            if (isRestoringState())
                juce::QsParamsManager::setNaParam (source, id, value);

            return;

        default:
            juce::QsParamsManager::setNaParam (source, id, value);
            return;
    }
}
