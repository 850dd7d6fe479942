/*
 * Lets a node be dragged onto a meter, stores that assignment as a parameter, and shows the node's
 * name, colour and remove button over the meter. A drop only writes the entry parameter; that
 * write runs nodeEntryChanged, which updates currentNode and writes the name, stereo and colour
 * parameters, and the name and colour handlers then update the label and the nodes manager. Code
 * that writes with `this` as the source bypasses the target's own handler and does that work
 * itself. attachToParameters has to run once the derived object is complete. A negative
 * nodeEntryId gives a target without label, drops or stored node.
 */
#include "Dialwise/widgets/DragAndDropTarget_Meter.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "Dialwise/widgets/Dwis_MeterTargetHolder.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "shared/kit/QsTypefaceResolver.h"

namespace
{
constexpr juce::uint32 meterTargetDragHoverColour = 0x7798cfc9;
constexpr juce::uint32 meterTargetTranslucentBlack = 0x88000000;

juce::Font meterTargetFont (float height, juce::QsTypefaceResolver::Face face = juce::QsTypefaceResolver::Face::regular)
{
    return juce::QsTypefaceResolver().getFont (face, height);
}

// Halves go to the even neighbour, as juce::roundToInt does: 2.5 gives 2 and 3.5 gives 4.
int meterTargetNearest (double x) { return juce::roundToInt (x); }

// These two ids use a fixed label box instead of one sized to its text, so both resized and
// updateDescriptionText ask this.
bool isMeterTargetLufsA (int id) noexcept { return id == 416 || id == 418; }
} // namespace

//==============================================================================
DragAndDropTarget_Meter::DescLabel::DescLabel() : juce::Label ({}, {})
{
}

// Builds the fill and outline that paint only fills. A new outlineThickness or cornerRadius
// therefore shows only after another call, which setBounds makes only when the size changes; code
// that sets these fields calls resized itself.
void DragAndDropTarget_Meter::DescLabel::resized()
{
    juce::Label::resized(); // an open editor fills the label

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // The outline is never thinner than one pixel, even with a thickness of 0. In a 100 x 20 label
    // with c = 1 the fill takes (1, 1, 98, 18) and the stroke's centre line runs at 0.5, so the
    // stroke covers 0 to 1 and meets the fill without a gap.
    const auto c = juce::jmax (outlineThickness, 1.0f);
    const juce::Rectangle<float> inner (c, c, w - 2.0f * c, h - 2.0f * c);

    fillPath.clear();
    juce::Path edge;

    // Zero or a negative radius means square corners; the layout for ids 400 to 415 relies on that
    // with -1.
    if (cornerRadius > 0.0f)
    {
        // The radius is held to half the shorter inner side, and the jmax below keeps it from
        // going negative when the label is smaller than its own outline. With a radius of 5 and c
        // = 1 the centre line gets 5.5, so the inside of the stroke follows the fill's corner.
        const auto r = juce::jmin (cornerRadius, 0.5f * juce::jmin (inner.getWidth(), inner.getHeight()));
        fillPath.addRoundedRectangle (inner, juce::jmax (r, 0.0f));
        edge.addRoundedRectangle (juce::Rectangle<float> (c / 2.0f, c / 2.0f, w - c, h - c), c / 2.0f + juce::jmax (r, 0.0f));
    }
    else
    {
        fillPath.addRectangle (inner);
        edge.addRectangle (c / 2.0f, c / 2.0f, w - c, h - c);
    }

    outlinePath.clear();
    juce::PathStrokeType (c, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outlinePath, edge);
}

void DragAndDropTarget_Meter::DescLabel::paint (juce::Graphics& g)
{
    const auto* parent = getParentComponent();
    const auto enabled = isEnabled() && (parent == nullptr || parent->isEnabled());
    const auto alphaFactor = enabled ? 1.0f : 0.5f;

    // An opaque component has to cover all its pixels, since JUCE does not paint what lies behind
    // it. The rounded fill leaves the corners open, so they get this colour first.
    if (isOpaque())
        g.fillAll (opaqueFillColour);

    g.setColour (findColour (backgroundColourId));
    g.fillPath (fillPath);

    // During editing the text editor draws the text, so only the fill and the editing outline are
    // painted here.
    if (isBeingEdited())
    {
        if (enabled)
        {
            g.setColour (findColour (outlineWhenEditingColourId));
            g.fillPath (outlinePath);
        }

        return;
    }

    // The glyphs are laid out again only when something they depend on changed.
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    const auto font = getFont();
    const auto text = getText();

    if (text != laidText || font != laidFont || area != laidArea || getJustificationType() != laidJustification)
    {
        laidText = text;
        laidFont = font;
        laidArea = area;
        laidJustification = getJustificationType();

        // As many lines as fit whole, but at least one: an area 58 high with a 26 font gives 2.23,
        // so 2 lines; an area lower than the font still gives 1.
        const auto lines = juce::jmax (1, static_cast<int> (static_cast<float> (area.getHeight()) / font.getHeight()));
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, text, static_cast<float> (area.getX()), static_cast<float> (area.getY()),
                              static_cast<float> (area.getWidth()), static_cast<float> (area.getHeight()),
                              laidJustification, lines, getMinimumHorizontalScale());
        textPath.clear();
        glyphs.createPath (textPath);
    }

    g.setColour (findColour (textColourId).withMultipliedAlpha (alphaFactor));
    g.fillPath (textPath);

    if (useGradient)
        g.setGradientFill (outlineGradient);
    else
        g.setColour (findColour (outlineColourId).withMultipliedAlpha (alphaFactor));

    g.fillPath (outlinePath);
}

