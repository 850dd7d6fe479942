/*
 * Draws menu-bar buttons as a path or as text and reports their mouse events through hooks. The
 * base class chooses the content colour from the enabled and toggle states and wraps the hooks
 * around juce::Button's own handling; the shape and text buttons paint with that colour and give
 * the width their content needs at a given height. The USB button blinks by swapping the normal
 * colour that the base class reads.
 */
#include "shared/kit/MenuBarButton.h"

#include <cmath>

namespace juce
{

namespace
{
// Gives the hooks a callable start value. The handlers still test them, since an owner may assign
// an empty function.
const auto doNothing = [] {};
} // namespace

MenuBarButton::MenuBarButton()
    : Button ("MenuBarButton"),
      onMouseEnter (doNothing),
      onMouseDown (doNothing),
      onMouseUp (doNothing),
      onMouseExit (doNothing)
{
}

MenuBarButton::~MenuBarButton() = default;

void MenuBarButton::setColours (const QsColourScheme& scheme)
{
    normalColour = scheme[QsColourScheme::buttonNormal];
    onColour = scheme[QsColourScheme::buttonOn];
    disabledColour = scheme[QsColourScheme::buttonDisabled];
    repaint();
}

Colour MenuBarButton::getContentColour() const
{
    // Disabled wins over the toggle state, so a button that is on but disabled shows the disabled
    // colour.
    if (! isEnabled())
        return disabledColour;

    return getToggleState() ? onColour : normalColour;
}

void MenuBarButton::mouseEnter (const MouseEvent& e)
{
    // The base handler can notify listeners that delete the button, so the hook member is read
    // only after the weak pointer has been checked.
    const SafePointer<MenuBarButton> self (this);
    Button::mouseEnter (e);

    if (self != nullptr && onMouseEnter)
        onMouseEnter();
}

void MenuBarButton::mouseExit (const MouseEvent& e)
{
    const SafePointer<MenuBarButton> self (this);
    Button::mouseExit (e);

    if (self != nullptr && onMouseExit)
        onMouseExit();
}

void MenuBarButton::mouseDown (const MouseEvent& e)
{
    const SafePointer<MenuBarButton> self (this);
    // Holds the button kind for the hook and for whatever the base handler triggers, then is
    // cleared again; code that reads it later finds false.
    rightClick = e.mods.isRightButtonDown();

    if (onMouseDown)
        onMouseDown();

    // A hook or a click callback may delete the button (a menu that closes its bar).
    if (self == nullptr)
        return;

    Button::mouseDown (e);

    if (self != nullptr)
        rightClick = false;
}

void MenuBarButton::mouseUp (const MouseEvent& e)
{
    const SafePointer<MenuBarButton> self (this);
    rightClick = e.mods.isRightButtonDown();

    // The order is the reverse of mouseDown: the base handler, and any click it triggers, runs
    // before onMouseUp.
    Button::mouseUp (e);

    if (self == nullptr)
        return;

    if (onMouseUp)
        onMouseUp();

    if (self != nullptr)
        rightClick = false;
}

//==============================================================================
MenuBarShapeButton::MenuBarShapeButton() = default;

void MenuBarShapeButton::setButtonShape (const Path& newShape)
{
    // The first shape is stored with its own coordinates and size. Later ones are fitted to the
    // height of the shape they replace.
    if (shape.isEmpty())
    {
        shape = newShape;
        return;
    }

    const auto h = shape.getBounds().getHeight();
    // The vertical margin is used at the sides too. A button of 40 x 24 with a shape 12 high gives
    // m = 6, so the new shape is fitted into 28 x 12 at (6, 6), keeping its proportions.
    const auto m = (static_cast<float> (getHeight()) - h) / 2.0f;

    shape = newShape;
    shape.scaleToFit (m, m, static_cast<float> (getWidth()) - 2.0f * m, h, true);
    repaint();
}

void MenuBarShapeButton::setContentHeight (float height)
{
    if (shape.isEmpty())
        return;

    const auto m = (static_cast<float> (getHeight()) - height) / 2.0f;
    shape.scaleToFit (m, m, static_cast<float> (getWidth()) - 2.0f * m, height, true);
    repaint();
}

int MenuBarShapeButton::getWidthForHeight (float height)
{
    const auto bounds = shape.getBounds();

    // A flat shape has no width for a height; the float-to-int conversion of its ratio is undefined.
    if (shape.isEmpty() || bounds.getHeight() <= 0.0f)
        return 0;

    // The fraction is cut off: a shape of 7 x 4 at height 9 needs 15.75 and reports 15.
    return static_cast<int> (bounds.getWidth() * height / bounds.getHeight());
}

void MenuBarShapeButton::resized()
{
    if (! shape.isEmpty())
    {
        const auto bounds = shape.getBounds();
        // The shape is only moved to the new centre, never scaled; a different content size has to
        // come from setContentHeight.
        const auto centred = bounds.withCentre (getLocalBounds().toFloat().getCentre());
        shape.applyTransform (AffineTransform::translation (centred.getX() - bounds.getX(),
                                                            centred.getY() - bounds.getY()));
    }

    repaint();
}

void MenuBarShapeButton::paintButton (Graphics& g, bool, bool down)
{
    if (shape.isEmpty())
        return;

    auto box = shape.getBounds();

    if (down)
    {
        // The shrink is taken from each side, so a pressShrink of 0.1 would draw a 20 x 10 shape
        // at 16 x 8. The stored path is untouched, and release shows the full size again.
        const auto dx = pressShrink * box.getWidth();
        const auto dy = pressShrink * box.getHeight();
        box = { box.getX() + dx, box.getY() + dy, jmax (0.0f, box.getWidth() - 2.0f * dx),
                jmax (0.0f, box.getHeight() - 2.0f * dy) };
    }

    g.setColour (getContentColour());
    g.fillPath (shape, shape.getTransformToScaleToFit (box, true));
}

//==============================================================================
MenuBarTextButton::MenuBarTextButton()
    : font (typefaces.getFont (QsTypefaceResolver::Face::bold, defaultFontHeight))
{
    // A button's text starts as its name; this one starts empty.
    setButtonText ({});
}

void MenuBarTextButton::setContentHeight (float height)
{
    font.setHeight (height);
    repaint();
}

int MenuBarTextButton::getWidthForHeight (float height)
{
    // Rounded up so that the text is not cut by a fraction of a pixel. The measuring uses a
    // resized copy, and the button's own font keeps its height.
    return static_cast<int> (std::ceil (font.withHeight (height).getStringWidthFloat (getButtonText())));
}

void MenuBarTextButton::paintButton (Graphics& g, bool, bool down)
{
    g.setColour (getContentColour());
    g.setFont (down ? font.withHeight (font.getHeight() * (1.0f - pressShrink)) : font);
    g.drawFittedText (getButtonText(), getLocalBounds(), Justification::centred, 1);
}

//==============================================================================
MenuBarUsbButton::MenuBarUsbButton() = default;

MenuBarUsbButton::~MenuBarUsbButton()
{
    stopTimer();
}

void MenuBarUsbButton::setColours (const QsColourScheme& scheme)
{
    // The base call overwrites normalColour, so the blink colour has to be put back after it;
    // otherwise a scheme change during the active phase would show the wrong colour until the next
    // tick.
    MenuBarShapeButton::setColours (scheme);
    offColour = scheme[QsColourScheme::buttonNormal];
    activeColour = scheme[QsColourScheme::usbActive];
    normalColour = blinkPhase ? activeColour : offColour;
    repaint();
}

void MenuBarUsbButton::timerCallback()
{
    setBlinkPhase (! blinkPhase);
}

void MenuBarUsbButton::setBlinkPhase (bool phase)
{
    blinkPhase = phase;
    // Only the normal colour changes, so the blink does not show while the button is disabled or
    // toggled on.
    normalColour = blinkPhase ? activeColour : offColour;
    repaint();
}

} // namespace juce
