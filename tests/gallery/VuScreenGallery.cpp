// The needle meters of the VU screen: each style's face lit and unlit, with its needles at rest and
// deflected by a tone played through the real VU engine, at scale 1.0 and 2.0. Then the VU screen of
// each style, four meters and one enlarged on each side, its settings panel open, and a meter spanned
// over both screens of the main view, with a tone through the processor's own VU engine.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/editor/Dwis_MainView.h"
#include "Dialwise/screens/QSDW_ScreenSettingsPanel.h"
#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/screens/QSDW_VuScrCell.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_DbfsMeterComponent.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/widgets/NeedleMeterRig.h"
#include "tests/gallery/Gallery.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/ManualDelayedCalls.h"
#include "tests/support/TestSupport.h"

namespace
{

const juce::Colour vuGalleryBackground { 0xff0b0909 };

/** Images side by side, top-aligned, with a gap between them. */
juce::Image vuGalleryRow (const std::vector<juce::Image>& images, int gap = 8)
{
    int width = gap, height = 0;

    for (const auto& image : images)
    {
        width += image.getWidth() + gap;
        height = juce::jmax (height, image.getHeight());
    }

    juce::Image row (juce::Image::ARGB, width, height, true);
    juce::Graphics g (row);
    g.fillAll (vuGalleryBackground);
    int x = gap;

    for (const auto& image : images)
    {
        g.drawImageAt (image, x, 0);
        x += image.getWidth() + gap;
    }

    return row;
}

/** The meter of a style, lit or not, at rest (silence) or showing a tone that suits its scale. */
juce::Image vuGalleryMeter (VuMeterStyle style, bool lit, bool deflected, float scale)
{
    qs::test::NeedleMeterRig rig (style);
    rig.meter->setLit (lit);
    rig.feed.selectSource (QSDW_NeedleMeterFeed::Source::local, juce::NodeEntry::stereo);

    if (! deflected)
        rig.idleFrames (30);
    else if (style == VuMeterStyle::dbfs)
    {
        // A loud burst, then a quieter tone: the hold-peak needle and the "PEAK" readout keep the
        // burst, the main and RMS needles show the tone.
        rig.playSine (-3.0f, 30);
        rig.playSine (-14.0f, 24);
    }
    else
    {
        rig.playSine (style == VuMeterStyle::ppm ? -6.0f : -4.0f, 60);
    }

    // The first paint at a scale asks for faces of that resolution, which the second one shows.
    qs::gallery::snapshot (*rig.meter, scale);
    qs::test::pumpPendingMessages();
    return qs::gallery::snapshot (*rig.meter, scale);
}

juce::Image vuGalleryStyle (VuMeterStyle style, float scale)
{
    std::vector<juce::Image> rows;

    for (const auto lit : { true, false })
        rows.push_back (vuGalleryRow ({ vuGalleryMeter (style, lit, false, scale), vuGalleryMeter (style, lit, true, scale) }));

    return qs::gallery::stack (rows, vuGalleryBackground);
}

const qs::gallery::Picture vuGalleryPpm1 ("vu-needles-ppm-scale-1.0", [] { return vuGalleryStyle (VuMeterStyle::ppm, 1.0f); });
const qs::gallery::Picture vuGalleryPpm2 ("vu-needles-ppm-scale-2.0", [] { return vuGalleryStyle (VuMeterStyle::ppm, 2.0f); });
const qs::gallery::Picture vuGalleryVu11 ("vu-needles-vu1-scale-1.0", [] { return vuGalleryStyle (VuMeterStyle::vu1, 1.0f); });
const qs::gallery::Picture vuGalleryVu12 ("vu-needles-vu1-scale-2.0", [] { return vuGalleryStyle (VuMeterStyle::vu1, 2.0f); });
const qs::gallery::Picture vuGalleryVu21 ("vu-needles-vu2-scale-1.0", [] { return vuGalleryStyle (VuMeterStyle::vu2, 1.0f); });
const qs::gallery::Picture vuGalleryVu22 ("vu-needles-vu2-scale-2.0", [] { return vuGalleryStyle (VuMeterStyle::vu2, 2.0f); });
const qs::gallery::Picture vuGalleryDbfs1 ("vu-needles-dbfs-scale-1.0", [] { return vuGalleryStyle (VuMeterStyle::dbfs, 1.0f); });
const qs::gallery::Picture vuGalleryDbfs2 ("vu-needles-dbfs-scale-2.0", [] { return vuGalleryStyle (VuMeterStyle::dbfs, 2.0f); });

//==============================================================================
/** A processor whose own VU pipeline plays a tone on a manual clock, and the editor's animator and
    frames stepped by hand. The quad-VU entries of both sides: cell 0 the own input in stereo, cell 1
    its right channel, cell 2 a node that sends nothing yet, cell 3 nothing. */
struct VuGalleryScreens
{
    using Pipeline = Dwis_PluginInstance::VuPipeline;

