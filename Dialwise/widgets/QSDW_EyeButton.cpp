#include "Dialwise/widgets/QSDW_EyeButton.h"

namespace
{
const juce::Colour eyeButtonCream (0xFFE6DAC6);

// The lids are arcs of radius 16 units whose centres lie 9.525 units above and below the eye's
// middle, so that they meet at 16 × sin (0.933053) = 12.85 units either side of it.
constexpr float eyeButtonLidRadius = 16.0f;
constexpr float eyeButtonLidOffset = 9.525f;
constexpr float eyeButtonLidAngle = 0.933053f;
} // namespace

QSDW_EyeButton::QSDW_EyeButton() : juce::Qs_ComponentWithHint<juce::Button> (juce::String())
{
    // Not opaque: the eye draws no background of its own, and an opaque component that leaves
    // pixels unpainted would show whatever was drawn there before.
    setOpaque (false);
}

void QSDW_EyeButton::resized()
{
    const auto u = static_cast<float> (getHeight()) / 40.0f;
    const auto cx = static_cast<float> (getWidth()) / 2.0f, cy = static_cast<float> (getHeight()) / 2.0f;
    unit = u;
    pupilPath.clear();
    eyePath.clear();

    juce::Path almond;
    const auto r = eyeButtonLidRadius * u;
    almond.addCentredArc (cx, cy + eyeButtonLidOffset * u, r, r, 0.0f, -eyeButtonLidAngle, eyeButtonLidAngle, true);
    almond.addCentredArc (cx, cy - eyeButtonLidOffset * u, r, r, 0.0f, juce::MathConstants<float>::pi - eyeButtonLidAngle,
                          juce::MathConstants<float>::pi + eyeButtonLidAngle, false);
    almond.closeSubPath();
    juce::PathStrokeType (1.5f * u, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (eyePath, almond, {}, 2.0f);

    pupilPath.addCentredArc (cx, cy, 3.7f * u, 3.7f * u, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
}

void QSDW_EyeButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (eyeButtonCream);
    g.fillPath (pupilPath);
    g.fillPath (eyePath);
}
