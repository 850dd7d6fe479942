#pragma once

#include "framework/params/QsParamsManager.h"
#include "shared/kit/DwisColourPicker.h"
#include "shared/kit/DwisColourPickerWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DwisNodePluginInstance;
class DwisNodeParamsManager;
class DwisNode_ShmWriter;

/** The node editor's content below its menu bar, laid out at 512 x 341: the node's name (edited by a
    double click), its colour as a chip with the hexadecimal and decimal RGB texts, and the colour
    picker window that a click on the chip opens. Everything it shows or changes goes through node
    NA 55 "DNODE INSTANCE LABEL" and NA 56 "DNODE INSTANCE COLOUR", which the node's segment writer
    publishes. Message thread only. */
class DwisNode_MainView : public juce::Component,
                          public juce::QsParamsManager::NonAutomatableParamListener,
                          public juce::Label::Listener,
                          public DwisColourPicker::Listener
{
public:
    static constexpr int nominalWidth = 512;
    static constexpr int nominalHeight = 341;

    /** Listens to node NA 55 and 56 with an immediate first call. */
    explicit DwisNode_MainView (DwisNodePluginInstance& processor);

    /** Releases the picker's chips, deletes an open picker window and stops listening. */
    ~DwisNode_MainView() override;

    /** "# RRGGBB" with upper-case hexadecimal digits. */
    static juce::String makeHexText (juce::uint32 colour);

    /** "RGB (r, g, b)" in decimal. */
    static juce::String makeRgbText (juce::uint32 colour);

    /** Opens the picker window on the node's colour; does nothing while one is open. */
    void openColourPicker();

    /** Whether picker windows go on the desktop (true); tests without a display turn it off. */
    void setPickerWindowsOnDesktop (bool onDesktop) noexcept { placePickerOnDesktop = onDesktop; }

    juce::uint32 getNodeColour() const noexcept { return nodeColour; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getHexLabel() noexcept { return hexLabel; }
    juce::Label& getRgbLabel() noexcept { return rgbLabel; }
    DwisColourPicker::ColourSwatchButton& getSwatch() noexcept { return swatch; }
    DwisColourPickerWindow* getPickerWindow() const noexcept { return pickerWindow.get(); }

    /** The area (in this view) the picker window is centred on. */
    juce::Rectangle<int> getPickerAnchorBounds() const { return pickerAnchor.getBounds(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Node NA 55 and 56. */
    void paramChanged (int id, juce::var value) override;

    /** The name label's edit: becomes node NA 55; the label then shows the node's display name. */
    void labelTextChanged (juce::Label* label) override;

    /** A colour picked in the picker window becomes node NA 56. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    /** Marks the area the picker window is centred on; draws nothing and lets clicks through. */
    class FakeCOMP : public juce::Component
    {
    public:
        FakeCOMP() { setInterceptsMouseClicks (false, false); }
    };

    void showColour (juce::uint32 colour);

    DwisNodePluginInstance& processor;
    DwisNodeParamsManager& params;
    DwisNode_ShmWriter& writer;

    juce::uint32 nodeColour = 0xFFE3A018;
    juce::Label nameLabel, hexLabel, rgbLabel;
    DwisColourPicker::ColourSwatchButton swatch;
    FakeCOMP pickerAnchor;
    std::unique_ptr<DwisColourPickerWindow> pickerWindow;
    juce::Image background;
    juce::Path colourDot;
    bool placePickerOnDesktop = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisNode_MainView)
};
