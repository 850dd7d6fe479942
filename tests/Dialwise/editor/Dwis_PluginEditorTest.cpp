/*
 * Drives the plugin editor on top of a real processor and checks its window size, part positions,
 * chooser slide, reader registrations and colour picker windows. The numbered parameters are the
 * shared state: a test sets one, the editor lays itself out from it, and for the scale and the bar
 * position the editor writes back what it really shows. Slides are stepped with frames, the
 * chooser timer's callback is called by hand, and posted work runs when a test pumps messages.
 * Opening the chooser goes click, window growth, timer, slide; closing goes click, slide, timer,
 * shrink. The tests that make their own processor call editorBeingDeleted before the editor is
 * destroyed.
 */
#include "tests/Dialwise/editor/EditorFixture.h"

#include "platform/ThreadId.h"
#include "shared/kit/DwisColourPickerWindow.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/EditorTestBench.h"

#include <cmath>
#include <vector>

namespace
{

using qs::test::makeMouseEvent;

// Parameter ids, as passed to setNa, getNa and the processor's parameter manager. The editor
// reacts to their values, so a wrong id here would leave the layout unchanged rather than fail to
// compile.
constexpr int isMouseOverId = 6;
constexpr int editorSizeId = 7;
constexpr int snapshotsId = 8;
constexpr int hintsId = 10;
constexpr int audioPlayerId = 442;
constexpr int chooserId = 468;
constexpr int barPositionId = 491;

// Adds the editor-specific steps to the fixture, which supplies the editor, its processor and the
// frame source. The processor outlives closeEditor, so parameters and reader slots can still be
// read while no editor exists.
class MainEditor : public qs::test::EditorFixture
{
protected:
    // Goes through the parameters and not the button, so the chooser jumps to its place without a
    // slide and the layout is settled on return.
    void show (bool chooser, bool snapshots, bool hints)
    {
        setNa (snapshotsId, snapshots);
        setNa (hintsId, hints);
        setNa (chooserId, chooser);
    }

    // Sends both halves of a click at one point, since a JUCE button by default fires on the
    // release. Unlike setting the parameter, this starts the animated path: the window grows or
    // the chooser slides, and the timer takes part.
    void clickChooserButton()
    {
        auto& button = editor->getMenuBar().getChooserButton();
        button.mouseDown (makeMouseEvent (button, { 4.0f, 4.0f }));
        button.mouseUp (makeMouseEvent (button, { 4.0f, 4.0f }));
    }

    // getBounds leaves out a component's transform, so these values stay in unscaled units
    // whatever the editor's scale.
    juce::Rectangle<int> chooserBounds() { return editor->getChooser().getBounds(); }

    /** The timer check of the chooser's animator and the messages it posts. */
    void finishAnimations()
    {
        editor->getChooserAnimator().timerCallback();
        qs::test::pumpPendingMessages();
    }

    /** Whether this thread holds a display-reader slot of every pipeline the editor reads. */
    std::vector<bool> messageThreadRegistrations()
    {
        const auto self = qs::platform::currentThreadId();
        std::vector<bool> found;
        auto& nodes = processor.getNodesManager();
        // Several entry ids can lead to the same pipeline. Each pipeline is recorded once, so that
        // the number of results can be compared with the editor's own count of registrations.
        std::vector<Shm_Pipeline*> seen;

        for (int id = Dwis_NodesManager::firstEntry; id <= Dwis_NodesManager::lastEntry; ++id)
            if (auto* p = nodes.getPipeline (id); p != nullptr && std::find (seen.begin(), seen.end(), p) == seen.end())
            {
                seen.push_back (p);
                // indexOf gives -1 for a thread that holds no slot; slot 0 is a valid one, hence
                // the comparison with >= 0.
                found.push_back (p->getUpdater().getDisplayReaderSlots().indexOf (self) >= 0);
            }

        // The processor's own pipelines keep their slots in the engine and not in an updater, but
        // the results go into the same vector. They add ten entries: two loudness, three
        // correlation and five single ones.
        const auto local = [&] (auto& pipeline) { found.push_back (pipeline.engine().getReaderThreadSlots().indexOf (self) >= 0); };
        local (processor.getLufsPipeline (0));
        local (processor.getLufsPipeline (1));
        local (processor.getKmtrPipeline());
        local (processor.getFftPipeline());

        // The result is dereferenced without a check, so a correlation pipeline has to exist for
        // each of the three masks.
        for (const auto kind : { 0x0040, 0x0080, 0x0100 })
            local (*processor.getCorrelationPipeline (static_cast<Dwis_PluginInstance::Mask> (kind)));

        local (processor.getVuPipeline());
        local (processor.getLevelPipeline());
        local (processor.getDorrPipeline());
        return found;
    }
};

// True for an empty vector as well, so a caller that needs proof that something was checked must
// test the size first.
bool all (const std::vector<bool>& v, bool value)
{
    return std::all_of (v.begin(), v.end(), [value] (bool b) { return b == value; });
}

} // namespace

