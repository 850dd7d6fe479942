// How sources are told apart on the screens: the node name label of the spectrum, correlation and
// Dorrough screens once the screen has been built again with an amber node (as after the tile is
// dropped again, the band count changes or the program restarts); the own input of a new main in its
// default colour on the levels screen and in the nodes list; and the 30-band correlation screens of
// both sides fed by one node, whose 30th band the segment does not carry.

#include "tests/gallery/Gallery.h"
#include "tests/gallery/GalleryMeterScreen.h"

#include "Dialwise/editor/Dwis_NodesListViewPort.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "Dialwise/screens/QSDW_MeterScreen.h"
#include "shared/kit/QsLookAndFeel.h"
#include "tests/Dialwise/screens/LevelsScreenRig.h"
#include "tests/Dialwise/widgets/ShownCorrelationScreen.h"
#include "tests/Dialwise/widgets/WidgetTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using WhichSourceGalleryRig = qs::test::WidgetRig;

const juce::Colour WhichSourceGalleryBackdrop { 0xFF202020 };

/** The rig's node as a user finds it: "DNode 1" in the default node colour. */
void WhichSourceGalleryNameNode (WhichSourceGalleryRig& rig)
{
    auto access = rig.nodeSide.access();
    access.setLabel (rig.slot, "DNode 1");
    access.setColour (rig.slot, juce::NodeEntry::defaultColour);
    rig.manager().timerCallback();
}

/** Noise on the left, the same a little later on the right: bars of both signs. */
std::function<float (int, int)> WhichSourceGallerySignal (WhichSourceGalleryRig& rig)
{
    auto pink = rig.pinkNoise();
    return [pink] (int c, int i) { return pink (0, c == 0 ? i + 12 : i); };
}

/** A screen of the type with the node assigned, then destroyed and built again from what is stored,
    live, with the pointer over it (which shows the label of the spectrum and correlation screens). */
template <typename Updater, typename Pipeline>
juce::Image WhichSourceGalleryRebuilt (float scale, int type, int entry, Pipeline WhichSourceGalleryRig::Pipelines::*pipeline)
{
    WhichSourceGalleryRig rig ("GalleryRebuiltLabel");
    WhichSourceGalleryNameNode (rig);

    auto screen = qs::gallery::shownMeterScreen (type, 0, rig.context());
    rig.routeNode<Updater> (0, type, entry);
    screen.reset();
    screen = qs::gallery::shownMeterScreen (type, 0, rig.context());

    rig.run (static_cast<Pipeline*> (nullptr), &(rig.node.*pipeline), 1.5, WhichSourceGallerySignal (rig));
    screen->mouseEnter (qs::test::makeMouseEvent (*screen, { 400.0f, 240.0f }));
    return qs::gallery::snapshot (*screen, scale);
}

juce::Image WhichSourceGalleryRebuiltScreens (float scale)
{
    using Rig = WhichSourceGalleryRig;
    return qs::gallery::stack ({ WhichSourceGalleryRebuilt<Shm_Updater_FFT> (scale, 9, 420, &Rig::Pipelines::spectrum),
                                 WhichSourceGalleryRebuilt<Shm_Updater_CORR> (scale, 10, 422, &Rig::Pipelines::correlation30),
                                 WhichSourceGalleryRebuilt<Shm_Updater_DORR> (scale, 15, 436, &Rig::Pipelines::dorrough) },
                               WhichSourceGalleryBackdrop);
}

qs::gallery::Picture WhichSourceGalleryRebuiltPicture ("screens-rebuilt-amber-node-label", [] { return WhichSourceGalleryRebuiltScreens (1.0f); });
qs::gallery::Picture WhichSourceGalleryRebuiltPicture2 ("screens-rebuilt-amber-node-label-scale2", [] { return WhichSourceGalleryRebuiltScreens (2.0f); });

//==============================================================================
/** The 30-band correlation screens of both sides fed by one node: the left one showed the own input
    first (identical channels, every band at +1), the right one the node from the start. */
