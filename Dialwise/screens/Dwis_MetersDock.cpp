/*
 * Draws a strip of meter type chips for one side and turns clicks on them into selections and
 * removals in the parameter store. Changes to the list or the VU style come in through
 * paramChanged and rebuild the pictures, from which the rectangles and then the shapes are
 * derived; paint draws these cached results. The maps are keyed by screen type, so chips stand in
 * ascending type order, not in list order. While a span is running, most clicks first end it
 * through endSpan and act afterwards, and clicks during a busy period of the animator are dropped.
 */
#include "Dialwise/screens/Dwis_MetersDock.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "shared/kit/QsTypefaceResolver.h"

namespace
{
const juce::Colour metersDockCream (0xFFE6DAC6);

juce::Font metersDockFont (float height)
{
    return juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, height);
}

// Returns the outline as a shape to be filled, so the stroke is computed once at layout and paint
// only has to choose a colour.
juce::Path metersDockStroke (const juce::Path& shape, float thickness)
{
    juce::Path stroked;
    juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (stroked, shape);
    return stroked;
}

juce::Path metersDockRounded (juce::Rectangle<float> area, float radius)
{
    juce::Path p;
    p.addRoundedRectangle (area, radius);
    return p;
}

/** The text as glyph outlines fitted into the area, centred, on at most `lines` lines. */
juce::Path metersDockText (const juce::String& text, juce::Rectangle<float> area, float height, juce::Justification justification,
                           int lines)
{
    juce::Path path;

    if (text.isEmpty() || area.isEmpty())
        return path;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (metersDockFont (height), text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification,
                          lines);
    glyphs.createPath (path);
    return path;
}
} // namespace

//==============================================================================
Dwis_MetersDock::VuSpanChip::VuSpanChip (Dwis_MetersDock& owner) : dock (owner)
{
    // The rounded body and the gap before the separator leave pixels unpainted, so the dock has to
    // show through.
    setOpaque (false);
}

void Dwis_MetersDock::VuSpanChip::setTexts (const juce::String& newTitle, const juce::String& newSubtitle,
                                            const juce::String& newBoxText, int newOwnerSide)
{
    title = newTitle;
    subtitle = newSubtitle;
    boxText = newBoxText;
    ownerSide = newOwnerSide;
    resized();
    repaint();
}

void Dwis_MetersDock::VuSpanChip::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // One third of the inner height, the unit for the title, subtitle and box rows. At a chip
    // height of 182 it is 60: the title starts at y 5, the subtitle at 59 and the box at 117.
    const auto s = (h - 2.0f) / 3.0f;

    bodyPath = metersDockRounded ({ 1.0f, 1.0f, w - 17.0f, h - 2.0f }, 10.0f);

    const float dashes[] = { 4.0f, 2.0f };
    dashedOutlinePath.clear();
    // The result is the area of the dashes, 4 long with gaps of 2, so paint fills it rather than
    // strokes it.
    juce::PathStrokeType (2.0f).createDashedStroke (dashedOutlinePath, bodyPath, dashes, 2);

    titleArea = juce::Rectangle<float> (1.0f, 5.0f, w - 17.0f, s).toType<int>();
    subtitleArea = juce::Rectangle<float> (1.0f, s - 1.0f, w - 17.0f, s).toType<int>();
    // Leaves 10 pixels of the body on both sides: at width 120 the box spans x 11 to 94 and the
    // body 1 to 104. The limits keep a very small chip from getting a negative size. mouseUp tests
    // clicks against this same rectangle.
    boxArea = { 11, static_cast<int> (2.0f * (h - 2.0f) / 3.0f - 5.0f) + 2, juce::jmax (0, static_cast<int> (w) - 37),
                juce::jmax (0, static_cast<int> (s - 4.0f)) };
    boxPath = metersDockRounded (boxArea.toFloat(), 5.0f);
    boxOutlinePath = metersDockStroke (boxPath, 1.0f);

    separatorPath.clear();
    separatorPath.addRectangle (w - 2.0f, 8.0f, 2.0f, h - 16.0f);
}

