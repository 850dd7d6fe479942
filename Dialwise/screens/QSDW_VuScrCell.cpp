/*
 * Hosts a fixed-size needle meter in a cell, scales it to fit, and draws two label bubbles above
 * it. The labels are kept as ready-made paths: setDescription and setMainLabelShown build them,
 * paintOverChildren only fills them. The paths hold cell coordinates, so resized runs both
 * builders again. The main label follows the node entry: a parameter change reaches
 * onMeterParamChanged, then updateMainLabel, which compares instance ids and calls
 * setMainLabelShown.
 */
#include "Dialwise/screens/QSDW_VuScrCell.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "shared/kit/QsTypefaceResolver.h"
#include "shared/kit/TextOutlines.h"

#include <cmath>

namespace
{
constexpr float vuCellMainFontHeight = 18.0f;
constexpr float vuCellMainHeight = 20.0f;
constexpr float vuCellMainCorner = 5.0f;
constexpr int vuCellBubbleGap = 5; // between the bubble, the label and the remove button
} // namespace

QSDW_VuScr::VU_CONTAINER::VU_CONTAINER (const QSDW_MeterContext& context, int nodeEntryIdToUse, int nameIdToUse,
                                        int colourIdToUse)
    : DragAndDropTarget_Meter (context.processor, context.animator, nodeEntryIdToUse, nameIdToUse, -1, colourIdToUse),
      sideSlotId (Dwis_NodesManager::isRightScreenEntryParam (nodeEntryIdToUse) ? 502 : 501)
{
    // A parameter callback that arrives before setMeter finds no meter and is dropped; setMeter
    // makes up for it by deciding the label itself.
    attachToParameters();
}

QSDW_VuScr::VU_CONTAINER::~VU_CONTAINER() = default;

//==============================================================================
void QSDW_VuScr::VU_CONTAINER::setMeter (QSDW_AnalogMeterInterface& newMeter)
{
    // The old meter belongs to the screen, so it is hidden and detached but not deleted. Passing
    // the meter already shown detaches it and adds it back.
    if (meter != nullptr)
    {
        meter->setVisible (false);
        removeChildComponent (meter);
    }

    meter = &newMeter;
    addAndMakeVisible (*meter);

    // The label and the remove button stay above the meter.
    for (auto* c : { static_cast<juce::Component*> (&getDescriptionLabel()), static_cast<juce::Component*> (&getRemoveButton()) })
        if (c->getParentComponent() == this)
            c->toFront (false);

    // Must follow the assignment of meter, because onMeterParamChanged does nothing while it is
    // null. The side slot's id only serves to pass the filter there; the value is not used.
    onMeterParamChanged (sideSlotId, paramsManager.getNaValue (sideSlotId));
    // A new meter needs its transform even though the cell's own size has not changed.
    resized();
}

void QSDW_VuScr::VU_CONTAINER::resized()
{
    DragAndDropTarget_Meter::resized();

    // A zero meter width would divide by zero, and a zero cell width would give a transform that
    // cannot be inverted.
    if (meter != nullptr && meter->getWidth() > 0 && getWidth() > 0)
    {
        meter->setTopLeftPosition (0, 0);
        // The width alone sets the scale of both axes: a meter 380 wide in a cell 190 wide is
        // drawn at 0.5, whatever the cell's height.
        meter->setTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (meter->getWidth())));
    }

    // The bubble is placed relative to the label, so it is rebuilt after the base's layout. The
    // side is -1 until a description is first set, and the remove button then stays where the base
    // put it.
    if (descriptionSide == 0 || descriptionSide == 1)
        setDescription (descriptionText, descriptionSide);

    setMainLabelShown (mainShown);
}

