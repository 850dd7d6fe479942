#include "DialwiseNode/DwisNode_ShmWriter_KMTR.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

DwisNode_ShmWriter_KMTR::DwisNode_ShmWriter_KMTR (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse, Pipeline& pipeline)
    : DwisNode_MeterWriter (owner, paramsToUse, juce::qs::dsp_meter::MeterKindBits::kMeter),
      source (pipeline)
{
    source.engine().setDataCallback ([this] (const Pipeline::Engine::Record& data, double timeStamp)
    {
        publish ([&] (juce::ShmPayload& payload) { juce::ShmPayloadCodec::encode (data, timeStamp, payload); });
    });
}

DwisNode_ShmWriter_KMTR::~DwisNode_ShmWriter_KMTR()
{
    source.engine().setDataCallback ({});
}

void DwisNode_ShmWriter_KMTR::apply (const juce::ShmRequestBody& body)
{
    takeKindWord (body.kindWord);

    if (! takeConfiguration (body.configuration, 7))
        return;

    const auto s = juce::ShmConfigCodec::decodeKmeter (body.configuration);

    if (s.mode != copies.mode)                 setParam (DwisNodeNa::kmtrMode, static_cast<int> (s.mode));
    if (s.sdColour != copies.sdColour)         setParam (DwisNodeNa::kmtrSdColour, s.sdColour != 0);
    if (s.showOvers != copies.showOvers)       setParam (DwisNodeNa::kmtrShowOvers, s.showOvers != 0);
    if (s.showPeaks != copies.showPeaks)       setParam (DwisNodeNa::kmtrShowPeaks, s.showPeaks != 0);
    if (s.showDbfs != copies.showDbfs)         setParam (DwisNodeNa::kmtrShowDbfs, s.showDbfs != 0);
    if (s.itur != copies.itur)                 setParam (DwisNodeNa::kmtrItur, s.itur != 0);
    if (s.peakHoldTime != copies.peakHoldTime) setParam (DwisNodeNa::kmtrPeakHoldTime, static_cast<int> (s.peakHoldTime));

    copies = s;
}
