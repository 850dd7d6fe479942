#pragma once

#include "Dialwise/widgets/QSDW_AnalogMeterInterface.h"

/** The needle meter of the VU screen's VU 2 style: an amber backlit face with a black and red VU
    scale, a red needle that follows vuNeedleAngleB, and a glass overlay drawn over the needle. Lit
    and unlit differ in the face's colours and the needle's (bright or dark red); the overlay is the
    same for both. Its lengths are drawn at 0.9195402 of the other styles'. Message thread only. */
class QSDW_Vu2MeterComponent final : public QSDW_AnalogMeterInterface
{
public:
    static constexpr float aspect = 0.5525f;
    static constexpr float lengthScale = 0.9195402f;

    QSDW_Vu2MeterComponent();
    ~QSDW_Vu2MeterComponent() override;

    /** The scale: -22 to +3.2 dB from 5.4994001 to 7.1050148 rad. */
    static AnalogMeterScale makeScale() noexcept;

    /** Also switches the needle between bright and dark red. */
    void setLit (bool shouldBeLit) override;

    float faceAspect() const override { return aspect; }
    void renderFaces() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Colour getNeedleColour() const noexcept { return needleColour; }

private:
    struct FaceColours;
    void drawFace (juce::Graphics& g, const FaceColours& colours) const;
    void drawGlass (juce::Graphics& g) const;

    juce::Colour needleColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_Vu2MeterComponent)
};
