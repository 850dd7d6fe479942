#include "Dialwise/screens/Dwis_SideButton.h"

Dwis_SideButton::Dwis_SideButton (const juce::String& name, int orientationToUse)
    : juce::Button (name), orientation (juce::jlimit (0, 3, orientationToUse))
{
    setClickingTogglesState (true);
    setToggleable (true);
}

void Dwis_SideButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (getName() == "settings" ? 0xFF262726 : 0xFF131413));
    g.fillRoundedRectangle (area.reduced (1.0f), 6.0f);
    g.setColour (juce::Colour (0xEE505050));
    g.drawRoundedRectangle (area.reduced (1.0f), 6.0f, 2.0f);

    g.setColour (juce::Colour (down ? 0xAAFFFFFF : (highlighted ? 0x88FFFFFF : 0x66FFFFFF)));
    g.setFont (juce::Font (16.0f, juce::Font::bold));

    const auto text = getName() + (getToggleState() ? " <" : " >");

    if (orientation == 0 || orientation == 2)
    {
        // Text running upwards along a vertical tab.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, area.getCentreX(), area.getCentreY()));
        const auto rotated = juce::Rectangle<float> (area.getHeight(), area.getWidth()).withCentre (area.getCentre());
        g.drawFittedText (text, rotated.toNearestInt(), juce::Justification::centred, 1);
    }
    else
    {
        g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
    }
}
