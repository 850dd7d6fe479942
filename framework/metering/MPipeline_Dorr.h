#pragma once

#include "framework/metering/MEngine_Dorr.h"
#include "framework/metering/MPipeline_Plain.h"

namespace juce::qs::dsp_meter
{

/** The Dorrough meter's pipeline: 300 ms frames every 1000/60 ms and MEngine_Dorr. */
template <int NumChannels, int NumDataChannels>
using MPipeline_Dorr = MPipeline_Plain<NumChannels, MEngine_Dorr<NumChannels, NumDataChannels>>;

} // namespace juce::qs::dsp_meter
