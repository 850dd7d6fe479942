/*
 * Builds the editor's menu bar and keeps its slider, chooser toggle and USB button in step with
 * the NA parameters and the HID device list. A user's action writes a parameter first and then,
 * where needed, calls the editor or the processor. Changes come back through paramChanged and
 * connectionListChanged, which set the controls without notification, so no write echoes. The
 * device popup is rebuilt from a fresh list at each opening, and its rows lead back to
 * connectToUnit and disconnectUnit. The destructor undoes the constructor's registrations before
 * it lets go of the menus.
 */
#include "Dialwise/editor/Dwis_MenuBar.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "Dialwise/hid/HidManagerHolder.h"
#include "Dialwise/kit/SliderRange.h"
#include "Dialwise/kit/ValueText.h"

namespace
{

// NA parameter ids. The chooser's id has a second use as a value: it is written into the hint
// parameter to say whose hint is wanted.
constexpr int isConnectedId = 0;
constexpr int connectedSerialId = 1;
constexpr int shouldBeConnectedId = 2;
constexpr int hintDescriptionId = 11;
constexpr int nonAutomatableHintId = 13;
constexpr int brightnessId = 18;
constexpr int menuBarChooserOpenedId = 468;
constexpr int poweredByDcId = 508;

juce::Path makeChooserShape()
{
    // A panel sliding out under a bar: the chooser's toggle.
    juce::Path p;
    // The three rectangles fill a 12 x 12 square: a bar 3 high, a gap of 1.5, then panels 7.5 high
    // whose widths and gap add up as 5 + 1 + 6 = 12.
    p.addRoundedRectangle (0.0f, 0.0f, 12.0f, 3.0f, 0.8f);
    p.addRoundedRectangle (0.0f, 4.5f, 5.0f, 7.5f, 0.8f);
    p.addRoundedRectangle (6.0f, 4.5f, 6.0f, 7.5f, 0.8f);
    return p;
}

} // namespace

Dwis_MenuBar::Dwis_MenuBar (Dwis_PluginEditor& ed)
    : editor (ed),
      processor (ed.getProcessor()),
      paramsManager (ed.getParamsManager()),
      popupLookAndFeel (juce::QsLookAndFeel::getPopupMenuColourScheme())
{
    // The call returns while the popup is still open, so the menus are members rather than locals
    // of the methods that show them.
    showMenu = [] (juce::PopupMenu& menu, juce::Component& target) {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target));
    };

    chooserButton.setButtonShape (makeChooserShape());

    auto& usb = getUsbButton();
    usb.onMouseEnter = [this] { paramsManager.setNaParam (nullptr, hintDescriptionId, juce::String (usbHintText)); };
    usb.onMouseExit = [this] { paramsManager.setNaParam (nullptr, hintDescriptionId, juce::String()); };

    chooserButton.setClickingTogglesState (true);
    chooserButton.onHintHover = [this] (bool entered) {
        // Writes 468 while the mouse is over the chooser and -1 once it has left.
        paramsManager.setNaParam (nullptr, nonAutomatableHintId, entered ? menuBarChooserOpenedId : -1);
    };
    // JUCE flips the toggle before it calls onClick, so the state read here is already the new
    // one.
    chooserButton.onClick = [this] {
        const auto open = chooserButton.getToggleState();
        paramsManager.setNaParam (&editor, menuBarChooserOpenedId, open);
        editor.setChooserVisible (open, true);
    };
    addAndMakeVisible (chooserButton);

    brightnessSlider.textFromValueFunction = [] (double value) { return juce::String (juce::roundToInt (value)) + " %"; };
    // The parser works on its own copy of the text, from which the number is then read. Text it
    // rejects yields the slider's present value, so a typing error changes nothing.
    brightnessSlider.valueFromTextFunction = [this] (const juce::String& text) {
        auto typed = text;
        return juce::evaluateValueText (typed, "%") ? static_cast<double> (typed.getFloatValue()) : brightnessSlider.getValue();
    };
    brightnessSlider.onValueChange = [this] { applyBrightness (brightnessSlider.getValue()); };
    juce::setupSliderRange (brightnessSlider, Dwis_ParamsManager::getNaRange (brightnessId),
                            static_cast<double> (paramsManager.getNaDefault (brightnessId)));
    addAndMakeVisible (brightnessSlider);

    for (auto* control : getUnusedControls())
        control->setVisible (false);

    // Every id registered here must also stand in the destructor's list, or the manager would keep
    // a listener that no longer exists.
    paramsManager.addNaListener (this, menuBarChooserOpenedId, false);
    paramsManager.addNaListener (this, isConnectedId, true);
    paramsManager.addNaListener (this, poweredByDcId, true);
    paramsManager.addNaListener (this, brightnessId, false);

    processor.juce::CommandManager::addListener (this);
    // Remembered so that the destructor can compare it with the manager current by then. It may be
    // null, in which case the bar counts no device as present.
    hidManager = HidManagerHolder::getManager();

    if (hidManager != nullptr)
        hidManager->addListener (this);

    // Called by hand so that the USB button and the chooser's colours start out right without
    // waiting for a first change.
    connectionListChanged();
    lookAndFeelChanged();
    setSize (100, 25);
    removeUnusedControls();
}

