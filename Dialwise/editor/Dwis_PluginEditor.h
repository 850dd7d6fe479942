#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/editor/Dwis_HintBar.h"
#include "Dialwise/editor/Dwis_MainView.h"
#include "Dialwise/editor/Dwis_MeterTypesPanel.h"
#include "Dialwise/editor/Dwis_NodesListViewPort.h"
#include "Dialwise/editor/Dwis_MenuBar.h"
#include "Dialwise/editor/QsSnapshotsAnimated.h"
#include "Dialwise/screens/Dwis_ColourPickerHost.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "framework/plugin/QsPluginEditor.h"
#include "shared/kit/DwisColourPicker.h"
#include "shared/kit/QSDW_ResizableCorner.h"
#include "shared/kit/QsLookAndFeel.h"
#include "shared/kit/QsVBlankComponentAnimator.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** The main plug-in's editor window. It owns the menu bar, the snapshot bar, the main view, the node
    chooser side panel, the hint bar, the resize corner and, while one is open, the colour picker
    window; it sizes the window from the base width 1224 and the scale in NA 7 "EDITOR SIZE", grows
    and shrinks it when the snapshot bar (NA 8), the hint bar (NA 10) or the chooser (NA 468) is shown
    or hidden, slides the chooser out from behind the main view, and registers the message thread as
    a display reader of every meter pipeline (the processor's nine, the nodes manager's 38) so that
    its meters keep display ballistics of their own.

    Geometry is in unscaled pixels on the base width; the chooser is laid out unscaled and drawn
    through a scale transform.

    Message thread only. */
class Dwis_PluginEditor : public juce::QsPluginEditor,
                          public juce::QsParamsManager::AutomatableParamListener,
                          public juce::QsParamsManager::NonAutomatableParamListener,
                          public juce::CommandListener,
                          public juce::MultiTimer,
                          public juce::ActionListener,
                          public Dwis_ColourPickerHost
{
public:
    class DwisChooser;

    static constexpr int baseWidth = 1224;
    static constexpr int menuBarHeight = 25;
    static constexpr int snapshotBarHeight = 100;
    static constexpr int mainViewHeight = 398;
    static constexpr int chooserHeight = 250;
    static constexpr int hintBarHeight = 40;
    static constexpr int cornerSize = 20;
    static constexpr juce::uint32 backgroundColour = 0xFF0B0909;

    /** Slide time of the chooser and the wait before it slides down or the window shrinks, ms. */
    static constexpr int chooserSlideMs = 250;

    /** MultiTimer id of the chooser's delayed step. */
    static constexpr int chooserTimer = 0;

    /** Component ID of the chooser (the animator's messages name it). */
    static constexpr const char* chooserId = "DWIS_CHOOSER";

    /** Editor-local parameters: 0 corner drag in progress, 1 scale, 2 ten times the scale, 3 scale,
        4 free. */
    enum EditorParam
    {
        cornerDragParam = 0,
        scaleParam = 1,
        scaleTimesTenParam = 2,
        scaleCopyParam = 3,
        spareParam = 4
    };

    /** The editor's frames come from the display unless a test gives its own source. */
    Dwis_PluginEditor (Dwis_PluginInstance& processor, Dwis_ParamsManager& params,
                       juce::QsAnimationFrameSource& frames = juce::QsAnimationFrameSource::getDisplayFrames());
    ~Dwis_PluginEditor() override;

    //==============================================================================
    /** Layout code 1..8 of what is shown: chooser open, snapshot bar, hint bar. */
    static int layoutCodeFor (bool chooserOpen, bool snapshotBar, bool hintBar) noexcept;

    /** Unscaled window height of a layout code (423 plus 100, 250 and 40 for what it shows). */
    static int heightOfLayoutCode (int code) noexcept;

    /** Unscaled y of the chooser's top: open 523 or 423, closed 273 or 173 (with or without the
        snapshot bar), from NA 468 and NA 8. */
    float chooserTop() const;

    /** Re-derives the constrainer when the layout code changes and sizes the window to the scale
        (a scale outside NA 7's range changes nothing). */
    void applyLayoutSize (bool chooserOpen, bool snapshotBarShown, bool hintBarShown, float scale);

    /** applyLayoutSize from NA 468, NA 8, NA 10 and the scale parameter. */
    void refreshLayoutSize();

    /** Shows or hides the chooser; with animate the window grows first and the chooser slides down
        250 ms later, or slides up first and the window shrinks 250 ms after the slide ended. A toggle
        during a slide reverses it over the time it had run. */
    void setChooserVisible (bool open, bool animate);

    /** Opens the colour picker window (one at a time: an open one goes first) centred on the editor
        and sized to the scale, showing `colour`. With a swatch and its owner, the picker serves that
        swatch: the owner hears of every colour chosen, the swatch shows that the picker is open. The
        window closes by its button, by choosing or by losing the focus, and is then deleted. */
    void openColourPicker (DwisColourPicker::ColourSwatchButton* swatch, DwisColourPicker::Listener* owner, juce::uint32 colour) override;

    /** Tests without a display keep the picker window off the desktop. */
    void setPickerWindowsOnDesktop (bool onDesktop) noexcept { placePickerOnDesktop = onDesktop; }

    /** The colour picker window: replaces an open one (deleting it) with `window`, which the editor
        then owns. */
    void showPickerWindow (std::unique_ptr<juce::Component> window);

    /** Closes the picker window later, from the message loop, never inside the window's own
        callback; nothing happens when the editor or that window is gone by then, or when another
        window took its place. */
    void closePickerWindowAsync();

    juce::Component* getPickerWindow() const noexcept { return pickerWindow.get(); }

    //==============================================================================
    // Parts, for the views that use them and for tests.

    Dwis_PluginInstance& getProcessor() const noexcept { return processor; }
    Dwis_ParamsManager& getParamsManager() const noexcept { return params; }
    Dwis_MenuBar& getMenuBar() noexcept { return *menuBar; }
    juce::QsSnapshotsAnimated& getSnapshotBar() noexcept { return snapshotBar; }
    Dwis_MainView& getMainView() noexcept { return mainView; }
    Dwis_ScreenAnimator& getScreenAnimator() noexcept { return screenAnimator; }
    DwisChooser& getChooser() noexcept { return *chooser; }
    juce::Component& getHintBar() noexcept { return hintBar; }
    QSDW_ResizableCorner& getCorner() noexcept { return *corner; }
    juce::QsVBlankComponentAnimator& getChooserAnimator() noexcept { return chooserAnimator; }
    juce::QsLookAndFeel& getKitLookAndFeel() noexcept { return lookAndFeel; }
    int getLayoutCode() const noexcept { return layoutCode; }

    /** Number of pipelines (display readers) the editor registered on. */
    int getNumReaderRegistrations() const noexcept { return static_cast<int> (readers.size()); }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    void paramChanged (int id, juce::var value) override;
    void valueChanged (int, float) override {}
    void gestureChanged (int, bool) override {}

    /** Consumes "Set version to initial" (and does nothing with it); no other command. */
    bool handleCommand (juce::QsCommand& command) override;

    void timerCallback (int timerId) override;
    void actionListenerCallback (const juce::String& message) override;

private:
    /** One pipeline's display-reader registry. */
    struct ReaderRegistration
    {
        std::function<void()> registerThread, unregisterThread;
    };

    void registerReaders();
    void unregisterReaders();
    bool naBool (int id) const;
    float naFloat (int id) const;
    void slideChooserTo (int durationMs, float alpha);

    Dwis_PluginInstance& processor;
    Dwis_ParamsManager& params;
    Dwis_NodesManager& nodesManager;

    Dwis_ScreenAnimator screenAnimator; // shared by the main view and both screen views
    juce::QsLookAndFeel lookAndFeel;
    std::unique_ptr<Dwis_MenuBar> menuBar;
    juce::QsSnapshotsAnimated snapshotBar;
    Dwis_MainView mainView { processor, screenAnimator };
    std::unique_ptr<DwisChooser> chooser;
    Dwis_HintBar hintBar { params };
    std::unique_ptr<juce::Component> pickerWindow;
    bool placePickerOnDesktop = true;
    bool chooserLayoutFlag = false;
    juce::QsVBlankComponentAnimator chooserAnimator;
    std::unique_ptr<QSDW_ResizableCorner> corner;
    int layoutCode = 0;
    bool mouseOver = false;

    std::vector<ReaderRegistration> readers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_PluginEditor)
};