// Runs the eight combinations of chooser, snapshot bar and hint bar at four scales. The width
// depends on the scale alone, the height on both.
TEST_F (MainEditor, WindowSizeOfEveryLayoutCodeAtEveryScale)
{
    struct Code
    {
        bool chooser, snapshots, hints;
        int code, height;
    };

    // Heights at scale 1 are sums of the bands: 423 for the menu bar and main view, plus 250 for
    // the chooser, 100 for the snapshot bar and 40 for the hint bar. Code 4, for example, is 423 +
    // 250 + 40 = 713. The codes follow no bit pattern, so they have to be listed.
    const std::vector<Code> codes { { false, false, false, 1, 423 }, { true, false, false, 2, 673 },
                                    { true, true, false, 3, 773 },   { true, false, true, 4, 713 },
                                    { false, true, false, 5, 523 },  { false, true, true, 6, 563 },
                                    { false, false, true, 7, 463 },  { true, true, true, 8, 813 } };

    struct Scale
    {
        double na7;
        int width;
    };

    // Widths are 1224 times the scale, rounded to whole pixels: 1.37 gives 1676.88, so 1677.
    for (const auto& scale : { Scale { 0.5, 612 }, Scale { 1.0, 1224 }, Scale { 1.37, 1677 }, Scale { 2.0, 2448 } })
    {
        setNa (editorSizeId, scale.na7);
        // The window's width decides the scale it stores back (1677 / 1224 for 1.37).
        const auto stored = static_cast<double> (scale.width) / 1224.0;
        // For 1.37 the value read back is 1677 / 1224 = 1.370098, about 0.0001 above the one set.
        // The tolerance is tight enough to tell the two apart.
        EXPECT_NEAR (static_cast<double> (getNa (editorSizeId)), stored, 1.0e-6);

        for (const auto& c : codes)
        {
            show (c.chooser, c.snapshots, c.hints);
            EXPECT_EQ (editor->getLayoutCode(), c.code);
            EXPECT_EQ (editor->getWidth(), scale.width) << scale.na7 << " code " << c.code;
            // The height comes from the stored scale, not the requested one. roundToInt takes
            // halves to the even number, so at 0.5 a height of 423 gives 211.5 and then 212, while
            // 673 gives 336.5 and then 336.
            EXPECT_EQ (editor->getHeight(), juce::roundToInt (stored * c.height)) << scale.na7 << " code " << c.code;
        }

        // Everything shown: 612 x 406 at 0.5 (406.5 rounds to even), 1224 x 813 at 1.0, 1677 x 1114 at
        // 1.37, 2448 x 1626 at 2.0.
        const auto fullHeight = editor->getHeight();
        // Relies on code 8 being the last entry of the list, as the height was read after the
        // inner loop. Reordering the codes would break this check.
        EXPECT_EQ (fullHeight, scale.width == 612 ? 406 : scale.width == 1224 ? 813 : scale.width == 1677 ? 1114 : 1626);
    }

    // Outside the range nothing changes.
    setNa (editorSizeId, 2.5);
    EXPECT_EQ (editor->getWidth(), 2448);
    setNa (editorSizeId, 0.4);
    // Ignored, not clamped: clamping 0.4 to the least scale would have given a width of 612.
    EXPECT_EQ (editor->getWidth(), 2448);
}