//==============================================================================
DragAndDropTarget_Meter::DragAndDropTarget_Meter (Dwis_PluginInstance& processorToUse, Dwis_ScreenAnimator& animator,
                                                  int nodeEntryIdToUse, int nameIdToUse, int stereoIdToUse, int colourIdToUse)
    : processor (processorToUse),
      paramsManager (processorToUse.getDwisParamsManager()),
      nodesManager (processorToUse.getNodesManager()),
      screenAnimator (animator),
      nodeEntryId (nodeEntryIdToUse),
      nameId (nameIdToUse),
      stereoId (stereoIdToUse),
      colourId (colourIdToUse),
      meterKind (nodeEntryIdToUse < 0 ? std::uint16_t (1) : Dwis_NodesManager::nodeEntryKindBit (nodeEntryIdToUse))
{
    currentNode.setName (placeholderText);

    // Every call below is this class's own: a derived class is not built yet.
    descriptionLabel.onEditorShow = [this]
    {
        // The holder is looked up when the editor opens, not stored, because the target has no
        // parent yet during construction. Without a holder nothing is suspended.
        if (auto* holder = findParentComponentOfClass<Dwis_MeterTargetHolder>())
            holder->setDockTrackingSuspended (true);
    };
    descriptionLabel.onEditorHide = [this]
    {
        if (auto* holder = findParentComponentOfClass<Dwis_MeterTargetHolder>())
            holder->setDockTrackingSuspended (false);
    };

    DragAndDropTarget_Meter::setDescriptionEditable (false);
    DragAndDropTarget_Meter::setRemoveButtonEnabled (false);
    setRepaintsOnMouseActivity (true);

    // An unbound target stops here: its label and button get no handlers and are never added by
    // this constructor.
    if (nodeEntryId < 0)
        return;

    removeButton.onClick = [this] { removeAssignment(); };
    descriptionLabel.onTextChange = [this] { applyEditedDescription(); };

    descriptionLabel.setFont (meterTargetFont (15.0f)); // the kit's face, until a layout sets its own height
    descriptionLabel.setJustificationType (juce::Justification::centredLeft);
    descriptionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    descriptionLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    descriptionLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x22000000));
    descriptionLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0x22000000));
    descriptionLabel.setColour (juce::Label::outlineColourId, juce::Colours::black);
    descriptionLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::black);
    descriptionLabel.outlineThickness = 1.0f;
    descriptionLabel.cornerRadius = 5.0f;

    // Thickness and radius were set after any earlier layout, so the paths are built again. A
    // label without bounds gets its paths with its first size.
    if (! descriptionLabel.getBounds().isEmpty())
        descriptionLabel.resized();

    // The label is a child from the start; the remove button only while a node is assigned.
    addChildComponent (descriptionLabel);
    descriptionLabel.setAlwaysOnTop (true);
    removeButton.setAlwaysOnTop (true);
    // With these listeners the target also hears the mouse over its label and button. Those events
    // carry the child's coordinates, which is why the handlers convert positions to this
    // component.
    descriptionLabel.addMouseListener (this, true);
    removeButton.addMouseListener (this, true);
}

DragAndDropTarget_Meter::~DragAndDropTarget_Meter()
{
    // Undoes just what attachToParameters did; a target that was never attached has nothing
    // registered.
    if (attached)
        for (const auto id : { nameId, stereoId, colourId, nodeEntryId })
            if (id >= 0)
                paramsManager.removeNaListener (this, id);

    descriptionLabel.removeMouseListener (this);
    removeButton.removeMouseListener (this);
}

// Registers the target with its parameters, at most once. It stays out of the constructor because
// the handlers reach onMeterParamChanged and filterDescription, which a derived class can only
// answer once it is built.
void DragAndDropTarget_Meter::attachToParameters()
{
    if (attached || nodeEntryId < 0)
        return;

    attached = true;

    for (const auto id : { nameId, stereoId, colourId })
        if (id >= 0)
            paramsManager.addNaListener (this, id, true);

    // Showing what is stored is no change of the user's.
    const Dwis_ParamsManager::ScopedSetUpChanges settingUp (paramsManager);
    // The entry comes last, so that the name, stereo and colour listeners are already in place
    // when nodeEntryChanged writes those parameters.
    paramsManager.addNaListener (this, nodeEntryId, false);
}

