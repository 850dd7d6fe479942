/*
 * Shows a fixed palette as a grid of swatches and reports the one picked to the owners of colour
 * chips. A press on a swatch goes through setPickerColour, which snaps to the palette, moves the
 * selection ring and sends a change message. Chips join with registerSwatch and look selected
 * while the picker serves them. Picker, chips and owners may die in any order: links to chips and
 * pickers are tested for null before use, and an owner's destructor takes itself off the pickers
 * it knows. Geometry is computed in resized and kept as paths, so painting merely fills them.
 */
#include "shared/kit/DwisColourPicker.h"

#include <algorithm>
#include <limits>

namespace
{

// One row per hue column, shade 0 (brightest) to shade 3 (darkest).
constexpr std::array<std::array<juce::uint32, DwisColourPicker::numRows>, DwisColourPicker::numColumns> paletteByColumn { {
    { 0xFFEF4206, 0xFFC03307, 0xFF902507, 0xFF611806 },
    { 0xFFF15306, 0xFFC24008, 0xFF942F08, 0xFF651F07 },
    { 0xFFF36606, 0xFFC55108, 0xFF983D09, 0xFF6A2A08 },
    { 0xFFF57D07, 0xFFC96509, 0xFF9C4E09, 0xFF703708 },
    { 0xFFF79508, 0xFFCB7B0A, 0xFFA0600A, 0xFF744609 },
    { 0xFFF7AD0A, 0xFFCB900C, 0xFF9F730C, 0xFF73540B },
    { 0xFFF3C80C, 0xFFC6A60F, 0xFF98830F, 0xFF6B5E0D },
    { 0xFFECE80E, 0xFFBCBF10, 0xFF8B9210, 0xFF5D650E },
    { 0xFFC8EC0F, 0xFF9CC011, 0xFF749311, 0xFF4E670F },
    { 0xFF9FEB14, 0xFF7BBF17, 0xFF5B9216, 0xFF3D6613 },
    { 0xFF6FEA1F, 0xFF57BD21, 0xFF418F20, 0xFF2C621A },
    { 0xFF26E853, 0xFF27BA49, 0xFF248B3C, 0xFF1C5D2B },
    { 0xFF16E68E, 0xFF17B773, 0xFF158757, 0xFF10583A },
    { 0xFF0CE4BC, 0xFF0DB492, 0xFF0C836A, 0xFF095342 },
    { 0xFF0BDAE4, 0xFF0CAAB4, 0xFF0C7B83, 0xFF094D53 },
    { 0xFF0BAFEC, 0xFF0D8BBD, 0xFF0D688E, 0xFF0B455F },
    { 0xFF0E8BEF, 0xFF116DC4, 0xFF12519A, 0xFF10386F },
    { 0xFF115CF0, 0xFF154DC7, 0xFF173D9D, 0xFF152E74 },
    { 0xFF362AF0, 0xFF2E2AC5, 0xFF27279A, 0xFF20236F },
    { 0xFF5D1EF0, 0xFF4D20C4, 0xFF3C1F99, 0xFF2C1A6D },
    { 0xFF8815EE, 0xFF7017C1, 0xFF571694, 0xFF3D1267 },
    { 0xFFBD0CEB, 0xFF990EBB, 0xFF740E8C, 0xFF4E0B5C },
    { 0xFFE909E1, 0xFFBB09AE, 0xFF8D097E, 0xFF5F0752 },
    { 0xFFEF07C3, 0xFFC20799, 0xFF950672, 0xFF68054D },
} };

constexpr juce::uint32 bodyColour = 0xFF1C1C1C;
constexpr juce::uint32 bodyOutlineColour = 0xAADDDDDD;
constexpr juce::uint32 swatchRingColour = 0x33FFFFFF;
constexpr juce::uint32 selectionRingColour = 0xFFEEEEEE;

// Turns the outline into a path of its own that is filled like any other, so the stroke is worked
// out on a resize or selection change and not at each paint. The stroke is centred on the path:
// half the thickness falls outside it.
juce::Path stroked (const juce::Path& path, float thickness)
{
    juce::Path result;
    juce::PathStrokeType (thickness).createStrokedPath (result, path);
    return result;
}

juce::Path roundedRectangle (juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (area, corner);
    return path;
}

} // namespace

