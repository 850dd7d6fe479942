/*
 * Drives the levels screen through simulated clicks, pointer moves and writes to numbered
 * parameters, then checks the panel, the meters and the parameters against each other. The
 * parameters are the shared state: a click on a panel writes ids, and the panels and meters that
 * listen to those ids follow, on the same screen or on a second one. Most tests build a
 * LevelsScreenRig, which holds the screen, its signal nodes and a hand-driven frame clock. Time
 * passes when a test plays a signal or sends frames, so a meter is routed before it is played, and
 * an animation is settled before its end state is read.
 */
#include "Dialwise/screens/QSDW_LevelsScr.h"

#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "tests/Dialwise/screens/LevelsScreenRig.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

using qs::test::LevelsScreenRig;
using LevelsScrSignal = qs::test::kmeter::Signal;
using LevelsScrSource = QSDW_LevelsComponent::Source;

// Joins the base to the name of the running test, so that rigs of different tests get different
// names. It has to be called from inside a test body, because GoogleTest has no current test info
// outside one and the pointer would be null.
juce::String levelsScrTestName (const char* base)
{
    return juce::String ("LevelsScr") + base + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

/** Counts the notifications of one NA id. */
struct LevelsScrTestCounter final : juce::QsParamsManager::NonAutomatableParamListener
{
    // Registers its own address with the parameters, and the destructor takes it out again. A
    // counter must therefore stay where it was built and go before the parameters do; the tests
    // declare it after the rig for that reason.
    LevelsScrTestCounter (juce::QsParamsManager& p, int naId) : params (p), id (naId) { params.addNaListener (this, id, true); }
    ~LevelsScrTestCounter() override { params.removeNaListener (this, id); }
    void paramChanged (int, juce::var) override { ++count; }

    juce::QsParamsManager& params;
    const int id;
    int count = 0;
};

// Calls the handlers directly, with the point in the component's own coordinates, so everything
// the click triggers synchronously has happened when this returns.
void levelsScrClick (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (qs::test::makeMouseEvent (c, at));
    c.mouseUp (qs::test::makeMouseEvent (c, at));
}

void levelsScrClickOption (QSDW_SettingsSwitch& s, int option)
{
    levelsScrClick (s, s.getOptionRect (option).getCentre());
}

void levelsScrPointerAt (QSDW_LevelsScr& screen, juce::Point<int> at)
{
    screen.mouseMove (qs::test::makeMouseEvent (screen, at.toFloat()));
}

/** Frames until the screen's animator has ended what it moves, then its messages. */
void levelsScrSettle (LevelsScreenRig& rig)
{
    // 40 frames of 16 ms make 640 ms, well past the 250 ms fade of the reset button.
    for (int i = 0; i < 40; ++i)
        rig.frames.frame (16);

    // The animator is called by hand once the frames have moved the time on, and the messages are
    // pumped after it, so that anything it posts has arrived before the caller checks.
    rig.screen->getAnimator().timerCallback();
    qs::test::pumpPendingMessages();
}

int levelsScrInt (LevelsScreenRig& rig, int id)
{
    return juce::QsParamsManager::naValueAsInt (rig.params().getNaValue (id));
}

} // namespace

TEST (QSDW_LevelsScr, TheFactoryBuildsItForEitherSideWithItsPanel)
{
    // The plain screen rig is enough here, since the factory builds the screen under test from the
    // rig's context.
    qs::test::ScreenRig rig;

    for (const auto side : { 0, 1 })
    {
        auto screen = createScreen (4, side, rig.context());
        auto* levels = dynamic_cast<QSDW_LevelsScr*> (screen.get());
        // An assertion rather than an expectation: the lines below dereference the result of the
        // cast, so the test has to stop if the factory built another type.
        ASSERT_NE (levels, nullptr);
        EXPECT_EQ (levels->getScreenType(), 4);
        EXPECT_EQ (levels->getSide(), side);
        EXPECT_EQ (levels->getLevels().getSide(), side);
        EXPECT_TRUE (levels->hasSettingsPanel());
        EXPECT_EQ (levels->getSettingsPanel(), &levels->getPanel());
        EXPECT_EQ (levels->getLevels().getName(), "METERS");
    }
}