// Checks where each band sits with everything shown, then how the remaining parts close up when
// the optional ones are hidden.
TEST_F (MainEditor, BandsOfTheFullWindowAtScaleOneAndTwo)
{
    show (true, true, true);

    struct Band
    {
        // Position and height are in unscaled units and are multiplied by the scale when compared.
        juce::Component* part;
        int y, height;
    };

    for (const auto scale : { 1, 2 })
    {
        setNa (editorSizeId, static_cast<double> (scale));
        // The bands stack without gaps: 25 + 100 = 125, 125 + 398 = 523 for the chooser, 523 + 250
        // = 773 for the hint bar, which ends at 813. The corner overlaps the last 20 units of the
        // hint bar, from 793 to 813.
        const std::vector<Band> bands { { &editor->getMenuBar(), 0, 25 },        { &editor->getSnapshotBar(), 25, 100 },
                                        { &editor->getMainView(), 125, 398 },    { &editor->getHintBar(), 773, 40 },
                                        { &editor->getCorner(), 793, 20 } };

        for (const auto& band : bands)
        {
            EXPECT_EQ (band.part->getY(), band.y * scale) << band.part->getName() << " at " << scale;
            EXPECT_EQ (band.part->getHeight(), band.height * scale) << band.part->getName() << " at " << scale;
        }

        // The chooser is laid out in unscaled units and drawn through the scale.
        EXPECT_EQ (chooserBounds(), juce::Rectangle<int> (0, 523, 1224, 250));
        // getBoundsInParent applies the transform, so this is the area the chooser really covers
        // in the window, while getBounds above stays the same at both scales.
        EXPECT_EQ (editor->getChooser().getBoundsInParent(), juce::Rectangle<int> (0, 523 * scale, 1224 * scale, 250 * scale));
        EXPECT_EQ (editor->getCorner().getX(), (1224 - 20) * scale);
        // The parameter carries ten times the scale, 10 and then 20 here.
        EXPECT_FLOAT_EQ (static_cast<float> (editor->getEditorParam (Dwis_PluginEditor::scaleTimesTenParam)), 10.0f * static_cast<float> (scale));
        EXPECT_FLOAT_EQ (editor->getScaleFactor(), static_cast<float> (scale));
    }

    // Without the snapshot bar the main view moves up under the menu bar and the bar goes above it.
    setNa (editorSizeId, 1.0);
    show (false, false, false);
    EXPECT_EQ (editor->getMainView().getY(), 25);
    EXPECT_FALSE (editor->getSnapshotBar().isVisible());
    EXPECT_FALSE (editor->getHintBar().isVisible());
    EXPECT_FALSE (editor->getChooser().isVisible());
    // The main view ends at 25 + 398 = 423, and a chooser 250 high with its top at 173 ends there
    // too, so it is hidden behind the view.
    EXPECT_EQ (chooserBounds().getY(), 173); // behind the main view

    setNa (audioPlayerId, true);
    EXPECT_FALSE (editor->getMainView().isVisible());
    setNa (audioPlayerId, false);
    EXPECT_TRUE (editor->getMainView().isVisible());
}

