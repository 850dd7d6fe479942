/*
 * Tests the clock screen and its settings panel in three surroundings: built alone by the screen
 * factory, placed in a screen view with its settings tab, and shown in a real editor with the
 * colour picker. Most tests go one of two ways: they write a parameter and check what the controls
 * show, or they operate a control and read the parameter back. Clicks and picks travel as
 * messages, so the queue has to be pumped before a result is read. Slides of the panel likewise
 * need frames and a call of the animator's timer before its position means anything.
 */
#include "Dialwise/screens/QSDW_ClockScr.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/screens/Dwis_ScreenView.h"
#include "shared/kit/DwisColourPickerWindow.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace
{

// The tests below address these three settings by number; the other parameters go by their names
// in DwisNa.
constexpr int clockScrTestColourId = 21;
constexpr int clockScrTestAlarmColourId = 22;
constexpr int clockScrTestFormatId = 498;

/** A press as JUCE delivers it: to the component found under the point. */
void clockScrTestPressAt (juce::Component& parent, juce::Point<int> point)
{
    auto* target = parent.getComponentAt (point);
    // A failed assertion returns from this helper only, so the calling test goes on and its next
    // expectation fails as well. A hidden parent also ends here, since getComponentAt finds
    // nothing in an invisible component.
    ASSERT_NE (target, nullptr);
    const auto local = target->getLocalPoint (&parent, point).toFloat();
    target->mouseDown (qs::test::makeMouseEvent (*target, local));
    target->mouseUp (qs::test::makeMouseEvent (*target, local));
}

void clockScrTestClick (juce::Button& button)
{
    // The click is posted as a message; pumping the queue runs the button's handlers before the
    // caller checks anything.
    button.triggerClick();
    qs::test::pumpPendingMessages();
}

/** Counts the writes of one NA id (every listener hears every write, repeats included). */
struct ClockScrTestWrites final : public juce::QsParamsManager::NonAutomatableParamListener
{
    ClockScrTestWrites (juce::QsParamsManager& p, int naId) : params (p), id (naId) { params.addNaListener (this, id, true); }
    // Must use the id it was registered with. The manager has to outlive this object, which keeps
    // only a reference to it.
    ~ClockScrTestWrites() override { params.removeNaListener (this, id); }
    void paramChanged (int, juce::var) override { ++count; }

    juce::QsParamsManager& params;
    const int id;
    int count = 0;
};

// GoogleTest makes a new fixture for each test, so parameters set in one test do not reach the
// next.
class ClockScreen : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    // Makes the screen through the factory and hands it over as its concrete type, at the 800 by
    // 480 size the expected coordinates are based on. If the factory gives another type, the
    // failure is recorded and the result is null.
    std::unique_ptr<QSDW_ClockScr> build (int side = 0)
    {
        auto screen = createScreen (1, side, context());
        auto* clock = dynamic_cast<QSDW_ClockScr*> (screen.get());

        if (clock == nullptr)
        {
            ADD_FAILURE() << "type 1 builds no clock screen";
            return {};
        }

        // Ownership moves to the typed pointer, so the first one must let go or the screen would
        // be deleted twice. On the failure path above it has not let go and still deletes whatever
        // was built.
        screen.release();
        std::unique_ptr<QSDW_ClockScr> owned (clock);
        owned->setBounds (0, 0, 800, 480);
        return owned;
    }

    int naInt (int id) { return juce::QsParamsManager::naValueAsInt (na (id)); }
};

