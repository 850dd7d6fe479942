#pragma once

#include "Dialwise/widgets/DbToDimensionTranslator.h"

/** The K-meter's scales. Levels are K-scale dB: 0 is the K reference, +K digital full scale, -24
    the bottom of the scale. The scale mode is the value of NA 24/30:

    | mode | scale | K  | span (24 + K) |
    |------|-------|----|---------------|
    | 0    | K-12  | 12 | 36 dB         |
    | 1    | K-14  | 14 | 38 dB         |
    | 2    | K-20  | 20 | 44 dB         |

    Any other mode maps like K-20. The whole span covers `length` pixels, -24 at 0. Message thread. */
class K_MeterDbToDimensionTranslator final : public DbToDimensionTranslator
{
public:
    static constexpr float bottomDb = -24.0f;

    /** K of a scale mode: 12, 14, or 20 for every other mode. */
    static float kOfMode (int mode) noexcept;

    /** The span of a scale mode in dB: 24 + K. */
    static float spanOfMode (int mode) noexcept { return kOfMode (mode) - bottomDb; }

    void setMode (int newMode) noexcept { mode = newMode; }
    int getMode() const noexcept { return mode; }

    /** The pixels covered by the whole scale. */
    void setLength (float newLength) noexcept { length = newLength; }
    float getLength() const noexcept { return length; }

    /** 0 at -24 dB and below (and for NaN), `length` at +K and above, linear in between. */
    float dbToPixels (float db) const override;

    /** The inverse, with the position limited to 0 ... `length`; -24 dB while the length is 0. */
    float pixelsToDb (float px) const override;

private:
    int mode = 1;
    float length = 400.0f;
};