juce::Image WhichSourceGalleryCorrelation30BothSides (float scale)
{
    using Rig = WhichSourceGalleryRig;
    Rig rig ("GalleryCorr30BothSides");
    rig.params().setNaParam (nullptr, 316, true);
    qs::test::ShownCorrelationScreen<0> left (rig.context(), 0), right (rig.context(), 1);

    rig.params().setNaParam (nullptr, 422, rig.ownEntry());
    rig.run (&rig.own.correlation30, static_cast<Rig::CorrelationPipeline*> (nullptr), 1.0, [] (int, int i)
    {
        return static_cast<float> (0.5 * std::sin (qs::test::signals::twoPi * 0.01 * i) + 0.3 * std::sin (qs::test::signals::twoPi * 0.37 * i));
    });

    rig.routeNode<Shm_Updater_CORR> (0, 10, 422);
    rig.routeNode<Shm_Updater_CORR> (1, 10, 423);
    rig.run (static_cast<Rig::CorrelationPipeline*> (nullptr), &rig.node.correlation30, 1.5, WhichSourceGallerySignal (rig));
    return qs::gallery::stack ({ qs::gallery::snapshot (left.screen, scale), qs::gallery::snapshot (right.screen, scale) }, WhichSourceGalleryBackdrop);
}

qs::gallery::Picture WhichSourceGalleryCorr30Picture ("screens-correlation-30-node-both-sides", [] { return WhichSourceGalleryCorrelation30BothSides (1.0f); });
qs::gallery::Picture WhichSourceGalleryCorr30Picture2 ("screens-correlation-30-node-both-sides-scale2", [] { return WhichSourceGalleryCorrelation30BothSides (2.0f); });

//==============================================================================
/** A new main whose own input nobody has given a colour: the levels screen with the own input on
    two meters beside two nodes, and the nodes list. */
juce::Image WhichSourceGalleryOwnInputLevels (float scale)
{
    using Signal = qs::test::kmeter::Signal;
    qs::test::LevelsScreenRig rig ("GalleryOwnInputLevels", 0);
    rig.routeToNode (0, rig.addLevelNode (0x2801, Signal::pinkNoise, 1.0f, "Kick", 0xFFEF4206));
    rig.routeToNode (1, rig.addLevelNode (0x2802, Signal::sine1k, 0.3f, "Tone", 0xFF0BAFEC));
    rig.routeToOwnInput (2);
    rig.routeToOwnInput (3);
    rig.play (1.5, Signal::pinkNoise, 1.5f);
    rig.settledFrame();
    return qs::gallery::snapshot (*rig.screen, scale);
}

qs::gallery::Picture WhichSourceGalleryOwnLevelsPicture ("levels-screen-own-input-default-colour", [] { return WhichSourceGalleryOwnInputLevels (1.0f); });
qs::gallery::Picture WhichSourceGalleryOwnLevelsPicture2 ("levels-screen-own-input-default-colour-scale2", [] { return WhichSourceGalleryOwnInputLevels (2.0f); });

juce::Image WhichSourceGalleryOwnInputNodesList()
{
    juce::QsLookAndFeel lookAndFeel (juce::QsLookAndFeel::getMainEditorColourScheme());
    qs::test::NodesManagerRig rig ("GalleryOwnInputNodesList");
    rig.manager().cancelDefaultRouting();
    rig.addNode (0x31, "Drums", true, 0xFFEF4206);
    rig.addNode (0x32, "Bass DI", false, 0xFFF3C80C);
    rig.route (401, rig.manager().getOwnInstanceId());

    Dwis_NodesListContext context { rig.manager(), rig.params() };
    Dwis_NodesListViewPort list (context);
    list.setLookAndFeel (&lookAndFeel);
    list.setSize (560, 300);
    rig.manager().timerCallback();

    // In the editor the window's background shows below the groups and beside the bar.
    auto image = qs::gallery::snapshotOver (juce::Colour (Dwis_PluginEditor::backgroundColour), list);
    list.setLookAndFeel (nullptr);
    return image;
}

qs::gallery::Picture WhichSourceGalleryOwnNodesListPicture ("nodes-list-own-input-default-colour", [] { return WhichSourceGalleryOwnInputNodesList(); });

} // namespace