// Follows one full opening and closing. The window must be tall enough before the chooser slides
// down and may shrink only after it has slid up, or the chooser would be cut off on the way.
TEST_F (MainEditor, TheChooserGrowsTheWindowFirstThenSlidesDownToExactlyItsTop)
{
    show (false, true, false);
    ASSERT_EQ (editor->getHeight(), 523);

    clickChooserButton();
    EXPECT_TRUE (static_cast<bool> (getNa (chooserId)));
    EXPECT_EQ (editor->getHeight(), 773);          // grown at once
    EXPECT_EQ (chooserBounds().getY(), 273);       // still behind the main view
    EXPECT_TRUE (editor->getChooser().isVisible());
    EXPECT_TRUE (editor->isTimerRunning (Dwis_PluginEditor::chooserTimer));

    // Calling the callback directly replaces the wait. It has to stop the timer itself, as the
    // next check shows, because JUCE timers repeat.
    editor->timerCallback (Dwis_PluginEditor::chooserTimer); // the 250 ms wait is over
    EXPECT_FALSE (editor->isTimerRunning (Dwis_PluginEditor::chooserTimer));
    ASSERT_TRUE (editor->getChooserAnimator().isAnimating (&editor->getChooser()));

    std::vector<int> path;
    // The condition also records the chooser's top each time it is tested, so the path holds the
    // positions seen up to the arrival at 523.
    ASSERT_TRUE (frames.framesUntil ([&] { path.push_back (chooserBounds().getY()); return chooserBounds().getY() == 523; }));
    // Equal neighbours are allowed, but one step back up would fail.
    EXPECT_TRUE (std::is_sorted (path.begin(), path.end()));
    EXPECT_GT (path.size(), 5u); // it slid, frame by frame
    EXPECT_EQ (chooserBounds(), juce::Rectangle<int> (0, 523, 1224, 250));

    // A finished slide down leaves the window as it is.
    finishAnimations();
    // The timer is what leads to the shrinking after a close, so the end of a slide down must not
    // start it.
    EXPECT_FALSE (editor->isTimerRunning (Dwis_PluginEditor::chooserTimer));

    // Closing slides up first; the window shrinks 250 ms after the slide ended.
    clickChooserButton();
    EXPECT_FALSE (static_cast<bool> (getNa (chooserId)));
    EXPECT_EQ (editor->getHeight(), 773);
    // The closed top with the snapshot bar shown is 523 - 250 = 273.
    ASSERT_TRUE (frames.framesUntil ([&] { return chooserBounds().getY() == 273; }));
    EXPECT_EQ (editor->getHeight(), 773);

    finishAnimations();
    // The timer starts only after the animator has reported the end of the slide, so messages are
    // pumped until it runs; calling the callback earlier would skip that link.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return editor->isTimerRunning (Dwis_PluginEditor::chooserTimer); }));
    editor->timerCallback (Dwis_PluginEditor::chooserTimer);
    EXPECT_EQ (editor->getHeight(), 523);
    EXPECT_FALSE (editor->getChooser().isVisible());
    EXPECT_EQ (chooserBounds(), juce::Rectangle<int> (0, 273, 1224, 250));
}

// Interrupts the opening partway and checks that the way back takes no longer than the way out.
// Without the snapshot bar the closed top is 173 and the open top 423.
TEST_F (MainEditor, AToggleDuringASlideReversesItOverTheTimeItHadRun)
{
    show (false, false, false);
    clickChooserButton();
    editor->timerCallback (Dwis_PluginEditor::chooserTimer);

    for (int i = 0; i < 6; ++i) // 96 ms into the slide down
        frames.frame (16);

    // Both limits matter: above 0 shows that the slide has begun, below 250 that it has not run
    // its full length, so the click below really reverses a running slide.
    const auto elapsed = editor->getChooserAnimator().getElapsedMs (&editor->getChooser());
    ASSERT_GT (elapsed, 0);
    ASSERT_LT (elapsed, 250);
    const auto reachedY = chooserBounds().getY();
    EXPECT_GT (reachedY, 173);
    EXPECT_LT (reachedY, 423);

    clickChooserButton();
    int framesBack = 0;
    ASSERT_TRUE (frames.framesUntil ([&] { return chooserBounds().getY() == 173; }, 8));
    framesBack = static_cast<int> (frames.now);
    // The elapsed time below is read from the running animation, so finishAnimations comes only
    // after that reading.
    EXPECT_TRUE (editor->getChooserAnimator().isAnimating (&editor->getChooser()));
    juce::ignoreUnused (framesBack);

    // Back at the closed top within the elapsed time (plus one frame), not a whole slide.
    const auto ranBack = editor->getChooserAnimator().getElapsedMs (&editor->getChooser());
    EXPECT_LE (ranBack, elapsed + 16);

    // Reversing to open again while it slides up also works and ends at the open top.
    finishAnimations();
    clickChooserButton();
    editor->timerCallback (Dwis_PluginEditor::chooserTimer);
    ASSERT_TRUE (frames.framesUntil ([&] { return chooserBounds().getY() == 423; }));
    // The window is back at the open height, 423 + 250 = 673.
    EXPECT_EQ (editor->getHeight(), 673);
}

