#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/QSDW_ScreenSettingsPanel.h"
#include "Dialwise/widgets/QSDW_ClockComponent.h"
#include "Dialwise/widgets/QSDW_ConvexButton.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "Dialwise/widgets/QsTimePicker.h"
#include "framework/params/QsParamsManager.h"
#include "shared/kit/DwisColourPicker.h"
#include "shared/kit/QsVBlankComponentAnimator.h"

#include <cstdint>
#include <functional>

class Dwis_ParamsManager;

/** Screen type 1 ("sv_clock"): the clock face (the local time of day and the session timer that the
    clock processor keeps in NA 19, 20 and 23), a button that starts and stops the session timer
    (NA 396 "CLOCK STOPPER START", which it also follows: another screen or a restored state sets its
    state and caption) and one that resets it (every click flips NA 397 "CLOCK STOPPER RESET"; the
    clock processor resets on any change).

    Its sliding settings panel sets the session's length (NA 499), how long before its end the alarm
    comes (NA 500, in steps of 5 minutes), 12- or 24-hour time (NA 498) and the two clock colours
    (NA 21, 22) through the editor's colour picker.

    Message thread only. */
class QSDW_ClockScr final : public Dwis_ScreenInterface,
                            public juce::Component,
                            private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr const char* startCaption = "START TIMER";
    static constexpr const char* stopCaption = "STOP TIMER";
    static constexpr const char* resetCaption = "RESET TIMER";

    /** The clock screen's settings: "Clock & Timer", with the rows "Duration of the session",
        "Alarm before session end" (time pickers), "Clock format" (12h / 24h) and "Clock colour",
        "Alarm colour" (colour chips). Its content ends 20 pixels below the last row. */
    class Clock_SettingsPanel final : public QSDW_ScreenSettingsPanel
    {
    public:
        /** A colour chip bound to a colour parameter: it shows the parameter's colour (opaque) and opens
            the editor's colour picker on a press; every colour picked is written to the parameter as
            0x00RRGGBB, repeats included. It leaves the picker when it goes. */
        class ColourSwatchButton final : public juce::Component,
                                         public DwisColourPicker::Listener
        {
        public:
            ColourSwatchButton (juce::QsParamsManager& params, int naId);

            /** Called on a press of the chip. */
            std::function<void()> onClick = [] {};

            int getNaId() const noexcept { return naId; }

            /** ARGB, opaque: the colour shown. */
            std::uint32_t getCurrentColour() const noexcept { return currentColour; }
            DwisColourPicker::ColourSwatchButton& getChip() noexcept { return chip; }

            /** Shows the colour (made opaque) without writing it. */
            void showColour (juce::Colour colour);

            void resized() override;
            void changeListenerCallback (juce::ChangeBroadcaster* source) override;

        private:
            DwisColourPicker::ColourSwatchButton chip;
            const int naId;
            juce::QsParamsManager& params;
            std::uint32_t currentColour = 0xFF000000;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourSwatchButton)
        };

        Clock_SettingsPanel (QSDW_ClockScr& owner, const QSDW_MeterContext& context);

        juce::QsTimePicker& getDurationPicker() noexcept { return durationPicker; }
        juce::QsTimePicker& getAlarmPicker() noexcept { return alarmPicker; }
        QSDW_SettingsSwitch& getFormatSwitch() noexcept { return *formatSwitch; }
        ColourSwatchButton& getClockColourSwatch() noexcept { return clockColourSwatch; }
        ColourSwatchButton& getAlarmColourSwatch() noexcept { return alarmColourSwatch; }

        void paramChanged (int id, juce::var value) override;
        void resized() override;

    private:
        void openColourPicker (ColourSwatchButton& swatch);

        QSDW_MeterContext::OpenColourPicker openPicker;
        juce::QsTimePicker durationPicker, alarmPicker;
        QSDW_SettingsSwitch* formatSwitch = nullptr;
        ColourSwatchButton clockColourSwatch, alarmColourSwatch;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Clock_SettingsPanel)
    };

    /** side: 0 left, 1 right. The panel slides on the context's frames. */
    QSDW_ClockScr (const QSDW_MeterContext& context, int side);
    ~QSDW_ClockScr() override;

    int getSide() const noexcept { return side; }
    QSDW_ClockComponent& getClockComponent() noexcept { return clockComponent; }
    QSDW_ConvexButton& getStartStopButton() noexcept { return startStopButton; }
    QSDW_ConvexButton& getResetButton() noexcept { return resetButton; }
    Clock_SettingsPanel& getPanel() noexcept { return panel; }
    juce::QsVBlankComponentAnimator& getPanelAnimator() noexcept { return panelAnimator; }

    //==============================================================================
    void showSettingsPanel (bool show) override;
    juce::Component* getSettingsPanel() override { return &panel; }
    bool hasSettingsPanel() const override { return true; }
    juce::Component& getScreenComponent() override { return *this; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void paramChanged (int id, juce::var value) override;
    void showStopperState (bool running);

    const int side;
    Dwis_ParamsManager& params;
    QSDW_ClockComponent clockComponent;
    QSDW_ConvexButton startStopButton, resetButton;
    juce::QsVBlankComponentAnimator panelAnimator; // before the panel, which slides on it until it goes
    Clock_SettingsPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_ClockScr)
};
