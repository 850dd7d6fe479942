#pragma once

#include "framework/params/QsParamsManager.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

/** The bindings of report payload fields to non-automatable (NA) parameters. A binding listens to one
    NA id, converts each accepted value into a compact stored form (`fromParameter`) and raises its
    changed flag; the HID thread later pulls it, which writes the stored form into the payload
    (`toPayload`).

    Threads
    - `paramChanged` (and so `fromParameter`) runs on the thread that set the parameter; each NA id
      has one writing thread at a time (the message thread: values produced elsewhere reach the store
      through a thread barrier). Construction and destruction: message thread.
    - `pull`, `pullIfChanged` (and so `toPayload`): the HID thread only.
    - Nothing locks: the stored value is one atomic word (INT, INT64) or bytes under a sequence
      counter (BUF); the changed flag is an atomic exchange. The listener stores the value before it
      raises the flag and the puller clears the flag before it reads the value, so a value that
      arrives during a pull is written by the next one and no change is lost.

    Three classes: INT stores a 32-bit value and takes every notification, also one equal to the last;
    INT64 (64-bit) and BUF<N> (N bytes) ignore a notification equal to the last one they took. */
class HidNonAutomatableParameterBase : public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    ~HidNonAutomatableParameterBase() override;

    int getId() const noexcept { return id; }

    /** Any thread: whether a value waits to be pulled. */
    bool isChanged() const noexcept { return changed.load(); }

    /** HID thread: when the changed flag was set, clears it, writes the stored value into the payload
        and returns true; otherwise returns false. */
    bool pullIfChanged()
    {
        if (! takeChanged())
            return false;

        write();
        return true;
    }

    /** HID thread: clears the changed flag and writes the stored value into the payload. */
    void pull()
    {
        clearChanged();
        write();
    }

protected:
    HidNonAutomatableParameterBase (juce::QsParamsManager& manager, int id) noexcept;

    /** Construction: the id's current value (the integer -1 for an id outside the table). */
    juce::var readCurrentValue() const;

    /** End of construction: listens to the id without an initial call (nothing for an id outside
        the table). */
    void startListening();

    /** Start of destruction, before the conversions go. Idempotent. */
    void stopListening();

    /** HID thread: writes the stored value into the payload. */
    virtual void write() = 0;

    void raiseChanged() noexcept { changed.store (true); }
    bool takeChanged() noexcept { return changed.exchange (false); }
    void clearChanged() noexcept { changed.store (false); }

    /** INT64 and BUF: true when `value` is of the same kind as the last value taken and equal to it;
        otherwise remembers it and returns false. The remembered value starts as the double -1.0, so
        the first notification is always taken. Listener side only. */
    bool repeatsLastNotified (const juce::var& value);

private:
    juce::QsParamsManager& manager;
    const int id;
    std::atomic<bool> changed { false };
    juce::var lastNotified { -1.0 };
    bool listening = false;
};

//==============================================================================
/** An integer field: INT (32-bit: integers, colours, flags, levels) takes every notification, also one
    equal to the last; INT64 (the 40-bit correlation band groups) ignores one equal to the last it took. */
template <typename Integer, bool takesRepeats>
class HidNonAutomatableIntegerParameter final : public HidNonAutomatableParameterBase
{
public:
    using FromParameter = std::function<Integer (const juce::var&)>;
    using ToPayload = std::function<void (Integer)>;

    /** Message thread: reads and converts the id's current value, raises the changed flag and listens. */
    HidNonAutomatableIntegerParameter (juce::QsParamsManager& manager, int naId, FromParameter from, ToPayload to)
        : HidNonAutomatableParameterBase (manager, naId), fromParameter (std::move (from)), toPayload (std::move (to))
    {
        if (fromParameter != nullptr)
            value.store (fromParameter (readCurrentValue()));

        raiseChanged();
        startListening();
    }

    ~HidNonAutomatableIntegerParameter() override { stopListening(); }

    /** The id's writing thread: converts and stores the value, then raises the changed flag. */
    void paramChanged (int, juce::var newValue) override
    {
        if constexpr (! takesRepeats)
        {
            if (repeatsLastNotified (newValue))
                return;
        }

        if (fromParameter != nullptr)
            value.store (fromParameter (newValue));

        raiseChanged();
    }

