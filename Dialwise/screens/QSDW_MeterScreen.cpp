/*
 * Builds and takes down a meter screen in two steps. The constructor passes the ids on and leaves
 * the panel pointer null; completeConstruction then takes the panel, hooks up the listeners and
 * attaches the parameters. showSettingsPanel and resized therefore skip a panel that is not there
 * yet.
 */
#include "Dialwise/screens/QSDW_MeterScreen.h"

#include "Dialwise/widgets/ScreenPalette.h"

QSDW_MeterScreen::QSDW_MeterScreen (const QSDW_MeterContext& meterContext, int screenType, int sideToUse, int nodeEntryId, int nameId,
                                    int colourId)
    : DragAndDropTarget_Meter (meterContext.processor, meterContext.animator, nodeEntryId, nameId, -1, colourId),
      Dwis_ScreenInterface (screenType),
      context (meterContext),
      side (sideOf (sideToUse)),
      panelAnimator (meterContext.frames)
{
}

QSDW_MeterScreen::~QSDW_MeterScreen()
{
    for (const auto id : followedIds)
        paramsManager.removeNaListener (this, id);
}

void QSDW_MeterScreen::completeConstruction (QSDW_ScreenSettingsPanel& settingsPanel, std::initializer_list<juce::Component*> coveringChildren,
                                             std::initializer_list<int> furtherIds)
{
    jassert (panel == nullptr);
    panel = &settingsPanel;

    addChildComponent (settingsPanel);
    setAlwaysOnTop (true);
    settingsPanel.setAlwaysOnTop (true);

    for (auto* child : coveringChildren)
        child->addMouseListener (this, true);

    settingsPanel.addMouseListener (this, true);

    for (const auto id : furtherIds)
    {
        // followedIds is the destructor's list of listeners to remove, so an id registered here
        // must go into it too.
        followedIds.push_back (id);
        paramsManager.addNaListener (this, id, false);
    }

    attachToParameters();
}

void QSDW_MeterScreen::showSettingsPanel (bool show)
{
    if (panel != nullptr)
        panel->slide (show);
}

void QSDW_MeterScreen::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
}

void QSDW_MeterScreen::resized()
{
    DragAndDropTarget_Meter::resized();

    if (panel != nullptr)
        panel->setBounds (QSDW_ScreenSettingsPanel::hiddenBounds (getWidth(), getHeight()));

    // Pure virtual in this class, so the first sizing must come from a derived constructor or
    // later.
    layOutScreen();
}
