/*
 * Passes correlation results from a pipeline's engine to the node's shared-memory payloads, and
 * takes settings back the other way. Construction picks a kind from the variant and hooks the
 * engine, destruction unhooks it, and apply turns a request's configuration bytes into two node
 * parameters.
 */
#include "DialwiseNode/DwisNode_ShmWriter_CORR.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

std::uint16_t DwisNode_ShmWriter_CORR::kindOfVariant (int variant) noexcept
{
    using Kinds = juce::qs::dsp_meter::MeterKindBits;
    return variant == 0 ? Kinds::correlation30 : variant == 1 ? Kinds::correlation10 : Kinds::correlation3;
}

DwisNode_ShmWriter_CORR::DwisNode_ShmWriter_CORR (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse,
                                                  Pipeline& pipeline, int variant)
    : DwisNode_MeterWriter (owner, paramsToUse, kindOfVariant (variant), { DwisNodeNa::corrShowPhase, DwisNodeNa::corrSdColour }, true),
      source (pipeline)
{
    source.engine().setDataCallback ([this] (const juce::qs::dsp_meter::MData_Correl_WMB& data, double timeStamp)
    {
        // The inner lambda holds data and timeStamp by reference, so it may run only while this
        // callback is still running.
        publish ([&] (juce::ShmPayload& payload) { juce::ShmPayloadCodec::encode (data, timeStamp, payload); });
    });
}

DwisNode_ShmWriter_CORR::~DwisNode_ShmWriter_CORR()
{
    source.engine().setDataCallback ({});
}

void DwisNode_ShmWriter_CORR::apply (const juce::ShmRequestBody& body)
{
    takeKindWord (body.kindWord);

    const auto s = juce::ShmConfigCodec::decodeCorrelation (body.configuration);

    applySetting (DwisNodeNa::corrShowPhase, s.showPhase != 0);
    applySetting (DwisNodeNa::corrSdColour, s.sdColour != 0);
}
