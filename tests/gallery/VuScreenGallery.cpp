// The needle meters of the VU screen: each style's face lit and unlit, with its needles at rest and
// deflected by a tone played through the real VU engine, at scale 1.0 and 2.0.

#include "Dialwise/widgets/QSDW_DbfsMeterComponent.h"
#include "tests/Dialwise/widgets/NeedleMeterRig.h"
#include "tests/gallery/Gallery.h"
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

} // namespace