TEST (QSDW_LevelsScr, LaysOutTheMetersTheButtonAndTheHiddenPanel)
{
    LevelsScreenRig rig (levelsScrTestName ("Layout").toStdString());
    auto& screen = *rig.screen;
    EXPECT_EQ (screen.getLevels().getBounds(), juce::Rectangle<int> (15, 15, 770, 450));
    EXPECT_EQ (screen.getResetClipsButton().getBounds(), juce::Rectangle<int> (305, 340, 190, 40));
    EXPECT_EQ (screen.getResetClipsButton().getComponentID(), "ResetClip");
    EXPECT_EQ (screen.getResetClipsButton().getName(), "RESET ALL CLIPS");
    EXPECT_EQ (screen.getPanel().getBounds(), juce::Rectangle<int> (-801, 0, 800, 480));
    EXPECT_FALSE (screen.getPanel().isVisible());

    // The panel's grid: switches at w - 90, 9 apart from y 109; eight name fields over eight
    // swatches; the frame ends 10 below the swatches.
    auto& panel = screen.getPanel();
    // The three switches differ in width but share their right edge: 560 + 150 and 610 + 100 both
    // give 710, which is 800 - 90. Each is 40 high with a gap of 9, so the tops run 109, 158, 207.
    EXPECT_EQ (panel.getScaleSwitch().getBounds(), juce::Rectangle<int> (560, 109, 150, 40));
    EXPECT_EQ (panel.getMeterTypeSwitch().getBounds(), juce::Rectangle<int> (610, 158, 100, 40));
    EXPECT_EQ (panel.getAutoResetSwitch().getBounds(), juce::Rectangle<int> (560, 207, 150, 40));
    EXPECT_EQ (panel.getTrackNamesLabelArea(), juce::Rectangle<int> (90, 277, 533, 40));

    for (int k = 0; k < QSDW_LevelsScr::numMeters; ++k)
    {
        // The step of 78 is a field of 73 and a gap of 5, so the last field starts at 90 + 78 * 7
        // = 636 and ends at 709. The swatches use the same columns, 4 px below the fields: 317 +
        // 40 + 4 = 361.
        EXPECT_EQ (panel.getNameEditor (k).getBounds(), juce::Rectangle<int> (90 + 78 * k, 317, 73, 40)) << k;
        EXPECT_EQ (panel.getColourSwatch (k).getBounds(), juce::Rectangle<int> (90 + 78 * k, 361, 73, 40)) << k;
    }

    // The frame runs from y 10 to 411, and the swatches end at 361 + 40 = 401.
    EXPECT_EQ (panel.getFrameArea(), juce::Rectangle<float> (70.0f, 10.0f, 660.0f, 401.0f));
}

TEST (QSDW_LevelsScr, EachNodeEntryChoosesItsMetersSource)
{
    LevelsScreenRig rig (levelsScrTestName ("Sources").toStdString(), 1);
    auto& levels = rig.levels();
    auto& node = rig.addLevelNode (0x2651, LevelsScrSignal::sine1k, 1.0f);

    rig.routeToNode (2, node);
    rig.routeToOwnInput (7);
    EXPECT_EQ (levels.getSource (2), LevelsScrSource::node);
    EXPECT_EQ (levels.getSource (7), LevelsScrSource::local);
    // A meter whose entry was not set has no source and can do nothing but fall.
    EXPECT_EQ (levels.getSource (0), LevelsScrSource::fallOnly);

    // The left side's entries are another screen's.
    rig.params().setNaParam (nullptr, 400, qs::test::ownEntry (*rig.main));
    // Id 400 is the entry of meter 0 on the left side. This screen shows the right side, so its
    // own meter 0 must not react.
    EXPECT_EQ (levels.getSource (0), LevelsScrSource::fallOnly);

    rig.unroute (2);
    EXPECT_EQ (levels.getSource (2), LevelsScrSource::fallOnly);
}

