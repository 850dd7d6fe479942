#pragma once

#include "Dialwise/hid/HidNaPrm.h"
#include "Dialwise/hid/HidNonAutomatableParameter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

/** A report block whose payload of `Size` bytes is written by its bindings only. A concrete block
    builds its bindings in pull order (record by record, and within a record in the order of its
    fields), each bound to a field of `payload`, and then writes its default bytes.

    `Interface` is HidNaPrm or one of the link core's block interfaces derived from it.

    Threads: construction and destruction on the message thread; the HidNaPrm operations and the
    payload on the HID thread (see HidNaPrm). */
template <typename Interface, std::size_t Size>
class HidBindingBlock : public Interface
{
public:
    static_assert (Size > 0 && Size <= static_cast<std::size_t> (HidNaPrm::maxPayloadSize), "a payload fits the report");

    static constexpr int payloadSize = static_cast<int> (Size);

    bool updateChanged() override
    {
        // Every binding is visited: a later one's change must not wait for the next report.
        auto anyWritten = false;

        for (auto& binding : bindings)
            anyWritten = binding->pullIfChanged() || anyWritten;

        return anyWritten;
    }

    void writeAll() override
    {
        for (auto& binding : bindings)
            binding->pull();
    }

    const std::uint8_t* data() const noexcept override { return payload.data(); }
    int size() const noexcept override { return payloadSize; }

protected:
    explicit HidBindingBlock (std::uint8_t id) : Interface (id) {}

    /** Construction: the next binding in pull order. */
    template <typename Binding>
    Binding& addBinding (std::unique_ptr<Binding> binding)
    {
        auto& added = *binding;
        bindings.push_back (std::move (binding));
        return added;
    }

    /** `length` payload bytes from `offset` (both within the payload). */
    std::span<std::uint8_t> bytes (std::size_t offset, std::size_t length) noexcept
    {
        return std::span<std::uint8_t> (payload).subspan (offset, length);
    }

    std::array<std::uint8_t, Size> payload {};

private:
    std::vector<std::unique_ptr<HidNonAutomatableParameterBase>> bindings;
};
