/*
 * Shows four VU cells, either together or one enlarged, under a caption and an outline. Each cell
 * listens to its own node entry in the parameter store and keeps the name and the assigned flag it
 * reads from it; its remove button writes to the same entry. The constructor and
 * selectVisibleMeter share one normalised variant, which decides the bounds and visibility of the
 * cells as well as the caption text. The overlays let mouse events through to the cells beneath.
 */
#include "Dialwise/screens/Dwis_InterimVuScreen.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "Dialwise/screens/ScreenPalette.h"
#include "shared/link/NodeEntry.h"

namespace
{
// Tells a single enlarged cell from the quad layout; the variant is then also the index of that
// cell.
bool isSingleCellVariant (int variant) noexcept { return variant >= 0 && variant <= 3; }
} // namespace

//==============================================================================
Dwis_InterimVuScreen::Cell::Cell (Dwis_ParamsManager& params, int entryIdToUse, int indexToUse)
    : paramsManager (params), entryId (entryIdToUse), index (indexToUse)
{
    setComponentID ("VU-CELL-" + juce::String (index));
    removeButton.setBackgroundColour (juce::Colour (0x88000000));
    addChildComponent (removeButton);
    // When the pointer moves from the cell onto the button, the enter and exit events go to the
    // button. Listening to it lets the cell update the button's visibility for these moves too.
    removeButton.addMouseListener (this, false);
    removeButton.onClick = [this] { onRemoveClicked(); };
    paramsManager.addNaListener (this, entryId, false);
}

Dwis_InterimVuScreen::Cell::~Cell()
{
    // Undoes both registrations of the constructor, so neither the button nor the store keeps a
    // pointer to a destroyed cell. The store is used here and must outlive the cell.
    removeButton.removeMouseListener (this);
    paramsManager.removeNaListener (this, entryId);
}

void Dwis_InterimVuScreen::Cell::updateRemoveButton()
{
    // Shown while a source is assigned and the pointer is over the meter.
    removeButton.setVisible (assigned && isMouseOver (true));
}

void Dwis_InterimVuScreen::Cell::paramChanged (int id, juce::var value)
{
    if (id != entryId)
        return;

    // The entry is the only source of the name and the flag. An unassigned entry also clears the
    // old name, and the button is updated at once because the pointer may already be over the
    // cell.
    const auto entry = juce::NodeEntry::fromNaValue (value);
    assigned = entry.isAssigned();
    nameText = assigned ? entry.getName() : juce::String();
    updateRemoveButton();
    repaint();
}

void Dwis_InterimVuScreen::Cell::setDescription (const juce::String& text, int)
{
    description = text;
    repaint();
}

void Dwis_InterimVuScreen::Cell::onRemoveClicked()
{
    // An empty hook counts as consent. Only the entry is written here; the name and the flag
    // change when paramChanged receives the new value.
    if (removalHook == nullptr || removalHook())
        paramsManager.setNaParam (nullptr, entryId, juce::var (0));
}

void Dwis_InterimVuScreen::Cell::resized()
{
    // Leaves a margin of 6 pixels at the top and right: in a cell 388 wide the button spans x 352
    // to 382.
    removeButton.setBounds (getWidth() - 36, 6, 30, 30);
}

void Dwis_InterimVuScreen::Cell::paint (juce::Graphics& g)
{
    // The outline is 2 pixels thick and centred on its path, so one pixel of inset keeps it inside
    // the cell.
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (ScreenPalette::background);
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (ScreenPalette::grey);
    g.drawRoundedRectangle (area, 8.0f, 2.0f);

    // The needle's pivot and scale stand in for the meter until the real one exists.
    const auto scale = area.reduced (area.getWidth() * 0.2f, area.getHeight() * 0.25f);
    juce::Path arc;
    // The ellipse is centred on the bottom edge of the scale area. The angles are radians
    // clockwise from the top, so the arc opens evenly to both sides.
    arc.addCentredArc (scale.getCentreX(), scale.getBottom(), scale.getWidth() / 2.0f, scale.getHeight(),
                       0.0f, -0.8f, 0.8f, true);
    g.setColour (ScreenPalette::midGrey);
    g.strokePath (arc, juce::PathStrokeType (2.0f));

    g.setColour (ScreenPalette::cream);
    // The font grows with the cell up to 28: a quad cell 228 high gives 226 * 0.12, about 27, an
    // enlarged one reaches the limit.
    g.setFont (juce::Font (juce::jmin (28.0f, area.getHeight() * 0.12f)));
    g.drawFittedText (assigned ? nameText : juce::String ("---"), getLocalBounds().reduced (12).withTrimmedBottom (getHeight() / 3),
                      juce::Justification::centredBottom, 1);

    if (description.isNotEmpty())
    {
        // The centre lies 52 pixels above the bottom, below the name: in a cell 228 high the name
        // area ends at y 140 and the bubble spans 161 to 189.
        const auto bubble = juce::Rectangle<float> (72.0f, 28.0f).withCentre ({ area.getCentreX(), area.getBottom() - 52.0f });
        g.setColour (ScreenPalette::teal);
        g.fillRoundedRectangle (bubble, 14.0f);
        g.setColour (ScreenPalette::cream);
        g.setFont (juce::Font (18.0f));
        g.drawFittedText (description, bubble.toNearestInt(), juce::Justification::centred, 1);
    }
}