// A change of the parameter that did not come from the button has to bring window, chooser and
// button state into line within the same call, without timer or slide.
TEST_F (MainEditor, AChooserChangedFromOutsideJumpsAtOnce)
{
    show (false, true, true);
    setNa (chooserId, true); // a state restore
    EXPECT_EQ (editor->getHeight(), 813);
    EXPECT_EQ (chooserBounds().getY(), 523);
    EXPECT_TRUE (editor->getChooser().isVisible());
    EXPECT_FALSE (editor->getChooserAnimator().isAnimating (&editor->getChooser()));
    EXPECT_TRUE (editor->getMenuBar().getChooserButton().getToggleState());

    setNa (chooserId, false);
    // 813 - 250 = 563: the window shrinks at once, where a click would have kept the height until
    // the slide was over.
    EXPECT_EQ (editor->getHeight(), 563);
    EXPECT_FALSE (editor->getChooser().isVisible());
    EXPECT_FALSE (editor->getMenuBar().getChooserButton().getToggleState());
}

TEST_F (MainEditor, RegistersTheMessageThreadOnEveryPipelineAndFreesEverySlot)
{
    EXPECT_EQ (editor->getNumReaderRegistrations(), 48); // the node readers and the local pipelines, a loudness one per side
    auto registered = messageThreadRegistrations();
    // The size is asserted first because the check for all values would pass on an empty list. Ten
    // of the 48 are the processor's own pipelines, which leaves 38 distinct ones behind the entry
    // ids.
    ASSERT_EQ (registered.size(), 48u);
    EXPECT_TRUE (all (registered, true));

    // The slots belong to the processor's pipelines, which live on, so a slot the editor failed to
    // free would still show here.
    closeEditor();
    EXPECT_TRUE (all (messageThreadRegistrations(), false));

    // Deleted during a slide: every slot is freed too, and the animation's frames find nothing.
    openEditor();
    EXPECT_TRUE (all (messageThreadRegistrations(), true));
    clickChooserButton();
    editor->timerCallback (Dwis_PluginEditor::chooserTimer);
    // One frame is enough to get the slide under way, so the editor is destroyed with an animation
    // still attached to the frame source.
    frames.frame (16);
    ASSERT_TRUE (editor->getChooserAnimator().isAnimating (&editor->getChooser()));
    closeEditor();
    EXPECT_TRUE (all (messageThreadRegistrations(), false));
    EXPECT_EQ (frames.getNumAttachments(), 0);
    frames.frame (16);
    qs::test::pumpPendingMessages();
}

TEST_F (MainEditor, TheMouseOverTheEditorShowsTheCorner)
{
    setNa (isMouseOverId, false);
    EXPECT_FALSE (editor->getCorner().isVisible());

    auto& view = editor->getMainView();
    // The event is made for the main view but handed to the editor, so the editor has to accept a
    // child's event as the mouse being over itself.
    editor->mouseEnter (makeMouseEvent (view, { 10.0f, 10.0f }));
    EXPECT_TRUE (static_cast<bool> (getNa (isMouseOverId)));
    EXPECT_TRUE (editor->getCorner().isVisible());

    editor->mouseExit (makeMouseEvent (view, { 10.0f, 10.0f }));
    EXPECT_FALSE (static_cast<bool> (getNa (isMouseOverId)));
    EXPECT_FALSE (editor->getCorner().isVisible());
}

