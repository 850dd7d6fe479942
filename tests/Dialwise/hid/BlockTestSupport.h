#pragma once

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/hid/HidNaPrm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qs::test
{

using Bytes = std::vector<std::uint8_t>;

/** `count` payload bytes from `offset`. */
inline Bytes payloadBytes (const HidNaPrm& block, int offset, int count)
{
    const auto* data = block.data() + offset;
    return Bytes (data, data + count);
}

/** Every field written, as a refresh pass sends it. */
inline Bytes writtenPayload (HidNaPrm& block)
{
    block.writeAll();
    return payloadBytes (block, 0, block.size());
}

/** A memory-block value of these bytes. */
inline juce::var blockValue (const Bytes& bytes)
{
    return juce::var (juce::MemoryBlock (bytes.data(), bytes.size()));
}

/** A block's parameters with the main table's defaults, set and pulled on the test thread (which
    stands in for the message thread and the HID thread alike). */
class BlockFixture : public ::testing::Test
{
protected:
    void setNa (int id, const juce::var& value) { params.setNaParam (nullptr, id, value); }

    Dwis_ParamsManager params { nullptr };
};

} // namespace qs::test