TEST_F (ClockScreen, IsBuiltForTypeOneOnEitherSideWithItsFaceTwoButtonsAndAHiddenSlidingPanel)
{
    for (const auto side : { 0, 1 })
    {
        const auto screen = build (side);
        ASSERT_NE (screen, nullptr);

        EXPECT_EQ (screen->getScreenType(), 1);
        EXPECT_EQ (screen->getClockComponent().getSide(), side);
        EXPECT_TRUE (screen->hasSettingsPanel());
        EXPECT_EQ (screen->getSettingsPanel(), &screen->getPanel());
        EXPECT_EQ (&screen->getScreenComponent(), screen.get());

        EXPECT_EQ (screen->getClockComponent().getBounds(), juce::Rectangle<int> (20, 90, 760, 370));
        auto& start = screen->getStartStopButton();
        auto& reset = screen->getResetButton();
        // The two buttons lie symmetrically on the 800 pixel width: 258 pixels are free on the
        // left, and 417 + 125 = 542 leaves 258 on the right.
        EXPECT_EQ (start.getBounds(), juce::Rectangle<int> (258, 17, 125, 64));
        EXPECT_EQ (reset.getBounds(), juce::Rectangle<int> (417, 17, 125, 64));
        EXPECT_EQ (start.getName(), "START TIMER");
        EXPECT_TRUE (start.getClickingTogglesState());
        EXPECT_FALSE (start.getToggleState());
        EXPECT_TRUE (start.getTooltip().startsWith ("Because relationship between channels"));
        EXPECT_EQ (reset.getName(), "RESET TIMER");
        EXPECT_EQ (reset.getTitle(), "Internal button");
        EXPECT_FALSE (reset.getClickingTogglesState());

        auto& panel = screen->getPanel();
        EXPECT_TRUE (panel.isSliding());
        EXPECT_FALSE (panel.isVisible());
        // Parked at x = -801 with a width of 800, the panel ends one pixel left of the screen.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (-801, 0, 800, 480));
        EXPECT_EQ (panel.getPanelTitle(), "Clock & Timer");
    }
}

TEST_F (ClockScreen, TheStartButtonWritesTheStopperAndFollowsItFromElsewhere)
{
    // A stopper already running when the screen is built.
    setNa (DwisNa::clockStopperStart, true);
    const auto screen = build();
    auto& button = screen->getStartStopButton();
    // The parameter was set before the screen existed, so the button must have read it while being
    // built, not from a change notice.
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getName(), "STOP TIMER");

    clockScrTestClick (button);
    EXPECT_FALSE (static_cast<bool> (na (DwisNa::clockStopperStart)));
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getName(), "START TIMER");

    clockScrTestClick (button);
    EXPECT_TRUE (static_cast<bool> (na (DwisNa::clockStopperStart)));
    EXPECT_EQ (button.getName(), "STOP TIMER");

    // The other side's screen, a snapshot or a restored state stops it.
    setNa (DwisNa::clockStopperStart, false);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getName(), "START TIMER");
    setNa (DwisNa::clockStopperStart, false);
}

TEST_F (ClockScreen, EveryResetClickFlipsTheResetParameterAndTheSessionStartsAgain)
{
    const auto screen = build();

    // The reset parameter is flipped, not pulsed: three clicks leave it true, false, true. It is
    // the change that counts, so a click that wrote a constant would go unheard the second time.
    for (const auto expected : { true, false, true })
    {
        // A fresh non-zero count in each round makes the zero below the work of this click and not
        // of an earlier one.
        setNa (DwisNa::clockCounter, 125);
        clockScrTestClick (screen->getResetButton());
        EXPECT_EQ (static_cast<bool> (na (DwisNa::clockStopperReset)), expected);
        EXPECT_EQ (naInt (DwisNa::clockCounter), 0) << "the clock processor heard the change";
        EXPECT_FALSE (screen->getResetButton().getToggleState());
    }
}

TEST_F (ClockScreen, ThePanelRowsLieOnTheirGridAndItsContentEnds20PixelsBelowTheLast)
{
    const auto screen = build();
    auto& panel = screen->getPanel();
    // Brings the panel from its parked place off the screen to where it lies once it has slid in.
    panel.setBounds (0, 0, 800, 480);

    EXPECT_EQ (panel.getDurationPicker().getBounds(), juce::Rectangle<int> (510, 110, 100, 40));
    EXPECT_EQ (panel.getAlarmPicker().getBounds(), juce::Rectangle<int> (510, 160, 100, 40));
    EXPECT_EQ (panel.getFormatSwitch().getBounds(), juce::Rectangle<int> (510, 210, 100, 40));
    EXPECT_EQ (panel.getClockColourSwatch().getBounds(), juce::Rectangle<int> (550, 260, 50, 40));
    EXPECT_EQ (panel.getAlarmColourSwatch().getBounds(), juce::Rectangle<int> (550, 310, 50, 40));
    EXPECT_EQ (panel.getClockColourSwatch().getChip().getBounds(), juce::Rectangle<int> (0, 0, 50, 40));
    // The rows are 50 pixels apart from y = 110. The last one ends at 310 + 40 = 350, and the
    // content area at 10 + 360 = 370, which gives the 20 pixels.
    EXPECT_EQ (panel.getContentArea(), juce::Rectangle<float> (170.0f, 10.0f, 460.0f, 360.0f));
    EXPECT_EQ (panel.getFormatSwitch().optionTexts, juce::StringArray ({ "12h", "24h" }));
    EXPECT_EQ (panel.getDurationPicker().getMinuteStep(), 1);
    EXPECT_EQ (panel.getAlarmPicker().getMinuteStep(), 5);
}