void Dwis_MetersDock::VuSpanChip::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff2b2112));
    g.fillPath (bodyPath);
    g.setColour (juce::Colour (0xffd79a3a));
    g.fillPath (dashedOutlinePath);

    if (title.isNotEmpty())
    {
        g.setColour (juce::Colour (0xfff0b859));
        g.setFont (metersDockFont (26.0f));
        g.drawFittedText (title, titleArea, juce::Justification::centredBottom, 2);
    }

    if (subtitle.isNotEmpty())
    {
        g.setColour (juce::Colour (0xfff3d9a8));
        g.setFont (metersDockFont (18.0f));
        g.drawFittedText (subtitle, subtitleArea, juce::Justification::centred, 2);
    }

    if (boxText.isNotEmpty())
    {
        g.setColour (juce::Colour (0xff1f190e));
        g.fillPath (boxPath);
        g.setColour (juce::Colour (0xfff3d9a8));
        g.fillPath (boxOutlinePath);
        g.setFont (metersDockFont (18.0f));
        g.drawFittedText (boxText, boxArea, juce::Justification::centred, 2);
    }

    g.setColour (juce::Colour (0xff444444));
    g.fillPath (separatorPath);
}

void Dwis_MetersDock::VuSpanChip::mouseUp (const juce::MouseEvent& e)
{
    // A span change is still under way, so the click is dropped rather than queued.
    if (dock.screenAnimator.isBusy())
        return;

    // Both ends of the click must lie in the box, so dragging out of it before the release cancels
    // the click.
    const auto pressedIn = boxArea.contains (e.getMouseDownPosition());
    const auto releasedIn = boxArea.contains (e.getPosition());

    // Only a span has something to unlink.
    if (pressedIn && releasedIn && juce::QsParamsManager::naValueAsInt (dock.paramsManager.getNaValue (DwisNa::spanOwner)) != -1)
        dock.endSpan ([] {});
}

//==============================================================================
Dwis_MetersDock::Dwis_MetersDock (Dwis_ParamsManager& params, Dwis_ScreenAnimator& animator, int sideToUse)
    : paramsManager (params),
      screenAnimator (animator),
      side (juce::jlimit (0, 1, sideToUse)),
      savedTypeId (DwisNa::savedMeterTypeLeft + side),
      typeListId (496 + side)
{
    // One handler for the whole life of the dock: what it removes is the hovered chip's type.
    closeButton.onClick = [this]
    {
        // An empty target makes the click do nothing. The type is copied first because
        // removeChipType clears closeTarget.
        if (const auto target = closeTarget)
            removeChipType (*target);
    };

    addChildComponent (closeButton);
    // The span chip is added later and would otherwise cover the button.
    closeButton.setAlwaysOnTop (true);
    closeButton.setVisible (false);
    closeButton.setEnabled (false);
    addChildComponent (spanChip);

    // The VU style is common to both sides, while the list and the saved type belong to this side:
    // the list id is 496 for side 0 and 497 for side 1.
    paramsManager.addNaListener (this, DwisNa::vuStyle, true);
    paramsManager.addNaListener (this, typeListId, false);
    paramsManager.addNaListener (this, savedTypeId, false);
}

Dwis_MetersDock::~Dwis_MetersDock()
{
    // Matches the three registrations of the constructor. The store is used here, so it must
    // outlive the dock.
    paramsManager.removeNaListener (this, DwisNa::vuStyle);
    paramsManager.removeNaListener (this, typeListId);
    paramsManager.removeNaListener (this, savedTypeId);
}

//==============================================================================
void Dwis_MetersDock::paramChanged (int id, juce::var value)
{
    // The value is the style here, not the list, so the list is read again from the store to fetch
    // its pictures in the new style.
    if (id == DwisNa::vuStyle)
        rebuildFromList (paramsManager.getNaValue (typeListId));
    else if (id == typeListId)
        rebuildFromList (value);
    else if (id == savedTypeId)
    {
        // The selection affects no rectangle or shape, so a repaint is enough.
        selectedType = juce::QsParamsManager::naValueAsInt (value);
        repaint();
    }
}

void Dwis_MetersDock::rebuildFromList (const juce::var& list)
{
    // The list comes from the store (a state, a preset): anything that is not a known type with a
    // picture is left out, and a type listed twice shows once.
    const auto style = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::vuStyle));
    std::map<int, juce::Image> images;

    // A value that is not an array leaves the map empty, which removes every chip.
    if (const auto* types = list.getArray())
    {
        for (const auto& element : *types)
        {
            const auto type = juce::QsParamsManager::naValueAsInt (element);

            // Type 0 and negative values never become chips. A list of 5, 3, 5, 0 gives chips 3
            // and 5, in that order, if both have a picture.
            if (type > 0)
                if (auto image = chipImage (type, style); image.isValid())
                    images[type] = image;
        }
    }

    rebuildChips (std::move (images));
}