TEST (QSDW_LevelsScr, TheScaleSwitchWritesTheLabelsAndSetsTheFloor)
{
    LevelsScreenRig rig (levelsScrTestName ("Scale").toStdString());
    auto& panel = rig.screen->getPanel();

    // The defaults: 0 to -42 in 6 dB steps.
    EXPECT_EQ (panel.getScaleSwitch().getSelectedIndex(), 1);
    // Eight labels span seven steps, so the floor is 7 * 6 = 42 dB below zero.
    EXPECT_EQ (rig.levels().getFloorDb(), -42.0f);

    struct LevelsScrScaleCase
    {
        int option;
        int step;
    };

    // The eight label ids lie in two runs of four, so the position in this list, not the id, gives
    // the label's value. With a step of 3, id 79 is fourth and holds -9, id 96 holds -12 and id 99
    // holds -21.
    const std::vector<int> labelIds { 76, 77, 78, 79, 96, 97, 98, 99 };

    // The order matters: the switch starts at option 1, so going through 0, 2 and 1 makes each
    // click a real change and ends on the default scale, which the part below starts from.
    for (const auto& c : { LevelsScrScaleCase { 0, 3 }, LevelsScrScaleCase { 2, 12 }, LevelsScrScaleCase { 1, 6 } })
    {
        SCOPED_TRACE (c.option);
        levelsScrClickOption (panel.getScaleSwitch(), c.option);

        for (size_t n = 0; n < labelIds.size(); ++n)
            EXPECT_EQ (levelsScrInt (rig, labelIds[n]), -static_cast<int> (n) * c.step) << labelIds[n];

        EXPECT_EQ (rig.levels().getFloorDb(), -7.0f * static_cast<float> (c.step));
        EXPECT_EQ (rig.levels().getSlot (3).getFloorDb(), -7.0f * static_cast<float> (c.step));
        EXPECT_EQ (levelsScrInt (rig, 139), -42) << "the right side's labels stay";
    }

    // A last label set elsewhere selects its scale and the switch writes the canonical labels; a
    // value that is no scale (0 from a state) selects 84 dB.
    struct LevelsScrOutsideCase
    {
        juce::var value;
        int option;
        float floor;
    };

    // The sign of the label does not count, so 42 selects the same scale as -42. A number between
    // two scales, such as -30, is not rounded to the nearest one but falls to 84 dB, as does text.
    for (const auto& c : { LevelsScrOutsideCase { -21, 0, -21.0f }, LevelsScrOutsideCase { 42, 1, -42.0f }, LevelsScrOutsideCase { 0, 2, -84.0f },
                           LevelsScrOutsideCase { -30, 2, -84.0f }, LevelsScrOutsideCase { "text", 2, -84.0f } })
    {
        SCOPED_TRACE (c.value.toString());
        rig.params().setNaParam (nullptr, 99, c.value);
        EXPECT_EQ (panel.getScaleSwitch().getSelectedIndex(), c.option);
        EXPECT_EQ (rig.levels().getFloorDb(), c.floor);
        // Id 97 is the sixth label, five of the seven steps down: a floor of -21 gives -15, -42
        // gives -30 and -84 gives -60. Multiplying before dividing keeps the integer result exact.
        EXPECT_EQ (levelsScrInt (rig, 97), static_cast<int> (c.floor) * 5 / 7);
    }
}

