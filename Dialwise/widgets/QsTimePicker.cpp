/*
 * Shows a minute count as text and changes it by keys or through a pop-up. Keys and pop-up both go
 * through `setMinuteOfDay`, which wraps, compares, stores and then notifies. The pop-up is a child
 * of the picker's parent but is owned here by `popup`, while `popupWatcher` tells whether it still
 * exists; `closePopup` relies on the pair.
 */
#include "Dialwise/widgets/QsTimePicker.h"

namespace juce
{

QsTimePicker::QsTimePicker()
{
    setColour (textColourId, Colour (0xFFFFFFFF));
    setColour (backgroundColourId, Colour (0x59000000));
    setColour (outlineColourId, Colour (0x66FFFFFF));
    setMouseCursor (MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
}

QsTimePicker::~QsTimePicker()
{
    // Leaving this to the `unique_ptr` would delete the pop-up a second time if something else had
    // deleted it already.
    closePopup();
}

void QsTimePicker::setMinuteOfDay (int minutes, bool notify)
{
    const auto m = QsTimeOfDayEditor::wrapMinutes (minutes);

    if (m == minuteOfDay)
        return;

    // Stored before the callback, so a listener that asks `getMinuteOfDay` gets the new value.
    minuteOfDay = m;
    repaint();

    if (notify && onChange != nullptr)
        onChange (m);
}

void QsTimePicker::setMinuteStep (int step)
{
    minuteStep = step;

    // The editor takes its step only in its constructor, so an open pop-up has to be rebuilt.
    if (isPopupOpen())
        showPopup();
}

String QsTimePicker::getTimeText() const
{
    return String (minuteOfDay / 60).paddedLeft ('0', 2) + ":" + String (minuteOfDay % 60).paddedLeft ('0', 2);
}

void QsTimePicker::showPopup()
{
    // Closing first means there is one pop-up at most, and a picker without a parent ends up with
    // none.
    closePopup();

    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    popup = std::make_unique<QsTimeOfDayPopup> (minuteOfDay, minuteStep, parent->getLocalArea (this, getLocalBounds()));
    popup->onChange = [this] (int value) { setMinuteOfDay (value, true); };

    // The pop-up asks from inside its own event handler: it is closed later, and only if it is
    // still the one this picker shows.
    popup->onDismiss = [picker = SafePointer<QsTimePicker> (this), asking = SafePointer<Component> (popup.get())]
    {
        MessageManager::callAsync ([picker, asking]
        {
            // If the pop-up was replaced before this message arrived, `asking` is null and the new
            // one stays open.
            if (picker != nullptr && asking != nullptr && picker->popup.get() == asking.getComponent())
                picker->closePopup();
        });
    };

    parent->addAndMakeVisible (*popup);
    popup->setBounds (parent->getLocalBounds());
    popup->toFront (true);
    // Has to be set for each new pop-up: `closePopup` takes a pop-up with an empty watcher for one
    // already deleted.
    popupWatcher = popup.get();
}

void QsTimePicker::closePopup()
{
    if (popup != nullptr && popupWatcher == nullptr)
    {
        // Someone else has deleted it already.
        [[maybe_unused]] auto* gone = popup.release();
        return;
    }

    popup.reset();
    popupWatcher = nullptr;
}

void QsTimePicker::mouseDown (const MouseEvent&)
{
    // Only a picker on the screen can take the focus.
    if (isShowing())
        grabKeyboardFocus();

    if (isPopupOpen())
        closePopup();
    else
        showPopup();
}

void QsTimePicker::parentHierarchyChanged()
{
    // This is called for changes further up the hierarchy too; only the loss of the direct parent
    // matters.
    if (getParentComponent() == nullptr)
        closePopup();
}

void QsTimePicker::paint (Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // One pixel in on each side, so that the 2 pixel focus outline, centred on this edge, is not
    // cut off.
    const auto b = Rectangle<int> (1, 1, jmax (0, w - 2), jmax (0, h - 2)).toFloat();

    g.setColour (findColour (backgroundColourId));
    g.fillRoundedRectangle (b, 4.0f);
    g.setColour (findColour (outlineColourId));
    g.drawRoundedRectangle (b, 4.0f, hasKeyboardFocus (false) ? 2.0f : 1.0f);

    g.setColour (findColour (textColourId));
    g.setFont (fonts.getFont (QsTypefaceResolver::Face::regular, jmin (0.55f * static_cast<float> (h), 18.0f)));
    g.drawText (getTimeText(), 0, 0, w, h, Justification::centred, false);
}

bool QsTimePicker::keyPressed (const KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    const auto code = key.getKeyCode();

    if (code == KeyPress::returnKey || code == KeyPress::spaceKey)
    {
        showPopup();
        return true;
    }

    const auto step = code == KeyPress::upKey       ? 1
                    : code == KeyPress::downKey     ? -1
                    : code == KeyPress::pageUpKey   ? 60
                    : code == KeyPress::pageDownKey ? -60
                                                    : 0;

    // 0 stands for a key that is not handled here.
    if (step == 0)
        return false;

    // The sum may leave the range: Page Up at 23:30 gives 1410 + 60 = 1470, stored as 30, which is
    // 00:30.
    setMinuteOfDay (minuteOfDay + step, true);
    return true;
}

void QsTimePicker::focusGained (FocusChangeType)
{
    // The outline's thickness depends on the focus.
    repaint();
}

void QsTimePicker::focusLost (FocusChangeType)
{
    repaint();
}

} // namespace juce