Dwis_MenuBar::~Dwis_MenuBar()
{
    for (const auto id : { menuBarChooserOpenedId, isConnectedId, poweredByDcId, brightnessId })
        paramsManager.removeNaListener (this, id);

    processor.juce::CommandManager::removeListener (this);

    // The manager may have been replaced while the bar lived; only the current one can know the bar.
    if (hidManager != nullptr && HidManagerHolder::getManager() == hidManager)
        hidManager->removeListener (this);

    // A popup of this bar may still be on screen; it must not outlive the items it shows.
    if (deviceMenu != nullptr || versionMenu != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();

    // The menus refer to their look-and-feels, which go after them.
    deviceMenu.reset();
    // Members are destroyed in reverse order of declaration, and both look-and-feels are declared
    // after their menus. Without these explicit resets they would go first.
    versionMenu.reset();
}

std::vector<juce::Component*> Dwis_MenuBar::getUnusedControls()
{
    return { buttons[undoButton], buttons[redoButton], buttons[copyButton], buttons[pasteButton], buttons[resetButton],
             &snapshotLabel, &previousSnapshotButton, &snapshotNumberButton, &nextSnapshotButton };
}

void Dwis_MenuBar::removeUnusedControls()
{
    // Runs again at each resize; removing a component that is no longer a child does nothing. The
    // base still owns the controls.
    for (auto* control : getUnusedControls())
    {
        control->setVisible (false);
        removeChildComponent (control);
    }
}

//==============================================================================
void Dwis_MenuBar::resized()
{
    removeUnusedControls();
    // The base goes first because the positions below are read from its buttons.
    juce::QsMainMenu::resized();

    const int h = getHeight();
    const int a = juce::roundToInt (0.4f * static_cast<float> (h));
    // The reset button is out of sight but still serves as the anchor. At a height of 25, a is 10:
    // the slider starts 110 pixels right of that button, at y 7, and measures 160 x 10.
    brightnessSlider.setBounds (buttons[resetButton]->getRight() + 11 * a, (h - a) / 2, 16 * a, a);
    chooserButton.setBounds (getUsbButton().getX() - h - 10, 0, h, h);
    chooserButton.setContentHeight (0.65f * static_cast<float> (h));
}

void Dwis_MenuBar::lookAndFeelChanged()
{
    chooserButton.setColours (findColours());
    repaint();
    juce::QsMainMenu::lookAndFeelChanged();
}

//==============================================================================
void Dwis_MenuBar::applyBrightness (double value)
{
    // With a cap of 40, a drag to 65 puts the slider back to 40 and stores 40, while 30 is stored
    // as it is. Moving the slider without notification keeps onValueChange from calling this
    // method again.
    if (value > maxBrightness)
    {
        brightnessSlider.setValue (maxBrightness, juce::dontSendNotification);
        paramsManager.setNaParam (this, brightnessId, static_cast<double> (maxBrightness));
        return;
    }

    paramsManager.setNaParam (this, brightnessId, value);
}

void Dwis_MenuBar::paramChanged (int id, juce::var value)
{
    if (id == menuBarChooserOpenedId)
    {
        chooserButton.setToggleState (static_cast<bool> (value), juce::dontSendNotification);
        return;
    }

    if (id != isConnectedId && id != brightnessId && id != poweredByDcId)
        return;

    // The cap depends on two parameters and the slider on a third, so all are read afresh
    // whichever one changed.
    const auto connected = static_cast<bool> (paramsManager.getNaValue (isConnectedId));
    const auto onDc = static_cast<bool> (paramsManager.getNaValue (poweredByDcId));
    // The lower cap holds only for a connected unit that is not on DC power; with no unit
    // connected the full range is open.
    maxBrightness = (onDc || ! connected) ? fullBrightness : usbPoweredMaxBrightness;

    const auto stored = static_cast<double> (paramsManager.getNaValue (brightnessId));
    // Only the display is limited. A stored 80 shows as 40 under the USB cap and as 80 again when
    // the cap rises, because the parameter is not rewritten here.
    brightnessSlider.setValue (juce::jlimit (0.0, static_cast<double> (maxBrightness), stored), juce::dontSendNotification);
    updateUsbButton (connected, getUsbButton().devicePresent);
}

void Dwis_MenuBar::updateUsbButton (bool connected, bool devicePresent)
{
    auto& usb = getUsbButton();

    // A brightness change also ends up here; without this check each one would restart the
    // blinking.
    if (usb.connected == connected && usb.devicePresent == devicePresent)
        return;

    usb.connected = connected;
    usb.devicePresent = devicePresent;
    // The earlier state may have left the timer running, so it is stopped before the phase is
    // fixed.
    usb.stopTimer();
    usb.setBlinkPhase (connected);

    if (! connected && devicePresent)
        usb.startTimer (usb.blinkPeriodMs);
}

void Dwis_MenuBar::connectionListChanged()
{
    auto* manager = HidManagerHolder::getManager();
    const auto present = manager != nullptr && ! manager->getDeviceList().empty();
    // The list says nothing about whether this instance holds a unit, so that flag is passed on
    // unchanged; paramChanged does the reverse.
    updateUsbButton (getUsbButton().connected, present);
}

bool Dwis_MenuBar::handleCommand (juce::QsCommand& command)
{
    if (command.getId() != juce::Identifier ("showDeviceSelector"))
        return false;

    // Closing the selector empties the menu but keeps the object, so this holds only until the
    // menu is first built, whichever way that happened. The command counts as handled in either
    // case.
    if (deviceMenu == nullptr)
        openDeviceSelector();

    return true;
}

//==============================================================================
void Dwis_MenuBar::showVersionPopup()
{
    versionMenu = std::make_unique<juce::PopupMenu>();
    // The item is disabled: it can be read but not chosen.
    versionMenu->addItem (versionItemId, versionText, false, false);
    versionMenu->setLookAndFeel (&popupLookAndFeel);
    showMenu (*versionMenu, getButton (logoButton));
}

void Dwis_MenuBar::refreshDeviceMenu()
{
    const auto* manager = HidManagerHolder::getManager();
    const auto list = manager != nullptr ? manager->getDeviceList() : std::vector<HidDeviceInfo> {};

    if (deviceMenu != nullptr)
    {
        // Emptying the menu instead of replacing it keeps the look-and-feel given to it when it
        // was first built.
        deviceMenu->clear();
    }
    else
    {
        deviceMenu = std::make_unique<juce::PopupMenu>();
        deviceMenuLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (deviceMenuBackground));
        deviceMenuLookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colour (deviceMenuButtonColour));
        deviceMenu->setLookAndFeel (&deviceMenuLookAndFeel);
    }

    deviceRowSerials.clear();
    const void* ownBridge = processor.getBridgeWrapper();

    for (const auto& unit : list)
    {
        const auto isOpen = unit.status == HidDeviceInfo::open;
        // A free unit can be taken, and an open one given back only by the instance that holds it.
        // The null check keeps an instance without a bridge from matching an open unit whose owner
        // is null.
        const auto canAct = unit.status == HidDeviceInfo::available
                            || (isOpen && ownBridge != nullptr && unit.owner == ownBridge);

        // Item ids are row numbers from 1: JUCE reserves 0, and serials need not fit an int.
        deviceRowSerials.push_back (unit.serial);
        // The serial is added first, so the size is already this row's id: 1 for the first row.
        deviceMenu->addCustomItem (static_cast<int> (deviceRowSerials.size()),
                                   std::make_unique<DeviceComponent> (*this, unit.serial, isOpen, canAct), nullptr, {});
    }
}

