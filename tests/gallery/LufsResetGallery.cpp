// Gallery pictures of the loudness screen after RESET, measured through the own input and through a
// real node on the test segment, with a timer of 5 s: 2 s of tone since the reset (the time runs from
// 0, no reading before the timer), and 6 s of silence since the reset (the timer is reached without a
// gated block: every reading "---", no warning).

#include "tests/gallery/Gallery.h"

#include "tests/Dialwise/screens/LufsLiveScreenRig.h"

#include <cmath>
#include <vector>

namespace
{

const juce::Colour lufsResetGalleryBackground (0xFF202020);

/** The S layout of a side after PLAY and 6 s at -20 dBFS (off target): RESET and the tone for 2 s
    more, or half a second of silence, RESET and 6 s of silence. */
juce::Image lufsResetGalleryScreen (int side, bool node, bool silenceAfter, float scale)
{
    using Rig = qs::test::LufsLiveScreenRig;
    Rig rig ("galleryLufsReset", node, 5, side);
    auto& s = *rig.screen;
    s.getPanel().integrationTime.setSelectedIndex (1, true); // the screen's source measures with 5 s
    rig.params().setNaParam (nullptr, s.getNameId(), node ? "Dialogue Bus" : "Own Input");

    Rig::click (s.getPlayButton());
    rig.tones ({ { -20.0, 6.0 } });
    qs::gallery::expect (s.getIntegratedReadout().isHighlighted(), "the measurement before the reset warns");

    if (silenceAfter)
    {
        rig.silence (0.5);
        Rig::click (s.getResetButton());
        rig.silence (6.0);
    }
    else
    {
        Rig::click (s.getResetButton());
        rig.tones ({ { -20.0, 2.0 } });
    }

    s.getDisplay().timerCallback();

    const auto seconds = silenceAfter ? 6.0 : 2.0;
    const auto& integrated = s.getIntegratedReadout();
    qs::gallery::expect (std::abs (static_cast<double> (s.getDisplay().getTimerTenths()) - 10.0 * seconds) <= 1.0,
                         "the time runs from 0 at the reset");

    for (const auto& text : { integrated.valueText, integrated.topLeftText, integrated.bottomLeftText, s.getRangeReadout().valueText })
        qs::gallery::expect (text == "---", "no reading of the integrated loudness or its range after the reset");

    qs::gallery::expect (! integrated.isHighlighted(), "no warning without a reading");
    return qs::gallery::snapshot (s, scale);
}

/** Own input and node, with tone and with silence after the reset, on one side. */
juce::Image lufsResetGalleryScreens (int side, float scale)
{
    std::vector<juce::Image> screens;

    for (const auto silence : { false, true })
        for (const auto node : { false, true })
            screens.push_back (lufsResetGalleryScreen (side, node, silence, scale));

    return qs::gallery::stack (screens, lufsResetGalleryBackground);
}

const qs::gallery::Picture lufsReset ("lufs-screen-after-reset-own-input-tone-node-tone-own-input-silence-node-silence-scale-1.0",
                                      [] { return lufsResetGalleryScreens (0, 1.0f); });
const qs::gallery::Picture lufsResetScale2 ("lufs-screen-after-reset-own-input-tone-node-tone-own-input-silence-node-silence-scale-2.0",
                                            [] { return lufsResetGalleryScreens (0, 2.0f); });
const qs::gallery::Picture lufsResetRight ("lufs-screen-after-reset-right-side-own-input-tone-node-tone-own-input-silence-node-silence-scale-1.0",
                                           [] { return lufsResetGalleryScreens (1, 1.0f); });
const qs::gallery::Picture lufsResetRightScale2 ("lufs-screen-after-reset-right-side-own-input-tone-node-tone-own-input-silence-node-silence-scale-2.0",
                                                 [] { return lufsResetGalleryScreens (1, 2.0f); });

} // namespace
