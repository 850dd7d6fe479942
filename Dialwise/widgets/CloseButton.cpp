/*
 * Draws a close button: a disc with an X, and an optional caption to its right. resized builds all
 * the paths from the height, and paintButton fills them in a colour chosen by the mouse state, so
 * hovering or pressing needs no new paths.
 */
#include "Dialwise/widgets/CloseButton.h"

#include "shared/kit/QsTypefaceResolver.h"
#include "shared/kit/TextOutlines.h"

CloseButton::CloseButton (const juce::String& captionToShow, const juce::String& buttonName)
    : juce::Button (buttonName), caption (captionToShow)
{
}

void CloseButton::resized()
{
    discPath.clear();
    ringPath.clear();
    crossPath.clear();
    captionPath.clear();

    // Only the height counts: the disc sits in the left square of the button.
    const auto h = static_cast<float> (getHeight());

    // The paths are already cleared, so a button without height draws nothing.
    if (h <= 0.0f)
        return;

    // A height of 50 gives a border of 6 and a disc from 6 to 44.
    const auto border = 0.12f * h;
    const auto diameter = h - 2.0f * border;
    discPath.addEllipse (border, border, diameter, diameter);
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (ringPath, discPath);

    // A plus sign with arms from 0.31h to 0.69h, turned by a quarter of pi into an X.
    const auto c = h / 2.0f;
    // Half an arm's thickness, where the full arm is at least one pixel: a height of 10 gives 0.5,
    // not 0.38.
    const auto t = juce::jmax (0.076f * h, 1.0f) / 2.0f;
    const auto a = 0.31f * h, b = 0.69f * h;
    crossPath.startNewSubPath (a, c - t);
    crossPath.lineTo (c - t, c - t);
    crossPath.lineTo (c - t, a);
    crossPath.lineTo (c + t, a);
    crossPath.lineTo (c + t, c - t);
    crossPath.lineTo (b, c - t);
    crossPath.lineTo (b, c + t);
    crossPath.lineTo (c + t, c + t);
    crossPath.lineTo (c + t, b);
    crossPath.lineTo (c - t, b);
    crossPath.lineTo (c - t, c + t);
    crossPath.lineTo (a, c + t);
    crossPath.closeSubPath();
    crossPath.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f, c, c));

    if (caption.isNotEmpty())
    {
        const auto font = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular,
                                                              juce::jlimit (0.1f, 10000.0f, 0.8f * h));
        // The caption starts at x = h, just past the square. The button's width is not consulted,
        // so its owner must allow for h plus the text's width.
        juce::addFittedTextToPath (captionPath, font, caption, h, 0.0f, font.getStringWidthFloat (caption), h,
                                   juce::Justification::centred, 1, 0.0f, false);
    }
}

void CloseButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    // Pressed wins over hovered. The caption is filled before the colour changes, so it matches
    // the disc.
    g.setColour (juce::Colour (down ? downColour : (over ? overColour : normalColour)));
    g.fillPath (discPath);

    if (caption.isNotEmpty())
        g.fillPath (captionPath);

    g.setColour (juce::Colours::black);
    g.fillPath (ringPath);
    g.fillPath (crossPath);
}