    explicit VuGalleryScreens (VuMeterStyle style)
    {
        params().setNaParam (nullptr, 346, static_cast<int> (style));
        processor.getVuPipeline().prepare (48000.0, qs::test::PipelineDriver<Pipeline>::maxBlockSize, 2);
        const auto own = processor.getNodesManager().getOwnInstanceId();

        for (int side = 0; side < 2; ++side)
        {
            assign (428 + 4 * side, own, juce::NodeEntry::stereo, "Main bus");
            assign (429 + 4 * side, own, juce::NodeEntry::rightChannel, "Main bus");
            assign (430 + 4 * side, 0x5151, juce::NodeEntry::mono, "Vocal");
        }
    }

    Dwis_ParamsManager& params() { return processor.getDwisParamsManager(); }

    void assign (int id, std::uint32_t instanceId, int mode, const char* name)
    {
        juce::NodeEntry entry;
        entry.instanceId = instanceId;
        entry.channelMode = mode;
        entry.colour = 0xFF4C9F70;
        entry.setName (name);
        params().setNaParam (nullptr, id, juce::NodeEntry::toNaValue (entry));
    }

    /** A visible screen of the side with the style of NA 346, as the screen view builds it. */
    std::unique_ptr<QSDW_VuScr> makeScreen (int side, int variant)
    {
        auto screen = std::make_unique<QSDW_VuScr> (QSDW_MeterContext { processor, processor.getDwisParamsManager(), animator, frames }, side,
                                                    static_cast<int> (params().getNaValue (346)), variant, side);
        screen->setVisible (true);
        return screen;
    }

    /** A second of a 1 kHz tone, louder on the left, frame by frame. */
    void playTone()
    {
        for (int f = 0; f < 60; ++f)
        {
            driver.feed (2, 800, [] (int c, int n)
            {
                const auto amplitude = c == 0 ? 0.5 : 0.2; // -6 and -14 dBFS
                return static_cast<float> (amplitude * std::sin (qs::test::signals::twoPi * 1000.0 * n / 48000.0));
            });
            frames.frame (16);
        }
    }

