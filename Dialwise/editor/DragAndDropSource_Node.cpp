/*
 * Shows one source as a row and turns pointer actions on it into drags, renames, colour changes
 * and cleared assignments. Data comes in as a NodeEntry: the constructor, updateFromEntry and
 * resized all end in applyEntry, which compares the entry with the stereo flag and lastColour to
 * decide whether chips and colours have to change. Going out, a chip's press is handed to the row,
 * which drags a copy of the entry; names and colours go to the nodes manager, cleared assignments
 * to the parameters. The row also listens to its chips' mouse events to keep the grip's hover
 * state right.
 */
#include "Dialwise/editor/DragAndDropSource_Node.h"

#include <vector>

namespace
{

constexpr float chipFontHeight = 14.0f;
constexpr std::uint32_t chipShapeColour = 0xFF000000;
constexpr std::uint32_t chipOutlineColour = 0xBBDDDDDD;
constexpr std::uint32_t nameColour = 0xFF6B7787;

constexpr std::uint32_t gripColour = 0xFF414145;

// The row's look while it is moved, while its grip is hovered, and at rest.
constexpr std::uint32_t backgroundMoved = 0xFF1D2836, backgroundHovered = 0xFF19232E, background = 0xFF171717;
constexpr std::uint32_t outlineMoved = 0xFF384D65, outline = 0xFF0D1013;
constexpr std::uint32_t topLineMoved = 0xFF4B6685, topLineHovered = 0xFF4A5562, topLine = 0xFF38414B;

juce::Font chipFont()
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", chipFontHeight);
}

/** Glyph text fitted and centred in the chip, one line, as a path. */
juce::Path textGlyph (const juce::String& text, juce::Rectangle<float> area)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (chipFont(), text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centred, 1);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

/** An outline open on one side with its two inner corners rounded: the L chip opens to the right
    (`openRight` true), the R chip to the left. */
juce::Path bracketShape (float w, float h, float r, bool openRight)
{
    // Both shapes run 1 px inside the rounded side. For a 22 × 22 chip r is 5.5, so the L shape
    // goes from (21.5, 1) to (6.5, 1), curves to (1, 6.5), runs down to (1, 15.5), curves to (6.5,
    // 21) and ends at (21.5, 21).
    juce::Path p;

    if (openRight)
    {
        p.startNewSubPath (w - 0.5f, 1.0f);
        p.lineTo (1.0f + r, 1.0f);
        p.quadraticTo (1.0f, 1.0f, 1.0f, 1.0f + r);
        p.lineTo (1.0f, h - 1.0f - r);
        p.quadraticTo (1.0f, h - 1.0f, 1.0f + r, h - 1.0f);
        p.lineTo (w - 0.5f, h - 1.0f);
    }
    else
    {
        p.startNewSubPath (0.5f, 1.0f);
        p.lineTo (w - 1.0f - r, 1.0f);
        p.quadraticTo (w - 1.0f, 1.0f, w - 1.0f, 1.0f + r);
        p.lineTo (w - 1.0f, h - 1.0f - r);
        p.quadraticTo (w - 1.0f, h - 1.0f, w - 1.0f - r, h - 1.0f);
        p.lineTo (0.5f, h - 1.0f);
    }

    // Joins the two ends with a straight edge on the unrounded side, which the dashed outline then
    // follows as well.
    p.closeSubPath();
    return p;
}

} // namespace

//==============================================================================
DragAndDropSource_Node::DraggableChannel::DraggableChannel (DragAndDropSource_Node& owner, int chipIndex)
    : index (chipIndex), row (owner)
{
    // paint picks the glyph colour from the pointer's state, so hovering and pressing must each
    // cause a repaint.
    setRepaintsOnMouseActivity (true);
}

void DragAndDropSource_Node::DraggableChannel::setGlyphColour (std::uint32_t argb)
{
    glyphColour = argb;
    repaint();
}

void DragAndDropSource_Node::DraggableChannel::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void DragAndDropSource_Node::DraggableChannel::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void DragAndDropSource_Node::DraggableChannel::mouseUp (const juce::MouseEvent& e)
{
    // Puts the normal cursor back even when the pointer is still over the chip; mouseDown
    // therefore sets the dragging hand again.
    mouseExit (e);
}

void DragAndDropSource_Node::DraggableChannel::mouseDown (const juce::MouseEvent& e)
{
    // A row without a source has nothing to drag or to clear.
    if (row.getInstanceId() == 0)
        return;

    if (e.mods.isCtrlDown() && e.mods.isAltDown())
    {
        row.clearAssignments();
        return;
    }

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    row.startChipDrag (*this, e);
}