//==============================================================================
bool DragAndDropTarget_Meter::labelRule (bool want) const
{
    // `want` is the caller's request and the mode decides how far it counts. In mode 0 a hover
    // over an empty target shows nothing, while mode 2 shows the label there too; mode 3 ignores
    // the request and mode 4 leaves the label as it is.
    switch (descriptionVisibilityMode)
    {
        case 0: return assigned && mouseInside && want;
        case 1: return assigned && want;
        case 2: return mouseInside && want;
        case 3: return true;
        case 4: return descriptionLabel.isVisible();
        default: return want;
    }
}

bool DragAndDropTarget_Meter::buttonRule (bool want) const
{
    // Same scheme as labelRule except for mode 4, where the button of an assigned target appears
    // only with the pointer in descriptionArea.
    switch (removeButtonVisibilityMode)
    {
        case 0: return assigned && mouseInside && want;
        case 1: return assigned && want;
        case 2: return mouseInside && want;
        case 3: return true;
        case 4: return assigned && overDescription && want;
        default: return want;
    }
}

void DragAndDropTarget_Meter::applyDescriptionVisibility (bool want)
{
    descriptionWanted = want;
    descriptionLabel.setVisible (labelRule (want));
}

void DragAndDropTarget_Meter::applyRemoveButtonVisibility (bool want)
{
    removeWanted = want;
    removeButton.setVisible (buttonRule (want));
}

void DragAndDropTarget_Meter::applyRules (bool want)
{
    applyDescriptionVisibility (want);
    applyRemoveButtonVisibility (want);
}

// Adds or removes the button as a child when the assignment starts or ends. A call that changes
// nothing returns at once, so the second call from itemDropped, after nodeEntryChanged has made
// the first, has no effect, and replacing one node by another keeps the current visibility.
void DragAndDropTarget_Meter::setAssignedControls (bool on)
{
    if (on == removeButtonPresent)
        return;

    removeButtonPresent = on;
    removeButton.setEnabled (on);

    if (on)
        addChildComponent (removeButton);
    else
        removeChildComponent (&removeButton);

    // Clearing and setting brings both to the front of what the derived class added.
    for (auto* c : { static_cast<juce::Component*> (&descriptionLabel), static_cast<juce::Component*> (&removeButton) })
    {
        c->setAlwaysOnTop (false);
        c->setAlwaysOnTop (true);
    }

    // A parameter change can assign or clear a node without any mouse event, so the hover state is
    // taken from the pointer itself.
    mouseInside = isMouseOver (true);
    applyRules (on);
    repaint();
}

// Sets the hover flags from the pointer's present position instead of from an event, then applies
// both visibility rules. getMouseXYRelative is in this component's coordinates, as descriptionArea
// is.
void DragAndDropTarget_Meter::refreshHoverFromPointer()
{
    if (nodeEntryId < 0)
        return;

    mouseInside = isMouseOver (true);
    overDescription = mouseInside && descriptionArea.contains (getMouseXYRelative());
    applyRules (mouseInside);
}

//==============================================================================
bool DragAndDropTarget_Meter::hitTestOverlay (int x, int y)
{
    // The point is in this component's coordinates. The parent check matters for the button: once
    // removed as a child it still has its old bounds, which must not catch clicks.
    const juce::Point<int> p (x, y);
    return (removeButton.isVisible() && removeButton.getParentComponent() == this && removeButton.getBounds().contains (p))
        || (descriptionLabel.isVisible() && descriptionLabel.getParentComponent() == this && descriptionLabel.getBounds().contains (p));
}

// Switches the label between an editable node name and the disabled placeholder. It does nothing
// when the state is already right, so a change from one node to another keeps the old text until
// applyNodeName replaces it.
void DragAndDropTarget_Meter::setDescriptionEditable (bool editable)
{
    if (editable == descriptionEditable)
        return;

    descriptionEditable = editable;

    if (editable)
    {
        descriptionLabel.setEnabled (true);
        // Editing starts on a double click, not a single one, and losing the focus discards what
        // was typed.
        descriptionLabel.setEditable (false, true, true);
        placeholderShown = false;
        return;
    }

    descriptionLabel.setEnabled (false);
    descriptionLabel.setEditable (false, false, false);
    placeholderShown = true;
    // Without notification, because onTextChange would run applyEditedDescription and take the
    // placeholder for a name typed by the user.
    descriptionLabel.setText (placeholderText, juce::dontSendNotification);
    updateDescriptionText();
}

void DragAndDropTarget_Meter::setRemoveButtonEnabled (bool enabled)
{
    if (enabled == removeEnabled)
        return;

    removeEnabled = enabled;
    removeButton.setEnabled (enabled);
}

