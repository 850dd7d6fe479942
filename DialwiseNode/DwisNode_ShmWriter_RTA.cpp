/*
 * Publishes spectrum results through the engine's callback and applies spectrum settings to node
 * parameters. Mode and flags are handed on directly, but the grid is first compared with the one
 * the node holds.
 */
#include "DialwiseNode/DwisNode_ShmWriter_RTA.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

DwisNode_ShmWriter_RTA::DwisNode_ShmWriter_RTA (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse, Pipeline& pipeline)
    : DwisNode_MeterWriter (owner, paramsToUse, juce::qs::dsp_meter::MeterKindBits::spectrum,
                            { DwisNodeNa::rtaMode, DwisNodeNa::rtaSdColour, DwisNodeNa::rtaShowPeaks, DwisNodeNa::rtaScale }),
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

    const auto s = juce::ShmConfigCodec::decodeSpectrum (body.configuration);

    applySetting (DwisNodeNa::rtaMode, static_cast<int> (s.mode));
    applySetting (DwisNodeNa::rtaSdColour, s.sdColour != 0);
    applySetting (DwisNodeNa::rtaShowPeaks, s.showPeaks != 0);

    // The grid's last byte is the range the node measures with; the others only draw.
    const auto held = params.getNaValue (DwisNodeNa::rtaScale);
    // The pointer is null when the parameter holds no binary data; otherwise it points into held,
    // which therefore has to stay in scope.
    const auto* scale = held.getBinaryData();
    // The 0 for a missing or empty block decides nothing by itself, since the null or size test
    // below is then already true.
    const auto last = scale != nullptr && scale->getSize() > 0 ? static_cast<const std::uint8_t*> (scale->getData())[scale->getSize() - 1]
                                                              : std::uint8_t { 0 };

    // With grids of equal size, a last byte going from 3 to 4 writes the whole new grid, while a
    // change in the first byte alone writes nothing.
    if (scale == nullptr || scale->getSize() != s.grid.size() || last != s.grid.back())
        applySetting (DwisNodeNa::rtaScale, juce::var (s.grid.data(), s.grid.size()));
}
