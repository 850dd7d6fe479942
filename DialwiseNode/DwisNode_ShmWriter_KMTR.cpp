/*
 * Publishes K-meter results together with the scale they were measured on, and feeds K-meter
 * configurations into node parameters. The engine's callback reads the engine's offset, then
 * encodes values and scale into one payload; apply is the separate path for settings and does not
 * touch the payload.
 */
#include "DialwiseNode/DwisNode_ShmWriter_KMTR.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

// The seven ids given to the base class are the same seven that apply sets; keep the two lists in
// step when a setting is added.
DwisNode_ShmWriter_KMTR::DwisNode_ShmWriter_KMTR (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse, Pipeline& pipeline)
    : DwisNode_MeterWriter (owner, paramsToUse, juce::qs::dsp_meter::MeterKindBits::kMeter,
                            { DwisNodeNa::kmtrMode, DwisNodeNa::kmtrSdColour, DwisNodeNa::kmtrShowOvers, DwisNodeNa::kmtrShowPeaks,
                              DwisNodeNa::kmtrShowDbfs, DwisNodeNa::kmtrItur, DwisNodeNa::kmtrPeakHoldTime }),
      source (pipeline)
{
    source.engine().setDataCallback ([this] (const Pipeline::Engine::Record& data, double timeStamp)
    {
        // The values are on the scale the engine measured them on, which a main plug-in that shows
        // the node on another one shifts them from.
        const auto scale = juce::roundToInt (source.engine().getOffset());

        // The offset has been rounded to a whole number by now, so 13.7 would go out as 14.
        publish ([&] (juce::ShmPayload& payload)
        {
            juce::ShmPayloadCodec::encode (data, timeStamp, payload);
            juce::ShmPayloadCodec::encodeKmeterScale (scale, payload);
        });
    });
}

DwisNode_ShmWriter_KMTR::~DwisNode_ShmWriter_KMTR()
{
    source.engine().setDataCallback ({});
}

void DwisNode_ShmWriter_KMTR::apply (const juce::ShmRequestBody& body)
{
    takeKindWord (body.kindWord);

    const auto s = juce::ShmConfigCodec::decodeKmeter (body.configuration);

    applySetting (DwisNodeNa::kmtrMode, static_cast<int> (s.mode));
    applySetting (DwisNodeNa::kmtrSdColour, s.sdColour != 0);
    applySetting (DwisNodeNa::kmtrShowOvers, s.showOvers != 0);
    applySetting (DwisNodeNa::kmtrShowPeaks, s.showPeaks != 0);
    applySetting (DwisNodeNa::kmtrShowDbfs, s.showDbfs != 0);
    applySetting (DwisNodeNa::kmtrItur, s.itur != 0);
    applySetting (DwisNodeNa::kmtrPeakHoldTime, static_cast<int> (s.peakHoldTime));
}