// Sizes the label to its text at its current font, keeping its position. Callers that align the
// label to the right edge must therefore move it after this call, once its width is known.
void DragAndDropTarget_Meter::updateDescriptionText()
{
    const auto text = descriptionLabel.getText();
    const auto width = descriptionLabel.getFont().getStringWidth (text) + 10;

    // A width of 10 is the padding alone, so an empty text keeps the previous bounds. Otherwise
    // the height is the font's times 28/22: a 26 font gives 33.09, so 33, the same 33 that resized
    // subtracts for labels placed from the bottom.
    if (width > 10)
    {
        descriptionLabel.setJustificationType (juce::Justification::centredLeft);
        descriptionLabel.setBounds (descriptionLabel.getX(), descriptionLabel.getY(), width,
                                    meterTargetNearest (descriptionLabel.getFont().getHeight() * 28.0 / 22.0));
    }

    if (isMeterTargetLufsA (nodeEntryId))
    {
        // A long name takes a smaller face rather than leaving the box.
        const auto plainWidth = meterTargetFont (26.0f).getStringWidth (text);
        // The width is measured at 26 whatever font is set now; measured at the reduced size, a
        // long name would seem to fit and switch back on the next call. A text 136 wide gives 146
        // and keeps 26, one of 137 gives 147 and drops to 20.8.
        descriptionLabel.setFont (meterTargetFont (plainWidth + 10 > 146 ? 20.8f : 26.0f, juce::QsTypefaceResolver::Face::italic));
        descriptionLabel.setBounds (46, 17, 146, 60);
        descriptionLabel.setJustificationType (juce::Justification::centred);
    }
}

// Leaves the name unchanged. Names from the nodes manager, the name parameter and the label's
// editor pass through here. A filter has to return its own output unchanged, because applyNodeName
// compares filtered names to decide whether to write again.
juce::String DragAndDropTarget_Meter::filterDescription (const juce::String& text)
{
    return text;
}

// Does nothing here. paramChanged calls it after the target's own handling, and removeAssignment
// calls it directly for the entry it clears.
void DragAndDropTarget_Meter::onMeterParamChanged (int, const juce::var&)
{
}

//==============================================================================
void DragAndDropTarget_Meter::mouseEnter (const juce::MouseEvent& e)
{
    if (nodeEntryId < 0)
        return;

    mouseInside = true;
    // The event may come from the label or the button, so its position is converted before the
    // comparison.
    overDescription = descriptionArea.contains (e.getEventRelativeTo (this).getPosition());
    applyRules (true);
}

void DragAndDropTarget_Meter::mouseMove (const juce::MouseEvent& e)
{
    if (nodeEntryId < 0)
        return;

    overDescription = descriptionArea.contains (e.getEventRelativeTo (this).getPosition());
    // Only the button has a rule that depends on where inside the target the pointer is, so the
    // label is left alone.
    applyRemoveButtonVisibility (true);
}

void DragAndDropTarget_Meter::mouseExit (const juce::MouseEvent&)
{
    // The pointer itself says where it went (the exit's position cannot): onto a child (the label,
    // the button, a screen's own parts) is no exit from the target; onto anything else is, even
    // where it lies within the target's bounds (a tab or a panel over the screen, the dock), since
    // the target hears nothing when the pointer later leaves that.
    if (nodeEntryId < 0 || isMouseOver (true))
        return;

    mouseInside = false;
    overDescription = false;
    applyRules (false);
}

//==============================================================================
void DragAndDropTarget_Meter::setLabelFontHeight (float height)
{
    descriptionLabel.setFont (meterTargetFont (height));
}

