#pragma once

#include "Dialwise/widgets/QsNeuMorphComponent.h"

/** A clip indicator beside a meter bar: a dim red slot when off, a solid red lamp with a red glow
    around it when lit. The glow is the face's soft shadow, in the lamp's colour on both sides and
    without offset, so it shows only around the diode, 5 px wide. Message thread. */
class Dwis_ClippDiode final : public juce::QsNeuMorphComponent
{
public:
    static constexpr float litAlpha = 1.0f;
    static constexpr float unlitAlpha = 0.2f;
    static constexpr int glowRadius = 5;

    Dwis_ClippDiode();

    /** Lights (true) or dims the diode and shows or hides its glow; the owner repaints the diode. */
    void setClipped (bool isClipped);

    bool isClipped() const noexcept { return clipped; }
    float getAlpha() const noexcept { return alpha; }

    juce::Path getShape() const override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void updateUnlitGradient();

    bool clipped = false;
    float alpha = unlitAlpha;
    juce::ColourGradient unlitGradient;
};