//==============================================================================
void QSDW_VuScr::VU_CONTAINER::setDescription (const juce::String& text, int sideToShow)
{
    descriptionText = text;
    descriptionSide = sideToShow;
    descriptionShown = text.isNotEmpty();
    // Cleared before the early return below, so an empty text leaves no old bubble behind.
    bubblePath.clear();
    bubbleTextPath.clear();
    bubbleOutlinePath.clear();

    auto& label = getDescriptionLabel();
    auto& button = getRemoveButton();
    const auto labelBounds = label.getBounds().toFloat();
    const auto buttonWidth = static_cast<float> (button.getWidth());

    if (! descriptionShown)
    {
        button.setTopLeftPosition (label.getX() - button.getWidth() - vuCellBubbleGap, button.getY());
        repaint();
        return;
    }

    const auto font = label.getFont();
    const auto h = labelBounds.getHeight();
    // At least as wide as high: in a label 20 high, a text 30 wide gives 40, while one 6 wide
    // gives 20 instead of 16.
    const auto w = juce::jmax (h, font.getStringWidthFloat (text) + 10.0f);
    const auto x = labelBounds.getX() - w - static_cast<float> (vuCellBubbleGap);
    const auto y = labelBounds.getY();

    juce::addFittedTextToPath (bubbleTextPath, font, text, x, y, w, h, juce::Justification::centred, 1, 1.0f, true);

    const auto t = juce::jmax (1.0f, label.outlineThickness);
    // Keeps the corner within half of the inner shape: with h = 20 and t = 1 it is at most 9. The
    // outer jmax covers a label lower than two outline widths.
    const auto radius = juce::jmax (0.0f, juce::jmin (label.cornerRadius, (w - 2.0f * t) / 2.0f, (h - 2.0f * t) / 2.0f));
    bubblePath.addRoundedRectangle (x + t, y + t, w - 2.0f * t, h - 2.0f * t, radius);

    juce::Path edge;
    // The stroke is centred on this line, half a thickness in, so it covers 0 to t and ends where
    // the fill begins. The larger radius keeps both curves concentric.
    edge.addRoundedRectangle (x + t / 2.0f, y + t / 2.0f, w - t, h - t, t / 2.0f + radius);
    juce::PathStrokeType (t).createStrokedPath (bubbleOutlinePath, edge);

    button.setTopLeftPosition (static_cast<int> (std::trunc (x - buttonWidth - static_cast<float> (vuCellBubbleGap))), button.getY());
    repaint();
}

// Rebuilds the paths even if the state is unchanged, since resized passes the current state just
// to pick up the new size.
void QSDW_VuScr::VU_CONTAINER::setMainLabelShown (bool shown)
{
    mainShown = shown;
    mainBubblePath.clear();
    mainOutlinePath.clear();
    mainTextPath.clear();

    if (shown)
    {
        const auto style = vuMeterStyleOf (juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::vuStyle)));
        const auto cw = static_cast<float> (getWidth());
        const auto ch = static_cast<float> (getHeight());

        // The VU 1 and dBFS faces have a bezel: the label sits inside it, by the cell's scale.
        const auto bezelled = style == VuMeterStyle::vu1 || style == VuMeterStyle::dbfs;
        // In a cell 380 wide and 200 high, VU 1 gives d = 14 and y = 200 - 14 - 20 = 166; a style
        // without a bezel gives 164.
        const auto d = bezelled ? cw * 14.0f / 380.0f : 16.0f;
        const auto e = bezelled ? cw * 18.0f / 380.0f : 16.0f;
        const auto y = style == VuMeterStyle::dbfs ? d : ch - d - vuCellMainHeight;

        const auto font = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, vuCellMainFontHeight);
        const auto tw = font.getStringWidthFloat ("main") * 1.2f;

        mainBubblePath.addRoundedRectangle (e, y, tw, vuCellMainHeight, vuCellMainCorner);
        juce::PathStrokeType (1.0f).createStrokedPath (mainOutlinePath, mainBubblePath);
        juce::addFittedTextToPath (mainTextPath, font, "main", e, y, tw, vuCellMainHeight, juce::Justification::centred, 1, 1.0f, true);
    }

    repaint();
}

// An instance id of 0 never gets the label, not even if this instance's own id were 0 too.
void QSDW_VuScr::VU_CONTAINER::updateMainLabel()
{
    const auto entry = juce::NodeEntry::fromNaValue (paramsManager.getNaValue (getNodeEntryId()));
    setMainLabelShown (entry.instanceId != 0 && entry.instanceId == nodesManager.getOwnInstanceId());
}

void QSDW_VuScr::VU_CONTAINER::onMeterParamChanged (int id, const juce::var&)
{
    if ((id == getNodeEntryId() || id == sideSlotId) && meter != nullptr)
        updateMainLabel();
}

//==============================================================================
void QSDW_VuScr::VU_CONTAINER::paintOverChildren (juce::Graphics& g)
{
    // The base goes first, so the bubbles end up above its overlay as well as above the meter.
    DragAndDropTarget_Meter::paintOverChildren (g);

    const auto fillLabelShape = [this, &g] (const juce::Path& fill, const juce::Path& outline, const juce::Path& text)
    {
        g.setColour (getLabelBackground());
        g.fillPath (fill);
        g.setColour (juce::Colours::black);
        g.fillPath (outline);
        g.setColour (getLabelText());
        g.fillPath (text);
    };

    // The bubble disappears with the label it stands beside; the main label does not depend on
    // that visibility.
    if (descriptionShown && getDescriptionLabel().isVisible())
        fillLabelShape (bubblePath, bubbleOutlinePath, bubbleTextPath);

    if (mainShown)
        fillLabelShape (mainBubblePath, mainOutlinePath, mainTextPath);
}