//==============================================================================
juce::uint32 DwisColourPicker::getPaletteColour (int index) noexcept
{
    // The 0 for a bad index cannot be mistaken for a swatch, as the palette's colours all have
    // alpha 0xFF.
    if (! juce::isPositiveAndBelow (index, numSwatches))
        return 0;

    // Indices run along a row of equal shade while the table is stored by hue, hence the swapped
    // order. With 24 columns, index 25 is column 1, shade 1: 0xFFC24008.
    return paletteByColumn[static_cast<size_t> (index % numColumns)][static_cast<size_t> (index / numColumns)];
}

// Compares squared distances over red, green and blue; alpha is ignored. The largest possible sum,
// 3 * 255 * 255 = 195075, fits an int easily. There is always a result, however far the colour is
// from the palette.
int DwisColourPicker::findNearestPaletteIndex (juce::uint32 colour) noexcept
{
    const auto byte = [] (juce::uint32 c, int shift) { return static_cast<int> ((c >> shift) & 0xFFu); };
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();

    for (int i = 0; i < numSwatches; ++i)
    {
        const auto entry = getPaletteColour (i);
        int distance = 0;

        for (const int shift : { 16, 8, 0 })
        {
            const auto d = byte (colour, shift) - byte (entry, shift);
            distance += d * d;
        }

        // Only a strictly nearer entry replaces the best, so a tie keeps the lower row and column.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }

    return best;
}

//==============================================================================
DwisColourPicker::CloseButton::CloseButton() : juce::Button ({})
{
    // A click on the button leaves the keyboard focus where it was.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void DwisColourPicker::CloseButton::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    disc.clear();
    disc.addEllipse (1.0f, 1.0f, w - 2.0f, h - 2.0f);
    discOutline = stroked (disc, 1.0f);

    const auto armX = (w - 2.0f) * 0.5f;
    const auto armY = (h - 2.0f) * 0.5f;
    // The bar is a tenth of the disc's width but at least one pixel, so the cross stays visible at
    // small sizes. For a button 18 wide the disc is 16, the arms 8 long and the bar 1.6.
    const auto bar = juce::jmax (0.2f * (w - 2.0f) * 0.5f, 1.0f);
    const juce::Point<float> centre (w * 0.5f, h * 0.5f);

    cross.clear();
    cross.addRectangle (centre.x - armX * 0.5f, centre.y - bar * 0.5f, armX, bar);
    cross.addRectangle (centre.x - bar * 0.5f, centre.y - armY * 0.5f, bar, armY);
    // The two bars overlap in the middle; with even-odd filling that square would be left as a
    // hole.
    cross.setUsingNonZeroWinding (true);
    // The upright plus becomes an x by an eighth of a turn about the button's centre.
    cross.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f, centre.x, centre.y));
}

void DwisColourPicker::CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool isDown)
{
    g.setColour (juce::Colour (isDown ? 0xFF777777u : highlighted ? 0xFFBBBBBBu : 0xFFFFFFFFu));
    g.fillPath (disc);
    g.setColour (juce::Colour (0xFF000000u));
    g.fillPath (discOutline);
    g.fillPath (cross);
}

//==============================================================================
DwisColourPicker::ColourSwatchButton::ColourSwatchButton()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void DwisColourPicker::ColourSwatchButton::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

void DwisColourPicker::ColourSwatchButton::updateGradient()
{
    // Before the first layout there is no area to span; resized calls this again once the shape
    // exists.
    if (shape.isEmpty())
        return;

    const auto area = shape.getBounds();
    const juce::Colour top (colour);
    // The lower end is the same colour under 20% black (0x33 of 0xFF).
    gradient = juce::ColourGradient::vertical (top, area.getY(), top.overlaidWith (juce::Colour (0x33000000u)), area.getBottom());
}

void DwisColourPicker::ColourSwatchButton::mouseEnter (const juce::MouseEvent&)
{
    over = true;
    repaint();
}

void DwisColourPicker::ColourSwatchButton::mouseExit (const juce::MouseEvent&)
{
    down = over = false;
    repaint();
}

// Fires on the press, not the release, so the pressed look is set and its repaint requested before
// the callback runs.
void DwisColourPicker::ColourSwatchButton::mouseDown (const juce::MouseEvent&)
{
    down = over = true;
    repaint();

    // The click may open a picker window or even delete this chip: nothing of it is used after.
    if (onClick)
        onClick();
}

void DwisColourPicker::ColourSwatchButton::mouseUp (const juce::MouseEvent& e)
{
    // A press can be dragged off the chip and released elsewhere; the thick hover outline must not
    // stay behind then.
    if (! getLocalBounds().contains (e.getPosition()))
        over = false;

    down = false;
    repaint();
}

