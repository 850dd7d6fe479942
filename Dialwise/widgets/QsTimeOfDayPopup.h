#pragma once

#include "Dialwise/widgets/QsTimeOfDayEditor.h"

namespace juce
{

/** The pop-up of a time picker: a transparent layer over the picker's parent holding a black
    speech bubble with a `QsTimeOfDayEditor`, under the picker or, where the parent has no room
    below, above it, and always inside the parent with a margin of 4 pixels. The bubble's notch
    points at the picker: up from a bubble under it, down from a bubble above it.

    A click beside the editor's controls or Escape asks the owner to close it (`onDismiss`); the
    owner closes it asynchronously, never inside its own event handler.

    Message thread only. */
class QsTimeOfDayPopup : public Component
{
public:
    // The bubble's box: the editor's 200 × 64 and a margin of 8 all round.
    static constexpr int bubbleWidth = 216;
    static constexpr int bubbleHeight = 80;
    static constexpr int anchorGap = 6;   // between the picker and the bubble
    static constexpr int edgeMargin = 4;  // between the bubble and the parent's edges
    static constexpr int pointerHeight = 16;

    /** The bubble's box for a picker at `anchor` in a parent of the given size: centred under the
        anchor, above it when the bubble would reach past the bottom, then moved (and, in a parent
        too small for it, shrunk) to keep the margin. */
    static Rectangle<int> bubbleBoxFor (Rectangle<int> anchor, int parentWidth, int parentHeight);

    /** anchor: the picker's bounds in its parent's coordinates. */
    QsTimeOfDayPopup (int minuteOfDay, int minuteStep, Rectangle<int> anchor);

    /** Called with the editor's value after every change in the editor. */
    std::function<void (int)> onChange;

    /** Called on a click on the pop-up outside the editor and on Escape. */
    std::function<void()> onDismiss;

    QsTimeOfDayEditor& getEditor() noexcept { return editor; }
    Rectangle<int> getAnchor() const noexcept { return anchor; }

    /** The bubble's box (without its pointer) in the pop-up's coordinates. */
    Rectangle<int> getBubbleBox() const noexcept { return editor.getBounds().expanded (8); }

    /** The bubble's outline with its notch, which points at the picker. */
    const Path& getBubble() const noexcept { return bubble; }

    void mouseDown (const MouseEvent& e) override;
    void paint (Graphics& g) override;
    bool keyPressed (const KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    QsTimeOfDayEditor editor;
    Rectangle<int> anchor;
    Path bubble, bubbleOutline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsTimeOfDayPopup)
};

} // namespace juce
