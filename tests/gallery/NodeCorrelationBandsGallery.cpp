// The 30-band correlation screen from a node, whose result carries 29 bands, beside the same screen
// from the instance's own input, which measures all 30: identical noise on both channels (every band
// +1), then noise whose channels differ by a short delay (bands of every sign). The 30th band from the
// node shows as no reading. At scale 1.0 and 2.0.

#include "tests/Dialwise/widgets/ShownCorrelationScreen.h"
#include "tests/Dialwise/widgets/WidgetTestRig.h"
#include "tests/gallery/Gallery.h"

#include <vector>

namespace
{

using Rig = qs::test::WidgetRig;

const juce::Colour NodeCorrelationBandsGalleryBackdrop { 0xFF202020 };

/** Pink noise, the same on both channels, or on the right 0.25 ms later. */
std::function<float (int, int)> NodeCorrelationBandsGallerySignal (Rig& rig, bool delayed)
{
    auto pink = rig.pinkNoise();
    return [pink, delayed] (int c, int i) { return pink (0, delayed && c == 0 ? i + 12 : i); };
}

juce::Image NodeCorrelationBandsGalleryState (float scale, bool fromNode, bool delayed, int side)
{
    Rig rig ("GalleryNodeCorr30");
    qs::test::ShownCorrelationScreen<0> host (rig.context(), side);
    const auto entry = 422 + side;

    if (fromNode)
        rig.routeNode<Shm_Updater_CORR> (side, 10, entry);
    else
        rig.params().setNaParam (nullptr, entry, rig.ownEntry());

    rig.run (fromNode ? static_cast<Rig::CorrelationPipeline*> (nullptr) : &rig.own.correlation30,
             fromNode ? &rig.node.correlation30 : nullptr, 1.5, NodeCorrelationBandsGallerySignal (rig, delayed));
    rig.idleFrames (30);

    qs::gallery::expect (host.bars.getBandsWithReading() == (fromNode ? 29 : 30),
                         "the bands with a reading: 29 from a node, 30 from the own input");
    return qs::gallery::snapshot (host.screen, scale);
}

juce::Image NodeCorrelationBandsGalleryStates (float scale)
{
    return qs::gallery::stack ({ NodeCorrelationBandsGalleryState (scale, false, false, 0), NodeCorrelationBandsGalleryState (scale, true, false, 1),
                                 NodeCorrelationBandsGalleryState (scale, true, true, 0) },
                               NodeCorrelationBandsGalleryBackdrop);
}

qs::gallery::Picture NodeCorrelationBandsGalleryPicture ("widgets-correlation-30-bands-node", [] { return NodeCorrelationBandsGalleryStates (1.0f); });
qs::gallery::Picture NodeCorrelationBandsGalleryPicture2 ("widgets-correlation-30-bands-node-scale2",
                                                           [] { return NodeCorrelationBandsGalleryStates (2.0f); });

} // namespace
