// Gallery pictures of the main editor: the whole window at scale 1.0 and 2.0 with the node chooser
// closed and open, as a new instance shows it once its first second has run; the menu bar, the
// snapshot bar and the device selector's rows.

#include "tests/gallery/Gallery.h"

#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "framework/metering/MeterKinds.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/shared/kit/ManualFrameSource.h"

#include <memory>

namespace qs::gallery
{

namespace
{

/** A new main processor with its editor at a scale, with the chooser open or closed and the snapshot
    bar shown or not (the hint bar keeps its default, hidden), after the instance's first second: the
    instance has routed itself to the first meter of every kind, which puts loudness on the left
    screen and the spectrum on the right, and the nodes manager has scanned once. */
struct EditorScene
{
    EditorScene (double scale, bool chooserOpen, bool snapshotBarShown = false)
    {
        set (8, snapshotBarShown);
        set (468, chooserOpen);
        set (7, scale);
        editor = std::make_unique<Dwis_PluginEditor> (processor, processor.getDwisParamsManager(), frames);
        processor.manualTime().delayedCalls.advance (Dwis_NodesManager::defaultRoutingDelayMs);
        processor.getNodesManager().timerCallback();
    }

    ~EditorScene()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void set (int id, const juce::var& value) { processor.getDwisParamsManager().setNaParam (nullptr, id, value); }

    qs::test::QuietProcessor processor;
    qs::test::ManualFrameSource frames;
    std::unique_ptr<Dwis_PluginEditor> editor;
};

juce::Image editorPicture (double scale, bool chooserOpen)
{
    using ScreenType = juce::qs::dsp_meter::ScreenType;
    EditorScene scene (scale, chooserOpen);
    auto& view = scene.editor->getMainView();
    const auto left = view.getScreenView (0).getCurrentScreenType();
    expect (left >= ScreenType::loudnessS && left <= ScreenType::loudnessB, "the left screen is not the loudness screen");
    expect (view.getScreenView (1).getCurrentScreenType() == ScreenType::spectrum, "the right screen is not the spectrum screen");

    auto* list = dynamic_cast<Dwis_NodesListViewPort*> (&scene.editor->getChooser().getNodesListView());
    expect (list != nullptr, "the chooser holds no nodes list");

    if (list != nullptr)
    {
        auto& card = *list->getPanel().getMainGroup().getRow (0);
        const auto channels = scene.processor.isStereoProcessor() ? juce::NodeEntry::stereo : juce::NodeEntry::mono;
        expect (card.getDisplayedName() == scene.processor.getInstanceLabel(), "the main source card is not named after the instance");
        expect (card.getEntry().channelMode == channels, "the main source card does not show the instance's channels");
    }

    return snapshot (*scene.editor);
}

juce::Image menuBarAndSnapshots()
{
    EditorScene scene (1.0, false, true);
    auto& editor = *scene.editor;
    editor.getSnapshotBar().getSnapshots().getNumber (4).setToggleState (true, juce::dontSendNotification);
    scene.set (0, true); // a unit is held: the USB button is lit
    return stack ({ snapshot (editor.getMenuBar()), snapshot (editor.getSnapshotBar()) }, juce::Colour (0xFF0B0909));
}

juce::Image deviceRows()
{
    EditorScene scene (1.0, false);
    auto& bar = scene.editor->getMenuBar();
    std::vector<juce::Image> rows;

    struct Row
    {
        juce::int64 id;
        bool open, canAct;
    };

    // Held here; free; lent to another instance; busy.
    for (const auto& r : { Row { 1234, true, true }, Row { 5678, false, true }, Row { 91011, true, false }, Row { 1213, false, false } })
    {
        Dwis_MenuBar::DeviceComponent row (bar, r.id, r.open, r.canAct);
        row.setSize (400, 25);
        juce::Image image (juce::Image::ARGB, 400, 25, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (Dwis_MenuBar::deviceMenuBackground));
            row.setLookAndFeel (&bar.getDeviceMenuLookAndFeel());
            row.paintEntireComponent (g, false);
            row.setLookAndFeel (nullptr);
        }
        rows.push_back (image);
    }

    return stack (rows, juce::Colour (Dwis_MenuBar::deviceMenuBackground), 2);
}

const Picture editorClosed ("main-editor-scale-1.0-chooser-closed", [] { return editorPicture (1.0, false); });
const Picture editorOpen ("main-editor-scale-1.0-chooser-open", [] { return editorPicture (1.0, true); });
const Picture editorLargeClosed ("main-editor-scale-2.0-chooser-closed", [] { return editorPicture (2.0, false); });
const Picture editorLargeOpen ("main-editor-scale-2.0-chooser-open", [] { return editorPicture (2.0, true); });
const Picture bars ("main-editor-menu-bar-and-snapshot-bar", menuBarAndSnapshots);
const Picture selector ("main-editor-device-selector-rows", deviceRows);

} // namespace

} // namespace qs::gallery
