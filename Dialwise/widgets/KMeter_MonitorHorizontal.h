#pragma once

#include "Dialwise/widgets/Dwis_GainMonitor.h"

#include <memory>

/** The K-meter's horizontal bar. With standard colours it has three zones: green up to the K
    reference (0 dB), yellow up to +4 dB and red above; otherwise the lower zone runs in the editor's
    teal and amber up to +4 dB and red above. Each zone shows faintly over the whole bar and brightly
    up to the level; a white marker shows the peak. The zone edges come from the shared translator,
    so they move with the scale. Message thread. */
class KMeter_MonitorHorizontal final : public Dwis_GainMonitor
{
public:
    using Dwis_GainMonitor::Dwis_GainMonitor;

    /** Opacity of the zones beyond the level. */
    static constexpr float backgroundOpacity = 0.08f;

    /** The K-system's colours (true) or the editor's (false); rebuilds the shading and repaints. */
    void setStandardColours (bool useStandardColours);
    bool hasStandardColours() const noexcept { return standardColours; }

    void resized() override;

protected:
    void paintBar (juce::Graphics& g) override;

private:
    juce::ColourGradient redGradient, yellowGradient;
    bool standardColours = false;
};

/** A new bar drawn through `translator`, beside `pairedDiode`; the caller places and owns it. */
std::unique_ptr<KMeter_MonitorHorizontal> makeKMeterBar (const DbToDimensionTranslator& translator, Dwis_ClippDiode* pairedDiode);