    qs::test::QuietProcessor processor;
    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator { frames, std::make_unique<qs::test::ManualDelayedCalls>() };
    qs::platform::ManualEngineClock clock;
    qs::test::PipelineDriver<Pipeline> driver { processor.getVuPipeline(), clock, 48000.0 };
};

/** The component at the scale, once its needle faces have been drawn for that scale. */
juce::Image vuGallerySnapshot (juce::Component& component, float scale)
{
    qs::gallery::snapshot (component, scale);
    qs::test::pumpPendingMessages();
    return qs::gallery::snapshot (component, scale);
}

/** Four screens of a style: four meters on the left and right, then cell 0 of the left and cell 1
    of the right enlarged; the tone plays into the own input. */
juce::Image vuGalleryScreens (VuMeterStyle style, float scale)
{
    VuGalleryScreens rig (style);
    std::vector<std::unique_ptr<QSDW_VuScr>> screens;
    screens.push_back (rig.makeScreen (0, 4));
    screens.push_back (rig.makeScreen (1, 4));
    screens.push_back (rig.makeScreen (0, 0));
    screens.push_back (rig.makeScreen (1, 1));

    for (auto& screen : screens)
        if (auto* cell = screen->isSingleShown() ? screen->getCell (screen->getVariant()) : nullptr)
            cell->setDescription (screen->getSide() == 0 ? "L" : "R", screen->getSide());

    rig.playTone();

    std::vector<juce::Image> images;

    for (auto& screen : screens)
        images.push_back (vuGallerySnapshot (*screen, scale));

    return qs::gallery::stack ({ vuGalleryRow ({ images[0], images[1] }), vuGalleryRow ({ images[2], images[3] }) },
                               vuGalleryBackground);
}

/** The settings panels of an analogue style (its reference level) and of the dBFS style (its four
    options, the text values off so that keep-maximum is dimmed) slid in over their screens. */
juce::Image vuGalleryPanels (float scale)
{
    std::vector<juce::Image> images;

    for (const auto style : { VuMeterStyle::vu1, VuMeterStyle::dbfs })
    {
        VuGalleryScreens rig (style);
        rig.params().setNaParam (nullptr, 388, 4);
        rig.params().setNaParam (nullptr, 393, false);
        auto screen = rig.makeScreen (0, 4);
        rig.playTone();
        screen->showSettingsPanel (true);
        rig.frames.frame (0);
        rig.frames.frame (QSDW_ScreenSettingsPanel::slideMs);
        qs::test::pumpPendingMessages();
        images.push_back (vuGallerySnapshot (*screen, scale));
    }

    return vuGalleryRow (images);
}

/** The main view with a stereo meter of the right side enlarged and spanned over the left screen,
    the left dock open with the span's chip. */
juce::Image vuGallerySpan (VuMeterStyle style, float scale)
{
    VuGalleryScreens rig (style);
    Dwis_MainView view (rig.processor, rig.animator);
    view.setBounds (0, 0, 1224, 398);
    rig.params().selectScreenMeterType (0, 14);
    rig.params().selectScreenMeterType (1, 14);
    rig.params().setNaParam (nullptr, 486, 0);

    auto& dock = view.getScreenView (0).getDockHolder();
    dock.setVisible (true);
    dock.setBounds (0, 348, 800, 132);
    rig.playTone();
    return vuGallerySnapshot (view, scale);
}

const qs::gallery::Picture vuGalleryScreensPpm1 ("vu-screen-ppm-scale-1.0", [] { return vuGalleryScreens (VuMeterStyle::ppm, 1.0f); });
const qs::gallery::Picture vuGalleryScreensPpm2 ("vu-screen-ppm-scale-2.0", [] { return vuGalleryScreens (VuMeterStyle::ppm, 2.0f); });
const qs::gallery::Picture vuGalleryScreensVu11 ("vu-screen-vu1-scale-1.0", [] { return vuGalleryScreens (VuMeterStyle::vu1, 1.0f); });
const qs::gallery::Picture vuGalleryScreensVu12 ("vu-screen-vu1-scale-2.0", [] { return vuGalleryScreens (VuMeterStyle::vu1, 2.0f); });
const qs::gallery::Picture vuGalleryScreensVu21 ("vu-screen-vu2-scale-1.0", [] { return vuGalleryScreens (VuMeterStyle::vu2, 1.0f); });
const qs::gallery::Picture vuGalleryScreensVu22 ("vu-screen-vu2-scale-2.0", [] { return vuGalleryScreens (VuMeterStyle::vu2, 2.0f); });
const qs::gallery::Picture vuGalleryScreensDbfs1 ("vu-screen-dbfs-scale-1.0", [] { return vuGalleryScreens (VuMeterStyle::dbfs, 1.0f); });
const qs::gallery::Picture vuGalleryScreensDbfs2 ("vu-screen-dbfs-scale-2.0", [] { return vuGalleryScreens (VuMeterStyle::dbfs, 2.0f); });
const qs::gallery::Picture vuGalleryPanels1 ("vu-screen-settings-panels-scale-1.0", [] { return vuGalleryPanels (1.0f); });
const qs::gallery::Picture vuGalleryPanels2 ("vu-screen-settings-panels-scale-2.0", [] { return vuGalleryPanels (2.0f); });
const qs::gallery::Picture vuGallerySpan1 ("vu-screen-span-vu2-scale-1.0", [] { return vuGallerySpan (VuMeterStyle::vu2, 1.0f); });
const qs::gallery::Picture vuGallerySpan2 ("vu-screen-span-dbfs-scale-2.0", [] { return vuGallerySpan (VuMeterStyle::dbfs, 2.0f); });

} // namespace