void DwisColourPicker::ColourSwatchButton::paint (juce::Graphics& g)
{
    if (useGradient)
        g.setGradientFill (gradient);
    else
        g.setColour (juce::Colour (colour));

    g.fillPath (shape);
    g.setColour (juce::Colour ((down || selected) ? 0xAAFFFFFFu : 0x33FFFFFFu));
    g.fillPath (over ? thickOutline : thinOutline);
}

void DwisColourPicker::ColourSwatchButton::resized()
{
    // The inset of one pixel leaves room for the outer half of the 2-pixel hover outline, which
    // would otherwise be clipped. The lower bound of 0 keeps tiny components from giving negative
    // sizes.
    shape = roundedRectangle ({ 1.0f, 1.0f, static_cast<float> (juce::jmax (getWidth() - 2, 0)),
                                static_cast<float> (juce::jmax (getHeight() - 2, 0)) },
                              2.0f);
    thickOutline = stroked (shape, 2.0f);
    thinOutline = stroked (shape, 1.0f);
    updateGradient();
    repaint();
}

//==============================================================================
DwisColourPicker::DwisColourPicker (juce::QsPluginEditor* e, bool withCloseButton) : editor (e)
{
    setOpaque (false);

    if (withCloseButton)
    {
        closeButton = std::make_unique<CloseButton>();
        closeButton->setAlwaysOnTop (true);
        addAndMakeVisible (*closeButton);
        // Capturing this is sound because the picker owns the button. Closing hides the picker and
        // does not delete it; anything further is left to onClose, which runs last.
        closeButton->onClick = [this]
        {
            if (isVisible())
                setVisible (false);

            if (onClose)
                onClose();
        };
    }
}

DwisColourPicker::~DwisColourPicker()
{
    clearPickerSwatches();
}

// Stores the nearest palette entry, not the colour passed in: 0xFFEF4207 becomes 0xFFEF4206, index
// 0. The change message is delivered later from the message loop, so listeners have not yet run
// when this returns.
void DwisColourPicker::setPickerColour (juce::uint32 colour, bool notify)
{
    const auto index = findNearestPaletteIndex (colour);
    selectedRow = index / numColumns;
    selectedColumn = index % numColumns;
    currentColour = getPaletteColour (index);
    buildSelectionRing();
    repaint();

    if (notify)
        sendChangeMessage();
}

void DwisColourPicker::registerSwatch (ColourSwatchButton& chip, Listener& owner)
{
    addChangeListener (&owner);
    chip.setSelected (true);
    registeredSwatches.push_back ({ &chip, &owner });

    // One owner may register several chips with the same picker; a single back link is enough for
    // its destructor to find the picker.
    const auto alreadyServing = std::any_of (owner.servingPickers.begin(), owner.servingPickers.end(),
                                             [this] (const auto& p) { return p.getComponent() == this; });

    if (! alreadyServing)
        owner.servingPickers.emplace_back (this);
}

// Leaves owner.servingPickers alone, since the owner's destructor is looping over that list when
// it calls this. The chips are deselected before their registrations go, as afterwards nothing
// here leads to them.
void DwisColourPicker::unregisterListener (Listener& owner)
{
    removeChangeListener (&owner);

    for (auto& r : registeredSwatches)
        if (r.owner == &owner && r.chip != nullptr)
            r.chip->setSelected (false);

    registeredSwatches.erase (std::remove_if (registeredSwatches.begin(), registeredSwatches.end(),
                                              [&owner] (const Registration& r) { return r.owner == &owner; }),
                              registeredSwatches.end());
}

// Drops all change listeners, not just those that came through registerSwatch. Owners keep their
// back link to this picker: registering again reuses it, and a later unregisterListener finds
// nothing left to remove.
void DwisColourPicker::clearPickerSwatches()
{
    for (auto& r : registeredSwatches)
        if (r.chip != nullptr)
            r.chip->setSelected (false);

    registeredSwatches.clear();
    removeAllChangeListeners();
}

DwisColourPicker::Listener::~Listener()
{
    // A picker that died first reads as null here and is skipped.
    for (auto& picker : servingPickers)
        if (picker != nullptr)
            picker->unregisterListener (*this);
}

int DwisColourPicker::getNumRegisteredSwatches() const
{
    // Registrations of deleted chips stay in the list until their owner leaves or the list is
    // cleared, so its size would count too many.
    return static_cast<int> (std::count_if (registeredSwatches.begin(), registeredSwatches.end(),
                                            [] (const Registration& r) { return r.chip != nullptr; }));
}

