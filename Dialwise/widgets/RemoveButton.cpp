/*
 * Draws a waste-bin button from prepared paths. The icon is built once on a fixed grid; `resized`
 * copies and scales it and rebuilds the background and frame, and `paintButton` only fills the
 * results. The setters change what `resized` depends on, so they call it themselves once the
 * button has a size.
 */
#include "Dialwise/widgets/RemoveButton.h"

namespace
{
juce::Path buildWasteBinIcon()
{
    juce::Path p;

    // The lid with its handle, filled.
    p.startNewSubPath (4.5f, 6.0f);
    p.lineTo (9.0f, 6.0f);
    p.lineTo (9.0f, 3.0f);
    p.quadraticTo (9.0f, 2.0f, 10.0f, 2.0f);
    p.lineTo (14.0f, 2.0f);
    p.quadraticTo (15.0f, 2.0f, 15.0f, 3.0f);
    p.lineTo (15.0f, 6.0f);
    p.lineTo (19.5f, 6.0f);
    p.quadraticTo (20.5f, 6.0f, 20.5f, 7.0f);
    p.quadraticTo (20.5f, 8.0f, 19.5f, 8.0f);
    p.lineTo (4.5f, 8.0f);
    p.quadraticTo (3.5f, 8.0f, 3.5f, 7.0f);
    p.quadraticTo (3.5f, 6.0f, 4.5f, 6.0f);
    p.closeSubPath();

    // The hole in the handle: the other way round, so that it cuts the lid.
    p.startNewSubPath (11.0f, 4.0f);
    p.lineTo (11.0f, 6.0f);
    p.lineTo (13.0f, 6.0f);
    p.lineTo (13.0f, 4.0f);
    p.closeSubPath();

    // The bin's outer edge.
    p.startNewSubPath (5.0f, 10.0f);
    p.lineTo (19.0f, 10.0f);
    p.lineTo (18.167f, 20.0f);
    p.quadraticTo (18.0f, 22.0f, 16.0f, 22.0f);
    p.lineTo (8.0f, 22.0f);
    p.quadraticTo (6.0f, 22.0f, 5.833f, 20.0f);
    p.closeSubPath();

    // Its inner edge, the other way round: the bin is an outline about two units thick.
    p.startNewSubPath (7.167f, 12.0f);
    p.lineTo (7.75f, 19.0f);
    p.quadraticTo (7.833f, 20.0f, 8.833f, 20.0f);
    p.lineTo (15.167f, 20.0f);
    p.quadraticTo (16.167f, 20.0f, 16.25f, 19.0f);
    p.lineTo (16.833f, 12.0f);
    p.closeSubPath();

    // The two slots inside.
    for (const auto x : { 9.0f, 13.0f })
    {
        // Inside the bin's hole the count is 0 and a slot adds 1, so the slots come out as filled
        // bars, from 9 to 11 and from 13 to 15.
        p.startNewSubPath (x, 14.0f);
        p.lineTo (x + 2.0f, 14.0f);
        p.lineTo (x + 2.0f, 18.0f);
        p.lineTo (x, 18.0f);
        p.closeSubPath();
    }

    p.setUsingNonZeroWinding (true);
    return p;
}
} // namespace

const juce::Path& RemoveButton::wasteBinIcon()
{
    // Built on the first call and shared from then on; take a copy to transform it.
    static const juce::Path icon = buildWasteBinIcon();
    return icon;
}

RemoveButton::RemoveButton() : juce::Button ("RemoveButton")
{
}

void RemoveButton::setBackgroundColour (juce::Colour colour)
{
    // Even a transparent colour switches the background on, and with it the wide margin.
    showBackground = true;
    backgroundColour = colour;

    // Without a size there is nothing to build yet; the first real size brings `resized` anyway.
    if (getWidth() > 0 && getHeight() > 0)
        resized();
}

void RemoveButton::setFrameShown (bool shouldShow)
{
    showFrame = shouldShow;

    if (getWidth() > 0 && getHeight() > 0)
        resized();
}

void RemoveButton::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // A fresh copy each time, as scaling the previous result again would add up the transforms.
    iconPath = wasteBinIcon();
    backgroundPath.clear();
    framePath.clear();

    const auto margin = showBackground ? 4.0f : 1.0f;

    // Too small for the icon: nothing of it shows.
    if (w <= 2.0f * margin || h <= 2.0f * margin)
        iconPath.clear();
    else
        iconPath.applyTransform (iconPath.getTransformToScaleToFit (margin, margin, w - 2.0f * margin, h - 2.0f * margin, true));

    // At least 1, so that the frame's radius, half a pixel smaller, stays above 0.
    const auto corner = juce::jmax (0.15f * w, 1.0f);

    if (showBackground)
        backgroundPath.addRoundedRectangle (0.0f, 0.0f, w, h, corner);

    if (showFrame)
    {
        juce::Path edge;
        // Half a pixel in, so that the 1 pixel stroke lies wholly inside the button.
        edge.addRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, corner - 0.5f);
        juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (framePath, edge);
    }

    repaint();
}

void RemoveButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    if (showBackground)
    {
        g.setColour (backgroundColour);
        g.fillPath (backgroundPath);
    }

    // Pressed takes precedence over hovered; frame and icon share the colour.
    g.setColour (juce::Colour (down ? downColour : (over ? overColour : normalColour)));

    if (showFrame)
        g.fillPath (framePath);

    g.fillPath (iconPath);
}