// Takes the map by value because resized passes chipImages itself; the copy keeps the assignment
// from moving the member into itself.
void Dwis_MetersDock::rebuildChips (std::map<int, juce::Image> images)
{
    chipImages = std::move (images);

    // Drops the rectangles of types that have gone, since buildChipShapes walks imageAreas and
    // would still make shapes for them. Erasing returns the next iterator, so the loop never steps
    // from an erased one.
    for (auto it = imageAreas.begin(); it != imageAreas.end();)
        it = chipImages.contains (it->first) ? std::next (it) : imageAreas.erase (it);

    // A visible span chip pushes the row right by its width plus 15: at width 120 the first
    // picture moves from x 30 to 165. Its bounds must therefore be set before this runs.
    const auto x0 = spanChip.isVisible() ? static_cast<float> (spanChip.getWidth() + 15) : 0.0f;
    const auto h = static_cast<float> (getHeight());
    int i = 0;

    hitAreas.clear();
    captionAreas.clear();

    for (const auto& [type, image] : chipImages)
    {
        // Pictures are shown at half their pixel size. One of 200 by 120 becomes 100 by 60, and
        // the chips then repeat every 130 pixels, at x 30, 160 and 290. The step uses each
        // picture's own width, so even spacing relies on equal widths.
        const auto iw = static_cast<float> (image.getWidth()) / 2.0f;
        const auto ih = static_cast<float> (image.getHeight()) / 2.0f;
        const juce::Rectangle<float> area ((iw + 30.0f) * static_cast<float> (i++) + 30.0f + x0, 20.0f, iw, ih);
        // The hit area reaches 10 pixels beyond the picture and down to 10 pixels above the dock's
        // bottom. In a dock 200 high it spans y 10 to 190, and the caption takes what remains
        // below the picture.
        const juce::Rectangle<float> hit (area.getX() - 10.0f, area.getY() - 10.0f, area.getWidth() + 20.0f,
                                          juce::jmax (0.0f, h - (area.getY() - 10.0f) - 10.0f));
        imageAreas[type] = area;
        hitAreas[type] = hit;
        captionAreas[type] = { area.getX() - 10.0f, area.getBottom(), area.getWidth() + 20.0f,
                               juce::jmax (0.0f, hit.getBottom() - area.getBottom()) };
    }

    // Lets paint draw chips; before the first rebuild it stops after the background. The shapes
    // are built next because they need all three sets of rectangles.
    laidOut = chipImages.size() == imageAreas.size();
    buildChipShapes();
    repaint();
}

void Dwis_MetersDock::buildChipShapes()
{
    // The chips dim while a span shows; the alpha goes into the shapes' colours at paint.
    const auto f = spanChip.isVisible() ? 0.65f : 1.0f;
    chipShapes.clear();

    for (const auto& [type, area] : imageAreas)
    {
        const auto hit = hitAreas[type];
        auto& s = chipShapes[type];
        s.body = metersDockRounded (hit, 8.0f);
        // Each stroke is centred on its path, so the path is shifted by half the thickness: this
        // edge covers 0 to 3 pixels outside the hit area, the inner edge 0 to 2 pixels inside. The
        // corner radii shift by the same amounts from 8.
        s.outerEdge = metersDockStroke (metersDockRounded (hit.expanded (1.5f), 9.5f), 3.0f);
        s.innerEdge = metersDockStroke (metersDockRounded (hit.reduced (1.0f), 7.0f), 2.0f);
        // Unlike the plain colours, this gradient carries the dimming itself, so showing or hiding
        // the span chip requires the shapes to be rebuilt.
        s.innerGradient = juce::ColourGradient (juce::Colour (0x00484949), 0.0f, hit.getY(),
                                                juce::Colour (0xff484949).withMultipliedAlpha (f), 0.0f, hit.getBottom(), false);

        juce::Path frame;
        // The frame lies 0.25 to 0.75 pixels outside the picture, so the picture drawn later does
        // not cover it.
        frame.addRectangle (area.expanded (0.5f));
        s.imageFrame = metersDockStroke (frame, 0.5f);
        // Covers 1.5 to 3 pixels outside the hit area, the outer half of the black edge, and is
        // drawn over it.
        s.selection = metersDockStroke (metersDockRounded (hit.expanded (2.25f), 10.25f), 1.5f);
        s.caption = metersDockText (captionFor (type), captionAreas[type].toNearestInt().toFloat(), 16.0f,
                                    juce::Justification::centred, 2);
    }
}