juce::Rectangle<int> DwisColourPicker::getSwatchHitBounds (int index) const
{
    if (! juce::isPositiveAndBelow (index, numSwatches))
        return {};

    return hitBounds[static_cast<size_t> (index)];
}

void DwisColourPicker::buildSelectionRing()
{
    // Needs hitBounds and scale from resized; until then the bounds are empty and so is the ring.
    const auto area = hitBounds[static_cast<size_t> (selectedRow * numColumns + selectedColumn)].toFloat();
    selectionRing = area.isEmpty() ? juce::Path() : stroked (roundedRectangle (area, 4.0f * scale), 3.0f * scale);
}

void DwisColourPicker::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();

    for (int i = 0; i < numSwatches; ++i)
    {
        if (hitBounds[static_cast<size_t> (i)].contains (position))
        {
            // Pressing the swatch that is already selected notifies as well. A press in a gap
            // between swatches matches no bounds and changes nothing.
            setPickerColour (getPaletteColour (i), true);
            return;
        }
    }
}

void DwisColourPicker::visibilityChanged()
{
    buildSelectionRing();
    repaint();
}

void DwisColourPicker::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (bodyColour));
    g.fillPath (background);
    g.setColour (juce::Colour (bodyOutlineColour));
    g.fillPath (outline);

    for (int i = 0; i < numSwatches; ++i)
    {
        g.setColour (juce::Colour (getPaletteColour (i)));
        g.fillPath (swatchPaths[static_cast<size_t> (i)]);
    }

    g.setColour (juce::Colour (swatchRingColour));

    for (const auto& ring : ringPaths)
        g.fillPath (ring);

    // Drawn last, because the ring reaches half its thickness beyond its swatch and must lie over
    // the fills and thin rings.
    if (! selectionRing.isEmpty())
    {
        g.setColour (juce::Colour (selectionRingColour));
        g.fillPath (selectionRing);
    }
}

void DwisColourPicker::resized()
{
    // Set before anything else: the layout below and the selection ring are both measured with it.
    // Without an editor the picker is laid out unscaled.
    scale = editor != nullptr ? editor->getScaleFactor() : 1.0f;

    if (closeButton != nullptr)
    {
        const auto offset = juce::roundToInt (8.0f * scale);
        const auto size = juce::roundToInt (18.0f * scale);
        closeButton->setBounds (offset, offset, size, size);
    }

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto gap = 6.0f * scale;
    // Four rows and three gaps fill three quarters of the height; the width has no say in the
    // swatch size and merely centres the grid. At scale 1 and 790 by 160, a swatch is (120 - 18) /
    // 4 = 25.5, the 24 columns take 612 + 138 = 750, and left and top both come to 20.
    const auto swatch = (0.75f * h - 3.0f * gap) * 0.25f;
    const auto left = (w - (static_cast<float> (numColumns) * swatch + static_cast<float> (numColumns - 1) * gap)) * 0.5f;
    const auto top = (h - 0.75f * h) * 0.5f;
    const auto corner = 4.0f * scale;

    background = roundedRectangle ({ 1.0f, 1.0f, w - 2.0f, h - 2.0f }, 11.0f);
    // Centred half a pixel in, the 1-pixel line covers just the border the body leaves free, with
    // the corner radius grown by the same half pixel.
    outline = stroked (roundedRectangle ({ 0.5f, 0.5f, w - 1.0f, h - 1.0f }, 11.5f), 1.0f);

    for (int i = 0; i < numSwatches; ++i)
    {
        const auto row = static_cast<float> (i / numColumns);
        const auto column = static_cast<float> (i % numColumns);
        const auto x = column * (swatch + gap) + left;
        const auto y = row * (swatch + gap) + top;
        const auto index = static_cast<size_t> (i);

        swatchPaths[index] = roundedRectangle ({ x, y, swatch, swatch }, corner);
        // Pulled in by half the line's thickness, so the ring's outer edge meets the swatch's edge
        // instead of spilling into the gap.
        ringPaths[index] = stroked (roundedRectangle ({ x + scale * 0.5f, y + scale * 0.5f, swatch - scale, swatch - scale },
                                                      corner - scale * 0.5f),
                                    scale);
        hitBounds[index] = { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (swatch), juce::roundToInt (swatch) };
    }

    // Must follow the loop, since it rebuilds the selection ring from the new hit bounds. No
    // message is sent, as a resize is not a choice of colour.
    setPickerColour (currentColour, false);
}
