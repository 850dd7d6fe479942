/*
 * Passes VU and dBFS needle results from the engine's callback to shared-memory payloads, and the
 * one setting of a VU configuration to a node parameter.
 */
#include "DialwiseNode/DwisNode_ShmWriter_VU.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

DwisNode_ShmWriter_VU::DwisNode_ShmWriter_VU (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse, Pipeline& pipeline)
    : DwisNode_MeterWriter (owner, paramsToUse, juce::qs::dsp_meter::MeterKindBits::vuNeedles, { DwisNodeNa::vuStyle }),
      source (pipeline)
{
    // The callback keeps this and calls publish through it, so the object has to outlive the
    // registration, which the destructor ends.
    source.engine().setDataCallback ([this] (const Pipeline::Engine::Record& data, double timeStamp)
    {
        publish ([&] (juce::ShmPayload& payload) { juce::ShmPayloadCodec::encode (data, timeStamp, payload); });
    });
}

DwisNode_ShmWriter_VU::~DwisNode_ShmWriter_VU()
{
    source.engine().setDataCallback ({});
}

void DwisNode_ShmWriter_VU::apply (const juce::ShmRequestBody& body)
{
    takeKindWord (body.kindWord);

    // decodeVu yields the style itself, so there is no settings struct to unpack here.
    applySetting (DwisNodeNa::vuStyle, static_cast<int> (juce::ShmConfigCodec::decodeVu (body.configuration)));
}
