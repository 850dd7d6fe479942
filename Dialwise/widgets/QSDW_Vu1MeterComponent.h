#pragma once

#include "Dialwise/widgets/QSDW_AnalogMeterInterface.h"

/** The needle meter of the VU screen's VU 1 style: a white window face with a -20 to +3 VU scale (red
    from 0 VU on) and two "VU" legends, in the bezel it shares with the dBFS meter, and a black
    needle that follows vuNeedleAngleA. Message thread only. */
class QSDW_Vu1MeterComponent final : public QSDW_AnalogMeterInterface
{
public:
    static constexpr float aspect = 0.6f;

    QSDW_Vu1MeterComponent();
    ~QSDW_Vu1MeterComponent() override;

    /** The scale: -22 to +3.2 dB from 5.5447698 to 7.0710449 rad. */
    static AnalogMeterScale makeScale() noexcept;

    float faceAspect() const override { return aspect; }
    void renderFaces() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void drawLitFace (juce::Graphics& g) const;

    juce::Path maskPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_Vu1MeterComponent)
};