TEST_F (ClockScreen, ThePanelShowsWhatItsParametersHoldWhateverTheStoreGives)
{
    // One stored value and what the matching control must show for it. The value is a var because
    // the store can hold numbers, text or values that are not finite.
    struct Case
    {
        int id;
        juce::var stored;
        int shown; // minutes, switch position or ARGB
    };

    // Examples of the conversions: 95.4 minutes show as 95 and NaN as 0; switch positions 7 and -3
    // become 1 and -1, the latter meaning that no option is selected; colour 0x00445566 is shown
    // opaque as 0xFF445566, and unusable colours as opaque black.
    const Case cases[] = {
        { DwisNa::clockDurationOfSession, 1440, 1440 }, // a whole day, not midnight
        { DwisNa::clockDurationOfSession, 95.4, 95 },
        { DwisNa::clockDurationOfSession, std::numeric_limits<double>::quiet_NaN(), 0 },
        { DwisNa::clockAlarmThreshold, 45, 45 },
        { DwisNa::clockAlarmThreshold, "20", 20 },
        { clockScrTestFormatId, 0, 0 },
        { clockScrTestFormatId, 7, 1 },
        { clockScrTestFormatId, -3, -1 },
        { clockScrTestColourId, static_cast<int> (0xFF112233u), static_cast<int> (0xFF112233u) },
        { clockScrTestColourId, 0x00445566, static_cast<int> (0xFF445566u) },
        { clockScrTestAlarmColourId, 0x00FF0000, static_cast<int> (0xFFFF0000u) },
        { clockScrTestAlarmColourId, "not a colour", static_cast<int> (0xFF000000u) },
        { clockScrTestAlarmColourId, std::numeric_limits<double>::infinity(), static_cast<int> (0xFF000000u) },
    };

    // Each case runs twice, because a value can reach the panel in two ways: it is read when the
    // screen is built, or it is heard as a change by a screen that already exists.
    for (const auto beforeTheScreen : { true, false })
    {
        for (size_t i = 0; i < std::size (cases); ++i)
        {
            const auto& c = cases[i];
            std::unique_ptr<QSDW_ClockScr> screen;

            if (! beforeTheScreen)
                screen = build();

            // Stands between the two possible builds, so the flag alone decides whether the screen
            // sees a stored value or a change.
            setNa (c.id, c.stored);

            if (beforeTheScreen)
                screen = build();

            auto& panel = screen->getPanel();
            // Traced by place: the text of a NaN is undefined behaviour.
            const auto trace = "case " + std::to_string (i) + (beforeTheScreen ? ", stored before" : ", stored after")
                             + " the screen was built";

            switch (c.id)
            {
                case DwisNa::clockDurationOfSession: EXPECT_EQ (panel.getDurationPicker().getMinuteOfDay(), c.shown) << trace; break;
                case DwisNa::clockAlarmThreshold: EXPECT_EQ (panel.getAlarmPicker().getMinuteOfDay(), c.shown) << trace; break;
                case clockScrTestFormatId: EXPECT_EQ (panel.getFormatSwitch().getSelectedIndex(), c.shown) << trace; break;
                // The remaining ids are the two colours, told apart by id. The swatch's own value
                // and the colour its chip paints are checked separately, since they could drift
                // apart.
                default:
                {
                    auto& swatch = c.id == clockScrTestColourId ? panel.getClockColourSwatch() : panel.getAlarmColourSwatch();
                    EXPECT_EQ (swatch.getCurrentColour(), static_cast<std::uint32_t> (c.shown)) << trace;
                    EXPECT_EQ (swatch.getChip().colour, static_cast<std::uint32_t> (c.shown)) << trace;
                    break;
                }
            }
        }
    }

    // The last duration stored by the loop was NaN, which shows as 0 minutes. A full day must read
    // 24:00 and so stay distinct from that.
    EXPECT_EQ (build()->getPanel().getDurationPicker().getTimeText(), "00:00");
    setNa (DwisNa::clockDurationOfSession, 1440);
    EXPECT_EQ (build()->getPanel().getDurationPicker().getTimeText(), "24:00");
}

