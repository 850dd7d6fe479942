#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "Dialwise/hid/Dwis_HidDeviceManager.h"
#include "Dialwise/hid/HidManagerHolder.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/hid/HidThreadStandIn.h"
#include "tests/Dialwise/hid/SimulatedHidUnit.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using Row = Dwis_MenuBar::DeviceComponent;

/** Stands in for the unit link of a processor: it tells the processor when its unit opened or
    closed, as the link does, and answers no report. */
class LinkStandIn final : public QsdwHidBridgeWrapper
{
public:
    explicit LinkStandIn (Dwis_PluginInstance& p) : processor (p) {}

    void reportReceived (const juce::uint8*, int, juce::HidDevice::Reply&) override {}
    void connectionChanged (bool connected) override { processor.getIsConnectedParameter().setValueFromAnyThread (connected); }
    void setBlocksPaused (bool) override {}
    void setRefreshPassComplete (bool) override {}

private:
    Dwis_PluginInstance& processor;
};

/** Two simulated units behind the real HID manager, two main processors sharing it and an editor
    on the first one. The processors' own attempt timers are stopped: the test makes each attempt. */
class DeviceSelector : public ::testing::Test
{
protected:
    DeviceSelector()
    {
        units.push_back (bus.plug (identity (11)));
        units.push_back (bus.plug (identity (22)));

        HidManagerHolder::setManagerFactory ([this] {
            auto made = std::make_unique<Dwis_HidDeviceManager> (bus.makeBackend(), clock, false);
            manager = made.get();
            return made;
        });
        QsdwHidBridgeWrapper::setFactory ([] (Dwis_PluginInstance& p) { return std::make_unique<LinkStandIn> (p); });

        mine = std::make_unique<qs::test::QuietProcessor>();
        other = std::make_unique<qs::test::QuietProcessor>();
        stopAttempts();
        setNa (*mine, DwisNa::shouldBeConnected, false);
        setNa (*other, DwisNa::shouldBeConnected, false);

        EXPECT_TRUE (qs::test::pumpMessagesUntil ([this] { return manager != nullptr && manager->getDeviceList().size() == 2; }));
        completeProbes();

        editor = std::make_unique<Dwis_PluginEditor> (*mine, mine->getDwisParamsManager(), frames);
        bar().showMenu = [this] (juce::PopupMenu&, juce::Component&) { ++menusShown; };
    }

    ~DeviceSelector() override
    {
        mine->editorBeingDeleted (editor.get());
        editor.reset();
        mine.reset();
        other.reset();
        HidManagerHolder::setManagerFactory ({});
        QsdwHidBridgeWrapper::setFactory ({});
    }

    static qs::test::SimulatedHidUnit::Identity identity (std::uint32_t serial)
    {
        qs::test::SimulatedHidUnit::Identity id;
        id.serial = serial;
        return id;
    }

    static void setNa (Dwis_PluginInstance& p, int id, const juce::var& value) { p.getDwisParamsManager().setNaParam (nullptr, id, value); }
    static bool isConnected (Dwis_PluginInstance& p) { return static_cast<bool> (p.getDwisParamsManager().getNaValue (DwisNa::isConnected)); }

    void stopAttempts()
    {
        mine->stopTimer (Dwis_PluginInstance::hidTimer);
        other->stopTimer (Dwis_PluginInstance::hidTimer);
    }

    void pass()
    {
        clock.advance (0.011);
        hidThread.run ([this] { manager->runPass (0); });
    }

    void completeProbes()
    {
        for (int i = 0; i < 10; ++i)
        {
            for (auto& unit : units)
                unit->sendStatusReport();

            pass();
        }

        qs::test::pumpPendingMessages();
    }

    Dwis_MenuBar& bar() { return editor->getMenuBar(); }

    /** The selector's rows as they would be shown now, with their item ids. */
    std::vector<std::pair<int, Row*>> rows()
    {
        bar().refreshDeviceMenu();
        std::vector<std::pair<int, Row*>> result;

        for (juce::PopupMenu::MenuItemIterator it (*bar().getDeviceMenu()); it.next();)
            result.push_back ({ it.getItem().itemID, dynamic_cast<Row*> (it.getItem().customComponent.get()) });

        return result;
    }

    static bool offersButton (Row& row) { return row.getButton().getParentComponent() == &row && row.getButton().isEnabled(); }

    /** Pixels of the row's text colour when the row is drawn. */
    static int textPixels (Row& row, juce::Colour colour)
    {
        row.setSize (400, 25);
        const auto image = qs::test::renderComponent (row);
        return image.getWidth() * image.getHeight() - qs::test::countPixelsDifferentFrom (image, colour, 40);
    }

    /** Clicks the row's button; its action runs from the message loop. */
    void clickButtonOf (Row& row, const std::function<bool()>& until)
    {
        row.getButton().triggerClick();
        ASSERT_TRUE (qs::test::pumpMessagesUntil (until));
        stopAttempts();
    }

    qs::test::SimulatedHidBus bus;
    qs::platform::ManualEngineClock clock;
    qs::test::HidThreadStandIn hidThread;
    std::vector<std::shared_ptr<qs::test::SimulatedHidUnit>> units;
    Dwis_HidDeviceManager* manager = nullptr;
    std::unique_ptr<Dwis_PluginInstance> mine, other;
    qs::test::ManualFrameSource frames;
    std::unique_ptr<Dwis_PluginEditor> editor;
    int menusShown = 0;
};

} // namespace

