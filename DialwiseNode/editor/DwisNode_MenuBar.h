#pragma once

#include "shared/kit/PopupMenu_LAF.h"
#include "shared/kit/QsMainMenu.h"

#include <functional>
#include <memory>

class DwisNodeAudioProcessorEditor;
class DwisNodePluginInstance;
class DwisNodeParamsManager;

/** The node editor's menu bar: of the base's controls only the emblem remains, whose click shows a
    popup with the plug-in's version (one greyed item, no action). Message thread only. */
class DwisNode_MenuBar : public juce::QsMainMenu
{
public:
    static constexpr int versionItemId = 100;
    static constexpr const char* versionText = "Plugin version: 1.0.4 build-11-30";

    DwisNode_MenuBar (DwisNodeAudioProcessorEditor& editor, DwisNodePluginInstance& processor, DwisNodeParamsManager& params);
    ~DwisNode_MenuBar() override;

    /** Shows a popup menu at a target; asynchronous and result-less by default (tests replace it). */
    std::function<void (juce::PopupMenu& menu, juce::Component& target)> showMenu;

    /** A new version popup replaces any previous one. */
    void showVersionPopup() override;

    /** The version popup last shown; null before the first. */
    const juce::PopupMenu* getVersionMenu() const noexcept { return versionMenu.get(); }

    const juce::PopupMenu_LAF& getPopupLookAndFeel() const noexcept { return popupLookAndFeel; }

    void resized() override;
    void lookAndFeelChanged() override;

private:
    DwisNodeAudioProcessorEditor& editor;
    DwisNodePluginInstance& processor;
    DwisNodeParamsManager& params;
    juce::PopupMenu_LAF popupLookAndFeel;
    std::unique_ptr<juce::PopupMenu> versionMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisNode_MenuBar)
};