TEST_F (ClockScreen, ThePanelControlsWriteTheirParameters)
{
    const auto screen = build();
    auto& panel = screen->getPanel();
    panel.setBounds (0, 0, 800, 480);
    // The panel is built hidden, and a press looks for its target with getComponentAt, which would
    // find nothing in a hidden panel.
    panel.setVisible (true);

    // Duration: a key steps the minute; a whole day can be entered from 23:59.
    setNa (DwisNa::clockDurationOfSession, 1439);
    // From 1439 (23:59) one step up must reach 1440, a whole day, and not wrap round to 0.
    EXPECT_TRUE (panel.getDurationPicker().keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (naInt (DwisNa::clockDurationOfSession), 1440);
    // The stored type matters as well as the number: the picker has to write an int.
    EXPECT_TRUE (na (DwisNa::clockDurationOfSession).isInt());

    // Alarm lead: the bubble's minute buttons move it in steps of 5.
    setNa (DwisNa::clockAlarmThreshold, 15);
    auto& alarm = panel.getAlarmPicker();
    alarm.showPopup();
    ASSERT_NE (alarm.getPopup(), nullptr);
    auto& minutes = alarm.getPopup()->getEditor().getMinuteSlider();

    // The button is found by its text. If no child carries it, nothing is clicked, the value stays
    // 15 and the check below fails.
    for (auto* child : minutes.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "+")
            clockScrTestClick (*button);

    EXPECT_EQ (naInt (DwisNa::clockAlarmThreshold), 20);
    alarm.closePopup();

    // Format: a press on "12h" and on "24h".
    setNa (clockScrTestFormatId, 1);
    // The switch covers x 510 to 610 and y 210 to 250, so its two halves have their centres at
    // (535, 230) and (585, 230).
    clockScrTestPressAt (panel, { 535, 230 });
    EXPECT_EQ (naInt (clockScrTestFormatId), 0);
    clockScrTestPressAt (panel, { 585, 230 });
    EXPECT_EQ (naInt (clockScrTestFormatId), 1);
}

TEST_F (ClockScreen, PaintsTheScreenBackgroundAroundItsFaceAtEveryScale)
{
    const auto screen = build();

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = qs::test::renderComponent (*screen, scale);
        // The first button starts at x = 258 and the face at y = 90, so this area holds background
        // only. It grows with the image: at scale 2 it is 500 by 170 pixels.
        const auto strip = juce::Rectangle<int> (0, 0, 250, 85) * scale; // left of the buttons, above the face
        EXPECT_EQ (qs::test::countPixelsDifferentFrom (image, juce::Colour (0xFF0B0909), 0, strip), 0) << scale;
    }
}

//==============================================================================
class ClockScreenInAView : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    ClockScreenInAView()
    {
        view.setBounds (0, 0, 800, 480);
        view.setScreenType (1);
    }

    // Looked up anew on each call, as the view owns the screen; null if the slot holds a screen of
    // another type.
    QSDW_ClockScr* screen() { return dynamic_cast<QSDW_ClockScr*> (view.getScreen (Dwis_ScreenView::mainSlot)); }

    /** Frames until the panel's slide has ended, then its animator's check and messages. */
    bool landPanel()
    {
        auto& panelAnimator = screen()->getPanelAnimator();

        // At most 40 frames of 16 ms, 640 ms in all, so a slide that never ends makes the function
        // return false instead of hanging the test.
        for (int i = 0; i < 40 && panelAnimator.isAnimating (&screen()->getPanel()); ++i)
        {
            frames.frame (16);
            panelAnimator.timerCallback();
        }

        qs::test::pumpPendingMessages();
        return ! panelAnimator.isAnimating (&screen()->getPanel());
    }

    // The processor and the animator come from the rig, a base class, so they exist before the
    // view and outlive it.
    Dwis_ScreenView view { processor, 0, *animator };
};

