#pragma once

#include "Dialwise/hid/HidBridge_iMeter.h"
#include "Dialwise/hid/HidNaPrm.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class Dwis_PluginInstance;

/** A levels data block (ids 0xC9, 0xCA): its level cells are scaled by the floor that the side's
    second levels configuration block carries in payload byte 54. HID thread. */
class HidLevelsDataBlock : public HidNaPrm
{
public:
    using HidNaPrm::HidNaPrm;

    /** The scale byte the cells are computed with now. */
    virtual std::uint8_t getScaleByte() const noexcept = 0;

    /** Takes a new scale byte (a signed value); the following cells use it. */
    virtual void setScale (std::uint8_t scaleByte) = 0;
};

/** A VU configuration block (ids 0xD4, 0xD5): four 12-byte slot records (label bytes 0-7, byte 8 = 0,
    colour bytes 9-11 blue, green, red) and the style in byte 48. HID thread. */
class HidVuCfgBlock : public HidNaPrm
{
public:
    static constexpr int numSlots = 4;
    static constexpr int slotSize = 12;
    static constexpr int labelSize = 8;
    static constexpr int colourOffset = 9;
    static constexpr int styleOffset = 48;
    static constexpr int payloadSize = 49;

    using HidNaPrm::HidNaPrm;

    /** The NA id of a slot's name, -1 when the slot has none. */
    virtual int getSlotNameParamId (int slot) const noexcept = 0;

    /** Any thread: the slot's name as its binding holds it (the parameter's first 8 bytes of UTF-8),
        so that the HID thread never reads the parameter store. */
    virtual juce::String getSlotName (int slot) const = 0;

    /** Writes a label into a slot without touching its binding: its first 8 bytes of UTF-8, zero-filled. */
    virtual void setSlotLabel (int slot, const juce::String& label) = 0;

    /** Writes a slot's three colour bytes (blue, green, red). */
    virtual void setSlotColour (int slot, const std::array<std::uint8_t, 3>& blueGreenRed) = 0;
};

/** The VU data block (id 0xD6): the needle tips of both sides, computed for each side's screen layout
    and style. HID thread. */
class HidVuDataBlock : public HidNaPrm
{
public:
    using HidNaPrm::HidNaPrm;

    /** Takes a side's screen type (13 single, 14 quad) and style (0..3); when either differs from what
        the block holds, the side's needles are recomputed with the new geometry at their next value. */
    virtual void updateSideLayout (int side, int screenType, int style) = 0;
};

/** The report blocks and meter bridges of one instance's hardware link, which the link core owns and
    schedules. A part that is null is not built: the schedule skips its block or bridge. */
struct HidLinkParts
{
    struct SideBridges
    {
        std::unique_ptr<HidBridge_iMeter> kmtr, rta, lufs, dorrough;
        std::array<std::unique_ptr<HidBridge_iMeter>, 3> correlation; // 30, 10 and 3 bands
        std::array<std::unique_ptr<HidVuBridge>, 4> vu;
        std::array<std::unique_ptr<HidBridge_iMeter>, 8> levels;
    };

    std::array<SideBridges, 2> bridges; // left, right

    std::unique_ptr<HidNaPrm> clockData, kmtrConfig, kmtrData;
    std::array<std::unique_ptr<HidNaPrm>, 4> levelsConfig;        // 0xC5..0xC8
    std::array<std::unique_ptr<HidLevelsDataBlock>, 2> levelsData; // 0xC9, 0xCA
    std::array<std::unique_ptr<HidNaPrm>, 2> lufsData;            // 0xCB, 0xCC
    std::unique_ptr<HidNaPrm> rtaConfig;
    std::array<std::unique_ptr<HidNaPrm>, 4> rtaData;             // 0xCE..0xD1
    std::array<std::unique_ptr<HidNaPrm>, 2> correlation;         // 0xD2, 0xD3
    std::array<std::unique_ptr<HidVuCfgBlock>, 2> vuConfig;       // 0xD4, 0xD5
    std::unique_ptr<HidVuDataBlock> vuData;
    std::unique_ptr<HidNaPrm> dorroughConfig, dorroughData;

    /** Builds the single-VU bridge that shows variant `index` (0..3) of `sourceSide` on `displaySide`,
        following `master` (the other side's single bridge) or none. Empty while no VU bridge exists.
        The link core builds every combination with itself, on the message thread, since a bridge
        listens to parameters. */
    std::function<std::unique_ptr<HidVuBridge> (int sourceSide, int displaySide, int index, HidVuBridge* master)> makeVuBridge;
};

class HidNodeSources;

namespace qs::platform
{
class EngineClock;
}

/** The parts of a processor's hardware link: every report block, with the parameter table's values,
    and every meter bridge of both sides. The bridges read the processor's own pipelines and, for
    meters that name a node, the node readers of `nodeSources` (null: none; a meter that names a node
    then falls). `clock` times the spectrum holds. The clock and the node sources must outlive the
    parts. Message thread. */
HidLinkParts makeHidLinkParts (Dwis_PluginInstance& processor, const qs::platform::EngineClock& clock,
                               HidNodeSources* nodeSources);

/** The same on the system clock, with the processor's node readers (its nodes manager's pipelines). */
HidLinkParts makeHidLinkParts (Dwis_PluginInstance& processor);
