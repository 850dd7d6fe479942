#pragma once

/** Maps levels in dB to positions along a meter and back. A meter's bars and its ruler share one
    translator, so that a change of scale moves all of them together. Message thread. */
class DbToDimensionTranslator
{
public:
    virtual ~DbToDimensionTranslator() = default;

    /** The position of a level (dB) along the meter, in pixels from its low end. */
    virtual float dbToPixels (float db) const = 0;

    /** The level (dB) at a position along the meter (pixels from its low end). */
    virtual float pixelsToDb (float px) const = 0;
};
