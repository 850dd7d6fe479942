#pragma once

#include "shared/kit/DwisColourPicker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** The floating window "Dialwise Colour Picker" that holds one `DwisColourPicker` for the editor of
    a processor. It has no visible title bar: the picker's rounded body is all that shows, and
    pressing anywhere on it drags the window. It closes with the picker's close button, with Escape,
    or shortly after the keyboard focus has left it (unless it is still the active window).

    Closing is always asynchronous and guarded: the posted call holds only a weak reference to the
    window and does nothing once the window is gone; it releases the picker's chips, deletes the
    picker, and only then, from outside every function of the window, calls onClosed, which may
    delete the window.

    The editor that opens it sizes and places it (see `getSizeForScale` and `placeOnDisplay`); it
    stays where it is placed also under a window manager that frames it with a title bar of its own.
    Message thread only. */
class DwisColourPickerWindow : public juce::DocumentWindow,
                               private juce::Timer
{
public:
    static constexpr int nominalHeight = 150;
    static constexpr double aspectRatio = 5.125;

    /** How long the window stays after the keyboard focus has left it, in ms. */
    static constexpr int focusLossDelayMs = 150;

    /** Keeps a fixed aspect ratio for the area inside a border (the native frame). */
    class BorderBoundsConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void setBorder (juce::BorderSize<int> newBorder) noexcept { border = newBorder; }
        juce::BorderSize<int> getBorder() const noexcept { return border; }

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

    private:
        juce::BorderSize<int> border;
    };

    /** Draws the (zero-height) title bar as a plain red fill; the title-bar buttons stay the stock
        ones. */
    class DwisColourWindowTitleBarLAF : public juce::LookAndFeel_V4
    {
    public:
        void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics& g, int w, int h, int titleSpaceX,
                                         int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    };

    /** Builds the window on the desktop for the processor's active editor. When that editor is a
        `juce::QsPluginEditor` the window holds a picker scaled by it (with a close button), else no
        picker and an opaque black body. The window asks for the keyboard focus once the message loop
        runs and comes to the front shortly after. Without placeOnDesktop (tests without a display)
        the window is built the same but stays off the desktop. */
    explicit DwisColourPickerWindow (juce::AudioProcessor& processor, bool placeOnDesktop = true);

    /** Releases the picker's chips when it still has a picker. */
    ~DwisColourPickerWindow() override;

    /** Called once the window has closed (chips released, picker gone); the owner deletes the window
        here. Does nothing until set. */
    std::function<void()> onClosed = [] {};

    /** The picker; null without a plug-in editor and once the window has closed. */
    DwisColourPicker* getPicker() const noexcept { return picker.get(); }

    /** The window's size for an editor scale: height round(150 x scale), width round(height x 5.125). */
    static juce::Rectangle<int> getSizeForScale (float scale);

    /** Gives the window the bounds `wanted` (screen coordinates), moved as little as needed for the
        window, its native frame included, to lie inside the work area of the display that shows most
        of it: a picker centred on an editor near a display's edge keeps every swatch within reach.
        Where the window is larger than that area it keeps its size and starts at the area's top left. */
    void placeOnDisplay (juce::Rectangle<int> wanted);

    /** Posts the close; a close already posted or done makes a later one do nothing. */
    void closeAsync();

    /** Whether the close has run (the picker is gone, onClosed was called). */
    bool hasClosed() const noexcept { return closed; }

    const BorderBoundsConstrainer& getBorderConstrainer() const noexcept { return constrainer; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    void closeButtonPressed() override;

    /** No border around the content: only the picker's body shows. */
    juce::BorderSize<int> getBorderThickness() override { return {}; }

private:
    void timerCallback() override;
    void keepInFront();

    /** Releases the chips and deletes the picker; returns the onClosed to call (empty when the
        window had closed already). */
    std::function<void()> finishClosing();

    juce::AudioProcessor& processor;
    juce::Component::SafePointer<juce::QsPluginEditor> editor;
    BorderBoundsConstrainer constrainer;
    std::unique_ptr<DwisColourPicker> picker;
    DwisColourWindowTitleBarLAF lookAndFeel;
    juce::ComponentDragger dragger;
    bool hadFocus = false;
    bool closePosted = false;
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisColourPickerWindow)
};