bool DragAndDropSource_Node::DraggableChannel::isPointerActive() const
{
    // A mouse counts while it merely hovers. A touch counts only while it is pressed, since a
    // lifted finger does not hover.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getComponentUnderMouse() == this && (source.isDragging() || ! source.isTouch()))
            return true;

    return false;
}

void DragAndDropSource_Node::DraggableChannel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (chipShapeColour));
    g.fillPath (shapePath);
    g.setColour (juce::Colour (chipOutlineColour));
    g.fillPath (outlinePath);

    g.setColour (juce::Colour (isPointerActive() ? activeGlyphColour : glyphColour));

    // The rings of chip 1 are stroked: filled, the two ellipses would merge into one blob. Letters
    // are closed shapes and are filled.
    if (index == 1)
        g.strokePath (glyphPath, juce::PathStrokeType (0.75f));
    else
        g.fillPath (glyphPath);
}

void DragAndDropSource_Node::DraggableChannel::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto r = h / 4.0f;
    const juce::Rectangle<float> area (0.0f, 0.0f, w, h);

    // addRectangle and addEllipse append to a path, so without clearing, each resize would leave
    // the former shape in place.
    shapePath.clear();
    glyphPath.clear();

    switch (index)
    {
        case 0:
            shapePath = bracketShape (w, h, r, true);
            glyphPath = textGlyph ("L", area);
            break;
        case 1:
            shapePath.addRectangle (0.5f, 1.0f, w - 1.0f, h - 2.0f);
            // Two rings overlapping: both channels at once.
            glyphPath.addEllipse (w / 2.0f - 2.0f - 4.0f, h / 2.0f - 4.0f, 8.0f, 8.0f);
            glyphPath.addEllipse (w / 2.0f + 2.0f - 4.0f, h / 2.0f - 4.0f, 8.0f, 8.0f);
            break;
        case 2:
            shapePath = bracketShape (w, h, r, false);
            glyphPath = textGlyph ("R", area);
            break;
        default:
            shapePath.addRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, r);
            glyphPath = textGlyph ("mono", area);
            break;
    }

    // createDashedStroke yields the outline of the dashes, 1.5 long with gaps of 0.75, as a shape
    // to fill; that is why paint fills outlinePath and does not stroke it.
    juce::Path dashed;
    const float dashes[] = { 1.5f, 0.75f };
    juce::PathStrokeType (0.4f).createDashedStroke (dashed, shapePath, dashes, 2);
    outlinePath = dashed;
}

//==============================================================================
//==============================================================================
DragAndDropSource_Node::DragAndDropSource_Node (Dwis_NodesListContext& c, const juce::NodeEntry& initialEntry)
    : context (c), entry (initialEntry)
{
    // Editable by double-click only; losing the focus keeps the typed text and does not discard
    // it.
    nameLabel.setEditable (false, true, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (nameColour));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.onTextChange = [this] { renameFromLabel(); };
    addAndMakeVisible (nameLabel);

    for (int i = 0; i < 4; ++i)
    {
        // Only created here: layOutChips decides which chips become children. The row listens to
        // them because the pointer's events over a chip do not reach the row by themselves.
        chips[static_cast<size_t> (i)] = std::make_unique<DraggableChannel> (*this, i);
        chips[static_cast<size_t> (i)]->addMouseListener (this, false);
    }

    swatch.onClick = [this] { openColourPicker(); };
    addAndMakeVisible (swatch);

    // Called directly because stereo starts as false: for a mono source applyEntry would see no
    // difference and no chip would be shown.
    layOutChips (entry.channelMode != juce::NodeEntry::mono);
    // One more than the entry's colour, so that the first update applies it.
    lastColour = entry.colour + 1;
    applyEntry();
}

DragAndDropSource_Node::~DragAndDropSource_Node()
{
    for (auto& chip : chips)
        chip->removeMouseListener (this);

    for (auto it = chips.rbegin(); it != chips.rend(); ++it)
        it->reset();
}

void DragAndDropSource_Node::updateFromEntry (const juce::NodeEntry& newEntry)
{
    entry = newEntry;
    applyEntry();
}

void DragAndDropSource_Node::applyEntry()
{
    // The user is typing a new name: the list's entry is kept, the label is left alone.
    if (nameLabel.isBeingEdited())
        return;

    const auto shouldBeStereo = entry.channelMode != juce::NodeEntry::mono;

    if (shouldBeStereo != stereo)
        layOutChips (shouldBeStereo);

    // Without notification, as onTextChange would run renameFromLabel and send the name just
    // received back to the nodes manager.
    nameLabel.setText (entry.getName(), juce::dontSendNotification);

    if (entry.colour != lastColour)
    {
        lastColour = entry.colour;
        swatch.colour = lastColour | 0xFF000000u;
        swatch.updateGradient();
        swatch.repaint();

        for (auto& chip : chips)
            chip->setGlyphColour (lastColour | 0xFF000000u);

        repaint();
    }
}

