#pragma once

#include "DialwiseNode/editor/DwisNode_MainView.h"
#include "DialwiseNode/editor/DwisNode_MenuBar.h"
#include "framework/plugin/QsPluginEditor.h"
#include "shared/kit/QSDW_ResizableCorner.h"
#include "shared/kit/QsLookAndFeel.h"

class DwisNodePluginInstance;
class DwisNodeParamsManager;

/** The node plug-in's editor: its menu bar on top and its main view below, laid out at 512 x 366 and
    scaled as one piece by node NA 1 "EDITOR SIZE" (0.5 to 2.0), with the red resize corner that shows
    while the pointer is over the editor (node NA 0 "IS MOUSE OVER EDITOR").

    Editor-local parameters: 0 a corner drag in progress, 1 the scale, 2 ten times the scale, 3 the
    scale, 4 unused. Message thread only. */
class DwisNodeAudioProcessorEditor : public juce::QsPluginEditor,
                                     public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int nominalWidth = 512;
    static constexpr int nominalHeight = 366;
    static constexpr int menuBarHeight = 25;

    DwisNodeAudioProcessorEditor (DwisNodePluginInstance& processor, DwisNodeParamsManager& params);
    ~DwisNodeAudioProcessorEditor() override;

    DwisNode_MenuBar& getMenuBar() noexcept { return *menuBar; }
    DwisNode_MainView& getMainView() noexcept { return *mainView; }
    QSDW_ResizableCorner& getCorner() noexcept { return *corner; }

    /** Node NA 0 (corner shown) and NA 1 (size). */
    void paramChanged (int id, juce::var value) override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    DwisNodePluginInstance& processor;
    DwisNodeParamsManager& params;
    juce::QsLookAndFeel lookAndFeel;
    std::unique_ptr<DwisNode_MenuBar> menuBar;
    std::unique_ptr<DwisNode_MainView> mainView;
    std::unique_ptr<QSDW_ResizableCorner> corner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisNodeAudioProcessorEditor)
};
