#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/QSDW_SettingsButton.h"
#include "Dialwise/screens/QSDW_SettingsPanelFrame.h"
#include "Dialwise/widgets/QSDW_BackButton.h"
#include "Dialwise/widgets/QSDW_ConvexButton.h"
#include "Dialwise/widgets/QSDW_EyeButton.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"
#include "Dialwise/widgets/QSDW_WidgetBaseDropTargetComponent.h"

/** Screen type 2 ("sv_metro"): the editor's stand-in for the unit's metronome page. It shows the
    caption "METRO SCREEN" and two indicators of where the metronome's clock comes from: INTERNAL, lit,
    and EXTERNAL, disabled, whose tooltip says why the editor cannot follow the unit's clock. Neither
    reacts to a click. The eye button hides the screen's controls (it writes false to NA 438 "SHOW
    METER CONTROLS", which every screen's controls follow); the gear button opens the screen's gear
    panel over it.

    The indicators, the eye and the gear show exactly while NA 438 is true (looked at again on every
    change of NA 441 "ALWAYS SHOW WIDGET" as well). The screen takes no node channel.

    Message thread only. */
class QSDW_MetroScr final : public Dwis_ScreenInterface,
                            public QSDW_WidgetBaseDropTargetComponent
{
public:
    static constexpr const char* caption = "METRO SCREEN";

    /** The gear panel: "Metro Settings" with one test switch ("A", "B") that writes nothing and starts
        with nothing selected on every new screen. The back button or a press outside the frame
        closes it, at once. */
    class Metro_SettingsPanel final : public QSDW_SettingsPanelFrame
    {
    public:
        explicit Metro_SettingsPanel (QSDW_MetroScr& owner);

        QSDW_BackButton& getBackButton() noexcept { return backButton; }
        QSDW_SettingsSwitch& getTestSwitch() noexcept { return testSwitch; }

        void resized() override;

    private:
        QSDW_BackButton backButton;
        QSDW_SettingsSwitch testSwitch { 2 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Metro_SettingsPanel)
    };

    /** side: 0 left, 1 right (limited to those). */
    QSDW_MetroScr (const QSDW_MeterContext& context, int side);
    ~QSDW_MetroScr() override;

    int getSide() const noexcept { return side; }
    QSDW_ConvexButton& getExternalButton() noexcept { return externalButton; }
    QSDW_ConvexButton& getInternalButton() noexcept { return internalButton; }
    QSDW_EyeButton& getEyeButton() noexcept { return eyeButton; }
    QSDW_SettingsButton& getGearButton() noexcept { return gearButton; }
    Metro_SettingsPanel& getPanel() noexcept { return panel; }

    juce::Component& getScreenComponent() override { return *this; }

    void paint (juce::Graphics&) override;
    void layoutWidget() override;
    void onParameterChanged (int id, juce::var value) override;

private:
    void showControls();

    const int side;
    QSDW_ConvexButton externalButton, internalButton;
    QSDW_EyeButton eyeButton;
    QSDW_SettingsButton gearButton;
    Metro_SettingsPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_MetroScr)
};
