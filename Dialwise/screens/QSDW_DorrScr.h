#pragma once

#include "Dialwise/screens/ColourSwatchWithListener.h"
#include "Dialwise/screens/QSDW_MeterScreen.h"
#include "Dialwise/widgets/QSDW_ConvexButton.h"
#include "Dialwise/widgets/QSDW_DorroughComponent.h"
#include "Dialwise/widgets/QSDW_FlatSlider.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"

#include <array>

/** The Dorrough screen (screen type 15, "sv_dorr") of one side: the LED display of the node channel
    assigned to the side's Dorrough meter (NA 436 + side, dropped on the screen; its name always
    shows), and under it the scale type buttons ("40A" .. "280-E", NA 359 + side), the peak hold
    time buttons ("0 sec.", "3 sec.", "inf.", NA 505), a RESET button that releases the held peaks
    (NA 507 flips at every press) and the reference level slider (NA 506, -20..+20 dB). The hold
    time, the reference level and the reset are shared by both sides.

    The sliding settings panel ("Dorrough") offers the type, the hold time, the reference level and
    the meter colour (NA 357 + side, picked in the editor's colour picker).

    Every control writes its parameter and shows what the parameter holds, whoever wrote it.
    Message thread only. */
class QSDW_DorrScr final : public QSDW_MeterScreen
{
public:
    static constexpr int holdTimeId = 505;
    static constexpr int referenceLevelId = 506;
    static constexpr int peakResetId = 507;
    static constexpr int numTypes = 5;
    static constexpr int numHoldTimes = 3;

    /** The settings panel: type, peak hold time, reference level and colour. */
    class SettingsPanel final : public QSDW_ScreenSettingsPanel,
                                public ColourSwatchWithListener
    {
    public:
        explicit SettingsPanel (QSDW_DorrScr& screen);
        ~SettingsPanel() override;

        QSDW_SettingsSwitch& getTypeSwitch() noexcept { return *typeSwitch; }
        QSDW_SettingsSwitch& getHoldSwitch() noexcept { return *holdSwitch; }
        QSDW_FlatSlider& getReferenceSlider() noexcept { return referenceSlider; }
        DwisColourPicker::ColourSwatchButton& getColourSwatch() noexcept { return swatch; }

        void paramChanged (int id, juce::var value) override;

        /** The picker's colour: shown and written (RGB, alpha 0) when it differs from the shown one. */
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    private:
        void showColour (juce::uint32 argb);

        QSDW_DorrScr& screen;
        const int colourId;
        QSDW_SettingsSwitch* typeSwitch = nullptr;
        QSDW_SettingsSwitch* holdSwitch = nullptr;
        QSDW_FlatSlider referenceSlider { "" };
    };

    /** side: 0 left, anything else right. */
    QSDW_DorrScr (const QSDW_MeterContext& context, int side);
    ~QSDW_DorrScr() override;

    QSDW_DorroughComponent& getDisplay() noexcept { return display; }
    QSDW_ConvexButton& getTypeButton (int type) noexcept { return typeButtons[static_cast<size_t> (type)]; }
    QSDW_ConvexButton& getHoldButton (int hold) noexcept { return holdButtons[static_cast<size_t> (hold)]; }
    QSDW_ConvexButton& getResetButton() noexcept { return resetButton; }
    QSDW_FlatSlider& getReferenceSlider() noexcept { return refSlider; }
    juce::Label& getTypeLabel() noexcept { return typeLabel; }
    juce::Label& getHoldLabel() noexcept { return holdLabel; }
    juce::Label& getReferenceLabel() noexcept { return refLabel; }
    SettingsPanel& getPanel() noexcept { return panel; }

    void onMeterParamChanged (int id, const juce::var& value) override;

private:
    void layOutScreen() override;

    const int nameId, colourId, typeId;
    QSDW_DorroughComponent display;
    juce::Label typeLabel, holdLabel, refLabel;
    std::array<QSDW_ConvexButton, numTypes> typeButtons;
    std::array<QSDW_ConvexButton, numHoldTimes> holdButtons;
    QSDW_ConvexButton resetButton;
    QSDW_FlatSlider refSlider { "" };
    SettingsPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_DorrScr)
};
