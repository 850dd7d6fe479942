#pragma once

#include "framework/metering/MEngine_LEVEL.h"
#include "framework/metering/MPipeline_Plain.h"

namespace juce::qs::dsp_meter
{

/** The level meter's pipeline: a level hop capture (hops of 1000/60 ms) and MEngine_LEVEL. */
template <int NumChannels>
using MPipeline_LEVEL = MPipeline_Plain<NumChannels, MEngine_LEVEL<NumChannels>>;

} // namespace juce::qs::dsp_meter
