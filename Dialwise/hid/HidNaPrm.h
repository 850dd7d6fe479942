#pragma once

#include <cstdint>

/** Block ids: the first byte of every output report, naming the block whose payload follows. */
namespace HidBlockId
{
inline constexpr std::uint8_t stateReply = 0xC0; // also the id of a block built with an index out of range
inline constexpr std::uint8_t clockData = 0xC1;
inline constexpr std::uint8_t kmtrConfig = 0xC3;
inline constexpr std::uint8_t kmtrData = 0xC4;
inline constexpr std::uint8_t levelsConfig0 = 0xC5;  // 0xC5..0xC8: configurations 0, 1 (left), 2, 3 (right)
inline constexpr std::uint8_t levelsDataLeft = 0xC9; // + side
inline constexpr std::uint8_t lufsDataLeft = 0xCB;   // + side
inline constexpr std::uint8_t rtaConfig = 0xCD;
inline constexpr std::uint8_t rtaData0 = 0xCE;       // 0xCE..0xD1: halves 0, 1 left, 0, 1 right
inline constexpr std::uint8_t correlationLeft = 0xD2; // + side
inline constexpr std::uint8_t vuConfigLeft = 0xD4;   // + side
inline constexpr std::uint8_t vuData = 0xD6;
inline constexpr std::uint8_t dorroughConfig = 0xD7;
inline constexpr std::uint8_t dorroughData = 0xD8;
} // namespace HidBlockId

/** One output report block: a block id and a fixed-size payload whose fields are bound to
    non-automatable parameters. Whoever changes a parameter only sets it; the block's bindings hear the
    change, and the HID thread pulls the changed ones into the payload while it builds the next report.

    Every operation runs on the HID thread ("QSDW Hid Thread"), which owns the payload; the link core
    copies `size` bytes from `data` right after `updateChanged` or `writeAll`. */
class HidNaPrm
{
public:
    /** The report is 64 bytes: the id and at most 63 payload bytes. */
    static constexpr int maxPayloadSize = 63;

    explicit HidNaPrm (std::uint8_t id) noexcept : blockId (id) {}
    virtual ~HidNaPrm() = default;

    /** Writes every binding whose value changed into the payload (clearing each changed flag); true
        when at least one did. Every binding is visited. */
    virtual bool updateChanged() = 0;

    /** Writes every binding into the payload, changed or not, clearing every changed flag. */
    virtual void writeAll() = 0;

    /** The payload bytes (read-only for the caller). */
    virtual const std::uint8_t* data() const noexcept = 0;

    /** The payload length, a constant of the block class, at most maxPayloadSize. */
    virtual int size() const noexcept = 0;

    std::uint8_t getBlockId() const noexcept { return blockId; }

private:
    const std::uint8_t blockId;
};
