#include "Dialwise/screens/DragAndDropTarget_Screen.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/screens/DragAndDropSource_Meter.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"

namespace
{
constexpr int spanOwnerId = 509; // "SINGLE VU SPAN SCREEN OWNER": -1 while no VU meter spans both screens
}

DragAndDropTarget_Screen::DragAndDropTarget_Screen (Dwis_ParamsManager& params, int sideToUse, Dwis_ScreenAnimator& animator)
    : side (juce::jlimit (0, 1, sideToUse)),
      screenTypeId (16 + side),
      savedTypeId (510 + side),
      vuVariantId (485 + side),
      correlationVariantId (487 + side),
      paramsManager (params),
      screenAnimator (animator)
{
    closeButton.onClick = [this]
    {
        onCloseClicked();
        clearTileHover (true);
    };
    closeButton.addMouseListener (this, true);
    setRepaintsOnMouseActivity (true);
}

DragAndDropTarget_Screen::~DragAndDropTarget_Screen()
{
    closeButton.removeMouseListener (this);
}

void DragAndDropTarget_Screen::setCloseButtonVisible (bool present)
{
    if (present == closeButtonPresent)
        return;

    closeButtonPresent = present;
    closeButton.setEnabled (present);

    if (present)
        addChildComponent (closeButton);
    else
        removeChildComponent (&closeButton);

    closeButton.setVisible (present && isMouseOver (true));

    if (present)
    {
        closeButton.setAlwaysOnTop (false);
        closeButton.setAlwaysOnTop (true);
    }

    repaint();
}

void DragAndDropTarget_Screen::mouseMove (const juce::MouseEvent& e)
{
    if (closeButtonPresent)
        closeButton.setVisible (cornerArea.contains (e.getEventRelativeTo (this).getPosition()));
}

void DragAndDropTarget_Screen::mouseEnter (const juce::MouseEvent& e)
{
    if (closeButtonPresent && cornerArea.contains (e.getEventRelativeTo (this).getPosition()))
        closeButton.setVisible (true);
}

void DragAndDropTarget_Screen::mouseExit (const juce::MouseEvent& e)
{
    // Onto a part of the view within the corner the button stays. The pointer itself says whether it
    // went onto a part (the exit's position cannot): a menu or a window lying over the corner takes
    // it off the view, and the view hears nothing when it later leaves that.
    if (! isMouseOver (true) || ! cornerArea.contains (e.getEventRelativeTo (this).getPosition()))
        closeButton.setVisible (false);
}

void DragAndDropTarget_Screen::childrenChanged()
{
    if (closeButton.getParentComponent() == this)
    {
        closeButton.setAlwaysOnTop (false);
        closeButton.setAlwaysOnTop (true);
    }
}

void DragAndDropTarget_Screen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF0B0909));
    g.setColour (juce::Colour (0xFF808080));
    g.drawRect (getLocalBounds(), 1);
}

void DragAndDropTarget_Screen::paintOverChildren (juce::Graphics& g)
{
    if (tileHover)
        g.fillAll (juce::Colour (0x55000000));
}

void DragAndDropTarget_Screen::resized()
{
    closeButton.setBounds (8, 8, 30, 30);
    cornerArea = { 0, 0, 120, 120 };
}

bool DragAndDropTarget_Screen::isInterestedInDragSource (const SourceDetails& details)
{
    // Node channels go to the meters inside the screens.
    return dynamic_cast<DragAndDropSource_Meter*> (details.sourceComponent.get()) != nullptr;
}

void DragAndDropTarget_Screen::itemDragEnter (const SourceDetails&)
{
    const auto owner = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (spanOwnerId));

    if (owner == -1)
    {
        tileHover = true;
    }
    else
    {
        // A tile ends a VU span: the owner's screen shows its four meters again first.
        screenAnimator.startBusyPeriod ([] {});
        paramsManager.setNaParam (nullptr, owner != 0 ? 486 : 485, juce::var (4));
        tileHover = false;
    }

    repaint();
}

void DragAndDropTarget_Screen::itemDragExit (const SourceDetails&)
{
    clearTileHover (true);
}

void DragAndDropTarget_Screen::itemDropped (const SourceDetails& details)
{
    if (screenAnimator.isBusy())
        return;

    if (const auto record = DragDropEntry_Meter::fromDescription (details.description))
        onMeterTileDropped (*record);

    clearTileHover (false);
}

void DragAndDropTarget_Screen::clearTileHover (bool repaintView)
{
    tileHover = false;

    if (repaintView)
        repaint();
}