//==============================================================================
Dwis_InterimVuScreen::Caption::Caption (Dwis_InterimVuScreen& ownerToUse) : owner (ownerToUse)
{
    setInterceptsMouseClicks (false, false);
}

void Dwis_InterimVuScreen::Caption::paint (juce::Graphics& g)
{
    // One enlarged VU meter is what the unit calls its single VU screen.
    const auto single = isSingleCellVariant (owner.variant);
    // The shown number counts from one: variant 0 reads "sv_vuS 1", while the quad layout reads
    // "sv_vuQ" without a number.
    auto text = juce::String (single ? "sv_vuS " : "sv_vuQ") + (single ? juce::String (owner.variant + 1) : juce::String());
    text << "  style " << owner.style;

    g.setColour (ScreenPalette::cream.withAlpha (0.6f));
    g.setFont (juce::Font (16.0f));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

Dwis_InterimVuScreen::Outline::Outline()
{
    setInterceptsMouseClicks (false, false);
}

void Dwis_InterimVuScreen::Outline::paint (juce::Graphics& g)
{
    g.setColour (ScreenPalette::grey.withAlpha (0.5f));
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
Dwis_InterimVuScreen::Dwis_InterimVuScreen (Dwis_ParamsManager& params, juce::QsVBlankComponentAnimator& animator,
                                            int screenSideToUse, int styleToUse, int variantToUse, int hostSideToUse)
    : Dwis_ScreenInterface (14),
      screenSide (juce::jlimit (0, 1, screenSideToUse)),
      style (styleToUse),
      hostSide (juce::jlimit (0, 1, hostSideToUse)),
      variant (isSingleCellVariant (variantToUse) ? variantToUse : 4),
      settingsPanel ("VU Settings", *this, animator)
{
    setOpaque (true);

    for (int i = 0; i < 4; ++i)
    {
        cells[static_cast<size_t> (i)] = std::make_unique<Cell> (params, Dwis_NodesManager::quadVuEntryParamId (screenSide, i), i);
        addChildComponent (*cells[static_cast<size_t> (i)]);
    }

    // The overlays stay above the cells, also above a cell that comes back from a flight.
    for (auto* overlay : { static_cast<juce::Component*> (&caption), static_cast<juce::Component*> (&outline) })
    {
        addAndMakeVisible (overlay);
        overlay->setAlwaysOnTop (true);
    }

    caption.setBounds (0, 476 - 24, 800, 24);
    outline.setBounds (4, 4, 792, 472);

    // With a width of 800 the panel ends at x -1, just outside the left edge, ready to slide in.
    settingsPanel.setBounds (-801, 0, 800, 480);
    settingsPanel.setFrameArea ({ 70.0f, 10.0f, 660.0f, 160.0f });
    settingsPanel.setTitleArea ({ 80.0f, 60.0f, 640.0f, 40.0f });
    settingsPanel.setVisible (false);

    setSize (800, 480);
    // The cells were added hidden and without bounds; this call gives them both.
    selectVisibleMeter (variant);
}

Dwis_InterimVuScreen::~Dwis_InterimVuScreen() = default;

Dwis_InterimVuScreen::Cell& Dwis_InterimVuScreen::getCell (int i) noexcept
{
    return *cells[static_cast<size_t> (juce::jlimit (0, 3, i))];
}

juce::Rectangle<int> Dwis_InterimVuScreen::getQuadSlotBounds (int i) noexcept
{
    const auto c = juce::jlimit (0, 3, i);
    // Fills row by row with gaps of 8 pixels: cell 3 starts at (404, 244) and ends at (792, 472),
    // the same corner as the enlarged rectangle.
    return { 8 + (c % 2) * 396, 8 + (c / 2) * 236, 388, 228 };
}

void Dwis_InterimVuScreen::selectVisibleMeter (int newVariant)
{
    // Anything outside 0..3 is stored as 4, so getVariant and the caption see one value for the
    // quad layout.
    variant = isSingleCellVariant (newVariant) ? newVariant : 4;

    for (int i = 0; i < 4; ++i)
    {
        auto& cell = getCell (i);
        // The rectangles are in this screen's coordinates and fit only while the cell is its
        // child. Hidden cells get their bounds as well.
        cell.setBounds (isSingleCellVariant (variant) ? getFullCellBounds() : getQuadSlotBounds (i));
        cell.setVisible (! isSingleCellVariant (variant) || i == variant);
    }

    caption.repaint();
}

void Dwis_InterimVuScreen::refreshMeters (int v)
{
    const auto i = juce::jlimit (0, 3, v);

    // The test keeps a hidden cell hidden: with variant 2 shown, a call for cell 1 skips it, as
    // the toggle would otherwise make it appear over the enlarged one.
    if (! isSingleCellVariant (variant) || variant == i)
    {
        getCell (i).setVisible (false);
        getCell (i).setVisible (true);
    }

    for (auto* overlay : { static_cast<juce::Component*> (&caption), static_cast<juce::Component*> (&outline) })
    {
        overlay->setVisible (false);
        overlay->setVisible (true);
    }
}

void Dwis_InterimVuScreen::repaintMeter (int v)
{
    getCell (v).repaint();
}

void Dwis_InterimVuScreen::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
}
