// The K-meter widget in each of its states at editor scale 1.0 and 2.0, fed live from a deterministic
// signal through the real engines (a node on a segment of the gallery's own, or the main plug-in's own
// input), and the clip diode off and lit. Then the K-meter and levels screens of both sides at both
// scales, live with overs and clips, and each with its settings panel open.

#include "tests/gallery/Gallery.h"

#include "Dialwise/screens/QSDW_KmtrScr.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "Dialwise/widgets/Dwis_ClippDiode.h"
#include "Dialwise/widgets/QSDW_KMeterComponent.h"
#include "tests/Dialwise/screens/LevelsScreenRig.h"
#include "tests/Dialwise/widgets/KMeterWidgetRig.h"
#include "shared/kit/QsTypefaceResolver.h"
#include "tests/support/EditorTestBench.h"

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using KmeterGallerySignal = qs::test::kmeter::Signal;

/** The screen's background behind a widget, with a margin. */
struct KmeterGalleryBackdrop final : public juce::Component
{
    explicit KmeterGalleryBackdrop (juce::Component& content)
    {
        addAndMakeVisible (content);
        content.setTopLeftPosition (12, 12);
        setSize (content.getWidth() + 24, content.getHeight() + 24);
    }

    void paint (juce::Graphics& g) override { g.fillAll (ScreenPalette::background); }
};

/** A K-meter of the left side of a fresh main plug-in, brought into a state by `setUp`, painted on
    the screen's background at `scale`. */
juce::Image kmeterGalleryPicture (const char* name, float scale, const std::function<void (qs::test::KMeterWidgetRig&)>& setUp)
{
    qs::test::KMeterWidgetRig rig (std::string ("KmeterGallery_") + name);
    setUp (rig);
    KmeterGalleryBackdrop backdrop (*rig.widget);
    auto image = qs::gallery::snapshot (backdrop, scale);
    backdrop.removeChildComponent (rig.widget.get());
    return image;
}

/** One picture per scale of a state. */
struct KmeterGalleryState
{
    KmeterGalleryState (const char* fileName, std::function<void (qs::test::KMeterWidgetRig&)> setUpState)
        : setUp (std::move (setUpState)),
          atScale1 ((juce::String (fileName) + "-scale-1.0").toRawUTF8(), [this, fileName] { return kmeterGalleryPicture (fileName, 1.0f, setUp); }),
          atScale2 ((juce::String (fileName) + "-scale-2.0").toRawUTF8(), [this, fileName] { return kmeterGalleryPicture (fileName, 2.0f, setUp); })
    {
    }

    std::function<void (qs::test::KMeterWidgetRig&)> setUp;
    qs::gallery::Picture atScale1, atScale2;
};

void kmeterGalleryLive (qs::test::KMeterWidgetRig& rig, KmeterGallerySignal signal, float gain, double seconds = 2.0)
{
    rig.play (signal, seconds, gain);
    rig.settledFrame();
}

// K-14, standard colours: pink noise from a node, 8 dB hotter than -20 dBFS, so that its peaks reach
// the yellow and red zones and over counts.
const KmeterGalleryState kmeterNodePinkNoise ("kmeter-k14-node-pink-noise", [] (qs::test::KMeterWidgetRig& rig)
{
    rig.routeToNode();
    kmeterGalleryLive (rig, KmeterGallerySignal::pinkNoise, 2.5f);
});

// K-12: the main plug-in's own input, a 1 kHz sine at -20 dBFS.
const KmeterGalleryState kmeterOwnSine ("kmeter-k12-own-input-sine", [] (qs::test::KMeterWidgetRig& rig)
{
    rig.params().setNaParam (nullptr, 24, 0);
    rig.routeToOwnInput();
    kmeterGalleryLive (rig, KmeterGallerySignal::sine1k, 1.0f);
});

// K-20 in the editor's colours (teal and amber, red above +4 dB), a sine driven 24 dB hotter.
const KmeterGalleryState kmeterEditorColours ("kmeter-k20-editor-colours", [] (qs::test::KMeterWidgetRig& rig)
{
    rig.params().setNaParam (nullptr, 24, 2);
    rig.node.engine().setRequestedScale (2);
    rig.params().setNaParam (nullptr, 25, false);
    rig.routeToNode();
    kmeterGalleryLive (rig, KmeterGallerySignal::sine1k, 15.85f);
});