// Places the label and the button by nodeEntryId. Margins written as n/230 scale with the height,
// while the font and button sizes are fixed: 14/230 is 14 px at a height of 230 and 28 px at 460.
void DragAndDropTarget_Meter::resized()
{
    if (nodeEntryId < 0 || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto w = getWidth();
    const auto h = static_cast<double> (getHeight());
    auto& label = descriptionLabel;

    // Rows that give only a position: the label starts at x 0, takes its text's size, then moves.
    const auto placeLabel = [this, &label] (int y) {
        label.setTopLeftPosition (0, y);
        updateDescriptionText();
    };

    if (nodeEntryId == 398 || nodeEntryId == 399)
    {
        setLabelFontHeight (26.0f);
        // At a height of 230 this gives 230 - 14 - 33 - 40 = 143, so the 33 px label ends 54 px
        // above the bottom edge.
        placeLabel (getHeight() - meterTargetNearest (h * 14.0 / 230.0) - 33 - 40);
        // The label can be aligned to the right only now that placeLabel has set its width: in a
        // target 600 wide and 230 high, a 120 px label goes to x = 600 - 120 - 18 = 462. The
        // button follows from that, 28 wide with a gap of 5, at x = 429.
        label.setTopLeftPosition (w - label.getWidth() - meterTargetNearest (h * 18.0 / 230.0), label.getY());
        label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
        removeButton.setBounds (label.getX() - 33, label.getY(), 28, 28);
    }
    else if ((nodeEntryId >= 420 && nodeEntryId <= 427) || nodeEntryId == 436 || nodeEntryId == 437)
    {
        setLabelFontHeight (26.0f);
        placeLabel (meterTargetNearest (h * 14.0 / 230.0));
        label.setTopLeftPosition (w - label.getWidth() - meterTargetNearest (h * 18.0 / 230.0), label.getY());
        label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);

        // The node's colour, once heard (always opaque), stays the label's background: the row's
        // translucent black stands only until then, whether the layout or the colour comes first.
        if (labelBackground.isTransparent())
        {
            label.setColour (juce::Label::backgroundColourId, juce::Colour (meterTargetTranslucentBlack));
            label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (meterTargetTranslucentBlack));
        }

        // Centres the 28 px button on the label's height: for a label of 33 the offset is 2.5,
        // which rounds to 2.
        removeButton.setBounds (label.getX() - 33, label.getY() + meterTargetNearest ((label.getHeight() - 28) / 2.0), 28, 28);
        removeButton.setBackgroundColour (juce::Colour (meterTargetTranslucentBlack));
    }
    else if (nodeEntryId >= 428 && nodeEntryId <= 435)
    {
        setLabelFontHeight (26.0f);
        placeLabel (getHeight() - meterTargetNearest (h * 4.0 / 230.0) - 33);
        label.setTopLeftPosition (w - label.getWidth() - meterTargetNearest (h * 8.0 / 230.0), label.getY());
        // The button is a square as high as the label, 5 px to its left, so the label has to be in
        // its final place first.
        removeButton.setBounds (label.getX() - label.getHeight() - 5, label.getY(), label.getHeight(), label.getHeight());
        removeButton.setBackgroundColour (juce::Colour (meterTargetTranslucentBlack));
    }
    else if (isMeterTargetLufsA (nodeEntryId))
    {
        setLabelFontHeight (26.0f);
        placeLabel (17);
        label.setBounds (46, 17, 146, 60);
        // The box has rounded corners, so the opaque fill colour set next is what shows outside
        // them.
        label.setOpaque (true);
        label.opaqueFillColour = juce::Colour (0xff0b0909);
        label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
        label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::black);
        label.setColour (juce::Label::outlineColourId, juce::Colour (0x88ffffff));
        label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x88ffffff));
        // Runs straight down in the label's own coordinates, between the centres of its first and
        // last pixel rows: 0.5 to 59.5 for a height of 60.
        label.outlineGradient = juce::ColourGradient (juce::Colour (0xff6a6a6a), 0.0f, 0.5f, juce::Colour (0xff3b3b3b), 0.0f,
                                                      static_cast<float> (juce::jmax (label.getHeight() - 1, 0)) + 0.5f, false);
        label.useGradient = true;
        label.cornerRadius = 6.0f;
        label.setJustificationType (juce::Justification::centred);
        // The bounds were set before the radius, and setting the same bounds again would not
        // rebuild the paths.
        label.resized();
        // A 24 px button centred on the box's top right corner: the box ends at x = 192 and starts
        // at y = 17, so the button sits at (180, 5).
        removeButton.setBounds (label.getRight() - 12, label.getY() - 12, 24, 24);
        // The box grown by 12 upwards and to the right, (46, 5, 158, 72), so that it also covers
        // the overhanging button. Without that, in button mode 4, the button would vanish as the
        // pointer moved onto its outer half.
        descriptionArea = { label.getX(), label.getY() - 12, label.getWidth() + 12, label.getHeight() + 12 };
    }
    else if (nodeEntryId >= 400 && nodeEntryId <= 415)
    {
        setLabelFontHeight (16.0f);
        // A strip along the bottom edge, inset by 6 on both sides. Its width comes from the target
        // and not from the name, so updateDescriptionText is not called here.
        label.setBounds (6, getHeight() - 22, w - 12, 22);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::outlineColourId, juce::Colours::white.withAlpha (juce::uint8 (0x80)));
        label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::white.withAlpha (juce::uint8 (0x80)));
        label.cornerRadius = -1.0f;
        label.resized();
        removeButton.setBackgroundColour (juce::Colour (meterTargetTranslucentBlack));
    }
    else
    {
        // The button comes first in this layout: it ends at x = 33, and the label starts 10 px
        // further, at 43.
        removeButton.setBounds (5, 60, 28, 28);
        placeLabel (60);
        label.setTopLeftPosition (removeButton.getRight() + 10, 60);
    }
}

void DragAndDropTarget_Meter::paintOverChildren (juce::Graphics& g)
{
    // A target must be attached once it is complete, or it shows nothing it holds.
    jassert (attached || nodeEntryId < 0);

    if (nodeEntryId < 0)
        return;

    // Drawn over the children, so the drag colour and the message also cover what a derived class
    // shows.
    if (dragHover)
        g.fillAll (juce::Colour (meterTargetDragHoverColour));

    if (dropMessage.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (meterTargetFont (24.0f));
        g.drawFittedText (dropMessage, getLocalBounds(), juce::Justification::centred, 2);
    }
}