// Drags the corner within, beyond and below the range, and checks that width, stored scale and
// height agree afterwards.
TEST_F (MainEditor, TheCornerDragScalesTheWindowWithinItsRange)
{
    show (false, false, false);
    setNa (editorSizeId, 1.0);
    auto& corner = editor->getCorner();

    // Dragging right and down by 306 and 106 pixels: about 1.25 times the base; far beyond: 2.0;
    // far back: the least size (the height limit rounds 211.5 up, so 612 or 613 wide).
    struct Case
    {
        float dx;
        int minWidth, maxWidth;
    };

    // The first case aims at 1224 + 306 = 1530 and allows a pixel either way for rounding; the
    // second stops exactly at twice the base width.
    for (const auto& c : { Case { 306.0f, 1529, 1531 }, Case { 5000.0f, 2448, 2448 }, Case { -5000.0f, 612, 613 } })
    {
        // Each case starts from the base size again, since the drag is measured from the size at
        // the press.
        setNa (editorSizeId, 1.0);
        corner.mouseDown (makeMouseEvent (corner, { 5.0f, 5.0f }));
        EXPECT_TRUE (static_cast<bool> (editor->getEditorParam (Dwis_PluginEditor::cornerDragParam)));
        // The call goes through Component, where mouseDrag is public, and still reaches the
        // corner's own handler as it is virtual. The vertical distance is 423 / 1224 of the
        // horizontal one, 105.75 for 306, so the drag keeps the window's proportions.
        static_cast<juce::Component&> (corner).mouseDrag (
            makeMouseEvent (corner, { 5.0f + c.dx, 5.0f + c.dx * 423.0f / 1224.0f }, {}, 1, true, { 5.0f, 5.0f }));
        corner.mouseUp (makeMouseEvent (corner, { 5.0f + c.dx, 5.0f }));
        EXPECT_FALSE (static_cast<bool> (editor->getEditorParam (Dwis_PluginEditor::cornerDragParam)));

        EXPECT_GE (editor->getWidth(), c.minWidth) << c.dx;
        EXPECT_LE (editor->getWidth(), c.maxWidth) << c.dx;
        EXPECT_NEAR (static_cast<double> (getNa (editorSizeId)), editor->getWidth() / 1224.0, 1.0e-6);
        // One pixel of slack, because width and height are whole numbers: a width of 1530 would
        // need a height of 528.75.
        EXPECT_NEAR (editor->getHeight(), editor->getWidth() * 423.0 / 1224.0, 1.0);
        EXPECT_EQ (editor->getCorner().getRight(), editor->getWidth()); // the corner follows the window
    }
}

TEST_F (MainEditor, TheChooserBarFollowsItsStoredPositionWithinItsBounds)
{
    setNa (chooserId, true);
    auto& chooser = editor->getChooser();

    struct Case
    {
        double na491;
        int x;
    };

    // The position is the proportion of 1224, held between 306 and 910: 0.2 would be 244.8 and
    // becomes 306, 0.9 would be 1101.6 and becomes 910, while 0.3 gives 367.2 and so 367.
    for (const auto& c : { Case { 0.2, 306 }, Case { 0.9, 910 }, Case { 0.5, 612 }, Case { 0.3, 367 } })
    {
        setNa (barPositionId, c.na491);
        EXPECT_EQ (chooser.getRecordedBarPosition(), c.x) << c.na491;
        EXPECT_EQ (chooser.getResizerBar().getX(), c.x) << c.na491;
        EXPECT_EQ (chooser.getMeterTypesPanel().getWidth(), c.x) << c.na491;
        EXPECT_EQ (chooser.getNodesListView().getRight(), 1224);
        // The chooser writes back the proportion it really shows.
        EXPECT_NEAR (static_cast<double> (getNa (barPositionId)), c.x / 1224.0, 1.0e-6);
    }

    // Reopening shows the bar where it was left.
    closeEditor();
    openEditor();
    setNa (chooserId, true);
    // 367 comes from the last case above, kept in the processor's parameter while there was no
    // editor. Another last case needs another number here.
    EXPECT_EQ (editor->getChooser().getResizerBar().getX(), 367);
}

TEST_F (MainEditor, ConsumesOnlyTheVersionCommandAndPaintsItsBackground)
{
    juce::QsCommand initial (juce::Identifier ("Set version to initial"));
    juce::QsCommand other (juce::Identifier ("copy"));
    // The return value tells whether the command was consumed; an unconsumed one is left for
    // others to handle.
    EXPECT_TRUE (editor->handleCommand (initial));
    EXPECT_FALSE (editor->handleCommand (other));

    show (false, false, false);
    setNa (audioPlayerId, true); // main view out of the way
    const auto image = qs::test::renderComponent (*editor);
    EXPECT_EQ (image.getPixelAt (600, 300), juce::Colour (Dwis_PluginEditor::backgroundColour));
    setNa (audioPlayerId, false);
}

