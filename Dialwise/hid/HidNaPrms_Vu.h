#pragma once

#include "Dialwise/hid/HidBindingBlock.h"
#include "Dialwise/hid/HidLinkParts.h"

#include "framework/params/QsParamsManager.h"

#include <array>
#include <atomic>
#include <utility>

/** The VU screens' blocks.

    HidNaPrms_VuCfg, side 0 or 1 (ids 0xD4, 0xD5): four 12-byte meter records (bytes 0-7 the label,
    at most 8 bytes of UTF-8, zero-filled; byte 8 = 0; bytes 9-11 the colour, blue, green, red) from
    NA 330 + 2k and 331 + 2k (left) or 338 + 2k and 339 + 2k (right), and in byte 48 the meter style
    (NA 346 AND 3: 0 PPM, 1 VU 1, 2 VU 2, 3 dBFS), which both sides share. The link core also writes
    labels and colours itself when it sets up a VU screen.

    HidNaPrms_VuData (id 0xD6): the tips of eight needles (NA 347 + n: n = 0..3 the left screen's
    meters, 4..7 the right screen's) as pixel positions on the 800 × 480 screen, one 3-byte cell each:
    bits 0-9 x, bits 10-19 y. The host turns a needle value in dB into a tip with the pivot, radius and
    needle law of its side's layout (13 one meter, 14 four) and style.

    Threads as HidBindingBlock. The needle geometry and the levels it was last drawn with belong to
    the HID thread, which computes the tips when it pulls the needle values and again when a side's
    layout or style changes. */
class HidNaPrms_VuCfg final : public HidBindingBlock<HidVuCfgBlock, 49>
{
public:
    /** Message thread. */
    HidNaPrms_VuCfg (juce::QsParamsManager& params, int side);

    /** {name id, colour id} of a slot (0..3) of a side; {-1, -1} for another side or slot. */
    static std::pair<int, int> vuCfgParamIds (int side, int slot) noexcept;

    int getSlotNameParamId (int slot) const noexcept override { return vuCfgParamIds (side, slot).first; }

    juce::String getSlotName (int slot) const override;

    /** HID thread: the label's first 8 characters, cut at 8 bytes, into bytes 0-7 of the slot (zero-
        filled), byte 8 = 0. The slot's binding is not touched. */
    void setSlotLabel (int slot, const juce::String& label) override;

    /** HID thread. */
    void setSlotColour (int slot, const std::array<std::uint8_t, 3>& blueGreenRed) override;

private:
    const int side;
    std::array<const HidNonAutomatableParameter_BUF<9>*, numSlots> nameBindings {};
};

class HidNaPrms_VuData final : public HidBindingBlock<HidVuDataBlock, 24>
{
public:
    static constexpr int numNeedles = 8;
    static constexpr int cellSize = 3;

    /** Where a needle turns and how long it is, in screen pixels, and its law (dB to radians,
        clockwise from straight up). */
    struct Geometry
    {
        int pivotX = 400;
        int pivotY = 480;
        float radius = 300.0f;
        float (*law) (float) noexcept = nullptr;
    };

    /** Message thread. */
    explicit HidNaPrms_VuData (juce::QsParamsManager& params);

    /** HID thread: a side's screen type and style; when either changed, the side's four tips are
        drawn again with the new geometry and the block counts as changed. */
    void updateSideLayout (int side, int screenType, int style) override;

    bool updateChanged() override;

    /** The geometry of needle id (347..354) for a screen type (13 one meter, else four) and style. */
    static Geometry vuNeedleGeometry (int naId, int screenType, int style) noexcept;

    /** The tip of a needle at `decibels` (NaN reads as silence): x in bits 0-9, y in bits 10-19. */
    static std::uint32_t computeVuNeedleTip (const Geometry& geometry, float decibels) noexcept;

private:
    struct Needle
    {
        Geometry geometry;
        float level = 0.0f;       // the level the cell shows
        std::uint8_t* cell = nullptr;
    };

    void drawNeedle (Needle& needle) noexcept;

    // HID thread after construction.
    std::array<Needle, numNeedles> needles {};
    std::array<int, 2> screenTypes {};
    std::array<int, 2> styles {};
    bool layoutChanged = false;
};
