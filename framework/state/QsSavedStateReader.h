#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace juce
{

/** Reads the values of a saved state (a host's state block, a preset, the settings file) as the
    outside input they are, with the same checks in both plug-ins: a value stands for an id only
    when it is of the id's kind, so that every later conversion stays defined (a double held where
    an int belongs is taken only while an int can hold it), and a number outside an id's range is
    brought into it.

    A plug-in describes its table once (`Table`); the reader then walks the "SETTINGS" block of a
    state with it. Stateless apart from the table; any thread. */
class QsSavedStateReader
{
public:
    /** The kinds of NA values, as an id's default shows it. */
    enum class Kind : std::uint8_t
    {
        number, // int or bool: any integer or flag, or a finite double within the int range
        int64,  // any integer or flag, or a finite double within the int64 range
        real,   // any integer or flag, or a finite double
        text,
        array,  // a list of numbers, each as `number`
        binary  // a block of the default's size
    };

    struct ValueKind
    {
        Kind kind = Kind::number;
        std::size_t blockSize = 0; // binary: the size every block of the id has
    };

    /** The kind of the values an id takes: the kind of its default. */
    static ValueKind kindOf (const juce::var& defaultValue);

    /** The kinds of ids 0..count-1, from their defaults: a table a plug-in works out once. */
    static std::vector<ValueKind> kindsOfDefaults (int count, const std::function<juce::var (int id)>& defaultOf);

    /** Whether a value read from outside can stand for an id of the kind. */
    static bool isOfKind (const juce::var& value, const ValueKind& kind);

    /** An int read from outside: integers and flags (an int64 by its low 32 bits), finite doubles
        within the int range (truncated, as the var conversion does) and numeric texts; nothing for
        anything else. */
    static std::optional<int> intFrom (const juce::var& value);

    /** A text read from outside (a name, a label): the string a var holds, empty for anything else.
        A number never stands for a text, and JUCE's text of a NaN is undefined behaviour. */
    static juce::String textFrom (const juce::var& value);

    /** The u32 that an int property of `tree` holds in its bits (instance ids, colours): nothing when
        the tree has no such property, 0 when it holds no int (intFrom). */
    static std::optional<std::uint32_t> bitsOf (const juce::ValueTree& tree, const juce::Identifier& property);

    /** How a plug-in's settings are read. */
    struct Table
    {
        /** The id of a name in the state, or -1 for a name the table does not hold. */
        std::function<int (const juce::String& name)> findId;

        /** The kind of the id's values. */
        std::function<ValueKind (int id)> kindOf;

        /** Ids that a loaded state sets back to their defaults instead of loading them. */
        std::function<bool (int id)> isResetOnLoad;

        /** Ids whose saved value a state load takes at all. */
        std::function<bool (int id)> isLoaded;

        /** The range a number of the id is brought into (clamped, as a double); null, or nothing for
            an id, when no range applies. */
        std::function<std::optional<juce::Range<double>> (int id)> rangeOf;

        /** For an id whose numbers are choices (where the nearest end of the range means nothing):
            the value a number outside the range stands for, the id's default; a fraction within the
            range then stands for the nearest whole choice. Null, or nothing for an id, when its
            numbers are clipped. */
        std::function<std::optional<juce::var> (int id)> defaultOfChoice;

        /** For an id whose numbers are whole steps of an amount (dB that the engines run in whole
            steps): a fraction, once within the range, stands for the nearest whole number, halves to
            even, as an int. Null, or false for an id, when fractions stand. */
        std::function<bool (int id)> holdsWholeNumbers;
    };

    explicit QsSavedStateReader (Table table);

    /** Walks a "SETTINGS" block: for every child, whatever its type, whose "NAME" the table knows, in
        order: `reset` (id) for an id that is reset on load; else, for an id the state loads,
        `load` (id, value) with its "VALUE" when it has one of the id's kind (brought into the id's
        range). Children without a known name, without a value or with a value of another kind are
        skipped. */
    void readSettings (const juce::ValueTree& settings, const std::function<void (int id)>& reset,
                       const std::function<void (int id, const juce::var& value)>& load) const;

    /** The value as it may stand for the id: nothing when it is of another kind, else the value,
        brought into the id's range when it is a number outside it (for a choice, its default; a
        fraction of a choice or of an id that holds whole numbers becomes the nearest whole one,
        halves to even, as an int). */
    std::optional<juce::var> checked (int id, const juce::var& value) const;

private:
    Table table;
};

} // namespace juce