//==============================================================================
void Dwis_MetersDock::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    closeButton.setSize (24, 24);

    // A line along the top with a gap of 160 pixels in the middle, under the view's dock tab.
    juce::Path line;
    // At width 800 the line runs from 0 to 320 and from 480 to 800. It is centred on y 0, so only
    // the lower 2 of its 4 pixels are visible.
    line.startNewSubPath (0.0f, 0.0f);
    line.lineTo ((w - 160.0f) / 2.0f, 0.0f);
    line.startNewSubPath ((w + 160.0f) / 2.0f, 0.0f);
    line.lineTo (w, 0.0f);
    topLinePath = metersDockStroke (line, 4.0f);

    backgroundGradient = juce::ColourGradient (juce::Colour (0xff181818), 0.0f, 0.0f, juce::Colour (0xff202020), 0.0f, h, false);
    backgroundGradient.addColour (0.2, juce::Colour (0xff232323));
    bottomEdgeGradient = juce::ColourGradient (juce::Colour (0xaa292929), 0.0f, h - 4.0f, juce::Colour (0xaa232323), 0.0f, h, false);
    bottomEdgeGradient.addColour (0.5, juce::Colour (0xaa020202));

    // Sized even while hidden and before the rebuild, which reads its width for the offset of the
    // chips.
    spanChip.setBounds (20, 10, 120, getHeight() - 20);
    rebuildChips (chipImages);
}

void Dwis_MetersDock::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setGradientFill (backgroundGradient);
    g.fillAll();
    g.setColour (juce::Colour (0xee505050));
    g.fillPath (topLinePath);
    g.setGradientFill (bottomEdgeGradient);
    g.fillRect (juce::Rectangle<float> (0.0f, h - 4.0f, w, 4.0f));

    if (! laidOut)
        return;

    const auto f = spanChip.isVisible() ? 0.65f : 1.0f;

    for (const auto& [type, s] : chipShapes)
    {
        g.setColour (juce::Colour (0xff0a0a0a).withMultipliedAlpha (f));
        g.fillPath (s.body);
        g.setColour (juce::Colours::black.withMultipliedAlpha (f));
        g.fillPath (s.outerEdge);
        g.setGradientFill (s.innerGradient);
        g.fillPath (s.innerEdge);
        g.setColour (metersDockCream.withMultipliedAlpha (f));
        g.fillPath (s.imageFrame);
        g.fillPath (s.caption);

        // No chip is marked as selected while a dock description is set, though selectedType keeps
        // its value.
        if (type == selectedType && ! description.has_value())
            g.fillPath (s.selection);
    }

    // Pictures take their alpha from the graphics context, so it is set anew after the fills
    // above; this dims them like the rest of the chip.
    g.setOpacity (f);

    for (const auto& [type, image] : chipImages)
        g.drawImage (image, imageAreas[type], juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
std::optional<int> Dwis_MetersDock::chipAt (juce::Point<float> position) const
{
    // Returns nothing for the gaps between chips, which lets callers treat them as empty dock.
    for (const auto& [type, hit] : hitAreas)
        if (hit.contains (position))
            return type;

    return std::nullopt;
}

void Dwis_MetersDock::mouseMove (const juce::MouseEvent& e)
{
    if (const auto type = chipAt (e.getEventRelativeTo (this).position))
    {
        // The button sits on the chip's top left corner.
        const auto corner = hitAreas[*type].getTopLeft().roundToInt();
        // Remembered for the close button, whose click handler has no position from which to find
        // the chip.
        closeTarget = *type;
        // Half the button's size of 24, which centres it on the corner: a corner at x 20 puts the
        // button at x 8 to 32.
        closeButton.setTopLeftPosition (corner.x - 12, corner.y - 12);
        closeButton.setVisible (true);
        closeButton.setEnabled (true);
        return;
    }

    // Over a gap the target goes together with the button, so no later click can remove a chip
    // that is no longer hovered.
    closeTarget.reset();
    closeButton.setVisible (false);
    closeButton.setEnabled (false);
}

void Dwis_MetersDock::endSpan (std::function<void()> afterwards)
{
    // The owner's screen shows its four VU meters again; what the click asked for waits for that.
    const auto owner = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::spanOwner));
    // The busy period takes the follow-up before the variant is written, so it is in place when
    // the screens react. Callers must have checked that a span exists: an owner of -1 would be
    // treated as the right side here.
    screenAnimator.startBusyPeriod (std::move (afterwards));
    paramsManager.setNaParam (nullptr, owner != 0 ? DwisNa::vuScreenVariantLeft + 1 : DwisNa::vuScreenVariantLeft, juce::var (4));
}