TEST (QSDW_LevelsScr, TwoPanelsOfOneSideAgreeOnTheScaleWithoutWritingBackAndForth)
{
    LevelsScreenRig rig (levelsScrTestName ("TwoPanels").toStdString());
    QSDW_LevelsScr other (QSDW_MeterContext::of (*rig.main, *rig.animator), 0);
    // Watches the last label, the id both panels read their scale from. If each panel answered the
    // other's write with its own, this count would keep growing.
    LevelsScrTestCounter lastLabel (rig.params(), 99);

    levelsScrClickOption (other.getPanel().getScaleSwitch(), 0);
    EXPECT_EQ (lastLabel.count, 1) << "each panel finds the labels canonical";
    EXPECT_EQ (rig.screen->getPanel().getScaleSwitch().getSelectedIndex(), 0);
    EXPECT_EQ (rig.levels().getFloorDb(), -21.0f);

    rig.params().setNaParam (nullptr, 99, 0);
    // The count goes from 1 to 3. Zero is no scale, so the panel that reacts first writes the 84
    // dB labels; the other then finds -84 in place and has nothing to write.
    EXPECT_EQ (lastLabel.count, 3) << "the outside write, then one panel's canonical labels";
    EXPECT_EQ (levelsScrInt (rig, 99), -84);
    EXPECT_EQ (other.getLevels().getFloorDb(), -84.0f);
}

TEST (QSDW_LevelsScr, AStoredLabelOutsideTheTableGivesAFloorInsideIt)
{
    struct LevelsScrFloorCase
    {
        juce::var stored;
        float floor;
    };

    // The function is called without a screen, so no switch corrects the label first: 0 gives -1
    // here, while the same value written to a live panel ends at -84. The sign is dropped, the
    // result is held between -90 and -1, and unreadable text behaves like 0. NaN has a result of
    // its own, -84.
    for (const auto& c : { LevelsScrFloorCase { 0, -1.0f }, LevelsScrFloorCase { -42, -42.0f }, LevelsScrFloorCase { 42, -42.0f },
                           LevelsScrFloorCase { -0.4, -1.0f }, LevelsScrFloorCase { -500, -90.0f }, LevelsScrFloorCase { "x", -1.0f },
                           LevelsScrFloorCase { std::numeric_limits<double>::quiet_NaN(), -84.0f } })
        EXPECT_EQ (QSDW_LevelsScr::floorOfScaleLabel (c.stored), c.floor) << c.stored.toString();
}

TEST (QSDW_LevelsScr, TheMeterTypeSwitchWritesBothScreensAndEachPanelFollows)
{
    LevelsScreenRig rig (levelsScrTestName ("Type").toStdString());
    auto rightContext = QSDW_MeterContext::of (*rig.main, *rig.animator);
    QSDW_LevelsScr right (rightContext, 1);

    levelsScrClickOption (rig.screen->getPanel().getMeterTypeSwitch(), 1);

    // One click on the left panel must reach sixteen ids, four from each base: 80 to 83, 100 to
    // 103, 120 to 123 and 140 to 143.
    for (const auto first : { 80, 100, 120, 140 })
        for (int n = 0; n < 4; ++n)
            EXPECT_TRUE (static_cast<bool> (rig.params().getNaValue (first + n))) << first + n;

    // Nobody clicked this panel; it changed because it listens to the ids the other one wrote.
    EXPECT_EQ (right.getPanel().getMeterTypeSwitch().getSelectedIndex(), 1);

    levelsScrClickOption (right.getPanel().getMeterTypeSwitch(), 0);
    EXPECT_FALSE (static_cast<bool> (rig.params().getNaValue (83)));
    EXPECT_EQ (rig.screen->getPanel().getMeterTypeSwitch().getSelectedIndex(), 0);
}

