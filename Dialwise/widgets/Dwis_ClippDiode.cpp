/*
 * Draws a clip lamp that is either a solid fill with a glow or a dimmed gradient slot. The clipped
 * state sets the alpha and the shadow mode, while the gradient is cached and rebuilt whenever
 * alpha or height changes.
 */
#include "Dialwise/widgets/Dwis_ClippDiode.h"

#include "Dialwise/widgets/KMeterPalette.h"

#include <algorithm>

Dwis_ClippDiode::Dwis_ClippDiode() : juce::QsNeuMorphComponent (juce::String())
{
    getNeuItself().setShadowColours (KMeterPalette::diodeLamp, KMeterPalette::diodeLamp);
    setShadowMode (0);
    setOpaque (false);
    updateUnlitGradient();
}

void Dwis_ClippDiode::setClipped (bool isClipped)
{
    // Set before the gradient is rebuilt, since updateUnlitGradient reads alpha.
    alpha = isClipped ? litAlpha : unlitAlpha;
    setShadowMode (isClipped ? 1 : 0);
    clipped = isClipped;
    updateUnlitGradient();
}

juce::Path Dwis_ClippDiode::getShape() const
{
    juce::Path shape;
    shape.addRectangle (getLocalBounds().toFloat());
    return shape;
}

void Dwis_ClippDiode::resized()
{
    // Zero offsets keep the glow even on all sides.
    getNeuItself().setShadowGeometry (0, glowRadius, 0);
    updateUnlitGradient();
}

void Dwis_ClippDiode::updateUnlitGradient()
{
    // The slot: the lamp's red across the middle, a darker red along the edges, both dimmed by alpha.
    const auto edge = KMeterPalette::diodeSlotEdge.withAlpha (static_cast<juce::uint8> (juce::roundToInt (128.0f * alpha)));
    // At the unlit alpha of 0.2 the middle gets 51 and the edges 26. The two stops at 0.2 and 0.8
    // hold the middle colour constant between them.
    const auto middle = KMeterPalette::diodeLamp.withAlpha (static_cast<juce::uint8> (juce::roundToInt (255.0f * alpha)));
    const auto h = static_cast<float> (getHeight());
    unlitGradient = juce::ColourGradient (edge, 0.0f, 0.0f, edge, 0.0f, h, false);
    unlitGradient.addColour (0.2, middle);
    unlitGradient.addColour (0.8, middle);
}

void Dwis_ClippDiode::paint (juce::Graphics& g)
{
    if (clipped)
    {
        g.setColour (KMeterPalette::diodeLamp.withAlpha (static_cast<juce::uint8> (std::min (255, juce::roundToInt (255.0f * alpha)))));
        g.fillAll();
        return;
    }

    g.setGradientFill (unlitGradient);
    g.fillAll();
}
