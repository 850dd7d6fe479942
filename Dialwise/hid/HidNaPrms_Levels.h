#pragma once

#include "Dialwise/hid/HidBindingBlock.h"
#include "Dialwise/hid/HidLinkParts.h"

#include "framework/params/QsParamsManager.h"

#include <array>
#include <atomic>

/** The levels screen's blocks: eight stereo level meters per screen side.

    HidNaPrms_LevelsCfg, index b = 0..3 (ids 0xC5..0xC8; 0, 1 the left side, 2, 3 the right): four
    14-byte records, record k describing meter 4 × (b mod 2) + k of its side:
    | offset | bytes | content                                            | NA              |
    |--------|-------|----------------------------------------------------|-----------------|
    | 0      | 9     | name, at most 8 bytes of UTF-8, zero-filled         | 68 + 20b + k    |
    | 9      | 3     | colour, blue, green, red                            | 72 + 20b + k    |
    | 12     | 1     | scale label, a signed number of dB                  | 76 + 20b + k    |
    | 13     | 1     | bit 0 RMS, bit 1 stereo                             | 80, 84 + 20b + k|
    Another index gives the id 0xC0 and binds nothing.

    HidNaPrms_LevelsData, side 0 or 1 (ids 0xC9, 0xCA): sixteen channel cells of 3 bytes, one 24-bit
    little-endian word each: bits 0-8 the level code, 9-17 the peak code, 18 the clip flag (NA
    148 + c, 164 + c, 180 + c on the left, + 48 on the right). A code runs from 0 (0 dB and above) to
    399 (the floor and below): round (level × 399 / floor), ties to even, in single precision.

    Threads as HidBindingBlock; the floor is set on the HID thread and read where the level
    parameters are converted. */
class HidNaPrms_LevelsCfg final : public HidBindingBlock<HidNaPrm, 56>
{
public:
    static constexpr int recordSize = 14;

    /** Message thread. */
    HidNaPrms_LevelsCfg (juce::QsParamsManager& params, int index);
};

class HidNaPrms_LevelsData final : public HidBindingBlock<HidLevelsDataBlock, 48>
{
public:
    static constexpr int cellSize = 3;
    static constexpr int maxCode = 399;

    /** The floor a block starts from: the scale byte -24 beside a floor of -84 dB (the two start
        apart, so the first levels frame always sets the floor from the screen's scale). */
    static constexpr std::int8_t initialScale = -24;
    static constexpr float initialFloorDb = -84.0f;

    /** The highest floor the codes are scaled with: a scale byte of 0 dB or above would divide by
        zero or turn the scale round. */
    static constexpr float highestFloorDb = -1.0f;

    /** Message thread. */
    HidNaPrms_LevelsData (juce::QsParamsManager& params, int side);

    /** HID thread. */
    std::uint8_t getScaleByte() const noexcept override { return scaleByte.load(); }

    /** HID thread: the scale byte (a signed dB value) and the floor the following codes use. */
    void setScale (std::uint8_t byte) override;

    /** Any thread: the floor in dB that codes are scaled with now. */
    float getFloor() const noexcept { return floorDb.load(); }

    /** The code of a level (dB) with a floor (dB); NaN reads as silence. */
    static int levelCode (double decibels, float floor) noexcept;

private:
    std::atomic<std::uint8_t> scaleByte { static_cast<std::uint8_t> (initialScale) }; // HID thread
    std::atomic<float> floorDb { initialFloorDb }; // written by the HID thread, read by the conversions
};
