#include "Dialwise/widgets/QSDW_LufsResetButton.h"

#include <cmath>

QSDW_LufsResetButton::QSDW_LufsResetButton() : juce::Button ("LufsResetButton")
{
}

void QSDW_LufsResetButton::resized()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    bodyPath.clear();
    outlinePath.clear();
    crossPath.clear();

    bodyPath.addEllipse (1.0f, 1.0f, w - 2.0f, h - 2.0f);
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outlinePath, bodyPath);

    // A plus sign of twelve corners (arms 80 % of the inner size, bars 17.5 % of the span thick),
    // turned by 45 degrees into an X.
    const auto g = 0.8f * (w - 8.0f);
    const auto m = 0.8f * (h - 8.0f);
    const auto t = juce::jmax (0.175f * g, 1.0f) / 2.0f;
    const auto x0 = (w - g) / 2.0f, y0 = (h - m) / 2.0f, cx = w / 2.0f, cy = h / 2.0f;

    crossPath.startNewSubPath (x0, cy - t);
    crossPath.lineTo (cx - t, cy - t);
    crossPath.lineTo (cx - t, y0);
    crossPath.lineTo (cx + t, y0);
    crossPath.lineTo (cx + t, cy - t);
    crossPath.lineTo (x0 + g, cy - t);
    crossPath.lineTo (x0 + g, cy + t);
    crossPath.lineTo (cx + t, cy + t);
    crossPath.lineTo (cx + t, y0 + m);
    crossPath.lineTo (cx - t, y0 + m);
    crossPath.lineTo (cx - t, cy + t);
    crossPath.lineTo (x0, cy + t);
    crossPath.closeSubPath();
    crossPath.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f, cx, cy));
}

void QSDW_LufsResetButton::paintButton (juce::Graphics& g, bool, bool down)
{
    g.setColour (juce::Colour (down ? 0xFF007700 : 0xFF00DD00));
    g.fillPath (bodyPath);
    g.setColour (juce::Colour (0xFF111111));
    g.fillPath (outlinePath);
    g.fillPath (crossPath);

    if (! isEnabled())
    {
        // The layers add up: a disabled disc is much darker than one shade would make it.
        g.setColour (juce::Colour (0x44000000));

        for (int layer = 0; layer < 4; ++layer)
            g.fillPath (bodyPath);
    }
}
