#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/QSDW_ScreenSettingsPanel.h"
#include "Dialwise/widgets/DragAndDropTarget_Meter.h"
#include "Dialwise/widgets/QSDW_ConvexButton.h"
#include "Dialwise/widgets/QSDW_KMeterComponent.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "framework/params/QsParamsManager.h"
#include "shared/kit/QsTypefaceResolver.h"
#include "shared/kit/QsVBlankComponentAnimator.h"

#include <array>

/** Screen type 3 ("sv_kmtr") of one side: the side's K-meter, three buttons that choose the K-12,
    K-14 or K-20 scale, a yellow tag that marks -20 dBFS on the scale with its sound pressure level
    on a reference of 85 ("77", "79", "85") and the sliding "K-meter" settings panel.

    The whole screen is the drop target of the side's K-meter (node entry 398/399, with the node's
    name in 469/470 and its colour in 477/478): a node channel dropped anywhere on it feeds the
    K-meter, and its label always shows what feeds it.

    Everything it changes goes through the side's NA parameters (scale mode 24/30, standard colours
    25/31, over counter 26/32, peaks 27/33, -20 dBFS mark 28/34, averaging 29/35, and the peak hold
    time 387 that both sides share), so the unit, the widget and the panel follow the same values.
    A scale chosen elsewhere (a preset, the unit) moves the buttons and the tag without being
    written back.

    Geometry is fixed in the 800 x 480 screen's unscaled pixels. Message thread only. */
class QSDW_KmtrScr final : public DragAndDropTarget_Meter,
                           public Dwis_ScreenInterface
{
public:
    /** The -20 dBFS tag: a yellow rounded box with the level's SPL in it. */
    class Mark20dB final : public juce::Component
    {
    public:
        Mark20dB();

        /** "77" until a scale says otherwise. */
        juce::String markText { "77" };

        /** The tag's size against its 30-pixel design width. */
        float markScale = 1.0f;

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        juce::QsTypefaceResolver typefaces;
        juce::Font font;
    };

    /** The sliding settings panel: peaks, peak hold time, averaging, over counter, -20 dBFS mark and
        standard colours, each row bound to its parameter. */
    class KMeter_SettingsPanel final : public QSDW_ScreenSettingsPanel
    {
    public:
        KMeter_SettingsPanel (QSDW_KmtrScr& owner, juce::QsParamsManager& params, int side, juce::QsVBlankComponentAnimator& animator);

        QSDW_SettingsSwitch& getRow (int index) noexcept { return *rowSwitches[static_cast<size_t> (index)]; }

        static constexpr int numRows = 6;

    private:
        std::array<QSDW_SettingsSwitch*, numRows> rowSwitches {};
    };

    /** side: 0 left, any other value the right. */
    QSDW_KmtrScr (const QSDW_MeterContext& context, int side);
    ~QSDW_KmtrScr() override;

    /** The K-scale level (dB) of -20 dBFS on a scale mode: -8 on K-12, -6 on K-14, 0 on K-20 (and any
        other mode). */
    static float minus20DbfsOnScale (int mode) noexcept;

    /** The tag's text on a scale mode: "77", "79" or "85"; empty for a mode outside the table. */
    static juce::String markTextOfScale (int mode);

    //==============================================================================================
    juce::Component& getScreenComponent() override { return *this; }
    void showSettingsPanel (bool show) override { panel.slide (show); }
    juce::Component* getSettingsPanel() override { return &panel; }
    bool hasSettingsPanel() const override { return true; }

    int getSide() const noexcept { return side; }
    QSDW_KMeterComponent& getKMeter() noexcept { return kmeterWidget; }
    QSDW_ConvexButton& getScaleButton (int mode) noexcept { return scaleButtons[static_cast<size_t> (juce::jlimit (0, 2, mode))]; }
    Mark20dB& getMark20dB() noexcept { return mark; }
    KMeter_SettingsPanel& getPanel() noexcept { return panel; }
    juce::QsVBlankComponentAnimator& getPanelAnimator() noexcept { return panelAnimator; }

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The screen's settings that the base's listener hears besides the node's. */
    void onMeterParamChanged (int id, const juce::var& value) override;

private:
    void scaleButtonClicked (int mode);
    void updateMark20dB (int mode);
    juce::Point<int> markPositionFor (int mode) const;

    QSDW_MeterContext context;
    const int side;
    const int modeId, standardColoursId, showOversId, showPeaksId, showMarkId, averagingId;

    QSDW_KMeterComponent kmeterWidget;
    std::array<QSDW_ConvexButton, 3> scaleButtons;
    Mark20dB mark;
    juce::QsVBlankComponentAnimator panelAnimator;
    KMeter_SettingsPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_KmtrScr)
};