//==============================================================================
std::optional<juce::NodeEntry> DragAndDropTarget_Meter::draggedEntry (const SourceDetails& details)
{
    const auto* block = details.description.getBinaryData();

    // Other drag sources may carry any kind of description; only a binary block of exactly an
    // entry's size is read as one. A description that is not binary gives a null block.
    if (block == nullptr || block->getSize() != juce::NodeEntry::sizeInBytes)
        return std::nullopt;

    return juce::NodeEntry::fromNaValue (details.description);
}

int DragAndDropTarget_Meter::vuVariantId() const noexcept
{
    // Ids from 432 up share parameter 486, lower ones 485. The callers here ask only after
    // isVuTarget.
    return nodeEntryId >= 432 ? 486 : 485;
}

bool DragAndDropTarget_Meter::isInterestedInDragSource (const SourceDetails& details)
{
    if (nodeEntryId < 0)
        return false;

    const auto entry = draggedEntry (details);

    // An instanceId of 0 stands for no node, so there is nothing to assign.
    if (! entry.has_value() || entry->instanceId == 0)
        return false;

    switch (meterKind)
    {
        // meterKind holds a single kind bit. Kinds outside this list, such as 8, accept no drags.
        case 2: case 4: case 16: case 32: case 64: case 128: case 256: case 512: case 1024: return true;
        default: return false;
    }
}

void DragAndDropTarget_Meter::highlight()
{
    // During a drag the mouse events go to the component where it began, so the target gets no
    // mouseEnter and sets the hover state itself.
    mouseInside = true;
    dragHover = true;
    applyRules (true);
    repaint();
}

// Ends only the drag colour. mouseInside stays set, since after a drop the pointer is still over
// the target.
void DragAndDropTarget_Meter::endDragHover()
{
    dragHover = false;
    repaint();
}

void DragAndDropTarget_Meter::itemDragEnter (const SourceDetails& details)
{
    // A drag that enters while the screen animates is ignored; it has to enter again later to get
    // the highlight.
    if (nodeEntryId < 0 || screenAnimator.isBusy())
        return;

    const auto entry = draggedEntry (details);

    if (! entry.has_value())
        return;

    // These three kinds compare two channels, so a mono entry gets a message instead of a place.
    const auto correlation = meterKind == 64 || meterKind == 128 || meterKind == 256;

    if (correlation && entry->channelMode == juce::NodeEntry::mono)
    {
        dropMessage = correlationNeedsStereoMessage;
        // itemDropped checks this flag and refuses the drop. The target is still highlighted
        // below, so that the message appears over the drag colour.
        dropMessageShown = true;
    }
    else if (isVuTarget() && juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (vuVariantId())) != 4)
    {
        // One enlarged meter: the first entry brings back all four, which the drag can then choose from.
        screenAnimator.startBusyPeriod ([] {});
        paramsManager.setNaParam (nullptr, vuVariantId(), juce::var (4));
        // This entry only changes the layout and leaves the target without a highlight.
        mouseInside = false;
        dragHover = false;
        repaint();
        return;
    }

    highlight();
}

void DragAndDropTarget_Meter::itemDragExit (const SourceDetails&)
{
    dropMessage.clear();
    dropMessageShown = false;

    if (nodeEntryId < 0)
        return;

    mouseInside = false;
    dragHover = false;
    applyRules (false);
    repaint();
}

void DragAndDropTarget_Meter::itemDropped (const SourceDetails& details)
{
    // A drop ends the drag over this target: no exit follows it.
    if (dropMessageShown)
    {
        // A mono channel never feeds a correlation meter.
        dropMessage.clear();
        dropMessageShown = false;
        endDragHover();
        return;
    }

    if (nodeEntryId < 0 || screenAnimator.isBusy())
    {
        endDragHover();
        return;
    }

    const auto entry = draggedEntry (details);

    if (! entry.has_value() || entry->instanceId == 0)
    {
        endDragHover();
        return;
    }

    // Dropping the same channel of the same node changes nothing. The same node with another
    // channelMode goes on and is stored.
    if (entry->instanceId == currentNode.instanceId && entry->channelMode == currentNode.channelMode)
    {
        endDragHover();
        return;
    }

    // While the variant is not 4 the cells are not all shown, so a drop is refused here just as
    // the highlight is withheld in itemDragEnter.
    if (isVuTarget() && juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (vuVariantId())) != 4)
    {
        endDragHover();
        return;
    }

    // Written without a source: the target's own handler runs at once and adopts the dropped entry.
    droppedEntry = *entry;
    dragHover = false;
    paramsManager.setNaParam (nullptr, nodeEntryId, juce::NodeEntry::toNaValue (droppedEntry));
    // nodeEntryChanged prefers droppedEntry whenever its instanceId is not 0. Left set, it would
    // give this node's name and colour to whatever entry is stored next, for example by a restore.
    droppedEntry = {};

    setAssignedControls (true);
    repaint();
}

