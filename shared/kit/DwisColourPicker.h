#pragma once

#include "framework/plugin/QsPluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

/** The colour picker of both editors: a fixed palette of 96 colours (24 hues in 4 shades, shade 0 the
    brightest) drawn as rounded swatches on a dark rounded body, with an optional close button. The
    current colour is always a palette entry: any colour given to it snaps to its nearest entry. A
    click on a swatch makes it current and sends a change message (asynchronous), which the owners of
    the registered chips read through `getCurrentColour`.

    The layout follows the scale of the plug-in editor given at construction (1.0 without one).
    Everything here belongs to the message thread. */
class DwisColourPicker : public juce::Component,
                         public juce::ChangeBroadcaster
{
public:
    static constexpr int numColumns = 24;
    static constexpr int numRows = 4;
    static constexpr int numSwatches = numColumns * numRows;

    /** Palette entry `index` (row-major: row = index / 24, column = index % 24); 0 outside 0..95. */
    static juce::uint32 getPaletteColour (int index) noexcept;

    /** The index of the palette entry nearest to `colour` by the squared distance of its red, green
        and blue bytes (alpha ignored); on a tie the lower index wins. */
    static int findNearestPaletteIndex (juce::uint32 colour) noexcept;

    //==============================================================================
    /** The owner of a chip: told (asynchronously, on the message thread) after a palette click, with
        the picker as the broadcaster. An owner that goes leaves every picker still serving it, with
        its chips, so that no picker ever calls an owner that is gone. */
    class Listener : public juce::ChangeListener
    {
    public:
        Listener() = default;
        ~Listener() override;

    private:
        friend class DwisColourPicker;
        std::vector<juce::Component::SafePointer<DwisColourPicker>> servingPickers;

        JUCE_DECLARE_NON_COPYABLE (Listener)
    };

    //==============================================================================
    /** The small round close button in the picker's top-left corner: a white disc with a black cross,
        grey while hovered or pressed. It never takes the keyboard focus. */
    class CloseButton : public juce::Button
    {
    public:
        CloseButton();

        void resized() override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        juce::Path disc, discOutline, cross;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseButton)
    };

    //==============================================================================
    /** A colour chip: a rounded rectangle in a colour (or a vertical gradient of it) with a thin
        outline, bright while pressed or while the open picker serves it, thick while hovered. A
        mouse press calls onClick. It never takes the keyboard focus. */
    class ColourSwatchButton : public juce::Component
    {
    public:
        ColourSwatchButton();

        /** Called on a mouse press; does nothing until the owner sets it. */
        std::function<void()> onClick = [] {};

        /** The colour drawn (ARGB); call updateGradient after changing it. */
        juce::uint32 colour = 0xFF000000;

        /** Whether paint uses the gradient instead of the plain colour; false unless the owner sets it. */
        bool useGradient = false;

        /** Set while an open picker serves this chip. */
        void setSelected (bool shouldBeSelected);
        bool isSelected() const noexcept { return selected; }

        bool isDown() const noexcept { return down; }
        bool isOver() const noexcept { return over; }

        /** Rebuilds the gradient from the colour (the colour at the top, darkened by 0x33000000 at the
            bottom) when the chip has a shape. */
        void updateGradient();

        const juce::ColourGradient& getGradient() const noexcept { return gradient; }

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        juce::Path shape, thickOutline, thinOutline;
        bool selected = false, down = false, over = false;
        juce::ColourGradient gradient;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourSwatchButton)
    };

    //==============================================================================
    /** editor: the plug-in editor whose scale the layout follows (null: 1.0); only a weak reference
        is kept. With withCloseButton the picker has a close button that hides it and calls onClose. */
    DwisColourPicker (juce::QsPluginEditor* editor, bool withCloseButton);
    ~DwisColourPicker() override;

    /** Called by the close button after it has hidden the picker; does nothing until set. */
    std::function<void()> onClose = [] {};

    /** Selects the palette entry nearest to `colour` and makes it the current colour; with notify a
        change message follows (asynchronously). */
    void setPickerColour (juce::uint32 colour, bool notify);

    /** The current colour: a palette entry once the picker has been laid out (0 before). */
    juce::uint32 getCurrentColour() const noexcept { return currentColour; }

    int getSelectedRow() const noexcept { return selectedRow; }
    int getSelectedColumn() const noexcept { return selectedColumn; }

    /** Serves a chip: its owner becomes a change listener, the chip is marked selected. A chip
        deleted while registered is simply skipped later; an owner that goes leaves on its own. */
    void registerSwatch (ColourSwatchButton& chip, Listener& owner);

    /** Stops serving the owner: its chips are released (deselected) and forgotten, and it hears no
        more changes. */
    void unregisterListener (Listener& owner);

    /** Releases every registered chip (deselected and repainted), forgets them and removes every
        change listener. */
    void clearPickerSwatches();

    /** The chips served now (those still alive). */
    int getNumRegisteredSwatches() const;

    /** The hit rectangle of swatch `index` in picker coordinates (empty outside 0..95). */
    juce::Rectangle<int> getSwatchHitBounds (int index) const;

    /** The scale the last layout used. */
    float getScale() const noexcept { return scale; }

    CloseButton* getCloseButton() const noexcept { return closeButton.get(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buildSelectionRing();

    juce::Component::SafePointer<juce::QsPluginEditor> editor;
    struct Registration
    {
        juce::Component::SafePointer<ColourSwatchButton> chip;
        Listener* owner = nullptr; // only compared: an owner unregisters before it goes
    };

    std::vector<Registration> registeredSwatches;
    std::unique_ptr<CloseButton> closeButton;
    juce::Path selectionRing;
    juce::uint32 currentColour = 0x00000000;
    int selectedRow = 0, selectedColumn = 0;

    juce::Path background, outline;
    std::array<juce::Path, numSwatches> swatchPaths, ringPaths;
    std::array<juce::Rectangle<int>, numSwatches> hitBounds;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisColourPicker)
};
