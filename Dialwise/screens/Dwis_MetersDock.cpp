#include "Dialwise/screens/Dwis_MetersDock.h"

#include "Dialwise/screens/ScreenPalette.h"

Dwis_MetersDock::Dwis_MetersDock (int sideToUse) : side (juce::jlimit (0, 1, sideToUse))
{
    descriptionLabel.setColour (juce::Label::textColourId, ScreenPalette::cream);
    descriptionLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (descriptionLabel);
}

void Dwis_MetersDock::setDockDescription (std::optional<DockDescription> newDescription)
{
    description = std::move (newDescription);
    descriptionLabel.setVisible (description.has_value());

    if (description.has_value())
        descriptionLabel.setText (description->sideLetter + "  " + description->title + "  [" + description->actionText + "]",
                                  juce::dontSendNotification);

    resized();
    repaint();
}

void Dwis_MetersDock::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xF0131413));
}

void Dwis_MetersDock::resized()
{
    descriptionLabel.setBounds (getLocalBounds().removeFromLeft (240).reduced (8));
}
