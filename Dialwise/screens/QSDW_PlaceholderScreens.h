#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/QSDW_ScreenSettingsPanel.h"
#include "Dialwise/screens/QSDW_SettingsButton.h"
#include "Dialwise/widgets/QSDW_BackButton.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"

class Dwis_ParamsManager;

/** The screens of the unit that have no live content in the editor (intro, message, service): the
    screen's name in large letters and the gear button, which opens a gear settings panel with one
    test switch ("A", "B"). The switch writes nothing and nothing follows it; it keeps its position
    while the screen exists. The panel closes by its back button or a press outside its content. A
    gear press while the screen's input is blocked opens nothing.

    Message thread only. */
class QSDW_PlaceholderScreen : public juce::Component,
                               public Dwis_ScreenInterface
{
public:
    /** The gear panel of a placeholder screen: its title, the test switch row and the back button. */
    class TestSwitchPanel final : public QSDW_ScreenSettingsPanel
    {
    public:
        TestSwitchPanel (QSDW_PlaceholderScreen& owner, Dwis_ParamsManager& params, const juce::String& title,
                         const juce::String& rowLabel, GearLook look, int rowLabelX);

        QSDW_BackButton& getBackButton() noexcept { return backButton; }
        QSDW_SettingsSwitch& getTestSwitch() noexcept { return testSwitch; }

        void resized() override;

    private:
        QSDW_BackButton backButton;
        QSDW_SettingsSwitch testSwitch { 2 };
    };

    juce::Component& getScreenComponent() override { return *this; }

    const juce::String& getScreenText() const noexcept { return screenText; }
    QSDW_SettingsButton& getGearButton() noexcept { return gearButton; }
    TestSwitchPanel& getPanel() noexcept { return panel; }

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    struct Texts
    {
        const char* screen;
        const char* panelTitle;
        const char* rowLabel;
    };

    QSDW_PlaceholderScreen (Dwis_ParamsManager& params, int screenType, Texts texts, QSDW_ScreenSettingsPanel::GearLook look,
                            int rowLabelX);

private:
    void openPanel();

    const juce::String screenText;
    QSDW_SettingsButton gearButton;
    TestSwitchPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_PlaceholderScreen)
};

/** Screen type 0 ("sv_intro"): "INTRO SCREEN", its panel painted like the sliding panels. */
class QSDW_IntroScr final : public QSDW_PlaceholderScreen
{
public:
    using Intro_SettingsPanel = TestSwitchPanel;

    /** side: 0 left, 1 right (limited to those). */
    QSDW_IntroScr (Dwis_ParamsManager& params, int side);

    int getSide() const noexcept { return side; }

private:
    const int side;
};

/** Screen type 16 ("sv_msg"): "MESSAGE SCREEN", its panel a flat veil. */
class QSDW_MsgScr final : public QSDW_PlaceholderScreen
{
public:
    using Msg_SettingsPanel = TestSwitchPanel;

    explicit QSDW_MsgScr (Dwis_ParamsManager& params);
};

/** Screen type 17 ("sv_service"): "SERVICE SCREEN", its panel a flat veil. */
class QSDW_ServiceScr final : public QSDW_PlaceholderScreen
{
public:
    using Service_SettingsPanel = TestSwitchPanel;

    explicit QSDW_ServiceScr (Dwis_ParamsManager& params);
};
