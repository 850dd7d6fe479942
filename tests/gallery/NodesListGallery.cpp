// Gallery pictures of the nodes list: this main instance, three stereo and two mono nodes played in
// a segment of the gallery's own, at the chooser's width and at a width where the groups stack.

#include "tests/gallery/Gallery.h"

#include "Dialwise/editor/Dwis_NodesListViewPort.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "shared/kit/QsLookAndFeel.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"

namespace qs::gallery
{

namespace
{

juce::Image nodesList (int width, int height)
{
    juce::QsLookAndFeel lookAndFeel (juce::QsLookAndFeel::getMainEditorColourScheme());
    qs::test::NodesManagerRig rig ("galleryNodesList");
    rig.manager().cancelDefaultRouting();
    rig.main->updateTrackProperties ({ "Mix bus", {} });
    rig.manager().setInstanceColour (rig.manager().getOwnInstanceId(), 0xFFE3A018);

    const auto drums = rig.addNode (0x11, "Drums", true, 0xFFEF4206);
    rig.addNode (0x12, "Piano", true, 0xFF0BAFEC);
    rig.addNode (0x13, juce::String::fromUTF8 ("Ch\xc5\x93urs").toStdString(), true, 0xFF26E853);
    rig.addNode (0x21, "Bass DI", false, 0xFFF3C80C);
    rig.addNode (0x22, "Lead vocal", false, 0xFFBD0CEB);

    // Drums and this instance feed meters: their indicators light.
    rig.params().setNaParam (nullptr, 400, qs::test::NodesManagerRig::entryFor (0x11, drums));
    rig.route (401, rig.manager().getOwnInstanceId());

    Dwis_NodesListContext context { rig.manager(), rig.params() };
    Dwis_NodesListViewPort list (context);
    list.setLookAndFeel (&lookAndFeel);
    list.setSize (width, height);
    rig.manager().timerCallback();

    // In the editor the window's background shows below the groups and beside the bar.
    auto image = snapshotOver (juce::Colour (Dwis_PluginEditor::backgroundColour), list);
    list.setLookAndFeel (nullptr);
    return image;
}

const Picture sideBySide ("nodes-list-side-by-side", [] { return nodesList (560, 300); });
const Picture stacked ("nodes-list-stacked", [] { return nodesList (300, 620); });

} // namespace

} // namespace qs::gallery