TEST (QSDW_LevelsScr, NameFieldsShowNinePlacesAndKeepNodeEntryNames)
{
    LevelsScreenRig rig (levelsScrTestName ("Names").toStdString());
    auto& panel = rig.screen->getPanel();

    // A name from elsewhere (the unit, a preset) for a meter without a node: the id keeps it whole,
    // the panel's entry the whole characters that fit a node entry's 31 bytes, terminated, and the
    // field shows nine characters. The field stays disabled without a node.
    const auto longName = juce::String (std::string (30, 'a')) + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9tude"));
    rig.params().setNaParam (nullptr, 88, longName);
    EXPECT_EQ (rig.params().getNaValue (88).toString(), longName);
    // The é takes two bytes in UTF-8. After 30 bytes of "a" it would need bytes 31 and 32, one
    // more than the limit, so it is dropped whole instead of being cut in the middle.
    EXPECT_EQ (panel.getEntry (4).getName(), juce::String (std::string (30, 'a')));
    EXPECT_EQ (panel.getEntry (4).name[31], 0);
    EXPECT_EQ (panel.getNameEditor (4).getText(), juce::String ("aaaaaaaaa"));
    EXPECT_FALSE (panel.getNameEditor (4).isEnabled());

    // A meter with a node: its field can be edited; the node takes the name as the meter shows it
    // (nine characters), and so do the meter's name id and the field.
    auto& editor = panel.getNameEditor (5);
    auto& node = rig.addLevelNode (0x2661, LevelsScrSignal::sine1k, 1.0f);
    rig.routeToNode (5, node);
    EXPECT_TRUE (editor.isEnabled());

    // The synchronous notification makes the edit take effect before the next line. The ninth
    // character is the "s" of "Overheads", so the cut leaves one whole word without a trailing
    // space.
    editor.setText ("Overheads left", juce::sendNotificationSync);
    EXPECT_EQ (rig.manager().getInstanceName (node.id), juce::String ("Overheads"));
    EXPECT_EQ (rig.params().getNaValue (89).toString(), juce::String ("Overheads"));
    EXPECT_EQ (editor.getText(), juce::String ("Overheads"));
    EXPECT_EQ (panel.getEntry (5).getName(), juce::String ("Overheads"));
    EXPECT_EQ (rig.levels().getSlot (5).getDescriptionLabel().getText(), juce::String ("Overheads"));
}