void DragAndDropSource_Node::layOutChips (bool shouldBeStereo)
{
    stereo = shouldBeStereo;

    for (int i = 0; i < 4; ++i)
    {
        auto& chip = *chips[static_cast<size_t> (i)];
        // Chips 0 to 2 for stereo, chip 3 alone for mono. resized gives all four their bounds
        // whether shown or not, so a switch needs no new layout.
        const auto shown = stereo ? i < 3 : i == 3;

        if (shown)
            addAndMakeVisible (chip);
        else
            removeChildComponent (&chip);
    }
}

void DragAndDropSource_Node::renameFromLabel()
{
    const auto text = nameLabel.getText();
    // Writing the name into the entry and reading it back shows what the field could hold; the
    // manager gets that stored form, not the typed text.
    entry.setName (text);
    const auto stored = entry.getName();

    // The field holds 31 bytes: a longer name is shown as it is stored.
    if (stored != text)
        nameLabel.setText (stored, juce::dontSendNotification);

    context.nodesManager.setInstanceName (entry.instanceId, stored);
}

void DragAndDropSource_Node::openColourPicker()
{
    context.openColourPicker (swatch, *this, lastColour);
}

void DragAndDropSource_Node::colourPicked (juce::Colour picked)
{
    // For example 0xFF3366CC becomes 0x003366CC here. When a node list then brings 0xFF3366CC, the
    // two differ and applyEntry sets the colour once more.
    const auto rgb = picked.getARGB() & 0x00FFFFFFu;

    // Compared without alpha: the colour shown is opaque, the picker's may not be.
    if (rgb == (lastColour & 0x00FFFFFFu))
        return;

    // Kept without alpha, so that the next node list applies the opaque colour again.
    lastColour = rgb;
    swatch.colour = rgb | 0xFF000000u;
    swatch.updateGradient();
    swatch.repaint();

    for (auto& chip : chips)
        chip->setGlyphColour (rgb | 0xFF000000u);

    repaint();
    // Told last, when the row already shows the colour. The entry itself keeps its former colour
    // until updateFromEntry replaces it.
    context.nodesManager.setInstanceColour (entry.instanceId, rgb);
}

void DragAndDropSource_Node::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* picker = dynamic_cast<DwisColourPicker*> (source))
        colourPicked (juce::Colour (picker->getCurrentColour()));
}

void DragAndDropSource_Node::clearAssignments()
{
    // Copies first: clearing a parameter re-enters the nodes manager, which changes its tables.
    std::vector<int> bound;

    for (int id = Dwis_NodesManager::firstEntry; id <= Dwis_NodesManager::lastEntry; ++id)
        if (context.nodesManager.getAssignment (id).second == entry.instanceId)
            bound.push_back (id);

    for (const auto id : bound)
        context.params.setNaParam (nullptr, id, 0);
}

std::int32_t DragAndDropSource_Node::channelModeOfChip (int chipIndex) noexcept
{
    switch (chipIndex)
    {
        case 0: return juce::NodeEntry::leftChannel;
        case 1: return juce::NodeEntry::stereo;
        case 2: return juce::NodeEntry::rightChannel;
        default: return juce::NodeEntry::mono;
    }
}

juce::var DragAndDropSource_Node::makeDragDescription (const juce::NodeEntry& source, int chipIndex)
{
    // A copy, since the row's own channel mode decides which chips applyEntry shows. Chip 2 of a
    // stereo source, for example, drags an entry with mode 3 while the row keeps its own.
    auto dragged = source;
    dragged.channelMode = channelModeOfChip (chipIndex);
    return juce::NodeEntry::toNaValue (dragged);
}

void DragAndDropSource_Node::startChipDrag (DraggableChannel& chip, const juce::MouseEvent& e)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return;

    // No image of our own: the container takes a snapshot of the chip. Other windows of the host
    // (a detached editor) may take the drop too.
    container->startDragging (makeDragDescription (entry, chip.getIndex()), &chip,
                              juce::ScaledImage(), true, nullptr, &e.source);
}

//==============================================================================
void DragAndDropSource_Node::setReorderable (bool shouldBeReorderable)
{
    reorderable = shouldBeReorderable;

    // The mouse handlers skip a row that is not reorderable, so a hover left on here would not be
    // cleared by the pointer's leaving.
    if (! reorderable)
        setGripHovered (false);
}

void DragAndDropSource_Node::setBeingMoved (bool shouldBeMoved)
{
    beingMoved = shouldBeMoved;
    repaint();
}

