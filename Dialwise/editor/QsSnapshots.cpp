/*
 * Builds the snapshot buttons' segment digits, lays the buttons out and reports clicks and
 * hovering. Each button builds its glyph paths once, in its constructor, in a fixed segment space;
 * a resize only recomputes the transform that carries them into the content area. The bar's
 * resized() derives the sizes from one unit and gives each button first its whole-pixel bounds,
 * then its fractional content area.
 */
#include "Dialwise/editor/QsSnapshots.h"

#include <cmath>

namespace juce
{

namespace
{

// One digit cell in segment space: 10 wide, 16 high, strokes 1.4 thick. The cell's bounds include
// the dot (segment 16), so that the second cell, shifted by the first cell's width, keeps a gap.
constexpr float t = 1.4f;

Path segmentShape (int index)
{
    Path p;

    switch (index)
    {
        case 0:  p.addRectangle (1.0f, 0.0f, 3.7f, t); break;           // top bar, left half
        case 1:  p.addRectangle (5.3f, 0.0f, 3.7f, t); break;           // top bar, right half
        case 2:  p.addRectangle (8.6f, 1.0f, t, 6.6f); break;           // right upper stroke
        case 3:  p.addRectangle (8.6f, 8.4f, t, 6.6f); break;           // right lower stroke
        case 4:  p.addRectangle (5.3f, 14.6f, 3.7f, t); break;          // bottom bar, right half
        case 5:  p.addRectangle (1.0f, 14.6f, 3.7f, t); break;          // bottom bar, left half
        case 6:  p.addRectangle (0.0f, 8.4f, t, 6.6f); break;           // left lower stroke
        case 7:  p.addRectangle (0.0f, 1.0f, t, 6.6f); break;           // left upper stroke
        case 8:  p.addRectangle (1.0f, 7.3f, 3.7f, t); break;           // middle bar, left half
        case 9:  p.addRectangle (5.3f, 7.3f, 3.7f, t); break;           // middle bar, right half
        case 10: p.addRectangle (4.3f, 1.0f, t, 6.6f); break;           // centre stroke, upper half
        case 11: p.addRectangle (4.3f, 8.4f, t, 6.6f); break;           // centre stroke, lower half
        case 12: p.addLineSegment ({ 1.8f, 1.8f, 3.8f, 6.6f }, t); break;   // diagonals, never lit
        case 13: p.addLineSegment ({ 8.2f, 1.8f, 6.2f, 6.6f }, t); break;
        case 14: p.addLineSegment ({ 1.8f, 14.2f, 3.8f, 9.4f }, t); break;
        case 15: p.addLineSegment ({ 8.2f, 14.2f, 6.2f, 9.4f }, t); break;
        default: p.addEllipse (10.6f, 14.4f, 1.6f, 1.6f); break;        // the dot
    }

    return p;
}

// Measured once over all segments: the left strokes start at 0 and the dot ends at 10.6 + 1.6, so
// a cell is 12.2 wide. The second digit thus starts 2.2 to the right of the first one's right
// strokes, which end at 10.
float cellWidth()
{
    static const float width = [] {
        Path cell;

        for (int i = 0; i < QsSnapshots::SnapshotNumber::numSegments; ++i)
            cell.addPath (segmentShape (i));

        return cell.getBounds().getWidth();
    }();
    return width;
}

constexpr std::array<std::initializer_list<int>, 10> digitSegments { {
    { 0, 1, 2, 3, 4, 5, 6, 7 },
    { 0, 10, 11, 4, 5 },
    { 0, 1, 2, 9, 8, 6, 5, 4 },
    { 0, 1, 2, 9, 3, 4, 5 },
    { 7, 8, 9, 2, 3 },
    { 1, 0, 7, 8, 9, 3, 4, 5 },
    { 1, 0, 7, 6, 5, 4, 3, 9, 8 },
    { 0, 1, 2, 3 },
    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 },
    { 0, 1, 2, 3, 4, 5, 7, 8, 9 },
} };

AffineTransform cellShift (int cell)
{
    return AffineTransform::translation (static_cast<float> (cell) * cellWidth(), 0.0f);
}

} // namespace

//==============================================================================
Path QsSnapshots::SnapshotNumber::litSegmentsOf (int digit, int cell)
{
    Path p;

    // A digit outside 0..9 is clamped so that the table is not read past its end: 12 would draw as
    // 9.
    for (const auto index : digitSegments[static_cast<size_t> (jlimit (0, 9, digit))])
        p.addPath (segmentShape (index), cellShift (cell));

    return p;
}

Path QsSnapshots::SnapshotNumber::allSegmentsOfBothCells()
{
    Path p;

    for (int cell = 0; cell < 2; ++cell)
        for (int i = 0; i < numSegments; ++i)
            p.addPath (segmentShape (i), cellShift (cell));

    return p;
}

Colour QsSnapshots::SnapshotNumber::dimLitColour()
{
    const Colour lit (litColour);
    return Colour::fromHSV (lit.getHue(), lit.getSaturation(), 0.4f, lit.getFloatAlpha());
}

QsSnapshots::SnapshotNumber::SnapshotNumber (int n)
    : Button ("SnapButton_" + String (n)), number (n)
{
    setClickingTogglesState (true);
    setShadowParams (shadow, Colour (0xFF000000), { 0, 2 }, 5, 0);
    allSegments = allSegmentsOfBothCells();
    // Two digits even for small numbers: 7 gives 0 and 7, 32 gives 3 and 2.
    litSegments = litSegmentsOf ((number / 10) % 10, 0);
    litSegments.addPath (litSegmentsOf (number % 10, 1));
}

