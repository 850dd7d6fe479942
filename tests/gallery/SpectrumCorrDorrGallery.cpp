// The spectrum view, the correlation widgets and the Dorrough LED display in each of their states,
// and the spectrum, correlation and Dorrough screens on both sides with their settings panels open,
// with live-looking data: deterministic signals run through the real engines, from the instance's
// own input and from a node on a test segment, then frames stepped by hand. Each at scale 1.0 and 2.0.

#include "Dialwise/screens/QSDW_MeterScreen.h"
#include "Dialwise/widgets/QSDW_DorroughComponent.h"
#include "Dialwise/widgets/QSDW_RtaComponent.h"
#include "tests/Dialwise/widgets/ShownCorrelationScreen.h"
#include "tests/Dialwise/widgets/WidgetTestRig.h"
#include "tests/gallery/Gallery.h"
#include "tests/gallery/GalleryMeterScreen.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using Rig = qs::test::WidgetRig;

const juce::Colour SpectrumCorrDorrGalleryBackdrop { 0xFF202020 };

juce::var SpectrumCorrDorrGalleryScale (int floor)
{
    juce::MemoryBlock block;

    for (int k = 0; k <= 8; ++k)
    {
        const auto level = static_cast<std::int8_t> (floor * k / 8);
        block.append (&level, 1);
    }

    return juce::var (block);
}

/** A tone sweeping slowly over a bed of pink noise, and a sparse kick: it moves the bars about. */
std::function<float (int, int)> SpectrumCorrDorrGalleryMusic (Rig& rig)
{
    auto pink = rig.pinkNoise();
    return [pink] (int c, int i)
    {
        const auto t = i / Rig::sampleRate;
        const auto sweep = 0.35 * std::sin (qs::test::signals::twoPi * (300.0 * t + 400.0 * t * t / 2.0));
        const auto beat = std::fmod (t, 0.5);
        const auto kick = beat < 0.12 ? 0.6 * std::exp (-beat * 30.0) * std::sin (qs::test::signals::twoPi * 55.0 * beat) : 0.0;
        return static_cast<float> (0.4 * pink (c, i) + sweep + kick);
    };
}

//==============================================================================
/** The spectrum view: the three scales with peaks and flat bars, standard colours, peaks off, and
    the fall once the source is gone. */
juce::Image SpectrumCorrDorrGallerySpectrumStates (float scale)
{
    std::vector<juce::Image> images;

    struct State
    {
        int floor;
        bool standard, peaks, fallen;
    };

    const std::vector<State> states = scale == 1.0f ? std::vector<State> { { -96, false, true, false }, { -48, true, true, false },
                                                                           { -24, false, false, false }, { -96, true, true, true } }
                                                    : std::vector<State> { { -96, false, true, false }, { -48, true, true, true } };

    for (const auto& state : states)
    {
        Rig rig ("GalleryRta");
        rig.params().setNaParam (nullptr, 288, SpectrumCorrDorrGalleryScale (state.floor));
        rig.params().setNaParam (nullptr, 291, state.standard);
        rig.params().setNaParam (nullptr, 292, state.peaks);
        QSDW_RtaComponent view (rig.context(), 0);
        view.setBounds (0, 0, 770, 450);
        view.setVisible (true);

        rig.routeNode<Shm_Updater_FFT> (0, 9, 420);
        rig.run (static_cast<Rig::FftPipeline*> (nullptr), &rig.node.spectrum, 2.3, SpectrumCorrDorrGalleryMusic (rig));

        if (state.fallen)
        {
            rig.params().setNaParam (nullptr, 420, Rig::noEntry());
            rig.idleFrames (40);
        }

        images.push_back (qs::gallery::snapshot (view, scale));
    }

    return qs::gallery::stack (images, SpectrumCorrDorrGalleryBackdrop);
}

qs::gallery::Picture SpectrumCorrDorrGallerySpectrumPicture ("widgets-spectrum-rta", [] { return SpectrumCorrDorrGallerySpectrumStates (1.0f); });
qs::gallery::Picture SpectrumCorrDorrGallerySpectrumPicture2 ("widgets-spectrum-rta-scale2", [] { return SpectrumCorrDorrGallerySpectrumStates (2.0f); });

