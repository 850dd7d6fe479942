/*
 * Strips the inherited bar down to its emblem and uses that for a version popup. showVersionPopup
 * builds a fresh menu and hands it to the replaceable showMenu function, whose default shows it
 * asynchronously, so the menu and its look and feel are members that outlive the call.
 */
#include "DialwiseNode/editor/DwisNode_MenuBar.h"

#include "DialwiseNode/editor/DwisNodeAudioProcessorEditor.h"

DwisNode_MenuBar::DwisNode_MenuBar (DwisNodeAudioProcessorEditor& e, DwisNodePluginInstance& p, DwisNodeParamsManager& m)
    : editor (e), processor (p), params (m),
      popupLookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme())
{
    // The result comes back only while the bar exists; no item leads to an action.
    const SafePointer<DwisNode_MenuBar> self (this);
    showMenu = [self] (juce::PopupMenu& menu, juce::Component& target)
    {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), [self] (int result)
        {
            if (self != nullptr)
                self->handleVersionPopupResult (result);
        });
    };

    // Only the emblem stays; the other controls of the base leave the bar.
    for (int i = 1; i < buttons.size(); ++i)
        removeChildComponent (buttons[i]);

    for (auto* control : std::initializer_list<juce::Component*> { &snapshotLabel, &previousSnapshotButton,
                                                                  &snapshotNumberButton, &nextSnapshotButton })
        removeChildComponent (control);

    // Empty handlers make snapshot events do nothing in this bar.
    onSnapshotChanged = [] (int) {};
    onSnapshotLabelClicked = [] {};

    repaint();
    lookAndFeelChanged();
    // Only a starting size; the editor's layout later sets 512 x 25.
    setSize (100, 25);
}

DwisNode_MenuBar::~DwisNode_MenuBar()
{
    // A popup still open draws with popupLookAndFeel, which dies with this bar, so it is closed
    // first. The call dismisses all active JUCE menus, not just this one.
    if (versionMenu != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();

    versionMenu.reset();
}

void DwisNode_MenuBar::showVersionPopup()
{
    versionMenu = std::make_unique<juce::PopupMenu>();
    versionMenu->addItem (versionItemId, versionText, false, false);
    versionMenu->setLookAndFeel (&popupLookAndFeel);
    showMenu (*versionMenu, getButton (logoButton));
}

void DwisNode_MenuBar::resized()
{
    const auto h = getHeight();
    auto& emblem = getButton (logoButton);
    // The emblem is a square as high as the bar: at 25 its content is 17.5 high.
    emblem.setBounds (0, 0, h, h);
    emblem.setContentHeight (0.7f * static_cast<float> (h));
}

void DwisNode_MenuBar::lookAndFeelChanged()
{
    repaint();
    juce::QsMainMenu::lookAndFeelChanged();
}
