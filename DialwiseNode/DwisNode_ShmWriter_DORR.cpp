/*
 * Sends Dorrough meter results from the engine's callback into shared-memory payloads for as long
 * as the object lives, and writes the type, peak hold and reference shift of incoming
 * configurations to node parameters.
 */
#include "DialwiseNode/DwisNode_ShmWriter_DORR.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

DwisNode_ShmWriter_DORR::DwisNode_ShmWriter_DORR (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse, Pipeline& pipeline)
    : DwisNode_MeterWriter (owner, paramsToUse, juce::qs::dsp_meter::MeterKindBits::dorrough,
                            { DwisNodeNa::dorrType, DwisNodeNa::dorrPeakHoldTimeId, DwisNodeNa::dorrReferenceShift }),
      source (pipeline)
{
    source.engine().setDataCallback ([this] (const Pipeline::Engine::Record& data, double timeStamp)
    {
        publish ([&] (juce::ShmPayload& payload) { juce::ShmPayloadCodec::encode (data, timeStamp, payload); });
    });
}

DwisNode_ShmWriter_DORR::~DwisNode_ShmWriter_DORR()
{
    // The destructor body runs before the base class part is destroyed, so the callback, which
    // calls publish through this, is removed while that part is still whole.
    source.engine().setDataCallback ({});
}

void DwisNode_ShmWriter_DORR::apply (const juce::ShmRequestBody& body)
{
    takeKindWord (body.kindWord);

    const auto s = juce::ShmConfigCodec::decodeDorrough (body.configuration);

    applySetting (DwisNodeNa::dorrType, static_cast<int> (s.scaleType));
    applySetting (DwisNodeNa::dorrPeakHoldTimeId, static_cast<int> (s.peakHoldTimeId));
    applySetting (DwisNodeNa::dorrReferenceShift, static_cast<double> (s.referenceShift));
}