//==============================================================================
/** Noise on the left, the same 0.25 ms later on the right: identical low bands, opposite ones
    around 2 kHz, alternating above. */
std::function<float (int, int)> SpectrumCorrDorrGalleryDelayed (Rig& rig)
{
    auto pink = rig.pinkNoise();
    return [pink] (int c, int i) { return pink (0, c == 0 ? i + 12 : i); };
}

template <int Variant>
juce::Image SpectrumCorrDorrGalleryCorrelationState (float scale, bool standard, bool fromNode, bool fallen)
{
    Rig rig ("GalleryCorr");
    rig.params().setNaParam (nullptr, 316, standard);
    qs::test::ShownCorrelationScreen<Variant> host (rig.context(), 0);
    const auto entry = 422 + 2 * Variant;
    auto* ownPipeline = rig.own.correlations()[Variant];
    auto* nodePipeline = rig.node.correlations()[Variant];

    if (fromNode)
        rig.routeNode<Shm_Updater_CORR> (0, 10 + Variant, entry);
    else
        rig.params().setNaParam (nullptr, entry, rig.ownEntry());

    rig.run (fromNode ? static_cast<Rig::CorrelationPipeline*> (nullptr) : ownPipeline, fromNode ? nodePipeline : nullptr, 1.5,
             SpectrumCorrDorrGalleryDelayed (rig));

    if (fallen)
    {
        rig.params().setNaParam (nullptr, entry, Rig::noEntry());
        rig.idleFrames (40);
    }

    return qs::gallery::snapshot (host.screen, scale);
}

/** 30, 10 and 3 bands: flat bars from the own input, standard colours from a node, and the 10-band
    view fading once its node is gone. */
juce::Image SpectrumCorrDorrGalleryCorrelationStates (float scale)
{
    std::vector<juce::Image> images { SpectrumCorrDorrGalleryCorrelationState<0> (scale, false, false, false), SpectrumCorrDorrGalleryCorrelationState<0> (scale, true, true, false),
                                      SpectrumCorrDorrGalleryCorrelationState<1> (scale, true, false, false) };

    if (scale == 1.0f)
    {
        images.push_back (SpectrumCorrDorrGalleryCorrelationState<1> (scale, false, true, true));
        images.push_back (SpectrumCorrDorrGalleryCorrelationState<2> (scale, false, true, false));
        images.push_back (SpectrumCorrDorrGalleryCorrelationState<2> (scale, true, false, false));
    }

    return qs::gallery::stack (images, SpectrumCorrDorrGalleryBackdrop);
}