// The safe pointer turns null when its window is deleted, which shows exactly when that happens in
// each of the three situations.
TEST_F (MainEditor, APostedPickerCloseNeverOutlivesTheEditorOrItsWindow)
{
    juce::Component::SafePointer<juce::Component> window;

    // Normal close.
    editor->showPickerWindow (std::make_unique<juce::Component>());
    window = editor->getPickerWindow();
    editor->closePickerWindowAsync();
    EXPECT_NE (window, nullptr); // not inside the caller's callback
    qs::test::pumpPendingMessages();
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (editor->getPickerWindow(), nullptr);

    // A window opened after the close was posted stays.
    editor->showPickerWindow (std::make_unique<juce::Component>());
    editor->closePickerWindowAsync();
    // The new window takes the place of the one the posted close was meant for. The close must
    // therefore remember its window and not simply close whichever is open when it runs.
    editor->showPickerWindow (std::make_unique<juce::Component>());
    window = editor->getPickerWindow();
    qs::test::pumpPendingMessages();
    EXPECT_NE (window, nullptr);
    EXPECT_EQ (editor->getPickerWindow(), window.getComponent());

    // The editor is gone before the posted close runs.
    editor->closePickerWindowAsync();
    closeEditor();
    EXPECT_EQ (window, nullptr);
    // Runs the close that was posted before the editor went, so it has to cope with both editor
    // and window being gone.
    qs::test::pumpPendingMessages();
}

TEST (MainEditorWrapper, InTheStandaloneProgramTheWindowsLayoutLeavesTheEditorsSizeToItAndItsCorner)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    qs::test::QuietProcessor processor;
    // The type applies to processors constructed from now on, so it is put back at once to keep it
    // from leaking into the other tests.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded()); // the processor's active editor
    auto* editor = dynamic_cast<Dwis_PluginEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    auto& params = processor.getDwisParamsManager();
    params.setNaParam (nullptr, editorSizeId, 1.0);
    const auto own = editor->getBounds();

    // The program's window lays the editor out to a size the window system reported earlier (the
    // window's first, 128 by 128): the editor keeps its size and its scale.
    juce::Component window;
    window.setSize (4000, 4000);
    window.addAndMakeVisible (*editor);
    editor->setBoundsConstrained ({ 0, 0, 128, 128 });
    EXPECT_EQ (editor->getBounds(), own);
    EXPECT_DOUBLE_EQ (static_cast<double> (params.getNaValue (editorSizeId)), 1.0);

    // Its corner still resizes it (the window's layout while the corner is held is no drag), and
    // its own layout (the chooser) still sets its height.
    auto& corner = editor->getCorner();
    corner.mouseDown (makeMouseEvent (corner, { 5.0f, 5.0f }));
    editor->setBoundsConstrained ({ 0, 0, 128, 128 });
    EXPECT_EQ (editor->getBounds(), own);
    static_cast<juce::Component&> (corner).mouseDrag (makeMouseEvent (corner, { 5.0f + 306.0f, 5.0f + 306.0f * own.getHeight() / own.getWidth() }, {}, 1, true, { 5.0f, 5.0f }));
    corner.mouseUp (makeMouseEvent (corner, { 311.0f, 5.0f }));
    // The drag is added to the size the editor had before the window's layout calls, so the
    // ignored 128 by 128 must not have become the starting size.
    EXPECT_NEAR (editor->getWidth(), own.getWidth() + 306, 1);
    EXPECT_NEAR (static_cast<double> (params.getNaValue (editorSizeId)), editor->getWidth() / 1224.0, 1.0e-6);

    const auto grown = editor->getBounds();
    // Flips the chooser from whatever state it is in, so the height has to change in one direction
    // or the other while the width stays.
    params.setNaParam (nullptr, chooserId, ! static_cast<bool> (params.getNaValue (chooserId)));
    EXPECT_EQ (editor->getWidth(), grown.getWidth());
    EXPECT_NE (editor->getHeight(), grown.getHeight());

    // Has to come before the editor's destructor, which runs at the end of the scope: JUCE expects
    // the processor to have let go of its active editor by then.
    processor.editorBeingDeleted (editor);
}