TEST_F (ClockScreenInAView, TheSettingsTabSlidesThePanelInAndAPressPast20PixelsBelowTheLastRowSlidesItOut)
{
    ASSERT_NE (screen(), nullptr);
    EXPECT_TRUE (view.isSettingsTabAvailable());
    auto& panel = screen()->getPanel();

    // The synchronous notification runs the tab's listeners before returning, so the slide has
    // already begun when landPanel looks for it.
    view.getSettingsTab().setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (landPanel());
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
    ASSERT_TRUE (panel.isVisible());

    // 15 pixels below the alarm colour row, and on a row label: still open.
    for (const auto point : { juce::Point<int> (400, 365), juce::Point<int> (200, 230) })
    {
        clockScrTestPressAt (panel, point);
        EXPECT_TRUE (panel.isShownOrShowing()) << point.toString();
    }

    clockScrTestPressAt (panel, { 400, 371 }); // 21 pixels below
    // The panel counts as closed as soon as the slide out begins, and the tab is switched off with
    // it; position and visibility are only checked after landing.
    EXPECT_FALSE (panel.isShownOrShowing());
    EXPECT_FALSE (view.getSettingsTab().getToggleState());
    ASSERT_TRUE (landPanel());
    EXPECT_EQ (panel.getX(), -801);
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (ClockScreenInAView, APressWhileTheViewBlocksInputLeavesThePanelOpen)
{
    ASSERT_NE (screen(), nullptr);
    auto& panel = screen()->getPanel();
    screen()->showSettingsPanel (true);
    ASSERT_TRUE (landPanel());

    screen()->setInputBlocked (true);
    // (100, 400) lies outside the content area (x 170 to 630, y 10 to 370), so without the block
    // this press would close the panel.
    clockScrTestPressAt (panel, { 100, 400 });
    EXPECT_TRUE (panel.isShownOrShowing());
}

//==============================================================================
/** The clock screen on the left side of a real editor, which is the processor's active editor (the
    colour picker window scales by it) and keeps its picker window off the desktop. */
class ClockScreenColours : public ::testing::Test
{
protected:
    ClockScreenColours()
    {
        // The processor's default routing docks screen types of its own a second after it starts.
        processor.getNodesManager().cancelDefaultRouting();
        // The caller owns the editor that createEditorIfNeeded returns, hence the smart pointer;
        // the processor only remembers it as its active editor.
        created.reset (processor.createEditorIfNeeded());
        editor = dynamic_cast<Dwis_PluginEditor*> (created.get());

        if (editor != nullptr)
            editor->setPickerWindowsOnDesktop (false);

        params().selectScreenMeterType (0, 1);
    }

    // The order matters: the processor first forgets its active editor, then the editor is
    // deleted, and messages still queued are handled while the processor is alive.
    ~ClockScreenColours() override
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor);

        created.reset();
        qs::test::pumpPendingMessages();
    }

    Dwis_ParamsManager& params() { return processor.getDwisParamsManager(); }
    int naInt (int id) { return juce::QsParamsManager::naValueAsInt (params().getNaValue (id)); }

    QSDW_ClockScr* screen()
    {
        // Gives null both without an editor and when the left slot shows another type; the last
        // test relies on the latter to see that the clock screen has gone.
        return editor != nullptr ? dynamic_cast<QSDW_ClockScr*> (editor->getMainView().getScreenView (0).getScreen (Dwis_ScreenView::mainSlot))
                                 : nullptr;
    }

    DwisColourPicker* picker()
    {
        auto* window = editor != nullptr ? dynamic_cast<DwisColourPickerWindow*> (editor->getPickerWindow()) : nullptr;
        return window != nullptr ? window->getPicker() : nullptr;
    }

    /** A click on palette entry `index` of the open picker. */
    void pick (int index)
    {
        auto* p = picker();
        ASSERT_NE (p, nullptr);
        p->mouseDown (qs::test::makeMouseEvent (*p, p->getSwatchHitBounds (index).toFloat().getCentre()));
    }

    // Declared before the editor, so that it is destroyed after it.
    qs::test::QuietProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created;
    Dwis_PluginEditor* editor = nullptr;
};