TEST_F (DeviceSelector, ListsTwoUnitsByConnectionIdAndLendsAndReleasesOne)
{
    auto& usb = bar().getUsbButton();

    // Two free units: both rows offer CONNECT, in the plain colour; the USB button blinks.
    auto list = rows();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].first, 1); // row numbers, never 0 and never the serial
    EXPECT_EQ (list[1].first, 2);
    EXPECT_EQ (bar().serialOfDeviceItem (1), 11);
    EXPECT_EQ (bar().serialOfDeviceItem (2), 22);
    EXPECT_EQ (bar().serialOfDeviceItem (0), -1);
    EXPECT_EQ (bar().serialOfDeviceItem (3), -1);
    EXPECT_EQ (list[0].second->getText(), "QS Dialwise, connection ID: 11");
    EXPECT_EQ (list[1].second->getText(), "QS Dialwise, connection ID: 22");

    for (auto& [id, row] : list)
    {
        EXPECT_TRUE (offersButton (*row));
        EXPECT_EQ (row->getButton().getButtonText(), "CONNECT");
        EXPECT_FALSE (row->isMine());
        EXPECT_GT (textPixels (*row, juce::Colour (Row::otherColour)), 20);
        EXPECT_EQ (textPixels (*row, juce::Colour (Row::mineColour)), 0);
    }

    EXPECT_TRUE (usb.devicePresent);
    EXPECT_FALSE (usb.connected);
    EXPECT_TRUE (usb.isTimerRunning());

    // CONNECT on unit 22: it is wanted and asked for at once; NA 0 follows once the unit opened.
    clickButtonOf (*list[1].second, [this] { return static_cast<bool> (mine->getDwisParamsManager().getNaValue (DwisNa::shouldBeConnected)); });
    EXPECT_EQ (static_cast<juce::int64> (mine->getDwisParamsManager().getNaValue (DwisNa::connectedDeviceSerial)), 22);
    ASSERT_NE (mine->getBridgeWrapper(), nullptr);
    EXPECT_EQ (manager->getDeviceList()[1].owner, mine->getBridgeWrapper());
    EXPECT_FALSE (isConnected (*mine));
    EXPECT_FALSE (usb.connected);

    pass();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return isConnected (*mine); }));
    EXPECT_TRUE (usb.connected);
    EXPECT_FALSE (usb.isTimerRunning()); // steadily on
    EXPECT_TRUE (usb.getBlinkPhase());

    // The other instance takes unit 11 for itself.
    setNa (*other, DwisNa::connectedDeviceSerial, juce::int64 { 11 });
    setNa (*other, DwisNa::shouldBeConnected, true);
    other->timerCallback (Dwis_PluginInstance::hidTimer);
    stopAttempts();
    pass();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return isConnected (*other); }));

    // Now: unit 11 is lent elsewhere (no button); unit 22 is ours (blue, DISCONNECT).
    list = rows();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_FALSE (offersButton (*list[0].second));
    EXPECT_FALSE (list[0].second->isMine());
    EXPECT_TRUE (offersButton (*list[1].second));
    EXPECT_TRUE (list[1].second->isMine());
    EXPECT_EQ (list[1].second->getButton().getButtonText(), "DISCONNECT");
    EXPECT_GT (textPixels (*list[1].second, juce::Colour (Row::mineColour)), 20);

    // DISCONNECT: no unit is wanted any more; the unit goes back and the USB button blinks again.
    clickButtonOf (*list[1].second, [this] { return ! static_cast<bool> (mine->getDwisParamsManager().getNaValue (DwisNa::shouldBeConnected)); });
    EXPECT_EQ (mine->getBridgeWrapper(), nullptr);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return ! isConnected (*mine); }));
    pass();
    EXPECT_FALSE (usb.connected);
    EXPECT_TRUE (usb.isTimerRunning());
    EXPECT_TRUE (isConnected (*other));
    EXPECT_EQ (bar().getDeviceMenu()->getNumItems(), 0); // emptied after use
}

TEST_F (DeviceSelector, ConnectWhileHoldingAUnitReleasesItFirst)
{
    auto list = rows();
    clickButtonOf (*list[0].second, [this] { return mine->getBridgeWrapper() != nullptr; });
    pass();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return isConnected (*mine); }));
    ASSERT_EQ (manager->getDeviceList()[0].owner, mine->getBridgeWrapper());

    // CONNECT on the other unit gives unit 11 back and asks for unit 22.
    list = rows();
    ASSERT_EQ (list[1].second->getButton().getButtonText(), "CONNECT");
    bar().connectToUnit (22);
    stopAttempts();
    EXPECT_EQ (manager->getDeviceList()[0].owner, nullptr);

    // The attempt made at once still saw the old unit connected (the link reports the close
    // through the message loop); the next tick of the attempt timer takes the new one.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return ! isConnected (*mine); }));
    mine->timerCallback (Dwis_PluginInstance::hidTimer);
    stopAttempts();
    pass();
    pass();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] {
        return mine->getBridgeWrapper() != nullptr && manager->getDeviceList()[1].owner == mine->getBridgeWrapper();
    }));
    EXPECT_EQ (static_cast<juce::int64> (mine->getDwisParamsManager().getNaValue (DwisNa::connectedDeviceSerial)), 22);
}

TEST_F (DeviceSelector, ARowClickedAfterItsBarWentAwayDoesNothing)
{
    auto list = rows();
    auto row = list[0].second; // the menu keeps the row alive while it is shown
    juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> keep (row);

    row->getButton().triggerClick();
    mine->editorBeingDeleted (editor.get());
    editor.reset();
    qs::test::pumpPendingMessages();
    EXPECT_FALSE (static_cast<bool> (mine->getDwisParamsManager().getNaValue (DwisNa::shouldBeConnected)));
    EXPECT_EQ (mine->getBridgeWrapper(), nullptr);

    editor = std::make_unique<Dwis_PluginEditor> (*mine, mine->getDwisParamsManager(), frames);
}
