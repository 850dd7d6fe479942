#pragma once

#include "shared/kit/QsColourScheme.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{

/** A flat menu-bar button: draws its content (an icon path or a text) in its normal, on or disabled
    colour from the kit's colour record, shrinks the content slightly while pressed, offers mouse
    hooks to its owner and tells click callbacks whether the right button caused them.

    The hooks belong to the button and must not outlive what they capture (the menu bar that installs
    them owns the buttons). Message thread. */
class MenuBarButton : public Button
{
public:
    /** Fraction of the content's width and height lost on each side while the button is down. */
    static constexpr float pressShrink = 0.04f;

    MenuBarButton();
    ~MenuBarButton() override;

    /** normal <- buttonNormal, on <- buttonOn, disabled <- buttonDisabled. The menu bar calls it on
        every button when its look-and-feel changes. */
    virtual void setColours (const QsColourScheme& scheme);

    /** Sizes the drawn content to the height (pixels). */
    virtual void setContentHeight (float height) = 0;

    /** The width (pixels) the content needs at the height; the menu bar lays its buttons out by it. */
    virtual int getWidthForHeight (float height) = 0;

    /** True only while a press or release made with the right mouse button is being handled, so
        that click callbacks run from that handling can tell the right button from the left. */
    bool isRightClick() const noexcept { return rightClick; }

    Colour getNormalColour() const noexcept { return normalColour; }
    Colour getOnColour() const noexcept { return onColour; }
    Colour getDisabledColour() const noexcept { return disabledColour; }

    /** The colour the content is drawn in now: disabled, else on while toggled on, else normal. */
    Colour getContentColour() const;

    /** Hooks for the owner; each starts as a function that does nothing. onMouseDown runs before the
        button goes down, onMouseUp after the stock release (after the click callback). */
    std::function<void()> onMouseEnter, onMouseDown, onMouseUp, onMouseExit;

    void mouseEnter (const MouseEvent& e) override;
    void mouseExit (const MouseEvent& e) override;
    void mouseDown (const MouseEvent& e) override;
    void mouseUp (const MouseEvent& e) override;

protected:
    Colour normalColour, onColour, disabledColour;

private:
    bool rightClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarButton)
};

//==============================================================================
/** A menu-bar button that fills an icon path (non-zero winding) in its content colour. */
class MenuBarShapeButton : public MenuBarButton
{
public:
    MenuBarShapeButton();

    /** A first shape (while the current one is empty) is stored untouched until the next resize
        centres it; a later one is fitted, proportions kept, into the height the current shape has. */
    void setButtonShape (const Path& newShape);

    const Path& getButtonShape() const noexcept { return shape; }

    /** Fits the shape, proportions kept and centred, into a band of that height across the button. */
    void setContentHeight (float height) override;

    /** 0 for an empty (or flat) shape, else the shape's width scaled to the height, truncated. */
    int getWidthForHeight (float height) override;

    void resized() override;
    void paintButton (Graphics& g, bool highlighted, bool down) override;

private:
    Path shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarShapeButton)
};

//==============================================================================
/** A menu-bar button that draws its text (the button text) in Lato Bold, fitted into the button. */
class MenuBarTextButton : public MenuBarButton
{
public:
    static constexpr float defaultFontHeight = 14.0f;

    MenuBarTextButton();

    /** Sets the font height. */
    void setContentHeight (float height) override;

    /** The text's width at that font height, rounded up; 0 for an empty text. The font keeps its
        height. */
    int getWidthForHeight (float height) override;

    const Font& getFont() const noexcept { return font; }

    void paintButton (Graphics& g, bool highlighted, bool down) override;

private:
    const QsTypefaceResolver typefaces;
    Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarTextButton)
};

//==============================================================================
/** The menu bar's USB button: a shape button whose content can blink between the normal colour
    (buttonNormal) and the active colour (usbActive). The owner starts the timer with
    `blinkPeriodMs` while it wants the button to blink and stops it otherwise; the timer stops when
    the button is destroyed. */
class MenuBarUsbButton : public MenuBarShapeButton,
                         public Timer
{
public:
    int blinkPeriodMs = 500;

    /** Two state bytes that only the owner reads and writes: whether this instance holds a unit and
        whether any unit is plugged in. */
    bool connected = false;
    bool devicePresent = false;

    MenuBarUsbButton();
    ~MenuBarUsbButton() override;

    /** As the base, and takes the blink partners from buttonNormal and usbActive; the current blink
        phase is kept. */
    void setColours (const QsColourScheme& scheme) override;

    bool getBlinkPhase() const noexcept { return blinkPhase; }

    /** Sets the blink phase (true: the active colour) and takes the matching colour; repaints. */
    void setBlinkPhase (bool phase);

    /** One blink step: inverts the phase, takes the matching colour and repaints. */
    void timerCallback() override;

private:
    Colour offColour, activeColour;
    bool blinkPhase = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarUsbButton)
};

} // namespace juce