// Peak markers and over counts switched off.
const KmeterGalleryState kmeterNoPeaksNoOvers ("kmeter-k14-peaks-and-overs-hidden", [] (qs::test::KMeterWidgetRig& rig)
{
    rig.params().setNaParam (nullptr, 26, false);
    rig.params().setNaParam (nullptr, 27, false);
    rig.routeToNode();
    kmeterGalleryLive (rig, KmeterGallerySignal::pinkNoise, 1.0f);
});

// The node removed half a second ago: the bars fall at 20 dB/s, the holds at 10 dB/s.
const KmeterGalleryState kmeterFalling ("kmeter-k14-falling-without-node", [] (qs::test::KMeterWidgetRig& rig)
{
    rig.routeToNode();
    kmeterGalleryLive (rig, KmeterGallerySignal::pinkNoise, 2.0f);
    rig.unroute();

    for (int f = 0; f < 30; ++f)
        rig.frames.frame (17);
});

// Nothing assigned for long: empty bars, blank readouts.
const KmeterGalleryState kmeterIdle ("kmeter-k14-idle", [] (qs::test::KMeterWidgetRig& rig)
{
    rig.frames.frame (17);
});

// Just clicked: the readouts and over counts cleared until the next frame.
const KmeterGalleryState kmeterReset ("kmeter-k14-after-reset-click", [] (qs::test::KMeterWidgetRig& rig)
{
    rig.routeToNode();
    kmeterGalleryLive (rig, KmeterGallerySignal::sine1k, 12.0f, 1.0);
    rig.widget->mouseDown (qs::test::makeMouseEvent (*rig.widget, { 300.0f, 40.0f }));
});

// A stored scale mode outside the table maps like K-20; the ruler draws no ticks and the common labels.
const KmeterGalleryState kmeterUnknownMode ("kmeter-unknown-scale-mode", [] (qs::test::KMeterWidgetRig& rig)
{
    rig.params().setNaParam (nullptr, 24, 7);
    rig.node.engine().setRequestedScale (2);
    rig.routeToNode();
    kmeterGalleryLive (rig, KmeterGallerySignal::pinkNoise, 1.0f);
});

/** Diodes off and lit, beside a bar end as in the K-meter, at `scale`. */
juce::Image kmeterGalleryClipDiodes (float scale)
{
    struct Row final : public juce::Component
    {
        Row()
        {
            setSize (160, 70);
            lit.setClipped (true);

            for (auto* d : { &off, &lit })
                addAndMakeVisible (*d);

            off.setBounds (40, 20, 10, 30);
            lit.setBounds (110, 20, 10, 30);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (ScreenPalette::background);
            g.setColour (ScreenPalette::cream);
            g.setFont (juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 11.0f));
            g.drawText ("off", 20, 2, 50, 14, juce::Justification::centred);
            g.drawText ("lit", 90, 2, 50, 14, juce::Justification::centred);
        }

        Dwis_ClippDiode off, lit;
    } row;

    return qs::gallery::snapshot (row, scale);
}

const qs::gallery::Picture clipDiodes1 ("kmeter-clip-diodes-scale-1.0", [] { return kmeterGalleryClipDiodes (1.0f); });
const qs::gallery::Picture clipDiodes2 ("kmeter-clip-diodes-scale-2.0", [] { return kmeterGalleryClipDiodes (2.0f); });

//==================================================================================================
// The screens.

/** Frames until a sliding panel's animator has ended its slide, then the animator's messages. */
void kmeterGallerySettle (qs::test::ManualFrameSource& frames, juce::QsVBlankComponentAnimator& animator)
{
    for (int i = 0; i < 40; ++i)
        frames.frame (16);

    animator.timerCallback();
    qs::test::pumpPendingMessages();
}

/** The K-meter screen of a side: a node plays pink noise 8 dB hot on K-14, so that its peaks run
    into the red and count overs; the left side shows its -20 dBFS tag, the right side's is off. */
