#pragma once

#include "framework/metering/MEngine_VU_dbfs.h"
#include "framework/metering/MPipeline_Plain.h"

namespace juce::qs::dsp_meter
{

/** The VU and dBFS needle meters' pipeline: hops of 1000/60 ms, RMS over 300 ms, and MEngine_VU_dbfs. */
template <int NumChannels, int NumDataChannels>
using MPipeline_VU_dbfs = MPipeline_Plain<NumChannels, MEngine_VU_dbfs<NumChannels, NumDataChannels>>;

} // namespace juce::qs::dsp_meter
