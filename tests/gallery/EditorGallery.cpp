// Gallery pictures of the main editor: the whole window at scale 1.0 and 2.0 with the node chooser
// closed and open, the menu bar, the snapshot bar and the device selector's rows.

#include "tests/gallery/Gallery.h"

#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/shared/kit/ManualFrameSource.h"

#include <memory>

namespace qs::gallery
{

namespace
{

/** A main processor with its editor showing the snapshot bar (snapshot 5 chosen) and the hint
    bar, at a scale, with the chooser open or closed. */
struct EditorScene
{
    EditorScene (double scale, bool chooserOpen)
    {
        set (8, true);
        set (10, true);
        set (468, chooserOpen);
        set (7, scale);
        editor = std::make_unique<Dwis_PluginEditor> (processor, processor.getDwisParamsManager(), frames);
        editor->getSnapshotBar().getSnapshots().getNumber (4).setToggleState (true, juce::dontSendNotification);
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
    EditorScene scene (scale, chooserOpen);
    return snapshot (*scene.editor);
}

juce::Image menuBarAndSnapshots()
{
    EditorScene scene (1.0, false);
    auto& editor = *scene.editor;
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