void DragAndDropSource_Node::setGripHovered (bool hovered)
{
    // mouseMove calls this for every movement over a reorderable row; an unchanged state ends here
    // and costs no repaint.
    if (hovered == gripHovered)
        return;

    gripHovered = hovered;
    setMouseCursor (hovered ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void DragAndDropSource_Node::mouseEnter (const juce::MouseEvent& e)
{
    // The event may come from a chip and then carries the chip's coordinates, while gripRect is in
    // the row's.
    if (reorderable && gripRect.contains (e.getEventRelativeTo (this).getPosition()))
        setGripHovered (true);
}

void DragAndDropSource_Node::mouseMove (const juce::MouseEvent& e)
{
    if (reorderable)
        setGripHovered (gripRect.contains (e.getEventRelativeTo (this).getPosition()));
}

void DragAndDropSource_Node::mouseExit (const juce::MouseEvent& e)
{
    // The pointer also exits when it passes onto a child, so the position decides, not the event
    // alone.
    if (reorderable && ! gripRect.contains (e.getEventRelativeTo (this).getPosition()))
        setGripHovered (false);
}

//==============================================================================
void DragAndDropSource_Node::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (juce::Colour (beingMoved ? backgroundMoved : gripHovered ? backgroundHovered : background));

    // After a pick lastColour has alpha 0, which would make the stripe invisible.
    g.setColour (juce::Colour (lastColour).withAlpha (1.0f));
    g.fillRect (0, 0, 4, h);

    g.setColour (juce::Colour (beingMoved ? outlineMoved : outline));
    g.drawRect (0, 0, w, h, 1);

    g.setColour (juce::Colour (beingMoved ? topLineMoved : gripHovered ? topLineHovered : topLine));
    g.fillRoundedRectangle (0.0f, 1.0f, static_cast<float> (w), 1.0f, 1.0f);

    g.setColour (juce::Colour (indicatorColour));
    g.fillPath (indicatorPath);

    if (reorderable)
    {
        g.setColour (juce::Colour (gripColour));
        g.fillPath (gripPath);
    }
}

void DragAndDropSource_Node::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    nameLabel.setFont (juce::Font (12.0f));

    juce::FlexBox flex;
    flex.flexDirection = juce::FlexBox::Direction::row;
    flex.flexWrap = juce::FlexBox::Wrap::noWrap;
    flex.alignItems = juce::FlexBox::AlignItems::center;
    flex.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    flex.items.add (juce::FlexItem (swatch).withWidth (22.0f).withHeight (22.0f).withMargin ({ 0, 4, 0, 0 }));
    flex.items.add (juce::FlexItem (nameLabel).withHeight (22.0f).withFlex (1.0f));
    // In a row 200 wide and 70 high the area is x 16, y 16, 152 × 22. The swatch with its margin
    // takes 26, so the label spans x 42 to 168.
    flex.performLayout (juce::Rectangle<int> (16, 16, juce::jmax (0, w - 32) - 16, juce::jmin (22, juce::jmax (0, h - 32))));

    const auto labelRight = nameLabel.getRight();
    const auto labelHeight = nameLabel.getHeight();
    // Ends 4 px before the row's right edge wherever the label ends: with w 200 and labelRight 168
    // it covers x 174 to 196, and with a label height of 22, y 4 to 30.
    gripRect = { labelRight + 6, 4, w - 10 - labelRight, labelHeight + 4 };

    // Six squares in two columns and three rows.
    gripPath.clear();
    const auto gx = static_cast<float> (gripRect.getX());
    const auto gy = static_cast<float> (gripRect.getY());
    const auto gw = static_cast<float> (gripRect.getWidth());
    const auto side = gw / 6.0f;
    const auto m = static_cast<float> (labelHeight + 4) / 4.0f;

    for (const auto cx : { gx + gw / 3.0f, gx + 2.0f * gw / 3.0f })
        for (const auto cy : { gy + m, gy + 2.0f * m, gy + 3.0f * m })
            gripPath.addRectangle (cx - side / 2.0f, cy - side / 2.0f, side, side);

    // Chip 3 takes the place of the other three: 3 × 22 plus two gaps of 4 make its width of 74.
    const auto chipY = h - 30;
    chips[0]->setBounds (16, chipY, 22, 22);
    chips[1]->setBounds (chips[0]->getRight() + 4, chipY, 22, 22);
    chips[2]->setBounds (chips[1]->getRight() + 4, chipY, 22, 22);
    chips[3]->setBounds (16, chipY, 74, 22);

    indicatorPath.clear();
    indicatorPath.addRectangle (static_cast<float> (w - 16), static_cast<float> (h - 16), 8.0f, 8.0f);

    // Also brings in an entry that was held back during a name edit, if that edit is over.
    applyEntry();
}
