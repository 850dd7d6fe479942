#pragma once

#include "Dialwise/widgets/QSDW_AnalogMeterInterface.h"

/** The needle meter of the VU screen's PPM style: a black face with white marks numbered 1 to 7, a
    white needle that turns linearly from -22.5 dB to +6 dB, and a dark frame drawn over the needle.
    Lit and unlit differ in the face under the needle and in the needle's brightness; the frame is
    the same for both. Message thread only. */
class QSDW_PpmMeterComponent final : public QSDW_AnalogMeterInterface
{
public:
    static constexpr float aspect = 0.6075f;

    QSDW_PpmMeterComponent();
    ~QSDW_PpmMeterComponent() override;

    /** The scale: -22.5 to +6 dB over 1.5992279 rad from -0.7853982. */
    static AnalogMeterScale makeScale() noexcept;

    /** Also switches the needle between white and grey. */
    void setLit (bool shouldBeLit) override;

    float faceAspect() const override { return aspect; }
    void renderFaces() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Colour getNeedleColour() const noexcept { return needleColour; }

private:
    void drawLitFace (juce::Graphics& g) const;
    void drawFrame (juce::Graphics& g) const;

    juce::Colour needleColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_PpmMeterComponent)
};