//==============================================================================
void DragAndDropTarget_Meter::paramChanged (int id, juce::var value)
{
    // The stereo parameter has no handling of its own here; it only reaches the hook below.
    if (nodeEntryId >= 0)
    {
        if (id == nodeEntryId)
            nodeEntryChanged (value);
        else if (id == nameId)
            applyNodeName (value.toString());
        else if (id == colourId)
            applyNodeColour (static_cast<juce::uint32> (juce::QsParamsManager::naValueAsInt (value)));
    }

    // Comes after the target's own handling, so a derived class finds currentNode and assigned
    // already updated.
    onMeterParamChanged (id, value);
}

// Writes the parameters that belong to the entry, leaving out those with a negative id. `source`
// applies to the name alone: null lets applyNodeName run and update the label, `this` keeps it
// from running. The colour goes out without a source in either case, so applyNodeColour always
// hears it.
void DragAndDropTarget_Meter::writeLabelParams (NonAutomatableParamListener* source, const juce::var& name, const juce::var& colour)
{
    if (nameId >= 0)
        paramsManager.setNaParam (source, nameId, name);

    // An empty target counts as stereo although its channelMode is mono, so callers must set
    // assigned and currentNode before calling.
    if (stereoId >= 0)
        paramsManager.setNaParam (nullptr, stereoId, juce::var (currentNode.channelMode != juce::NodeEntry::mono || ! assigned));

    if (colourId >= 0)
        paramsManager.setNaParam (nullptr, colourId, colour);
}

// Brings the target in line with a new entry, whether it comes from a drop, a restore or another
// writer. currentNode and assigned are set before writeLabelParams, because the handlers it
// triggers read both.
void DragAndDropTarget_Meter::nodeEntryChanged (const juce::var& value)
{
    const auto entry = juce::NodeEntry::fromNaValue (value);
    currentNode.instanceId = entry.instanceId;

    if (entry.instanceId == 0)
    {
        currentNode.slot = juce::NodeEntry::noSlot;
        currentNode.channelMode = juce::NodeEntry::mono;
        currentNode.setName (placeholderText);
        // Cleared before the writes below, so that the placeholder and the default colour are not
        // passed to the nodes manager as a node's name and colour.
        assigned = false;
        setDescriptionEditable (false);
        setRemoveButtonEnabled (false);
        writeLabelParams (nullptr, juce::var (placeholderText), colourId >= 0 ? Dwis_ParamsManager::getNaDefault (colourId) : juce::var());
        setAssignedControls (false);
        return;
    }

    assigned = true;
    setDescriptionEditable (true);
    setRemoveButtonEnabled (true);

    if (droppedEntry.instanceId != 0)
    {
        currentNode.slot = droppedEntry.slot;
        currentNode.channelMode = droppedEntry.channelMode;
        currentNode.name = droppedEntry.name;
        currentNode.colour = droppedEntry.colour;
    }
    else
    {
        // The stored entry names the channel; the nodes manager knows the node's name and colour now.
        // A node it does not see (yet) keeps what the entry holds.
        currentNode.slot = entry.slot;
        currentNode.channelMode = entry.channelMode;

        if (nodesManager.isInstanceAvailable (entry.instanceId))
        {
            currentNode.setName (filterDescription (nodesManager.getInstanceName (entry.instanceId)));
            currentNode.colour = nodesManager.getInstanceColour (entry.instanceId);
        }
        else
        {
            currentNode.setName (filterDescription (entry.getName()));
            currentNode.colour = entry.colour;
        }
    }

    // The label is not touched here: these writes run applyNodeName and applyNodeColour, which
    // show the values.
    writeLabelParams (nullptr, juce::var (currentNode.getName()), juce::var (static_cast<int> (currentNode.colour)));
    setAssignedControls (true);
}

void DragAndDropTarget_Meter::showName (const juce::String& text)
{
    descriptionLabel.setText (text, juce::dontSendNotification);
    layOutAfterNameChange();
}

void DragAndDropTarget_Meter::layOutAfterNameChange()
{
    // A VU cell places its label by its own layout; the others by this one.
    if (isVuTarget())
        resized();
    else
        DragAndDropTarget_Meter::resized();
}

