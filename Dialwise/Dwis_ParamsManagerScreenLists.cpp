// The screen meter-type lists of the main plug-in and the rules that keep each screen's list, its
// current type and its screen variants consistent.

#include "Dialwise/Dwis_ParamsManager.h"

#include "shared/link/NodeEntry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>

namespace
{

constexpr int screenTypeLeft = 16;      // + side: the type the screen shows
constexpr int vuVariantLeft = 485;      // + side: 0..3 one VU meter of quad source k, 4 four meters
constexpr int correlationVariantLeft = 487; // + side: 0..2 for the types 10..12
constexpr int loudnessVariantLeft = 489; // + side
constexpr int typeListLeft = 496;       // + side
constexpr int spanOwner = 509;          // side whose single VU spans both screens, -1 none
constexpr int currentTypeLeft = DwisNa::savedMeterTypeLeft; // + side

constexpr int singleVu = 13;
constexpr int quadVu = 14;
constexpr int quadVuVariant = 4;
constexpr int highestScreenType = 17;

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

bool isCorrelationType (int type) noexcept
{
    return type >= 10 && type <= 12;
}

bool isSingleVuVariant (int variant) noexcept
{
    return variant >= 0 && variant < quadVuVariant;
}

bool isSavedNumber (const juce::var& value) noexcept
{
    return value.isInt() || value.isInt64() || value.isBool() || value.isDouble();
}

/** The screen type of a number: a whole number 0..17; nothing for a fraction or a number beyond the
    types. */
std::optional<int> screenTypeOfNumber (double v) noexcept
{
    if (! std::isfinite (v) || v < 0.0 || v > highestScreenType || v != std::floor (v))
        return std::nullopt;

    return static_cast<int> (v);
}

/** The screen type that a value read from a state stands for, whatever kind of number holds it;
    nothing for a value that is no number or no screen type. */
std::optional<int> screenTypeOfSavedValue (const juce::var& value)
{
    return isSavedNumber (value) ? screenTypeOfNumber (static_cast<double> (value)) : std::nullopt;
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

/** Docks a type as the operations do: the family rule, then the type goes to the end of the list
    (its first occurrence moves there when the family rule put it in). */
void dockType (juce::Array<juce::var>& list, int type)
{
    Dwis_ParamsManager::normaliseMeterTypeList (list, type);

    if (const auto i = indexOfType (list, type); i < 0)
        list.add (type);
    else
        list.move (i, -1);
}

/** Whether a side's list docks the type the side shows. The intro screen needs no entry, and one
    loudness entry stands for its family: the loudness variant picks the member that shows. */
bool docksShownType (const juce::Array<juce::var>& list, int type)
{
    if (type == 0 || indexOfType (list, type) >= 0)
        return true;

    return isLoudnessType (type)
        && std::any_of (list.begin(), list.end(), [] (const juce::var& entry) { return isLoudnessType (asInt (entry)); });
}

/** A loaded list of docked types: the absolute value of each entry that is a screen type, 13 as 14,
    each once, first occurrence first; the type the side shows is docked when the list lacks it, as
    selecting it docks it. */
juce::var screenTypesOfLoadedList (const juce::var& list, int shownType)
{
    juce::Array<juce::var> types;

    const auto addOnce = [&types] (int type)
    {
        if (! types.contains (type))
            types.add (type);
    };

    if (const auto* entries = list.getArray())
    {
        for (const auto& entry : *entries)
        {
            auto type = isSavedNumber (entry) ? screenTypeOfNumber (std::abs (static_cast<double> (entry))) : std::nullopt;

            if (type.has_value())
                addOnce (*type == singleVu ? quadVu : *type);
        }
    }

    if (docksShownType (types, shownType))
        return types;

    // The family rule can leave the type twice: it is kept once, at its first place, as a load reads
    // the list that selecting it leaves.
    auto docked = types;
    dockType (docked, shownType);
    types.clearQuick();

    for (const auto& entry : docked)
        addOnce (asInt (entry));

    return types;
}

/** What one side's screen settings hold while it shows `type` with VU variant `vuVariant`: the one
    rule for the operations that choose a screen and for a loaded state, so that the settings the
    operations store load as themselves. */
struct SideScreen
{
    int current;                           // 510 + side: never 13, which stands for 14 with one enlarged meter
    int shown;                             // 16 + side, what the unit shows: 13 for one enlarged VU meter
    int vuVariant;                         // 485 + side: four meters (4) on every screen but the VU one
    std::optional<int> correlationVariant; // 487 + side, named by a correlation type
    std::optional<int> loudnessVariant;    // 489 + side, named by a loudness type
};

SideScreen sideScreenOf (int type, int vuVariant)
{
    if (type == singleVu)
    {
        type = quadVu;

        if (! isSingleVuVariant (vuVariant))
            vuVariant = 0;
    }

    // A side leaves the VU screen with its four meters, so that no enlarged meter outlives its screen.
    if (type != quadVu || ! juce::isPositiveAndNotGreaterThan (vuVariant, quadVuVariant))
        vuVariant = quadVuVariant;

    SideScreen screen { type, type == quadVu && isSingleVuVariant (vuVariant) ? singleVu : type, vuVariant, {}, {} };

    if (isCorrelationType (type))
        screen.correlationVariant = type - 10;

    if (isLoudnessType (type))
        screen.loudnessVariant = type - 5;

    return screen;
}

/** Whether a side's single VU meter spans both screens: it is enlarged and reads a stereo source. */
bool spansBothScreens (int vuVariant, const juce::NodeEntry& source)
{
    return isSingleVuVariant (vuVariant) && source.isAssigned() && source.channelMode == juce::NodeEntry::stereo;
}

juce::NodeEntry quadVuSource (const Dwis_ParamsManager& manager, int side, int variant)
{
    return juce::NodeEntry::fromNaValue (isSingleVuVariant (variant) ? manager.getNaValue (DwisNa::quadVuEntryLeft + 4 * side + variant)
                                                                     : Dwis_ParamsManager::getNaDefault (DwisNa::quadVuEntryLeft));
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
    // A loudness type shows as the member of its family that the side's loudness variant picks.
    if (isLoudnessType (type))
        type = loudnessTypeOfVariant (asInt (getNaValue (loudnessVariantLeft + s)));

    const auto screen = sideScreenOf (type, asInt (getNaValue (vuVariantLeft + s)));

    if (asInt (getNaValue (vuVariantLeft + s)) != screen.vuVariant)
        setThroughManager (vuVariantLeft + s, screen.vuVariant);

    setInternally (currentTypeLeft + s, screen.current);
    setInternally (screenTypeLeft + s, screen.shown);

    // The variants name the type shown (the screens hear them after the type).
    const auto nameShownType = [this] (int id, std::optional<int> variant)
    {
        if (variant.has_value() && ! getNaValue (id).equalsWithSameType (*variant))
            setInternally (id, *variant);
    };

    nameShownType (correlationVariantLeft + s, screen.correlationVariant);
    nameShownType (loudnessVariantLeft + s, screen.loudnessVariant);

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

    dockType (*list.getArray(), type);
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
    // A loaded state's screen settings agree with each other already (screenSettingsOfLoadedState),
    // and each reaches the store through its own barrier, in whatever order: a rule run for one of
    // them would set the others from values the load has not brought yet.
    const auto loaded = id == loadingId;

    switch (id)
    {
        case vuVariantLeft:
        case vuVariantLeft + 1:
        {
            const auto s = id - vuVariantLeft;
            const auto variant = asInt (value);

            if (loaded)
            {
                setInternally (id, value);
                return;
            }

            // The unit shows one enlarged meter of the VU screen as the single VU type. Its type changes
            // before the variant: the unit goes back to that type when the variant returns to four
            // meters, and it then is the VU type, not the single one.
            if (getSavedMeterType (s) == quadVu)
                if (const auto shown = sideScreenOf (quadVu, variant).shown; asInt (getNaValue (screenTypeLeft + s)) != shown)
                    setInternally (screenTypeLeft + s, shown);

            if (variant == quadVuVariant)
            {
                setInternally (id, value);

                if (asInt (getNaValue (spanOwner)) == s)
                    setInternally (spanOwner, -1);

                return;
            }

            // The single meter shows quad source `variant`; a stereo source spans both screens.
            if (spansBothScreens (variant, quadVuSource (*this, s, variant)))
                setInternally (spanOwner, s);
            else if (asInt (getNaValue (spanOwner)) == s)
                setInternally (spanOwner, -1);

            setInternally (id, value);
            return;
        }

        case loudnessVariantLeft:
        case loudnessVariantLeft + 1:
        {
            const auto s = id - loudnessVariantLeft;
            juce::QsParamsManager::setNaParam (source, id, value);

            if (loaded)
                return;

            // A side that shows loudness shows the variant's member of the family, the unit with it.
            if (isLoudnessType (getSavedMeterType (s)))
            {
                const auto screen = sideScreenOf (loudnessTypeOfVariant (asInt (value)), quadVuVariant);

                if (getSavedMeterType (s) != screen.current)
                    setInternally (currentTypeLeft + s, screen.current);

                if (asInt (getNaValue (screenTypeLeft + s)) != screen.shown)
                    setInternally (screenTypeLeft + s, screen.shown);
            }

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

            if (loaded)
                return;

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

//==============================================================================
std::map<int, juce::var> Dwis_ParamsManager::screenSettingsOfLoadedState (const std::unordered_map<int, juce::var>& loaded,
                                                                          const std::unordered_map<int, juce::var>& savedTypes) const
{
    static constexpr int screenIds[] { screenTypeLeft, screenTypeLeft + 1, vuVariantLeft, vuVariantLeft + 1,
                                       correlationVariantLeft, correlationVariantLeft + 1, loudnessVariantLeft,
                                       loudnessVariantLeft + 1, typeListLeft, typeListLeft + 1, spanOwner,
                                       currentTypeLeft, currentTypeLeft + 1 };

    const auto holds = [&loaded, &savedTypes] (int id) { return loaded.count (id) != 0 || savedTypes.count (id) != 0; };

    if (std::none_of (std::begin (screenIds), std::end (screenIds), holds))
        return {};

    // What the state does not hold stays as it is.
    const auto valueOf = [this, &loaded] (int id)
    {
        const auto found = loaded.find (id);
        return found != loaded.end() ? found->second : getNaValue (id);
    };

    const auto savedTypeOf = [&savedTypes] (int id) -> std::optional<int>
    {
        const auto found = savedTypes.find (id);
        return found != savedTypes.end() ? screenTypeOfSavedValue (found->second) : std::nullopt;
    };

    std::map<int, juce::var> settings;
    std::array<int, 2> vuVariants {};

    for (int s = 0; s < 2; ++s)
    {
        // The current type is what the editor and the engines show, and the unit with them. Where the
        // state holds none that is a screen type, the unit's type stands for it; where neither is one,
        // the default does. A state that holds neither keeps the side's type.
        auto type = asInt (getNaDefault (currentTypeLeft + s));

        if (const auto current = savedTypeOf (currentTypeLeft + s))
            type = *current;
        else if (const auto shown = savedTypeOf (screenTypeLeft + s))
            type = *shown;
        else if (! holds (currentTypeLeft + s) && ! holds (screenTypeLeft + s))
            type = screenTypeOfSavedValue (getNaValue (currentTypeLeft + s)).value_or (type);

        // The settings of the screen the side shows, by the rule the operations store them with (13
        // being the VU type with one meter enlarged).
        const auto screen = sideScreenOf (type, asInt (valueOf (vuVariantLeft + s)));

        vuVariants[static_cast<std::size_t> (s)] = screen.vuVariant;

        settings[currentTypeLeft + s] = screen.current;
        settings[vuVariantLeft + s] = screen.vuVariant;
        settings[screenTypeLeft + s] = screen.shown;

        // The variant of a family the side does not show is kept for the next time it does.
        if (screen.correlationVariant.has_value())
            settings[correlationVariantLeft + s] = *screen.correlationVariant;
        else if (holds (correlationVariantLeft + s))
            settings[correlationVariantLeft + s] = valueOf (correlationVariantLeft + s);

        if (screen.loudnessVariant.has_value())
            settings[loudnessVariantLeft + s] = *screen.loudnessVariant;
        else if (holds (loudnessVariantLeft + s))
            settings[loudnessVariantLeft + s] = valueOf (loudnessVariantLeft + s);

        if (holds (typeListLeft + s) || holds (currentTypeLeft + s) || holds (screenTypeLeft + s))
            settings[typeListLeft + s] = screenTypesOfLoadedList (valueOf (typeListLeft + s), screen.current);
    }

    // A side spans its single VU meter over both screens when that meter reads a stereo source of the
    // entries this state leaves; a span owner that names no such span would hide a screen that
    // nothing brings back.
    const auto spans = [&] (int side)
    {
        const auto variant = vuVariants[static_cast<std::size_t> (side)];
        return isSingleVuVariant (variant)
            && spansBothScreens (variant, juce::NodeEntry::fromNaValue (valueOf (DwisNa::quadVuEntryLeft + 4 * side + variant)));
    };

    auto owner = -1;

    if (loaded.count (spanOwner) != 0)
    {
        const auto saved = asInt (loaded.at (spanOwner));
        owner = (saved == 0 || saved == 1) && spans (saved) ? saved : -1;
    }
    else
    {
        // Without a saved owner the span is where the variants' rule puts it, the right side's
        // variant being applied after the left one's.
        for (const auto side : { 1, 0 })
        {
            if (spans (side))
            {
                owner = side;
                break;
            }
        }
    }

    settings[spanOwner] = owner;
    return settings;
}