TEST (MainEditorColourPicker, OneWindowAtATimeSizedToTheScaleServesItsSwatchUntilItCloses)
{
    qs::test::QuietProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded()); // the processor's active editor
    auto* editor = dynamic_cast<Dwis_PluginEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    // Keeps the picker windows off the desktop, so the test needs no native window.
    editor->setPickerWindowsOnDesktop (false);

    struct Owner : DwisColourPicker::Listener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++heard; }
        int heard = 0;
    } owner;

    DwisColourPicker::ColourSwatchButton first, second;

    editor->openColourPicker (&first, &owner, 0xFFE3A018);
    auto* window = dynamic_cast<DwisColourPickerWindow*> (editor->getPickerWindow());
    ASSERT_NE (window, nullptr);
    ASSERT_NE (window->getPicker(), nullptr);
    EXPECT_EQ (window->getBounds().getWidth(), 769);
    EXPECT_EQ (window->getBounds().getHeight(), 150);
    EXPECT_EQ (window->getPicker()->getNumRegisteredSwatches(), 1);
    EXPECT_TRUE (first.isSelected());

    // A second opening, at scale 2, replaces the first window and releases the first swatch.
    processor.getDwisParamsManager().setNaParam (nullptr, 7, 2.0);
    editor->openColourPicker (&second, &owner, 0xFF2080C0);
    EXPECT_FALSE (first.isSelected());
    EXPECT_TRUE (second.isSelected());
    window = dynamic_cast<DwisColourPickerWindow*> (editor->getPickerWindow());
    ASSERT_NE (window, nullptr);
    // Twice the 769 by 150 of the first opening: the size follows the scale in force when the
    // window is opened.
    EXPECT_EQ (window->getBounds().getWidth(), 1538);
    EXPECT_EQ (window->getBounds().getHeight(), 300);

    // Closed by its button: the window goes from the message loop, and its swatch is released.
    const juce::Component::SafePointer<juce::Component> open (window);
    window->closeAsync();
    EXPECT_NE (open, nullptr);
    qs::test::pumpPendingMessages();
    EXPECT_EQ (open, nullptr);
    EXPECT_EQ (editor->getPickerWindow(), nullptr);
    EXPECT_FALSE (second.isSelected());

    // Closing the editor with a window open deletes the window.
    editor->openColourPicker (&first, &owner, 0xFFE3A018);
    const juce::Component::SafePointer<juce::Component> stillOpen (editor->getPickerWindow());
    // The processor is told first and the editor destroyed next, the order JUCE requires.
    // Destroying the editor must take the window along and release the swatch, which outlives
    // both.
    processor.editorBeingDeleted (editor);
    created.reset();
    EXPECT_EQ (stillOpen, nullptr);
    EXPECT_FALSE (first.isSelected());
    qs::test::pumpPendingMessages();
}

namespace
{

// Searches depth first, starting with the component itself, and returns the first swatch found or
// null. The pointer belongs to the component tree and is valid only as long as that tree is.
DwisColourPicker::ColourSwatchButton* findSwatch (juce::Component& c)
{
    if (auto* swatch = dynamic_cast<DwisColourPicker::ColourSwatchButton*> (&c))
        return swatch;

    for (auto* child : c.getChildren())
        if (auto* found = findSwatch (*child))
            return found;

    return nullptr;
}

} // namespace

TEST (MainEditorColourPicker, ARowOfTheNodesListOpensTheEditorsPickerForItsSwatch)
{
    qs::test::QuietProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded()); // the processor's active editor
    auto* editor = dynamic_cast<Dwis_PluginEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    editor->setPickerWindowsOnDesktop (false);
    qs::test::pumpPendingMessages();

    // The main source's row is always listed.
    auto* swatch = findSwatch (editor->getChooser().getNodesListView());
    ASSERT_NE (swatch, nullptr);
    // Calls the handler directly, which throws if the row has not set one. From here the request
    // has to travel from the row to the editor, which opens the window.
    swatch->onClick();

    auto* window = dynamic_cast<DwisColourPickerWindow*> (editor->getPickerWindow());
    ASSERT_NE (window, nullptr);
    ASSERT_NE (window->getPicker(), nullptr);
    EXPECT_EQ (window->getPicker()->getNumRegisteredSwatches(), 1);
    EXPECT_TRUE (swatch->isSelected());

    processor.editorBeingDeleted (editor);
    created.reset();
    qs::test::pumpPendingMessages();
}