// Brings the label, the stored entry and the nodes manager to one name. Each is written only where
// it differs, so a name that comes back from one of them causes no further writes.
void DragAndDropTarget_Meter::applyNodeName (const juce::String& rawText)
{
    // The name as the entry can hold it: whole UTF-8 characters, at most 31 bytes.
    juce::NodeEntry named;
    // The entry's own limit does the cutting: 40 ASCII characters come back as 31, and that
    // shorter name is what gets compared, shown and passed on.
    named.setName (filterDescription (rawText));
    const auto text = named.getName();

    // Compared with what the label shows: the node may already carry the name (a drop, a restore)
    // while the label still shows the placeholder.
    if (text != descriptionLabel.getText() || text != currentNode.getName())
    {
        currentNode.name = named.name;

        // Read back from the parameter so that only the name changes and the slot, channel mode
        // and colour stay as stored.
        auto stored = juce::NodeEntry::fromNaValue (paramsManager.getNaValue (nodeEntryId));

        if (stored.isAssigned() && stored.getName() != text)
        {
            stored.name = named.name;
            // With this target as the source, nodeEntryChanged does not run again for what is only
            // a change of name.
            paramsManager.setNaParam (this, nodeEntryId, juce::NodeEntry::toNaValue (stored));
        }

        showName (text);
    }

    // Only a source the manager sees takes the name: for one it does not, the manager would hand the
    // name straight back, as different as before.
    if (assigned && nodesManager.isInstanceAvailable (currentNode.instanceId)
        && filterDescription (nodesManager.getInstanceName (currentNode.instanceId)) != text)
        nodesManager.setInstanceName (currentNode.instanceId, text);
}

void DragAndDropTarget_Meter::applyNodeColour (juce::uint32 argb)
{
    // Label colours are opaque whatever alpha was stored: 0x00336699 becomes 0xff336699.
    const juce::Colour colour (argb | 0xff000000u);

    // Compared with what the label shows, for the same reason as the name.
    if (colour != labelBackground)
    {
        currentNode.colour = colour.getARGB();
        labelBackground = colour;
        // At full strength, contrasting gives black on a light colour and white on a dark one.
        labelText = colour.contrasting (1.0f);
        descriptionLabel.setColour (juce::Label::backgroundColourId, labelBackground);
        descriptionLabel.setColour (juce::Label::backgroundWhenEditingColourId, labelBackground);
        descriptionLabel.setColour (juce::Label::textColourId, labelText);
        descriptionLabel.setColour (juce::Label::textWhenEditingColourId, labelText);
    }

    // The manager's colour is made opaque for the comparison too; otherwise one that differs only
    // in alpha would be written back as a change.
    if (assigned && nodesManager.isInstanceAvailable (currentNode.instanceId)
        && (nodesManager.getInstanceColour (currentNode.instanceId) | 0xff000000u) != colour.getARGB())
        nodesManager.setInstanceColour (currentNode.instanceId, colour.getARGB());
}

//==============================================================================
void DragAndDropTarget_Meter::removeAssignment()
{
    if (! canRemove())
    {
        // A button that toggles on a click has already flipped when onClick runs, so a refused
        // removal flips it back, without notification so that this is not taken for another click.
        if (removeButton.getClickingTogglesState())
            removeButton.setToggleState (! removeButton.getToggleState(), juce::dontSendNotification);

        mouseInside = false;
        dragHover = false;
        repaint();
        return;
    }

    assigned = false;
    currentNode = {};
    currentNode.setName (placeholderText);

    // Written with this listener as the source: the entry is cleared here, not by the handler.
    const auto cleared = juce::NodeEntry::toNaValue (currentNode);
    paramsManager.setNaParam (this, nodeEntryId, cleared);
    // The write above passes over this target's handler, so the derived class is told here.
    onMeterParamChanged (nodeEntryId, cleared);

    // Also puts the placeholder into the label, which applyNodeName will not do because the name
    // below is written with this target as the source.
    setDescriptionEditable (false);
    setRemoveButtonEnabled (false);
    applyDescriptionVisibility (false);
    applyRemoveButtonVisibility (false);

    // The unassigned label shows the default colour, as after any other clearing of the entry.
    writeLabelParams (this, juce::var (placeholderText), colourId >= 0 ? Dwis_ParamsManager::getNaDefault (colourId) : juce::var());
    dragHover = false;
    // Takes the button out of the children last, once assigned is false and both rules have been
    // applied.
    setAssignedControls (false);
}

// Takes over a name the user typed: first into currentNode and the label, then to the nodes
// manager, the stored entry and the name parameter.
void DragAndDropTarget_Meter::applyEditedDescription()
{
    setDescriptionEditable (true);
    setRemoveButtonEnabled (true);

    juce::NodeEntry named;
    named.setName (filterDescription (descriptionLabel.getText()));
    const auto text = named.getName();
    currentNode.name = named.name;
    // Shows the name as cut to the entry's length. A notification here would call this method
    // again.
    descriptionLabel.setText (text, juce::dontSendNotification);
    updateDescriptionText();

    auto stored = juce::NodeEntry::fromNaValue (paramsManager.getNaValue (nodeEntryId));
    nodesManager.setInstanceName (stored.instanceId, text);

    if (stored.isAssigned() && stored.getName() != text)
    {
        stored.name = named.name;
        paramsManager.setNaParam (this, nodeEntryId, juce::NodeEntry::toNaValue (stored));
    }

    // Other listeners hear the new name; this target already shows it and is left out as the
    // source.
    if (nameId >= 0)
        paramsManager.setNaParam (this, nameId, juce::var (text));
}