juce::Image kmeterGalleryScreen (int side, float scale, bool panelOpen)
{
    qs::test::KMeterWidgetRig rig (std::string ("KmeterGalleryScreen") + std::to_string (side) + (panelOpen ? "Panel" : "Live"));
    auto animator = std::make_unique<Dwis_ScreenAnimator> (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
    auto& params = rig.params();

    Shm_Updater_KMTR* rightUpdater = nullptr;

    if (side == 0)
    {
        rig.routeToNode();
    }
    else
    {
        rig.show (1, juce::qs::dsp_meter::ScreenType::kMeter);
        params.setNaParam (nullptr, 30, 1);
        params.setNaParam (nullptr, 34, false);
        rig.route (399, qs::test::KMeterWidgetRig::nodeId);
        rightUpdater = &dynamic_cast<ShmPipeline_KMTR&> (*rig.manager().getPipeline (399)).getKindUpdater();
        rightUpdater->registerDisplayReader();
    }

    QSDW_KmtrScr screen (QSDW_MeterContext::of (*rig.main, *animator), side);
    screen.setVisible (true);
    rig.play (KmeterGallerySignal::pinkNoise, 2.0, 2.5f);
    rig.settledFrame();

    if (panelOpen)
    {
        screen.showSettingsPanel (true);
        kmeterGallerySettle (rig.frames, screen.getPanelAnimator());
    }

    auto image = qs::gallery::snapshot (screen, scale);

    if (rightUpdater != nullptr)
        rightUpdater->unregisterDisplayReader();

    return image;
}

/** The levels screen of a side: six nodes (sines and pink noise at several levels, one of them
    clipping, two meters mono), this instance's own input on meter 7 with its "main" tag, meter 8
    without a source; names and colours as the unit keeps them. */
juce::Image levelsGalleryScreen (int side, float scale, bool panelOpen)
{
    using Signal = qs::test::kmeter::Signal;
    qs::test::LevelsScreenRig rig (std::string ("LevelsGalleryScreen") + std::to_string (side) + (panelOpen ? "Panel" : "Live"), side);
    struct LevelsGalleryNode
    {
        Signal signal;
        float gain;
        const char* name;
        std::uint32_t colour;
    };

    const std::vector<LevelsGalleryNode> played { { Signal::pinkNoise, 2.0f, "Kick", 0xFFEF4206 },      { Signal::pinkNoise, 1.0f, "Snare", 0xFFECE80E },
                                                  { Signal::sine1k, 0.3f, "Tone", 0xFF0BAFEC },          { Signal::pinkNoise, 0.5f, "Overheads L", 0xFFEF07C3 },
                                                  { Signal::sine1k, 12.0f, "Hot synth", 0xFF6FEA1F },    { Signal::pinkNoise, 0.15f, "Room", 0xFFE3A018 } };

    for (size_t n = 0; n < played.size(); ++n)
    {
        const auto& node = played[n];
        rig.routeToNode (static_cast<int> (n), rig.addLevelNode (0x2700u + static_cast<std::uint32_t> (n), node.signal, node.gain, node.name, node.colour));
    }

    // Two meters show one channel of their node.
    for (const auto mono : { 2, 5 })
        rig.params().setNaParam (nullptr, QSDW_LevelsComponent::levelCfgId (side, mono, QSDW_LevelsComponent::CfgField::stereo), false);

    rig.manager().setInstanceColour (rig.main->getOwnInstanceId(), 0xFF26E853);
    rig.routeToOwnInput (6);
    rig.play (1.5, Signal::sine1k, 0.7f);
    rig.settledFrame();

    if (panelOpen)
    {
        rig.screen->showSettingsPanel (true);
        kmeterGallerySettle (rig.frames, rig.screen->getAnimator());
    }

    return qs::gallery::snapshot (*rig.screen, scale);
}

/** The four pictures of a screen on a side: live and with its panel open, at both scales. */
struct KmeterGalleryScreenPictures
{
    using Render = juce::Image (*) (int, float, bool);

    KmeterGalleryScreenPictures (const char* screenName, int side, Render render)
        : live1 (name (screenName, side, "live", "1.0").c_str(), [=] { return render (side, 1.0f, false); }),
          live2 (name (screenName, side, "live", "2.0").c_str(), [=] { return render (side, 2.0f, false); }),
          panel1 (name (screenName, side, "panel", "1.0").c_str(), [=] { return render (side, 1.0f, true); }),
          panel2 (name (screenName, side, "panel", "2.0").c_str(), [=] { return render (side, 2.0f, true); })
    {
    }

    static std::string name (const char* screenName, int side, const char* state, const char* scale)
    {
        return std::string (screenName) + (side == 0 ? "-left-" : "-right-") + state + "-scale-" + scale;
    }

    qs::gallery::Picture live1, live2, panel1, panel2;
};

const KmeterGalleryScreenPictures kmeterScreenLeft ("kmeter-screen", 0, kmeterGalleryScreen);
const KmeterGalleryScreenPictures kmeterScreenRight ("kmeter-screen", 1, kmeterGalleryScreen);
const KmeterGalleryScreenPictures levelsScreenLeft ("levels-screen", 0, levelsGalleryScreen);
const KmeterGalleryScreenPictures levelsScreenRight ("levels-screen", 1, levelsGalleryScreen);

} // namespace
