#pragma once

#include "shared/kit/SoftShadows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace juce
{

/** The snapshot bar: 32 numbered toggle buttons in two rows of 16, each drawn as a two-digit segment
    display; the buttons form one radio group, so the snapshot chosen last stays marked. The bar
    scales its buttons to its own size. Message thread. */
class QsSnapshots : public Component
{
public:
    static constexpr int numSnapshots = 32;
    static constexpr int radioGroupId = 897132;
    static constexpr uint32 backgroundColour = 0xFF1D1C1C;

    class SnapshotNumber;

    QsSnapshots();
    ~QsSnapshots() override;

    /** True when the pointer comes over the bar or one of its buttons, false once it has left them
        all. Empty at construction. */
    std::function<void (bool)> onHoverChanged;

    /** The index (0..31) of a number button that a click turned on (also when it was on already).
        Empty at construction. */
    std::function<void (int)> onSnapshotClicked;

    SnapshotNumber& getNumber (int index) const { return *numbers[static_cast<size_t> (index)]; }

    /** The unit all sizes derive from: width / 97 for bars at least 9/97 as high as wide, else
        height / 9. */
    static float unitFor (float width, float height) noexcept;

    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const MouseEvent& e) override;
    void mouseExit (const MouseEvent& e) override;
    void paint (Graphics& g) override;
    void resized() override;

private:
    bool isPointerOverBar() const;

    std::array<std::unique_ptr<SnapshotNumber>, numSnapshots> numbers;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsSnapshots)
};

//==============================================================================
/** One snapshot button: its number (1..32) as two segment digits on a rounded dark field, the lit
    segments bright red while the button is on and dim red while it is off, with an inset shadow.
    It draws itself inside the content area its bar gives it. */
class QsSnapshots::SnapshotNumber : public Button
{
public:
    static constexpr uint32 fieldColour = 0xFF111111;
    static constexpr uint32 litColour = 0xFFF32426;

    /** Number of segment shapes of one digit cell. */
    static constexpr int numSegments = 17;

    explicit SnapshotNumber (int number);

    int getNumber() const noexcept { return number; }

    /** The area, in the button's coordinates, in which the button draws itself; rebuilds the
        glyph transform. */
    void setContentArea (Rectangle<float> area);
    Rectangle<float> getContentArea() const noexcept { return contentArea; }

    /** Segment shapes (in segment space) lit for a digit 0..9 at a cell position 0 or 1. */
    static Path litSegmentsOf (int digit, int cell);

    /** Every segment of both cells. */
    static Path allSegmentsOfBothCells();

    const Path& getLitSegments() const noexcept { return litSegments; }
    const AffineTransform& getGlyphTransform() const noexcept { return glyphTransform; }

    /** The colour of the lit segments while the button is off. */
    static Colour dimLitColour();

    void resized() override;
    void paintButton (Graphics& g, bool highlighted, bool down) override;

private:
    const int number;
    Path allSegments, litSegments;
    AffineTransform glyphTransform;
    Rectangle<float> contentArea;
    QsShadowStyle shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotNumber)
};

} // namespace juce