void Dwis_MetersDock::mouseUp (const juce::MouseEvent& e)
{
    if (screenAnimator.isBusy())
        return;

    const auto relative = e.getEventRelativeTo (this);
    const auto pressed = chipAt (relative.mouseDownPosition);

    // A press on one chip released over another selects nothing.
    if (! pressed.has_value() || chipAt (relative.position) != pressed)
        return;

    const auto type = *pressed;

    // Type 13 is selected directly even during a span; any other type has to end the span first.
    if (type != 13 && juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::spanOwner)) != -1)
    {
        // The follow-up runs later, when the dock may already be destroyed; the weak reference
        // then turns it into a no-op. The selection changes only at that point.
        endSpan ([dock = juce::WeakReference<Dwis_MetersDock> (this), type]
        {
            if (auto* d = dock.get())
            {
                d->selectedType = type;
                d->paramsManager.selectScreenMeterType (d->side, type);
                d->repaint();
            }
        });
        return;
    }

    // Set at once, so the mark does not wait for the saved type to come back through paramChanged.
    selectedType = type;
    paramsManager.selectScreenMeterType (side, type);
    repaint();
}

void Dwis_MetersDock::removeChipType (int screenType)
{
    // The button goes first, even if the removal is then dropped for a busy animator, since the
    // chip beneath it may vanish. The next mouse move over a chip brings it back.
    closeTarget.reset();
    closeButton.setVisible (false);
    closeButton.setEnabled (false);

    if (screenAnimator.isBusy())
        return;

    // With no span the removal is immediate. No chip is erased here: the row changes when the new
    // list arrives through paramChanged.
    if (juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::spanOwner)) == -1)
    {
        paramsManager.removeScreenMeterType (side, screenType);
        return;
    }

    endSpan ([dock = juce::WeakReference<Dwis_MetersDock> (this), screenType]
    {
        if (auto* d = dock.get())
            d->paramsManager.removeScreenMeterType (d->side, screenType);
    });
}

//==============================================================================
void Dwis_MetersDock::setDockDescription (std::optional<DockDescription> newDescription)
{
    description = std::move (newDescription);
    // Must come before resized, because the rebuild reads this visibility for both the row's
    // offset and the dimming.
    spanChip.setVisible (description.has_value());

    // The names shift by one place: the side letter becomes the chip's title, the description's
    // title its subtitle, and the action text goes into the box.
    if (description.has_value())
        spanChip.setTexts (description->sideLetter, description->title, description->actionText, description->ownerSide);

    // Called directly because the dock's own size has not changed, so no resize would otherwise
    // trigger the new layout.
    resized();
    repaint();
}

std::vector<int> Dwis_MetersDock::getChipTypes() const
{
    // The types come out in ascending order, the same order as the chips on screen.
    std::vector<int> types;

    for (const auto& entry : chipImages)
        types.push_back (entry.first);

    return types;
}

juce::Rectangle<float> Dwis_MetersDock::getImageArea (int type) const
{
    // Uses find because indexing a map would insert an entry; a type without a chip gives an empty
    // rectangle.
    const auto it = imageAreas.find (type);
    return it != imageAreas.end() ? it->second : juce::Rectangle<float>();
}

juce::Rectangle<float> Dwis_MetersDock::getHitArea (int type) const
{
    const auto it = hitAreas.find (type);
    return it != hitAreas.end() ? it->second : juce::Rectangle<float>();
}

juce::Rectangle<float> Dwis_MetersDock::getCaptionArea (int type) const
{
    const auto it = captionAreas.find (type);
    return it != captionAreas.end() ? it->second : juce::Rectangle<float>();
}

juce::Image Dwis_MetersDock::getChipPicture (int type) const
{
    const auto it = chipImages.find (type);
    // A type without a chip gives a null image, which callers can detect with isValid.
    return it != chipImages.end() ? it->second : juce::Image();
}
