/*
 * Places a speech bubble beside an anchor rectangle and passes on what happens in it. `resized` is
 * the centre of the layout: it asks `bubbleBoxFor` for the box, sets the editor into it and builds
 * the two paths that `paint` merely fills. Value changes travel from the editor to `onChange`;
 * clicks and Escape go to `onDismiss`, and the pop-up never closes itself.
 */
#include "Dialwise/widgets/QsTimeOfDayPopup.h"

namespace juce
{

namespace
{

// `getBubbleBox` adds the same 8 pixels back as a plain number, so the two have to change
// together.
constexpr int timeOfDayPopupInset = 8; // between the bubble's edge and the editor

} // namespace

Rectangle<int> QsTimeOfDayPopup::bubbleBoxFor (Rectangle<int> a, int parentWidth, int parentHeight)
{
    // For an anchor at x 100, y 50, 60 wide and 24 high, x is 100 + 30 - 108 = 22 and y is 74 + 6
    // = 80.
    Rectangle<int> box (a.getX() + a.getWidth() / 2 - bubbleWidth / 2, a.getBottom() + anchorGap, bubbleWidth, bubbleHeight);

    // Flipped with the bubble's whole height, so that it neither hangs out below nor covers the picker.
    if (box.getBottom() > parentHeight)
        box.setY (a.getY() - anchorGap - bubbleHeight);

    const Rectangle<int> area (edgeMargin, edgeMargin, jmax (0, parentWidth - 2 * edgeMargin),
                              jmax (0, parentHeight - 2 * edgeMargin));
    // A box that ends within the last 4 pixels of the parent is not flipped, just moved up here to
    // the margin.
    return box.constrainedWithin (area);
}

QsTimeOfDayPopup::QsTimeOfDayPopup (int minuteOfDay, int minuteStep, Rectangle<int> anchorInParent)
    : editor (minuteOfDay, minuteStep),
      anchor (anchorInParent)
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    editor.setSize (bubbleWidth - 2 * timeOfDayPopupInset, 44);
    // `onChange` is looked up at each call, so the owner can set it after construction.
    editor.onChange = [this] (int value)
    {
        if (onChange != nullptr)
            onChange (value);
    };

    addAndMakeVisible (editor);
}

void QsTimeOfDayPopup::mouseDown (const MouseEvent&)
{
    // Only clicks beside the editor's controls reach the pop-up itself.
    if (onDismiss != nullptr)
        onDismiss();
}

void QsTimeOfDayPopup::paint (Graphics& g)
{
    DropShadow (Colour (0xBF6A6A6A), 14, {}).drawForPath (g, bubble);
    g.setColour (Colour (0xFF000000));
    g.fillPath (bubble);
    g.setColour (Colour (0x40FFFFFF));
    g.fillPath (bubbleOutline);
}

bool QsTimeOfDayPopup::keyPressed (const KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Escape with a modifier is left unused, so that it can go on to the parent.
    if (key.getKeyCode() != KeyPress::escapeKey || modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    if (onDismiss != nullptr)
        onDismiss();

    return true;
}

void QsTimeOfDayPopup::resized()
{
    const auto box = bubbleBoxFor (anchor, getWidth(), getHeight());
    editor.setBounds (box.reduced (timeOfDayPopupInset));

    const auto b = getBubbleBox().toFloat();
    const auto middle = b.getCentreX();
    const auto notch = static_cast<float> (pointerHeight);

    // The notch points at the picker: on the top edge of a bubble under it, on the bottom edge of a
    // bubble above it.
    const auto above = b.getCentreY() < anchor.toFloat().getCentreY();

    Path outline;
    outline.startNewSubPath (b.getX(), b.getY());

    if (! above)
    {
        outline.lineTo (middle - 10.0f, b.getY());
        outline.lineTo (middle, b.getY() - notch);
        outline.lineTo (middle + 10.0f, b.getY());
    }

    outline.lineTo (b.getRight(), b.getY());
    outline.lineTo (b.getRight(), b.getBottom());

    if (above)
    {
        // The outline runs clockwise, so the bottom edge goes from right to left and the notch
        // starts at its right foot.
        outline.lineTo (middle + 10.0f, b.getBottom());
        outline.lineTo (middle, b.getBottom() + notch);
        outline.lineTo (middle - 10.0f, b.getBottom());
    }

    outline.lineTo (b.getX(), b.getBottom());
    outline.closeSubPath();

    // This rounds the notch's corners too, not only those of the box.
    bubble = outline.createPathWithRoundedCorners (5.0f);
    bubbleOutline.clear();
    // The stroke is turned into a shape of its own, which `paint` can fill like the bubble.
    PathStrokeType (1.0f, PathStrokeType::mitered, PathStrokeType::butt).createStrokedPath (bubbleOutline, bubble);
}

void QsTimeOfDayPopup::parentSizeChanged()
{
    // A new size leads to `resized`, which places the bubble again from the stored anchor.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

} // namespace juce
