#pragma once

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/hid/Dwis_HidManager.h"
#include "Dialwise/kit/QsStdLinearSlider.h"
#include "framework/commands/CommandListener.h"
#include "shared/kit/PopupMenu_LAF.h"
#include "shared/kit/QsMainMenu.h"

#include <functional>
#include <memory>
#include <vector>

class Dwis_PluginEditor;
class Dwis_PluginInstance;

/** The main editor's menu bar: the logo (version popup), the screen-brightness slider "BRIGHT", the
    chooser toggle and the USB button, which opens the device selector and shows whether this
    instance holds a unit (steady), units are plugged in but none is held here (blinking) or none is
    plugged in (steady off). The base's undo, redo, Copy, Paste, Reset and snapshot navigator take no
    part: they are hidden and kept out of the bar's children.

    The bar writes NA parameters and asks the processor to take or give back a unit; it never talks
    to the hardware. Message thread only (the HID manager calls connectionListChanged there). */
class Dwis_MenuBar : public juce::QsMainMenu,
                     public juce::QsParamsManager::AutomatableParamListener,
                     public juce::QsParamsManager::NonAutomatableParamListener,
                     public Dwis_HidManager::ConnectionListListener,
                     public juce::CommandListener
{
public:
    class DeviceComponent;

    static constexpr int versionItemId = 100;
    static constexpr const char* versionText = "Plugin version: 1.0.4 build-11-30";
    static constexpr const char* usbHintText = "Here you can choose which one of your Dialwises hardware you want to connect to.";
    static constexpr juce::uint32 deviceMenuBackground = 0xFF303030;
    static constexpr juce::uint32 deviceMenuButtonColour = 0xFF1E1E1E;

    /** Brightness cap while a unit runs on USB power, and without a cap. */
    static constexpr float usbPoweredMaxBrightness = 40.0f;
    static constexpr float fullBrightness = 100.0f;

    explicit Dwis_MenuBar (Dwis_PluginEditor& editor);
    ~Dwis_MenuBar() override;

    /** How the bar shows its popup menus; JUCE's asynchronous popup by default. Tests put a recorder
        here where no display is available. */
    std::function<void (juce::PopupMenu& menu, juce::Component& target)> showMenu;

    void showVersionPopup() override;

    /** Builds the selector from a fresh device list and shows it under the USB button. */
    void openDeviceSelector() override;

    /** Rebuilds the selector's rows from the HID manager's device list, one row per unit, each item
        id the row number + 1. */
    void refreshDeviceMenu();

    /** The unit serial of a selector item id; -1 for an id that names no row. */
    juce::int64 serialOfDeviceItem (int itemId) const;

    /** CONNECT: remembers the unit as the one wanted, gives back the unit held now and lets the
        processor try to take the chosen one at once; closes the selector. */
    void connectToUnit (juce::int64 serial);

    /** DISCONNECT: no unit is wanted any more; the processor gives its unit back; closes the
        selector. */
    void disconnectUnit();

    void paramChanged (int id, juce::var value) override;
    void valueChanged (int, float) override {}
    void gestureChanged (int, bool) override {}

    /** Consumes "showDeviceSelector" and opens the selector the first time only. */
    bool handleCommand (juce::QsCommand& command) override;

    void connectionListChanged() override;

    void lookAndFeelChanged() override;
    void resized() override;

    juce::QsStdLinearSlider& getBrightnessSlider() noexcept { return brightnessSlider; }
    juce::MenuBarShapeButton& getChooserButton() noexcept { return chooserButton; }
    float getMaxBrightness() const noexcept { return maxBrightness; }
    juce::PopupMenu* getVersionMenu() const noexcept { return versionMenu.get(); }
    juce::PopupMenu* getDeviceMenu() const noexcept { return deviceMenu.get(); }
    juce::LookAndFeel_V4& getDeviceMenuLookAndFeel() noexcept { return deviceMenuLookAndFeel; }

    /** The base's controls the main editor does not use. */
    std::vector<juce::Component*> getUnusedControls();

private:
    void removeUnusedControls();
    void applyBrightness (double value);
    void updateUsbButton (bool connected, bool devicePresent);
    void closeDeviceSelector();

    Dwis_PluginEditor& editor;
    Dwis_PluginInstance& processor;
    Dwis_ParamsManager& paramsManager;
    float maxBrightness = usbPoweredMaxBrightness;
    std::unique_ptr<juce::PopupMenu> deviceMenu;
    juce::LookAndFeel_V4 deviceMenuLookAndFeel;
    std::vector<juce::int64> deviceRowSerials; // item id - 1 -> unit serial
    std::unique_ptr<juce::PopupMenu> versionMenu;
    juce::PopupMenu_LAF popupLookAndFeel;
    juce::QsStdLinearSlider brightnessSlider { "BRIGHT", true };
    juce::Qs_ComponentWithHint<juce::MenuBarShapeButton> chooserButton;
    Dwis_HidManager* hidManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_MenuBar)
};

//==============================================================================
/** One row of the device selector: "QS Dialwise, connection ID: <id>" (blue when this instance holds
    the unit) and a CONNECT or DISCONNECT button when this instance may act on the unit. Clicking the
    row itself does nothing; the button's action runs from the message loop, after the click, so the
    popup that holds the row is never closed from inside its own event. */
class Dwis_MenuBar::DeviceComponent : public juce::PopupMenu::CustomComponent
{
public:
    static constexpr juce::uint32 mineColour = 0xFF0092FF;
    static constexpr juce::uint32 otherColour = 0xFFB3B6BD;

    DeviceComponent (Dwis_MenuBar& bar, juce::int64 id, bool isOpen, bool canAct);

    juce::int64 getId() const noexcept { return id; }
    bool isMine() const noexcept { return mine; }
    juce::TextButton& getButton() noexcept { return button; }
    juce::String getText() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    const juce::int64 id;
    const bool mine;
    juce::TextButton button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceComponent)
};