void QsSnapshots::SnapshotNumber::setContentArea (Rectangle<float> area)
{
    contentArea = area;
    resized();
}

void QsSnapshots::SnapshotNumber::resized()
{
    // Measured over all segments, not the lit ones, so that every number gets the same scale and
    // position.
    const auto bounds = allSegments.getBounds();

    if (bounds.getHeight() <= 0.0f)
        return;

    // For a content area 30 high, 0.7667 * 30 / 16 gives s = 1.4375 and digits 23 high. Scaling
    // about the origin moves the centre too, so the translation starts from the scaled centre.
    const auto s = 0.76666665f * contentArea.getHeight() / bounds.getHeight();
    const auto scaledCentre = bounds.getCentre() * s;
    glyphTransform = AffineTransform::scale (s).translated (contentArea.getCentre() - scaledCentre);
}

void QsSnapshots::SnapshotNumber::paintButton (Graphics& g, bool, bool)
{
    Path outline;
    outline.addRoundedRectangle (contentArea, contentArea.getWidth() / 10.0f);

    const Colour field (fieldColour), lit (litColour);
    g.setColour (field);
    g.fillPath (outline);
    g.setColour (lit.interpolatedWith (field, 0.95f));
    g.fillPath (allSegments, glyphTransform);
    g.setColour (getToggleState() ? lit : dimLitColour());
    g.fillPath (litSegments, glyphTransform);

    // Whole pixels, recomputed from the current size: a 50 x 30 area gives offset 2 and radius 5.
    shadow.offsetY = static_cast<int32> (contentArea.getHeight() / 15.0f);
    shadow.radius = static_cast<int32> (contentArea.getWidth() / 10.0f);
    drawShadowForShape (shadow, g, outline);
}

//==============================================================================
QsSnapshots::QsSnapshots()
{
    for (int i = 0; i < numSnapshots; ++i)
    {
        auto& button = *(numbers[static_cast<size_t> (i)] = std::make_unique<SnapshotNumber> (i + 1));
        button.setRadioGroupId (radioGroupId, dontSendNotification);
        addAndMakeVisible (button);
        button.addMouseListener (this, false); // hovering a button counts as hovering the bar

        // JUCE also calls onClick on the button that the radio group switches off, so the toggle
        // state test lets through only the one turned on. The index sent is zero-based: button 32
        // sends 31.
        button.onClick = [this, weak = Component::SafePointer<SnapshotNumber> (&button), i] {
            if (! onSnapshotClicked || weak == nullptr || ! weak->getToggleState())
                return;

            onSnapshotClicked (i);
        };
    }
}

QsSnapshots::~QsSnapshots()
{
    for (auto& button : numbers)
        button->removeMouseListener (this);
}

// Takes the smaller quotient so that 97 x 9 units fit. 970 x 100 has the ratio 0.103 and gives 10;
// 1224 x 100 has 0.082 and gives 100 / 9 = 11.1, as 1224 / 97 = 12.6 would need 113 px of height.
float QsSnapshots::unitFor (float width, float height) noexcept
{
    return height / width >= 0.0927835f ? width / 97.0f : height / 9.0f;
}

bool QsSnapshots::isPointerOverBar() const
{
    for (const auto& source : Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();

        // A touch counts only while it is dragging: a lifted finger is no longer over the bar.
        if (under != nullptr && (under == this || isParentOf (under)) && (source.isDragging() || ! source.isTouch()))
            return true;
    }

    return false;
}

void QsSnapshots::mouseEnter (const MouseEvent&)
{
    if (! hovered && isPointerOverBar())
    {
        hovered = true;

        if (onHoverChanged)
            onHoverChanged (true);
    }
}

void QsSnapshots::mouseExit (const MouseEvent&)
{
    // Moving from a button to the gap beside it also sends an exit; the pointer test ignores it,
    // so one visit to the bar gives one report.
    if (hovered && ! isPointerOverBar())
    {
        hovered = false;

        if (onHoverChanged)
            onHoverChanged (false);
    }
}

void QsSnapshots::paint (Graphics& g)
{
    g.fillAll (Colour (backgroundColour));
}

void QsSnapshots::resized()
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    if (width <= 0.0f || height <= 0.0f)
        return;

    const auto e = unitFor (width, height);
    const int bw = static_cast<int> (6.0f * e);
    const int bh = static_cast<int> (4.0f * e);
    const int left = (getWidth() - 16 * bw) / 2;
    const int top = (getHeight() - 2 * bh) / 2;
    // In units the contents are 95 wide (16 x 5 plus 15 gaps of 1) and 7 high (2 x 3 plus 1).
    const auto contentLeft = (width - 95.0f * e) / 2.0f;
    const auto contentTop = (height - 7.0f * e) / 2.0f;

    for (int i = 0; i < numSnapshots; ++i)
    {
        const int column = i % 16;
        const int row = i / 16;
        auto& button = *numbers[static_cast<size_t> (i)];
        button.setBounds (left + column * bw, top + row * bh, bw, bh);

        // The content keeps its fractions, so truncation does not add up along a row: at 1224 x
        // 100 the buttons step by 66 and the contents by 66.7, which start 0.2 into the first
        // button and 10.2 into the sixteenth.
        const Rectangle<float> content (contentLeft + 6.0f * e * static_cast<float> (column),
                                        contentTop + 4.0f * e * static_cast<float> (row), 5.0f * e, 3.0f * e);
        button.setContentArea (content - button.getPosition().toFloat());
    }

    // Content areas can change while the whole-pixel bounds stay the same, and setContentArea does
    // not repaint.
    repaint();
}

} // namespace juce
