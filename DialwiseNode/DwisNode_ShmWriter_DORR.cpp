#include "DialwiseNode/DwisNode_ShmWriter_DORR.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

DwisNode_ShmWriter_DORR::DwisNode_ShmWriter_DORR (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse, Pipeline& pipeline)
    : DwisNode_MeterWriter (owner, paramsToUse, juce::qs::dsp_meter::MeterKindBits::dorrough),
      source (pipeline)
{
    listenTo ({ DwisNodeNa::dorrType, DwisNodeNa::dorrPeakHoldTimeId, DwisNodeNa::dorrReferenceShift });

    source.engine().setDataCallback ([this] (const Pipeline::Engine::Record& data, double timeStamp)
    {
        publish ([&] (juce::ShmPayload& payload) { juce::ShmPayloadCodec::encode (data, timeStamp, payload); });
    });
}

DwisNode_ShmWriter_DORR::~DwisNode_ShmWriter_DORR()
{
    source.engine().setDataCallback ({});
}

void DwisNode_ShmWriter_DORR::paramChanged (int id, juce::var value)
{
    switch (id)
    {
        case DwisNodeNa::dorrType:           scaleType = juce::QsParamsManager::naValueAsInt (value); break;
        case DwisNodeNa::dorrPeakHoldTimeId: holdTimeId = juce::QsParamsManager::naValueAsInt (value); break;
        case DwisNodeNa::dorrReferenceShift: referenceShift = static_cast<double> (value); break;
        default: break;
    }
}

void DwisNode_ShmWriter_DORR::apply (const juce::ShmRequestBody& body)
{
    takeKindWord (body.kindWord);

    if (! takeConfiguration (body.configuration, 16))
        return;

    // The listeners take each value as the copy.
    const auto s = juce::ShmConfigCodec::decodeDorrough (body.configuration);
    const auto shift = static_cast<double> (s.referenceShift);

    if (s.scaleType != scaleType)       setParam (DwisNodeNa::dorrType, static_cast<int> (s.scaleType));
    if (s.peakHoldTimeId != holdTimeId) setParam (DwisNodeNa::dorrPeakHoldTimeId, static_cast<int> (s.peakHoldTimeId));
    if (shift != referenceShift)        setParam (DwisNodeNa::dorrReferenceShift, shift);
}
