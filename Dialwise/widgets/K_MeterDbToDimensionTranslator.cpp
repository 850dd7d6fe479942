/*
 * Maps K-scale levels linearly to pixels and back, holding input beyond the scale to its ends.
 */
#include "Dialwise/widgets/K_MeterDbToDimensionTranslator.h"

#include <algorithm>

float K_MeterDbToDimensionTranslator::kOfMode (int mode) noexcept
{
    switch (mode)
    {
        case 0:  return 12.0f;
        case 1:  return 14.0f;
        default: return 20.0f;
    }
}

float K_MeterDbToDimensionTranslator::dbToPixels (float db) const
{
    const auto span = spanOfMode (mode);
    const auto belowFullScale = db - kOfMode (mode);

    // Written so that NaN lands at the bottom: every comparison with it is false.
    if (! (belowFullScale > -span))
        return 0.0f;

    // In mode 1 with length 400, 0 dB is 14 below full scale: (-14 + 38) * 400 / 38 = 252.6.
    return (std::min (belowFullScale, 0.0f) + span) * length / span;
}

float K_MeterDbToDimensionTranslator::pixelsToDb (float px) const
{
    // Keeps the division below from meeting a zero length.
    if (! (length > 0.0f))
        return bottomDb;

    return std::clamp (px, 0.0f, length) * spanOfMode (mode) / length + bottomDb;
}
