/*
 * Carries level results from the engine's callback into shared-memory payloads, and level settings
 * from request bodies into two node parameters.
 */
#include "DialwiseNode/DwisNode_ShmWriter_LVL.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

DwisNode_ShmWriter_LVL::DwisNode_ShmWriter_LVL (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse, Pipeline& pipeline)
    : DwisNode_MeterWriter (owner, paramsToUse, juce::qs::dsp_meter::MeterKindBits::levels,
                            { DwisNodeNa::levelRms, DwisNodeNa::levelStereo }),
      source (pipeline)
{
    source.engine().setDataCallback ([this] (const juce::qs::dsp_meter::MData_LEVEL& data, double timeStamp)
    {
        publish ([&] (juce::ShmPayload& payload) { juce::ShmPayloadCodec::encode (data, timeStamp, payload); });
    });
}

DwisNode_ShmWriter_LVL::~DwisNode_ShmWriter_LVL()
{
    // The callback holds this, so it has to go before the object does: a result arriving later
    // would call publish on a destroyed writer.
    source.engine().setDataCallback ({});
}

void DwisNode_ShmWriter_LVL::apply (const juce::ShmRequestBody& body)
{
    takeKindWord (body.kindWord);

    const auto s = juce::ShmConfigCodec::decodeLevel (body.configuration);

    // The RMS mode keeps its number, while stereo becomes true for any nonzero value.
    applySetting (DwisNodeNa::levelRms, static_cast<int> (s.rmsMode));
    applySetting (DwisNodeNa::levelStereo, s.stereo != 0);
}
