/*
 * Draws a dark tab with a soft shadow and places an eye toggle at its right end. All geometry is
 * worked out in resized, which also renders the shadow once into an image, so that paint only
 * copies the image and fills the tab over it. Clicks pass from the eye to the owner's onClick.
 */
#include "Dialwise/widgets/QSDW_RtaEyeButton2.h"

#include "shared/kit/SoftShadows.h"

namespace
{
const juce::Colour rtaEyeTabColour (0xFF0B0909);
}

void QSDW_RtaEyeButton2::RtaEyeButton::resized()
{
    QSDW_EyeButton::resized();

    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    platePath.clear();
    // The plate is inset by one pixel on each side; the lower limit of 0 keeps its size from going
    // negative in a tiny button.
    platePath.addRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 6.0f);
}

void QSDW_RtaEyeButton2::RtaEyeButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    g.setColour (juce::Colour (0xAA333333));
    g.fillPath (platePath);
    g.setColour (juce::Colour (0xFFE6DAC6));
    g.fillPath (pupilPath);
    g.fillPath (eyePath);

    if (down || over)
    {
        // Filled last, so the translucent black darkens the eye as well as the plate. A held
        // button takes the stronger shade even while the pointer is over it.
        g.setColour (juce::Colour (down ? 0x88000000 : 0x44000000));
        g.fillPath (platePath);
    }
}

//==============================================================================
QSDW_RtaEyeButton2::QSDW_RtaEyeButton2()
{
    eyeButton.setOpaque (false);
    eyeButton.setToggleable (true);
    eyeButton.setClickingTogglesState (true);
    eyeButton.onClick = [this] {
        // A copy runs, so that the owner may replace the callable from inside it.
        const auto handler = onClick;

        if (handler)
            handler();
    };
    addAndMakeVisible (eyeButton);
}

void QSDW_RtaEyeButton2::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The eye is a square of three quarters of the height, with equal gaps above, below and to its
    // right: a 100 by 40 tab gives c = 30, g = 5 and an eye at x = 65.
    const auto c = juce::roundToInt (0.75 * h);
    const auto g = juce::roundToInt ((h - c) / 2.0);
    eyeButton.setBounds (w - c - g, g, c, c);

    // Square at its left end, rounded with radius g at its right corners.
    const auto fw = static_cast<float> (w), fh = static_cast<float> (h), fg = static_cast<float> (g);
    const auto m = fg / 2.0f;
    tabPath.clear();
    tabPath.startNewSubPath (0.0f, m);
    tabPath.lineTo (fw - fg - m, m);
    // Arc angles run clockwise from the top, so 0 to half pi is the upper right corner and the
    // next arc the lower one.
    tabPath.addCentredArc (fw - fg - m, fg + m, fg, fg, 0.0f, 0.0f, juce::MathConstants<float>::halfPi, false);
    tabPath.lineTo (fw - m, fh - fg - m);
    tabPath.addCentredArc (fw - fg - m, fh - fg - m, fg, fg, 0.0f, juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi, false);
    tabPath.lineTo (0.0f, fh - m);
    tabPath.closeSubPath();

    // Cleared before the early return, so an empty component keeps no shadow of its former size.
    shadowImage = {};

    if (w <= 0 || h <= 0)
        return;

    // The shadow is drawn at twice the size and scaled down, which softens its edge.
    juce::Image large (juce::Image::ARGB, 2 * w, 2 * h, true);
    {
        // The inner scope ends this graphics context before the large image is read.
        juce::Graphics lg (large);
        juce::QsShadowStyle style;
        juce::setShadowParams (style, rtaEyeTabColour, { 0, 0 }, juce::jmax (1, juce::roundToInt (1.15 * g)), 0);
        auto doubled = tabPath;
        doubled.applyTransform (juce::AffineTransform::scale (2.0f));
        juce::drawShadowForShapeWithMode (style, lg, doubled, true);
    }

    shadowImage = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Graphics sg (shadowImage);
    sg.drawImageTransformed (large, juce::AffineTransform::scale (0.5f));
}

void QSDW_RtaEyeButton2::paint (juce::Graphics& g)
{
    if (shadowImage.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageAt (shadowImage, 0, 0);

    g.setColour (rtaEyeTabColour);
    g.fillPath (tabPath);
}
