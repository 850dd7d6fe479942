#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/QSDW_PanelSlide.h"
#include "Dialwise/widgets/QSDW_NaBinding.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"
#include "framework/params/QsParamsManager.h"
#include "shared/kit/QsVBlankComponentAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** What the settings panels of the device screens share. A panel covers its screen (800 x 480) and
    shows a title bar and rows of controls in a content area; a press outside the content area closes
    it. There are two kinds:

    - A sliding panel lies one pixel beyond the screen's left edge until the screen view's settings
      tab shows it: it slides in over 250 ms and out again the same way; a slide reversed midway
      takes as long as it had run, and every slide ends exactly in place. Its content area ends 10
      pixels below its last row, or as far as the screen sets. Closing by a press switches the
      view's settings tab off.
    - A gear panel covers the screen at once when the screen's gear button opens it, and hides again
      when it closes. Its content area is the whole panel but a margin of 170 pixels left and right
      and 10 top and bottom.

    Rows follow one grid: 40 pixels high, 10 apart, the control right-aligned at the content's right
    edge less 10 (a switch of n positions is 50 n wide, a slider 100, a colour swatch 50), its label
    left-aligned at the row-label x. Each row's control writes its NA parameter and shows the value
    the parameter holds, whoever changed it (through `QSDW_NaBinding`), but for an unbound switch,
    which its screen drives.

    While the owning screen's input is blocked (a screen transition runs) no press reaches the panel
    or any of its controls.

    Screens derive their own panel from this class (a nested class of the screen) and add their rows
    in its constructor; a panel that follows further ids overrides paramChanged and registers with
    `listenTo`. Message thread only. */
class QSDW_ScreenSettingsPanel : public juce::Component,
                                 public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    /** How a gear panel paints: the sliding panels' gradient, or a flat dark veil with a framed
        content area. */
    enum class GearLook
    {
        gradient,
        flat
    };

    /** How long a whole slide takes, in ms. */
    static constexpr int slideMs = QSDW_PanelSlide::slideMs;

    /** A sliding panel, moved by the screen's animator. */
    QSDW_ScreenSettingsPanel (Dwis_ScreenInterface& owner, juce::QsParamsManager& params, const juce::String& title,
                              juce::QsVBlankComponentAnimator& slideAnimator);

    /** A gear panel; rowLabelX: where its row labels start. */
    QSDW_ScreenSettingsPanel (Dwis_ScreenInterface& owner, juce::QsParamsManager& params, const juce::String& title,
                              GearLook look, int rowLabelX);

    ~QSDW_ScreenSettingsPanel() override;

    bool isSliding() const noexcept { return slider != nullptr; }

    //==============================================================================
    /** A row of the grid: the label and a control the caller owns (made a visible child here).
        controlWidth: the control's width; labelWidthDivisor: the label is panel width / divisor wide. */
    void addRow (const juce::String& label, juce::Component& control, int controlWidth, float labelWidthDivisor = 2.0f);

    /** A row with a switch of the options, bound to the NA id (owned by the panel). */
    QSDW_SettingsSwitch& addSwitchRow (const juce::String& label, const juce::StringArray& options, int naId,
                                       float labelWidthDivisor = 2.0f);

    /** A row with a switch of the options bound to no id (owned by the panel): the screen sets its
        position and its `onChange`, for a setting that is not always the same parameter's. */
    QSDW_SettingsSwitch& addUnboundSwitchRow (const juce::String& label, const juce::StringArray& options,
                                              float labelWidthDivisor = 2.0f);

    /** A row with a one-position switch shown as "ok", bound to the NA id: on while it holds true. */
    QSDW_SettingsSwitch& addToggleRow (const juce::String& label, int naId, float labelWidthDivisor = 2.0f);

    /** Sliding panels: how far below the last row the content area ends, in pixels (10 unless set). */
    void setContentGapBelowRows (int gap);

    /** Keeps a binding for as long as the panel lives (for controls bound by the screen). */
    void keepBinding (std::unique_ptr<QSDW_NaBinding> binding);

    /** Registers paramChanged for the id (initial call included) until the panel goes. Call it from
        the derived panel's constructor, so that the initial call reaches its override. */
    void listenTo (int naId);

    /** Writes an NA value with this panel as the source (its own paramChanged does not hear it). */
    void writeNa (int naId, const juce::var& value);

    /** Ids registered with `listenTo` arrive here; nothing by default. */
    void paramChanged (int id, juce::var value) override;

    //==============================================================================
    /** Sliding panels: slides to x = 0 (show) or x = -(width + 1). A call that reverses a running
        slide takes as long as that slide has run; a call with the same target starts it again. */
    void slide (bool show);

    /** Sliding panels: true from the start of a slide in to the start of a slide out. */
    bool isShownOrShowing() const noexcept { return slider != nullptr && slider->isShownOrShowing(); }

    /** Gear panels: shows the panel and brings it and then its screen to the front. */
    void openOverScreen();

    /** Gear panels: hides the panel. */
    void close();

    //==============================================================================
    const juce::String& getPanelTitle() const noexcept { return panelTitle; }
    juce::Rectangle<float> getContentArea() const noexcept { return contentArea; }
    juce::Rectangle<float> getTitleArea() const noexcept { return titleArea; }
    int getRowLabelX() const noexcept { return rowLabelX; }

    /** The bounds of a hidden sliding panel on a screen of the given size. */
    static juce::Rectangle<int> hiddenBounds (int screenWidth, int screenHeight) noexcept
    {
        return { -screenWidth - 1, 0, screenWidth, screenHeight };
    }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    /** Lies over the whole panel, above every control, and catches presses while the screen's input
        is blocked; otherwise presses pass through it. */
    class InputShield final : public juce::Component
    {
    public:
        explicit InputShield (Dwis_ScreenInterface& screen) : owner (screen) { setInterceptsMouseClicks (true, false); }
        bool hitTest (int, int) override;

    private:
        Dwis_ScreenInterface& owner;
    };

    struct Row
    {
        juce::String label;
        juce::Component* control;
        int controlWidth;
        float labelWidthDivisor;
        juce::Rectangle<int> labelArea;
    };

    QSDW_ScreenSettingsPanel (Dwis_ScreenInterface& owner, juce::QsParamsManager& params, const juce::String& title,
                              juce::QsVBlankComponentAnimator* slideAnimator, GearLook look, int rowLabelX);

    void closeByPress();

    Dwis_ScreenInterface& owner;
    juce::QsParamsManager& paramsManager;
    const GearLook gearLook;
    juce::String panelTitle;

    float outlineThickness = 1.0f;
    float cornerSize = 10.0f;
    int rowLabelX;
    int contentGapBelowRows = 10;
    juce::Rectangle<float> contentArea, titleArea;
    juce::Path backgroundPath;

    std::vector<Row> rows;
    std::vector<std::unique_ptr<QSDW_SettingsSwitch>> ownedSwitches;
    std::vector<std::unique_ptr<QSDW_NaBinding>> bindings; // after the switches: they go first
    juce::Array<int> listenedIds;

    InputShield shield;
    std::unique_ptr<QSDW_PanelSlide> slider; // null for a gear panel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_ScreenSettingsPanel)
};
