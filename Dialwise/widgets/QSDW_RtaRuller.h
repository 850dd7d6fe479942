#pragma once

#include "Dialwise/widgets/QsFftRuller.h"

#include <array>

/** The scale of the RTA view: a band label under each of the 30 band slots (23 pixels wide from x = 35
    on, alternating between two rows so that neighbours do not overlap), the level labels "0 dB" and
    four steps down to the floor on both sides, and five level lines between them.

    Each band is labelled with its centre as the spectrum engine computes it (whole Hz below 1 kHz,
    then kHz with two figures: "1k1", "13k"). The level steps follow the floor (`minDb`, rounded,
    ties to even): -96 dB and below count in 24 dB steps, down to -48 dB in 12 dB steps, above in
    6 dB steps. Message thread, as its base. */
class QSDW_RtaRuller : public juce::qs::gui_meter::QsFftRuller
{
public:
    static constexpr int numBands = 30;

    QSDW_RtaRuller();

    /** The label of band `band` (0..29) from its centre frequency. */
    static juce::String bandLabel (int band);

    /** The texts of the level labels k = 1..4 under "0 dB" for a floor of `minDb`. */
    static juce::StringArray levelLabels (float minDb);

    /** y of the k-th level line (k = 0..4) for a ruler `height` high. */
    static float levelLineY (int k, float height) noexcept;

    /** The five level lines, 1 pixel thick, from x = 40 to 40 pixels before the right edge: the grid
        path's lines, for owners that fill them one by one. */
    std::array<juce::Rectangle<float>, 5> getGridLines() const noexcept;

protected:
    void buildLabelPath (juce::Path& path) override;
    void buildGridPath (juce::Path& path) override;

    /** Adds the band labels of every slot, centred in boxes of the rows at `height` - 32 and - 20. */
    void addBandLabels (juce::Path& path, const juce::StringArray& texts) const;

    /** Adds one level text at each side of the ruler for each k = 0..4. */
    void addLevelLabels (juce::Path& path, const juce::StringArray& texts) const;

    juce::Font scaleFont;
};