juce::int64 Dwis_MenuBar::serialOfDeviceItem (int itemId) const
{
    // With two rows, id 2 gives the second serial, while 0, JUCE's result for a dismissed menu,
    // and 3 give -1.
    return itemId >= 1 && itemId <= static_cast<int> (deviceRowSerials.size())
               ? deviceRowSerials[static_cast<size_t> (itemId - 1)]
               : -1;
}

void Dwis_MenuBar::openDeviceSelector()
{
    refreshDeviceMenu();
    showMenu (*deviceMenu, getUsbButton());
}

void Dwis_MenuBar::closeDeviceSelector()
{
    // This closes every open JUCE popup, not just the selector. The rows are cleared afterwards,
    // so old item ids no longer lead to a serial.
    juce::PopupMenu::dismissAllActiveMenus();

    if (deviceMenu != nullptr)
        deviceMenu->clear();

    deviceRowSerials.clear();
}

void Dwis_MenuBar::connectToUnit (juce::int64 serial)
{
    // Both wishes are stored before the processor is called, so its HID timer step, run by hand
    // below instead of at its next tick, finds the new serial.
    paramsManager.setNaParam (nullptr, shouldBeConnectedId, true);
    paramsManager.setNaParam (nullptr, connectedSerialId, serial);

    if (static_cast<bool> (paramsManager.getNaValue (isConnectedId)))
        processor.releaseHidDevice();

    processor.timerCallback (Dwis_PluginInstance::hidTimer);
    closeDeviceSelector();
}