TEST (QSDW_LevelsScr, SwatchesFollowTheColourIdsAndPassPickedColoursOn)
{
    LevelsScreenRig rig (levelsScrTestName ("Colours").toStdString());

    // The picker of an editor, as the context's colour picker opens it.
    DwisColourPicker picker (nullptr, false);
    picker.setBounds (0, 0, 600, 120);
    int opened = 0;
    auto context = QSDW_MeterContext::of (*rig.main, *rig.animator);
    // The lambda holds references to the picker and the counter, so both must outlive the screen
    // that keeps this context. Earlier swatches leave before the start colour is set and the new
    // one joins after it, so a press on a second swatch leaves exactly one registered.
    context.openColourPicker = [&] (DwisColourPicker::ColourSwatchButton& swatch, DwisColourPicker::Listener& listener, std::uint32_t start)
    {
        ++opened;
        picker.clearPickerSwatches();
        picker.setPickerColour (start, false);
        picker.registerSwatch (swatch, listener);
    };

    // Held by pointer so that the test can destroy the screen while the picker is still alive.
    auto screen = std::make_unique<QSDW_LevelsScr> (context, 0);
    auto& panel = screen->getPanel();

    // A colour id's value shows in the swatch and the meter (opaque).
    rig.params().setNaParam (nullptr, 74, static_cast<int> (0x0011AA33));
    // The stored value has zero in its alpha byte, and the swatch and the meter both show it with
    // full alpha.
    EXPECT_EQ (panel.getColourSwatch (2).getColour(), 0xFF11AA33u);
    EXPECT_EQ (screen->getLevels().getSlot (2).getSlotColour(), juce::Colour (0xFF11AA33));
    rig.params().setNaParam (nullptr, 74, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (panel.getColourSwatch (2).getColour(), 0xFF11AA33u) << "no colour: nothing changes";

    // A meter with a node: the picked colour recolours the node, whose colour every meter that
    // shows it takes.
    auto& node = rig.addLevelNode (0x2671, LevelsScrSignal::sine1k, 1.0f);
    // Id 402 is the entry of meter 2 on the left side, the meter whose colour id 74 was written
    // above.
    rig.params().setNaParam (nullptr, 402, LevelsScreenRig::entryFor (node.id));
    auto& swatch = panel.getColourSwatch (2);
    swatch.getSwatch().mouseDown (qs::test::makeMouseEvent (swatch.getSwatch(), { 5.0f, 5.0f }));
    ASSERT_EQ (opened, 1);

    const auto pickIndex = 30;
    const auto picked = DwisColourPicker::getPaletteColour (pickIndex) | 0xFF000000u;
    picker.setPickerColour (picked, false);
    // The callback is invoked directly, in place of waiting for a change message from the picker.
    swatch.changeListenerCallback (&picker);
    // The alpha byte is masked out on both sides, so the node is compared by its red, green and
    // blue alone.
    EXPECT_EQ (rig.manager().getInstanceColour (node.id) & 0x00FFFFFFu, picked & 0x00FFFFFFu);
    EXPECT_EQ (panel.getColourSwatch (2).getColour(), picked);

    // A meter without a node keeps the picked colour itself.
    auto& lonely = panel.getColourSwatch (6);
    lonely.getSwatch().mouseDown (qs::test::makeMouseEvent (lonely.getSwatch(), { 5.0f, 5.0f }));
    picker.setPickerColour (DwisColourPicker::getPaletteColour (70), false);
    lonely.changeListenerCallback (&picker);
    // Id 94 holds the colour of meter 6. The stored integer may lack the alpha byte, so it is set
    // on both sides before comparing.
    EXPECT_EQ (static_cast<std::uint32_t> (levelsScrInt (rig, 94)) | 0xFF000000u, DwisColourPicker::getPaletteColour (70) | 0xFF000000u);
    EXPECT_EQ (screen->getLevels().getSlot (6).getSlotColour(), juce::Colour (DwisColourPicker::getPaletteColour (70) | 0xFF000000u));

    // The picker outlives the screen: the swatch leaves it, and a colour chosen then reaches nobody.
    ASSERT_EQ (picker.getNumRegisteredSwatches(), 1);
    screen.reset();
    EXPECT_EQ (picker.getNumRegisteredSwatches(), 0);
    picker.setPickerColour (DwisColourPicker::getPaletteColour (5), true);
    // There is no expectation after this: the test passes if delivering the pending messages does
    // not touch the destroyed swatch.
    qs::test::pumpPendingMessages();
}

TEST (QSDW_LevelsScr, ResetAllClipsFadesInNearThePointerAndTogglesEachTrigger)
{
    LevelsScreenRig rig (levelsScrTestName ("ResetAll").toStdString());
    auto& screen = *rig.screen;
    auto& button = screen.getResetClipsButton();
    EXPECT_EQ (button.getAlpha(), 0.0f);

    // Within 70 px of the button (also over the meters, whose moves the screen hears): it fades in
    // over 250 ms.
    levelsScrPointerAt (screen, { 230, 330 });
    // The button starts at x 305, so x 230 is 75 px to its left, just beyond the limit of 70.
    EXPECT_FALSE (screen.isResetButtonShown()) << "75 px away";
    // The point is in the meters' coordinates, and the meters stand at (15, 15), so on the screen
    // it is (240, 330). That is 65 px left of the button and 10 above it, about 66 px in all.
    // Without the conversion, x 225 would be 80 px away and the button would stay hidden.
    screen.mouseMove (qs::test::makeMouseEvent (screen.getLevels(), { 225.0f, 315.0f }));
    EXPECT_TRUE (screen.isResetButtonShown()) << "a move over the meters, 65 px from the button";
    // The first frame gives the fade its starting time; the second lands halfway through the 250
    // ms, where the alpha must lie strictly between its ends.
    rig.frames.frame (0);
    rig.frames.frame (125);
    EXPECT_GT (button.getAlpha(), 0.0f);
    EXPECT_LT (button.getAlpha(), 1.0f);
    levelsScrSettle (rig);
    EXPECT_EQ (button.getAlpha(), 1.0f);

    // Farther away, it fades out; leaving the screen does the same.
    levelsScrPointerAt (screen, { 100, 100 });
    levelsScrSettle (rig);
    EXPECT_EQ (button.getAlpha(), 0.0f);
    // This point is 20 px below the button, so it is shown again and the exit that follows has
    // something to hide.
    levelsScrPointerAt (screen, { 400, 400 });
    levelsScrSettle (rig);
    screen.mouseExit (qs::test::makeMouseEvent (screen, { 400.0f, 490.0f }));
    EXPECT_FALSE (screen.isResetButtonShown());
    levelsScrSettle (rig);
    EXPECT_EQ (button.getAlpha(), 0.0f);

    // A click toggles the side's eight triggers; each click is a reset.
    std::vector<std::unique_ptr<LevelsScrTestCounter>> counters;

    // Covers the triggers of both sides, so that a click writing too many ids shows up as well.
    // Each counter has its own allocation because its address is registered and must not change
    // when the vector grows.
    for (int id = 452; id <= 467; ++id)
        counters.push_back (std::make_unique<LevelsScrTestCounter> (rig.params(), id));

    levelsScrClick (button, { 95.0f, 20.0f });
    levelsScrClick (button, { 95.0f, 20.0f });

    // The first eight ids, 452 to 459, belong to this side and count both clicks; 460 to 467 must
    // stay at zero.
    for (size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ (counters[i]->count, i < 8 ? 2 : 0) << 452 + i;
}

TEST (QSDW_LevelsScr, ResetAllClipsClearsTheClipsOfEveryKindOfSource)
{
    LevelsScreenRig rig (levelsScrTestName ("Clips").toStdString());
    auto& node = rig.addLevelNode (0x2681, LevelsScrSignal::sine1k, 12.0f);
    rig.routeToNode (0, node);
    rig.routeToOwnInput (1);
    rig.play (0.5, LevelsScrSignal::sine1k, 12.0f);
    // Meter 1 loses its input after it has clipped, which leaves a clip on a meter that no source
    // feeds. Meter 3 is routed afterwards, so its signal cannot reach meter 1.
    rig.unroute (1); // from now on meter 1 falls on its own, its clip still shown
    rig.frames.frame (17);

    auto& levels = rig.levels();
    rig.routeToOwnInput (3);
    rig.play (0.2, LevelsScrSignal::sine1k, 12.0f);

    // Without this check the expectations at the end would pass even if no meter had ever clipped.
    for (const auto k : { 0, 1, 3 })
        ASSERT_TRUE (levels.getSlot (k).isClipShown (0)) << k;

    // The level drops before the click; at the old level the node would clip again straight after
    // the reset.
    node.gain = 0.5f;
    levelsScrClick (rig.screen->getResetClipsButton(), { 95.0f, 20.0f });
    rig.play (0.5, LevelsScrSignal::sine1k, 0.5f);
    rig.settledFrame();

    for (const auto k : { 0, 1, 3 })
        EXPECT_FALSE (levels.getSlot (k).isClipShown (0)) << k;
}

TEST (QSDW_LevelsScr, TheAutomaticClipResetResetsAClipShownForItsTime)
{
    LevelsScreenRig rig (levelsScrTestName ("AutoReset").toStdString());
    auto& panel = rig.screen->getPanel();
    EXPECT_EQ (panel.getAutoResetSwitch().getSelectedIndex(), 2) << "INF: clips stay";

    auto& node = rig.addLevelNode (0x2691, LevelsScrSignal::sine1k, 12.0f);
    rig.routeToNode (4, node);
    // Trigger 456 is that of meter 4, counted from 452.
    LevelsScrTestCounter resets (rig.params(), 456);
    // Leaves the gain low but plays nothing more, so the waiting time is up to the caller.
    const auto clipOnce = [&]
    {
        node.gain = 12.0f;
        rig.play (0.2);
        node.gain = 0.5f;
    };

    clipOnce();
    // 12 s is longer than the longest timed setting of 10 s, so a reset here would mean that INF
    // is not respected.
    rig.play (12.0);
    EXPECT_EQ (resets.count, 0);
    EXPECT_TRUE (rig.levels().getSlot (4).isClipShown (0));

    // 3 s: a clip that has shown that long resets at once, and the meter clears.
    levelsScrClickOption (panel.getAutoResetSwitch(), 0);
    EXPECT_EQ (rig.screen->getAutoClipResetSeconds(), 3.0);
    // The clip has already been shown for over 12 s, so half a second is enough for the new limit
    // of 3 s to take effect.
    rig.play (0.5);
    EXPECT_EQ (resets.count, 1);
    EXPECT_FALSE (rig.levels().getSlot (4).isClipShown (0));

    // The next clip resets 3 s after it showed.
    clipOnce();
    // The clip is at most 0.2 + 2.5 = 2.7 s old here, still under the limit. The 0.6 s played next
    // bring it to about 3.3 s, past it.
    rig.play (2.5);
    EXPECT_EQ (resets.count, 1);
    EXPECT_TRUE (rig.levels().getSlot (4).isClipShown (0));
    rig.play (0.6);
    EXPECT_EQ (resets.count, 2);

    levelsScrClickOption (panel.getAutoResetSwitch(), 1);
    EXPECT_EQ (rig.screen->getAutoClipResetSeconds(), 10.0);
}

TEST (QSDW_LevelsScr, FramesRunOnlyWhileVisibleAndTheFirstCountsAsAThirtiethOfASecond)
{
    LevelsScreenRig rig (levelsScrTestName ("Frames").toStdString());
    auto& screen = *rig.screen;
    rig.routeToNode (0, rig.addLevelNode (0x26A1, LevelsScrSignal::sine1k, 1.0f));
    rig.play (0.5);
    // Without a source the meter falls at a steady rate, so its level measures how much time the
    // screen has counted.
    rig.unroute (0);
    rig.frames.frame (16);

    screen.setVisible (false);
    EXPECT_FALSE (screen.isReceivingFrames());
    const auto level = screen.getLevels().getSlot (0).getLevelDb (0);
    rig.frames.frame (500);
    EXPECT_EQ (screen.getLevels().getSlot (0).getLevelDb (0), level);

    screen.setVisible (true);
    EXPECT_TRUE (screen.isReceivingFrames());
    rig.frames.frame (500);
    // The fall is 32 dB per second, so a thirtieth of a second gives about 1.07 dB. Had the whole
    // 500 ms counted, the meter would have dropped by 16 dB.
    EXPECT_NEAR (screen.getLevels().getSlot (0).getLevelDb (0), level - 32.0f / 30.0f, 0.001f);
    rig.frames.frame (10);
    // From the second frame on the real time counts: 10 ms at 32 dB per second add 0.32 dB.
    EXPECT_NEAR (screen.getLevels().getSlot (0).getLevelDb (0), level - 32.0f / 30.0f - 0.32f, 0.001f);
}

TEST (QSDW_LevelsScr, APressOutsideThePanelsFrameSlidesItOut)
{
    LevelsScreenRig rig (levelsScrTestName ("Panel").toStdString());
    auto& panel = rig.screen->getPanel();
    rig.screen->showSettingsPanel (true);
    levelsScrSettle (rig);
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
    ASSERT_TRUE (panel.isVisible());

    // 9 px below the swatches' frame end keeps it open; outside the frame closes it.
    levelsScrClick (panel, { 400.0f, 410.0f });
    EXPECT_TRUE (panel.isShownOrShowing());
    levelsScrClick (panel, { 400.0f, 412.0f });
    // This turns false at the press, while the panel is still sliding; its position and visibility
    // change for good once the animation has settled.
    EXPECT_FALSE (panel.isShownOrShowing());
    levelsScrSettle (rig);
    EXPECT_EQ (panel.getX(), -801);
    EXPECT_FALSE (panel.isVisible());
}
