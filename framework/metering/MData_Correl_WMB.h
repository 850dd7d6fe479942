#pragma once

#include <vector>

namespace juce::qs::dsp_meter
{

/** The correlation meter's record: the normalised correlation of the two channels, -1 (opposite
    phase) to +1 (identical), over the whole band (`value`) and per band, lowest band first. Default
    construction gives value 0 and no bands; the engine sizes the bands to its band count. */
struct MData_Correl_WMB
{
    float value = 0.0f;
    std::vector<float> bands;

    bool operator== (const MData_Correl_WMB&) const = default;
};

} // namespace juce::qs::dsp_meter