TEST_F (ClockScreenColours, ASwatchOpensTheEditorsPickerAndEveryPickIsWrittenAsRgb)
{
    ASSERT_NE (screen(), nullptr);
    auto& panel = screen()->getPanel();

    struct Case
    {
        QSDW_ClockScr::Clock_SettingsPanel::ColourSwatchButton* swatch;
        int id;
        int paletteIndex;
    };

    for (const auto& c : { Case { &panel.getClockColourSwatch(), clockScrTestColourId, 0 },
                           Case { &panel.getAlarmColourSwatch(), clockScrTestAlarmColourId, 24 * 2 + 9 } })
    {
        auto& chip = c.swatch->getChip();
        chip.mouseDown (qs::test::makeMouseEvent (chip, { 10.0f, 10.0f }));
        chip.mouseUp (qs::test::makeMouseEvent (chip, { 10.0f, 10.0f }));

        ASSERT_NE (picker(), nullptr) << c.id;
        // Still 1 when the second swatch opens the picker: it takes the place of the first one
        // instead of joining it.
        EXPECT_EQ (picker()->getNumRegisteredSwatches(), 1);
        EXPECT_TRUE (chip.isSelected());
        // The picker can only mark colours of its palette, so it starts on the entry nearest to
        // the swatch's colour.
        EXPECT_EQ (picker()->getCurrentColour(),
                   DwisColourPicker::getPaletteColour (DwisColourPicker::findNearestPaletteIndex (c.swatch->getCurrentColour())));

        const auto picked = DwisColourPicker::getPaletteColour (c.paletteIndex);
        // Registered after the picker has opened, so that only writes caused by the picks are
        // counted.
        ClockScrTestWrites writes (params(), c.id);

        for (const auto expectedWrites : { 1, 2 }) // the same colour twice: written twice
        {
            pick (c.paletteIndex);
            // The write follows the press as a message, so the test waits for the count before it
            // picks again; otherwise the two picks could not be told apart.
            ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return writes.count == expectedWrites; })) << c.id;
        }

        // The parameter holds the colour without its alpha byte, while swatch and chip show it
        // opaque: a pick of 0xFF112233 would be stored as 0x112233.
        EXPECT_EQ (naInt (c.id), static_cast<int> (picked & 0x00FFFFFFu));
        EXPECT_EQ (c.swatch->getCurrentColour(), picked | 0xFF000000u);
        EXPECT_EQ (chip.colour, picked | 0xFF000000u);
    }
}

TEST_F (ClockScreenColours, ASwatchLeavesThePickerWhenItsScreenGoes)
{
    ASSERT_NE (screen(), nullptr);

    // The second round has a pick still queued when the screen is deleted; its message must
    // neither reach the deleted swatch nor write the parameter.
    for (const auto messageOnItsWay : { false, true })
    {
        // Needed in the second round, since the first one ends with another screen type on the
        // left.
        params().selectScreenMeterType (0, 1);
        auto& chip = screen()->getPanel().getClockColourSwatch().getChip();
        chip.mouseDown (qs::test::makeMouseEvent (chip, { 10.0f, 10.0f }));
        ASSERT_NE (picker(), nullptr);
        ASSERT_EQ (picker()->getNumRegisteredSwatches(), 1);

        // Read before the pick, so a late write from it would show up as a difference at the end.
        const auto before = naInt (clockScrTestColourId);

        if (messageOnItsWay)
            pick (5);

        // Another screen type on the left: the clock screen and its panel go, the picker stays open.
        params().selectScreenMeterType (0, 0);
        ASSERT_EQ (screen(), nullptr);
        ASSERT_NE (picker(), nullptr);
        EXPECT_EQ (picker()->getNumRegisteredSwatches(), 0);

        // The picker outlives the swatch and still takes presses; with nobody registered, the pick
        // must change nothing.
        pick (7);
        qs::test::pumpPendingMessages();
        EXPECT_EQ (naInt (clockScrTestColourId), before) << "nobody hears the picker any more";
    }
}

} // namespace