qs::gallery::Picture SpectrumCorrDorrGalleryCorrelationPicture ("widgets-correlation", [] { return SpectrumCorrDorrGalleryCorrelationStates (1.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryCorrelationPicture2 ("widgets-correlation-scale2", [] { return SpectrumCorrDorrGalleryCorrelationStates (2.0f); });

//==============================================================================
/** A louder left and a quieter right channel, both swelling (loudest 1.78 s in): bars, peak dots
    and held peaks apart. */
std::function<float (int, int)> SpectrumCorrDorrGalleryStereoSwell()
{
    return [] (int c, int i)
    {
        const auto t = i / Rig::sampleRate;
        const auto swell = 0.55 + 0.45 * std::sin (qs::test::signals::twoPi * 0.7 * t);
        const auto tone = std::sin (qs::test::signals::twoPi * (c == 0 ? 440.0 : 660.0) * t);
        const auto burst = std::fmod (t, 0.9) < 0.05 ? 1.6 : 1.0;
        return static_cast<float> ((c == 0 ? 0.9 : 0.3) * swell * tone * burst * 0.6);
    };
}

juce::Image SpectrumCorrDorrGalleryDorroughState (float scale, int type, int channelMode, int referenceLevel, bool fromNode, bool fallen)
{
    Rig rig ("GalleryDorr");
    rig.params().setNaParam (nullptr, 359, type);
    rig.params().setNaParam (nullptr, 505, 1);
    rig.params().setNaParam (nullptr, 506, referenceLevel);
    QSDW_DorroughComponent meter (rig.context(), 0);
    meter.setBounds (0, 0, 766, 296);
    meter.setVisible (true);

    if (fromNode)
    {
        rig.routeNode<Shm_Updater_DORR> (0, 15, 436, channelMode);
    }
    else
    {
        rig.own.dorrough.engine().setScaleType (type);
        rig.own.dorrough.engine().setReferenceShift (static_cast<float> (referenceLevel));
        rig.params().setNaParam (nullptr, 436, rig.ownEntry (channelMode));
    }

    rig.run (fromNode ? static_cast<Rig::DorrPipeline*> (nullptr) : &rig.own.dorrough, fromNode ? &rig.node.dorrough : nullptr, 1.78,
             SpectrumCorrDorrGalleryStereoSwell());

    if (fallen)
    {
        rig.params().setNaParam (nullptr, 436, Rig::noEntry());
        rig.idleFrames (12);
    }

    return qs::gallery::snapshot (meter, scale);
}

/** Every scale type: the arcs with a stereo source (the louder channel), the rows split by channel;
    a reference level of +10 dB, a mono source on two rows, and a display falling without a node. */
juce::Image SpectrumCorrDorrGalleryDorroughStates (float scale)
{
    std::vector<juce::Image> images;

    for (int type = 0; type < QSDW_DorroughScale::numTypes; ++type)
        images.push_back (SpectrumCorrDorrGalleryDorroughState (scale, type, juce::NodeEntry::stereo, 0, type % 2 == 1, false));

    if (scale == 1.0f)
    {
        images.push_back (SpectrumCorrDorrGalleryDorroughState (scale, 1, juce::NodeEntry::rightChannel, 10, true, false));
        images.push_back (SpectrumCorrDorrGalleryDorroughState (scale, 4, juce::NodeEntry::mono, 0, false, false));
        images.push_back (SpectrumCorrDorrGalleryDorroughState (scale, 2, juce::NodeEntry::stereo, 0, true, true));
    }

    return qs::gallery::stack (images, SpectrumCorrDorrGalleryBackdrop);
}

qs::gallery::Picture SpectrumCorrDorrGalleryDorroughPicture ("widgets-dorrough", [] { return SpectrumCorrDorrGalleryDorroughStates (1.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryDorroughPicture2 ("widgets-dorrough-scale2", [] { return SpectrumCorrDorrGalleryDorroughStates (2.0f); });

//==============================================================================
/** Slides the screen's panel in, frame by frame, until it has landed. */
void SpectrumCorrDorrGallerySlideIn (QSDW_MeterScreen& screen, Rig& rig)
{
    screen.showSettingsPanel (true);

    for (int i = 0; i < 40 && screen.getPanelAnimator().isAnimating (screen.getSettingsPanel()); ++i)
    {
        rig.frames.frame (16);
        screen.getPanelAnimator().timerCallback();
    }

    qs::test::pumpPendingMessages();
}

/** The screens of a type on both sides, fed the same signal: the left one reads the instance's own
    input, the right one a node; then the left one with its settings panel open. */
template <typename Updater, typename Pipeline>
juce::Image SpectrumCorrDorrGalleryScreens (float scale, int type, int leftEntry, Pipeline Rig::Pipelines::*pipeline,
                                            const std::function<std::function<float (int, int)> (Rig&)>& signal,
                                            const std::function<void (Rig&)>& settings)
{
    Rig rig ("GalleryScreens");
    settings (rig);

    auto left = qs::gallery::shownMeterScreen (type, 0, rig.context());
    auto right = qs::gallery::shownMeterScreen (type, 1, rig.context());
    rig.show (0, type);
    rig.params().setNaParam (nullptr, leftEntry, rig.ownEntry());
    rig.routeNode<Updater> (1, type, leftEntry + 1);
    rig.run (&(rig.own.*pipeline), &(rig.node.*pipeline), 2.0, signal (rig));

    std::vector<juce::Image> images { qs::gallery::snapshot (*left, scale), qs::gallery::snapshot (*right, scale) };

    // As in the screen view: the panel lies in front of the screen in a holder of the screen's size.
    juce::Component holder;
    holder.setSize (800, 480);
    holder.addAndMakeVisible (*left);
    holder.addAndMakeVisible (*left->getSettingsPanel());
    SpectrumCorrDorrGallerySlideIn (*left, rig);
    images.push_back (qs::gallery::snapshot (holder, scale));
    holder.removeAllChildren();
    return qs::gallery::stack (images, SpectrumCorrDorrGalleryBackdrop);
}

juce::Image SpectrumCorrDorrGalleryRtaScreens (float scale)
{
    return SpectrumCorrDorrGalleryScreens<Shm_Updater_FFT> (scale, 9, 420, &Rig::Pipelines::spectrum, SpectrumCorrDorrGalleryMusic, [] (Rig& rig)
    {
        // Left: 96 dB with peak markers in flat amber; right: 48 dB in standard colours.
        rig.params().setNaParam (nullptr, 291, false);
        rig.params().setNaParam (nullptr, 294, SpectrumCorrDorrGalleryScale (-48));
        rig.params().setNaParam (nullptr, 297, true);
    });
}

template <int Variant>
juce::Image SpectrumCorrDorrGalleryCorrelationScreens (float scale)
{
    constexpr auto pipeline = Variant == 0 ? &Rig::Pipelines::correlation30 : Variant == 1 ? &Rig::Pipelines::correlation10 : &Rig::Pipelines::correlation3;
    return SpectrumCorrDorrGalleryScreens<Shm_Updater_CORR> (scale, 10 + Variant, 422 + 2 * Variant, pipeline, SpectrumCorrDorrGalleryDelayed,
                                                             [] (Rig& rig)
                                                             {
                                                                 // Left: flat bars over the chart; right: standard colours.
                                                                 rig.params().setNaParam (nullptr, 316, false);
                                                                 rig.params().setNaParam (nullptr, 329, true);
                                                                 rig.params().setNaParam (nullptr, 487 + 0, Variant);
                                                                 rig.params().setNaParam (nullptr, 487 + 1, Variant);
                                                             });
}

juce::Image SpectrumCorrDorrGalleryDorroughScreens (float scale)
{
    return SpectrumCorrDorrGalleryScreens<Shm_Updater_DORR> (scale, 15, 436, &Rig::Pipelines::dorrough,
                                                             [] (Rig&) { return SpectrumCorrDorrGalleryStereoSwell(); }, [] (Rig& rig)
                                                             {
                                                                 // Left: an arc ("40A"); right: two rows ("280-D"); 3 s holds.
                                                                 rig.params().setNaParam (nullptr, 359, 0);
                                                                 rig.params().setNaParam (nullptr, 360, 3);
                                                                 rig.params().setNaParam (nullptr, 505, 1);
                                                                 rig.own.dorrough.engine().setScaleType (0);
                                                                 rig.node.dorrough.engine().setScaleType (3);
                                                             });
}

qs::gallery::Picture SpectrumCorrDorrGalleryRtaScreensPicture ("screens-rta", [] { return SpectrumCorrDorrGalleryRtaScreens (1.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryRtaScreensPicture2 ("screens-rta-scale2", [] { return SpectrumCorrDorrGalleryRtaScreens (2.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryCorr30Picture ("screens-correlation-30", [] { return SpectrumCorrDorrGalleryCorrelationScreens<0> (1.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryCorr30Picture2 ("screens-correlation-30-scale2", [] { return SpectrumCorrDorrGalleryCorrelationScreens<0> (2.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryCorr10Picture ("screens-correlation-10", [] { return SpectrumCorrDorrGalleryCorrelationScreens<1> (1.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryCorr10Picture2 ("screens-correlation-10-scale2", [] { return SpectrumCorrDorrGalleryCorrelationScreens<1> (2.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryCorr3Picture ("screens-correlation-3", [] { return SpectrumCorrDorrGalleryCorrelationScreens<2> (1.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryCorr3Picture2 ("screens-correlation-3-scale2", [] { return SpectrumCorrDorrGalleryCorrelationScreens<2> (2.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryDorrScreensPicture ("screens-dorrough", [] { return SpectrumCorrDorrGalleryDorroughScreens (1.0f); });
qs::gallery::Picture SpectrumCorrDorrGalleryDorrScreensPicture2 ("screens-dorrough-scale2", [] { return SpectrumCorrDorrGalleryDorroughScreens (2.0f); });

} // namespace