    /** Any thread: the stored value. */
    Integer getValue() const noexcept { return value.load(); }

private:
    void write() override
    {
        if (toPayload != nullptr)
            toPayload (value.load());
    }

    std::atomic<Integer> value { -1 };
    const FromParameter fromParameter;
    const ToPayload toPayload;
};

using HidNonAutomatableParameter_INT = HidNonAutomatableIntegerParameter<std::int32_t, true>;
using HidNonAutomatableParameter_INT64 = HidNonAutomatableIntegerParameter<std::int64_t, false>;

//==============================================================================
/** An N-byte field (texts, the spectrum band cells), N = 9, 16, 26 or 45. The bytes are kept under a
    sequence counter: the writer makes it odd, stores the bytes, makes it even again; the reader copies
    the bytes between two reads of an even counter and retries when they differ.

    The bytes are atomics, so a copy that races a write is a defined (if discarded) read, and the
    orderings sit on them: each byte is stored with release (so a reader that sees it also sees the
    odd counter before it) and loaded with acquire (so the second counter read cannot move before the
    copy). That is the guarantee of release and acquire fences around the copy, in a form that thread
    sanitizers check; on common processors it compiles to plain moves. */
template <int N>
class HidNonAutomatableParameter_BUF final : public HidNonAutomatableParameterBase
{
public:
    static_assert (N > 0 && N <= 63, "a field fits the 63-byte payload");

    using Bytes = std::array<std::uint8_t, static_cast<std::size_t> (N)>;

    /** Fills exactly N bytes from a value. */
    using FromParameter = std::function<void (const juce::var&, Bytes&)>;
    using ToPayload = std::function<void (const Bytes&)>;

    HidNonAutomatableParameter_BUF (juce::QsParamsManager& manager, int naId, FromParameter from, ToPayload to)
        : HidNonAutomatableParameterBase (manager, naId), fromParameter (std::move (from)), toPayload (std::move (to))
    {
        store (convert (readCurrentValue()));
        raiseChanged();
        startListening();
    }

    ~HidNonAutomatableParameter_BUF() override { stopListening(); }

    /** The id's writing thread: ignores a value equal to the last one taken; else stores the
        converted bytes under the sequence counter and raises the changed flag. */
    void paramChanged (int, juce::var newValue) override
    {
        if (repeatsLastNotified (newValue))
            return;

        store (convert (newValue));
        raiseChanged();
    }

    /** Any thread: a consistent copy of the stored bytes. Spins while a write is under way (the
        writer holds it for a copy of at most 63 bytes). */
    Bytes getValue() const noexcept
    {
        Bytes copy {};

        for (;;)
        {
            const auto before = sequence.load (std::memory_order_acquire);

            if ((before & 1) != 0)
                continue;

            for (std::size_t i = 0; i < copy.size(); ++i)
                copy[i] = bytes[i].load (std::memory_order_acquire);

            if (sequence.load (std::memory_order_relaxed) == before)
                return copy;
        }
    }

private:
    Bytes convert (const juce::var& newValue) const
    {
        Bytes converted {};

        if (fromParameter != nullptr)
            fromParameter (newValue, converted);

        return converted;
    }

    // One writer per binding (the id's writing thread).
    void store (const Bytes& newBytes) noexcept
    {
        const auto count = sequence.load (std::memory_order_relaxed);
        sequence.store (count + 1, std::memory_order_relaxed);

        for (std::size_t i = 0; i < newBytes.size(); ++i)
            bytes[i].store (newBytes[i], std::memory_order_release);

        sequence.store (count + 2, std::memory_order_release);
    }

    void write() override
    {
        if (toPayload != nullptr)
            toPayload (getValue());
    }

    std::atomic<std::uint64_t> sequence { 0 };                         // odd while a write is under way
    std::array<std::atomic<std::uint8_t>, static_cast<std::size_t> (N)> bytes {}; // under `sequence`
    const FromParameter fromParameter;
    const ToPayload toPayload;
};
