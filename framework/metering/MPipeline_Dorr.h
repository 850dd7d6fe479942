#pragma once

#include "framework/metering/MEngine_Dorr.h"
#include "framework/metering/MPipeline_Plain.h"

namespace juce::qs::dsp_meter
{

/** The Dorrough meter's pipeline: hops of 1000/60 ms, RMS over 300 ms, and MEngine_Dorr. */
template <int NumChannels, int NumDataChannels>
using MPipeline_Dorr = MPipeline_Plain<NumChannels, MEngine_Dorr<NumChannels, NumDataChannels>>;

} // namespace juce::qs::dsp_meter
