// Gallery pictures of whose readings the loudness screen shows, through the own input and a real
// node on the test segment that publishes and takes requests at its own pace: the screen 0.2 s after
// RESET (a measurement of 11 s at -12 dBFS before, off target and red; the node takes the reset at
// its writer's next tick), and a screen whose node has gone (its host closed it), beside the same
// screen while the node played.

#include "tests/gallery/Gallery.h"

#include "tests/Dialwise/screens/LufsLiveScreenRig.h"

#include <vector>

namespace
{

using LufsSourceGalleryRig = qs::test::LufsLiveScreenRig;

const juce::Colour lufsSourceGalleryBackground (0xFF202020);

/** A rig on the left side's A layout, its node at its own pace, with a timer of 5 s. */
void lufsSourceGallerySetUp (LufsSourceGalleryRig& rig, const char* name)
{
    rig.pace = LufsSourceGalleryRig::nodesOwnPace;
    rig.screen->getPanel().integrationTime.setSelectedIndex (1, true); // the screen's source measures with 5 s
    rig.params().setNaParam (nullptr, rig.screen->getNameId(), name);
}

/** The time text as the screen shows it (its timer runs every 100 ms). */
void lufsSourceGalleryShowTime (LufsSourceGalleryRig& rig)
{
    rig.screen->getDisplay().timerCallback();
}

/** PLAY, 11 s of tone, RESET and 0.2 s of tone. */
juce::Image lufsSourceGalleryAfterReset (bool node, float scale)
{
    LufsSourceGalleryRig rig ("galleryLufsSourceReset", node, 7);
    auto& s = *rig.screen;
    lufsSourceGallerySetUp (rig, node ? "Dialogue Bus" : "Own Input");

    LufsSourceGalleryRig::click (s.getPlayButton());
    rig.tones ({ { -12.0, 11.0 } });
    qs::gallery::expect (s.getIntegratedReadout().isHighlighted(), "the measurement before the reset warns");

    LufsSourceGalleryRig::click (s.getResetButton());
    rig.tones ({ { -12.0, 0.2 } });
    lufsSourceGalleryShowTime (rig);

    const auto& integrated = s.getIntegratedReadout();
    qs::gallery::expect (rig.display().getTimerTenths() <= 2, "the time runs from the reset");

    for (const auto& text : { integrated.valueText, integrated.topLeftText, integrated.bottomLeftText, s.getRangeReadout().valueText,
                              s.getShortReadout().valueText })
        qs::gallery::expect (text == "---", "no reading of the measurement before the reset");

    qs::gallery::expect (! integrated.isHighlighted(), "no warning without a reading");
    return qs::gallery::snapshot (s, scale);
}

/** PLAY and 7 s of tone; then, when `gone`, the node's host closes it and the main drops it. */
juce::Image lufsSourceGalleryNode (bool gone, float scale)
{
    LufsSourceGalleryRig rig ("galleryLufsSourceGone", true, 7);
    auto& s = *rig.screen;
    lufsSourceGallerySetUp (rig, "Dialogue Bus");

    LufsSourceGalleryRig::click (s.getPlayButton());
    rig.tones ({ { -12.0, 7.0 } });

    if (gone)
    {
        LufsSourceGalleryRig::removeNode (rig.node);
        rig.manager().timerCallback();
        rig.idleFrames (30);

        qs::gallery::expect (s.getAppliedPlayState() == 0, "a screen whose node has gone is READY");
        qs::gallery::expect (s.getIntegratedReadout().valueText == "---", "no reading of a node that has gone");
    }
    else
    {
        qs::gallery::expect (s.getIntegratedReadout().valueText == "-12.0", "the node's measurement shows while it plays");
    }

    lufsSourceGalleryShowTime (rig);
    return qs::gallery::snapshot (s, scale);
}

juce::Image lufsSourceGalleryResets (float scale)
{
    return qs::gallery::stack ({ lufsSourceGalleryAfterReset (false, scale), lufsSourceGalleryAfterReset (true, scale) },
                               lufsSourceGalleryBackground);
}

juce::Image lufsSourceGalleryGone (float scale)
{
    return qs::gallery::stack ({ lufsSourceGalleryNode (false, scale), lufsSourceGalleryNode (true, scale) }, lufsSourceGalleryBackground);
}

const qs::gallery::Picture lufsSourceReset ("lufs-screen-0.2s-after-reset-own-input-node-scale-1.0",
                                            [] { return lufsSourceGalleryResets (1.0f); });
const qs::gallery::Picture lufsSourceResetScale2 ("lufs-screen-0.2s-after-reset-own-input-node-scale-2.0",
                                                  [] { return lufsSourceGalleryResets (2.0f); });
const qs::gallery::Picture lufsSourceGone ("lufs-screen-node-playing-node-gone-scale-1.0",
                                           [] { return lufsSourceGalleryGone (1.0f); });
const qs::gallery::Picture lufsSourceGoneScale2 ("lufs-screen-node-playing-node-gone-scale-2.0",
                                                 [] { return lufsSourceGalleryGone (2.0f); });

} // namespace