void Dwis_MenuBar::disconnectUnit()
{
    // Withdrawn before the unit is released; the stored serial keeps its last value.
    paramsManager.setNaParam (nullptr, shouldBeConnectedId, false);
    processor.releaseHidDevice();
    closeDeviceSelector();
}

//==============================================================================
Dwis_MenuBar::DeviceComponent::DeviceComponent (Dwis_MenuBar& bar, juce::int64 unitId, bool isOpen, bool canAct)
    : juce::PopupMenu::CustomComponent (false),
      id (unitId),
      mine (canAct && isOpen),
      button (isOpen ? "DISCONNECT" : "CONNECT")
{
    // An open unit that may be acted on is one this instance holds, which is what mine records. A
    // unit held elsewhere gets the text alone.
    if (canAct)
        addAndMakeVisible (button);

    button.setEnabled (canAct);

    // The row lives inside the popup that the action closes: act from the message loop, and only
    // when the bar is still there.
    button.onClick = [safeBar = juce::Component::SafePointer<Dwis_MenuBar> (&bar), unitId, isOpen] {
        // The row may be gone when this runs, so serial and state are captured by value. The state
        // is the one the row was built with.
        juce::MessageManager::callAsync ([safeBar, unitId, isOpen] {
            if (safeBar == nullptr)
                return;

            if (isOpen)
                safeBar->disconnectUnit();
            else
                safeBar->connectToUnit (unitId);
        });
    };
}

juce::String Dwis_MenuBar::DeviceComponent::getText() const
{
    return "QS Dialwise, connection ID: " + juce::String (id);
}

void Dwis_MenuBar::DeviceComponent::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    if (isItemHighlighted())
    {
        juce::ColourGradient gradient (juce::Colour (0xFF1E1E1E), 0.0f, 2.0f, juce::Colour (0xFF414141), 0.0f, h - 2.0f, false);
        gradient.addColour (0.5, juce::Colour (0xFF282828));
        g.setGradientFill (gradient);
        g.fillRect (0.0f, 2.0f, w, h - 4.0f);
    }

    g.setFont (15.0f);
    g.setColour (juce::Colour (mine ? mineColour : otherColour));
    g.drawText (getText(), juce::Rectangle<int> (10, 0, getWidth() - 10, getHeight()), juce::Justification::centredLeft, true);
}

void Dwis_MenuBar::DeviceComponent::resized()
{
    // In a row of 400 x 25 the button spans x 320 to 398 and y 2 to 23, the same height as the
    // highlight band.
    button.setBounds (getWidth() - 80, 2, 78, getHeight() - 4);
}

void Dwis_MenuBar::DeviceComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 400;
    idealHeight = 25;
}