//==============================================================================
/** The node chooser side panel: the meter types panel and the nodes list side by side with a
    draggable bar between them, whose position is NA 491 (a proportion of the 1224-pixel width,
    kept in the settings file). Always 1224 x 250 in its own coordinates. Message thread. */
class Dwis_PluginEditor::DwisChooser : public juce::Component,
                                       public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int barWidth = 8;
    static constexpr int barPositionId = 491;

    /** Lowest and highest proportion of the meter types panel; the upper one leaves room for the bar. */
    static constexpr float minProportion = 0.25f;
    static constexpr float maxProportion = 0.75f - 0.006535948f;

    explicit DwisChooser (Dwis_PluginEditor& editor);
    ~DwisChooser() override;

    void resized() override;
    void paramChanged (int id, juce::var value) override;

    juce::Component& getMeterTypesPanel() noexcept { return meterTypesPanel; }
    juce::Component& getNodesListView() noexcept { return nodesListView; }
    juce::StretchableLayoutResizerBar& getResizerBar() noexcept { return resizerBar; }
    int getRecordedBarPosition() const noexcept { return recordedBarPosition; }

    /** The bar's x for a proportion of the width, clamped to the allowed proportions. */
    static int barPositionFor (float proportion) noexcept;

private:
    Dwis_ParamsManager& params;
    juce::StretchableLayoutManager layout;
    Dwis_MeterTypesPanel meterTypesPanel { params };
    juce::StretchableLayoutResizerBar resizerBar { &layout, 1, true };
    Dwis_NodesListContext nodesListContext;
    Dwis_NodesListViewPort nodesListView { nodesListContext };
    std::array<juce::Component*, 3> components { &meterTypesPanel, &resizerBar, &nodesListView };
    int recordedBarPosition = -1;
    bool placedFromSetting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisChooser)
};
