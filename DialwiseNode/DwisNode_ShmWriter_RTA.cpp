#include "DialwiseNode/DwisNode_ShmWriter_RTA.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

DwisNode_ShmWriter_RTA::DwisNode_ShmWriter_RTA (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse, Pipeline& pipeline)
    : DwisNode_MeterWriter (owner, paramsToUse, juce::qs::dsp_meter::MeterKindBits::spectrum),
      source (pipeline)
{
    source.engine().setDataCallback ([this] (const juce::qs::dsp_meter::MData_FFT& data, double timeStamp)
    {
        publish ([&] (juce::ShmPayload& payload) { juce::ShmPayloadCodec::encode (data, timeStamp, payload); });
    });
}

DwisNode_ShmWriter_RTA::~DwisNode_ShmWriter_RTA()
{
    source.engine().setDataCallback ({});
}

void DwisNode_ShmWriter_RTA::apply (const juce::ShmRequestBody& body)
{
    takeKindWord (body.kindWord);

    if (! takeConfiguration (body.configuration, 16))
        return;

    const auto s = juce::ShmConfigCodec::decodeSpectrum (body.configuration);

    if (s.mode != copies.mode)           setParam (DwisNodeNa::rtaMode, static_cast<int> (s.mode));
    if (s.sdColour != copies.sdColour)   setParam (DwisNodeNa::rtaSdColour, s.sdColour != 0);
    if (s.showPeaks != copies.showPeaks) setParam (DwisNodeNa::rtaShowPeaks, s.showPeaks != 0);

    if (s.grid.back() != copies.grid.back())
        setParam (DwisNodeNa::rtaScale, juce::var (s.grid.data(), s.grid.size()));

    copies = s;
}
