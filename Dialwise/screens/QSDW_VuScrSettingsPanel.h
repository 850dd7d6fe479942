#pragma once

#include "Dialwise/screens/QSDW_ScreenSettingsPanel.h"
#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/widgets/QSDW_FlatSlider.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"

#include <memory>

/** The VU screen's sliding settings panel: the needle style of both screens (NA 346), and by the
    style the panel was built for either the reference level of the three analogue styles (NA 390
    PPM, 388 VU 1, 389 VU 2; whole dB from -20 to +30) or the four display options of the dBFS style
    (hold-peak needle 391, RMS needle 392, text values 393, text values keep maximum 493, the last
    enabled only while text values are shown).

    A new style rebuilds the screen, and this panel with it: the choice is handed to the parameter's
    thread barrier, which applies it once the switch's callback has returned, and the screen view's
    settings tab is put away at once. Message thread only. */
class QSDW_VuScr::VuScreen_SettingsPanel final : public QSDW_ScreenSettingsPanel
{
public:
    static constexpr const char* title = "VU METER SETTINGS";

    /** owner: the screen; style: the one it shows, which chooses the rows. */
    VuScreen_SettingsPanel (QSDW_VuScr& owner, VuMeterStyle style);
    ~VuScreen_SettingsPanel() override;

    /** The reference level's NA id of the style; -1 for dBFS, which has none. */
    int getReferenceId() const noexcept { return referenceId; }

    /** The last style NA 346 gave. */
    int getShownStyle() const noexcept { return shownStyle; }

    QSDW_SettingsSwitch& getStyleSwitch() noexcept { return styleSwitch; }
    QSDW_SettingsSwitch& getPeakHoldToggle() noexcept { return peakHoldToggle; }
    QSDW_SettingsSwitch& getRmsToggle() noexcept { return rmsToggle; }
    QSDW_SettingsSwitch& getTextValuesToggle() noexcept { return textValuesToggle; }
    QSDW_SettingsSwitch& getKeepMaxToggle() noexcept { return keepMaxToggle; }

    /** The reference level's slider; null for dBFS. */
    QSDW_FlatSlider* getReferenceSlider() const noexcept { return referenceSlider.get(); }

    /** The labels' colour: the keep-maximum row's is dimmed while text values are off. */
    juce::Colour getLabelColour (int row) const noexcept;

    void paint (juce::Graphics&) override;
    void paramChanged (int id, juce::var value) override;

private:
    struct Label
    {
        const char* text;
        juce::Component* control;
        float widthDivisor;
    };

    void onStyleChosen();
    void showStyle (int style);
    bool isDbfsShown() const noexcept { return shownStyle == static_cast<int> (VuMeterStyle::dbfs); }

    QSDW_VuScr& owner;
    Dwis_ParamsManager& params;
    const int referenceId;

    QSDW_SettingsSwitch styleSwitch { 4 };
    QSDW_SettingsSwitch peakHoldToggle { 1 }, rmsToggle { 1 }, textValuesToggle { 1 }, keepMaxToggle { 1 };
    std::unique_ptr<QSDW_FlatSlider> referenceSlider;
    juce::Array<Label> labels;
    int shownStyle = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuScreen_SettingsPanel)
};
