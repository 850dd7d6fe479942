#pragma once

#include "shared/kit/MenuBarButton.h"
#include "shared/kit/QsColourScheme.h"
#include "shared/kit/Qs_ComponentWithHint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{

/** The menu bar base of both editors: a strip across the top that owns seven buttons (logo, undo,
    redo, "Copy", "Paste", "Reset", USB) and a snapshot navigator ("Snapshot:" label, previous arrow,
    snapshot number, next arrow). It lays every control out from the bar's height, paints a vertical
    gradient from the look-and-feel's kit colours, and leaves the version popup, its result and the
    device selector to derived bars.

    The base gives only the logo (version popup), the USB button (device selector) and the navigator
    an action; derived bars attach the rest, may replace any click action and may take any child out
    of view. Message thread. */
class QsMainMenu : public Component
{
public:
    /** Indices into `buttons`. */
    enum ButtonIndex
    {
        logoButton = 0,
        undoButton = 1,
        redoButton = 2,
        copyButton = 3,
        pasteButton = 4,
        resetButton = 5,
        usbButton = 6,
        numButtons = 7
    };

    /** Highest snapshot index the navigator reaches (32 snapshots). */
    static constexpr int lastSnapshotIndex = 31;

    /** Colours of a bar whose look-and-feel is not the kit's. */
    static QsColourScheme getDefaultColours();

    QsMainMenu();
    ~QsMainMenu() override;

    /** Called with the new snapshot index (0..31) after every previous or next click. */
    std::function<void (int)> onSnapshotChanged;

    /** Called when the "Snapshot:" label is clicked. */
    std::function<void()> onSnapshotLabelClicked;

    /** The logo's action. Does nothing here. */
    virtual void showVersionPopup() {}

    /** What a derived bar does with the version popup's result. Does nothing here. */
    virtual void handleVersionPopupResult (int result) { ignoreUnused (result); }

    /** The USB button's action. Does nothing here. */
    virtual void openDeviceSelector() {}

    /** Takes the kit colours of a `QsLookAndFeel` in use (the defaults otherwise) for the background
        and hands them to every button and navigator control; repaints. */
    void lookAndFeelChanged() override;

    /** Gradient from backgroundTop to backgroundBottom, black line along the bottom edge. */
    void paint (Graphics& g) override;

    /** Lays every control out from the bar's height (also the ones a derived bar took out of view). */
    void resized() override;

    MenuBarButton& getButton (int index) const { return *buttons[index]; }
    MenuBarUsbButton& getUsbButton() const noexcept { return *usb; }

    Colour getBackgroundTop() const noexcept { return backgroundTop; }
    Colour getBackgroundBottom() const noexcept { return backgroundBottom; }

    int getSnapshotIndex() const noexcept { return snapshotIndex; }

    /** The kit colours this bar took last. */
    const QsColourScheme& getColours() const noexcept { return colours; }

protected:
    OwnedArray<MenuBarButton> buttons;

    Qs_ComponentWithHint<MenuBarTextButton> snapshotLabel;
    Qs_ComponentWithHint<MenuBarShapeButton> previousSnapshotButton;
    Qs_ComponentWithHint<MenuBarTextButton> snapshotNumberButton;
    Qs_ComponentWithHint<MenuBarShapeButton> nextSnapshotButton;

    /** The kit colours of the bar's look-and-feel, or the defaults. */
    QsColourScheme findColours() const;

private:
    void stepSnapshot (int delta);

    Colour backgroundTop, backgroundBottom;
    QsColourScheme colours;
    MenuBarUsbButton* usb = nullptr;
    int snapshotIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsMainMenu)
};

} // namespace juce
