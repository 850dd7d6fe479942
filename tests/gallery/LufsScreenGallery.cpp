// Gallery pictures of the loudness screen's widgets: the bar display with its readouts and
// property controls after a deterministic programme measured through the real loudness pipeline
// (relative and absolute values, both EBU scales, a warning), and the buttons in each state, at
// scale 1.0 and 2.0.

#include "tests/gallery/Gallery.h"

#include "Dialwise/widgets/QSDW_LufsPauseButton.h"
#include "Dialwise/widgets/QSDW_LufsPropertyButton.h"
#include "Dialwise/widgets/QSDW_LufsResetButton.h"
#include "tests/Dialwise/widgets/LufsWidgetRig.h"
#include "tests/framework/metering/TestProgramme.h"

#include <memory>
#include <vector>

namespace
{

const juce::Colour lufsGalleryBackground (0xFF202020);

/** The display and what it feeds, placed as the loudness screen's small layout places them, after
    20 s of a programme measured by the own input (or a node measuring 7 LU under its target). */
juce::Image lufsGalleryDisplay (float scale, int ebu, bool relative, bool warning)
{
    qs::test::LufsWidgetRig rig ("galleryLufsDisplay");
    rig.setNa (278, ebu);
    rig.setNa (280, relative);

    auto& w = rig.w();
    w.scaleMin = ebu == 0 ? -18.0f : -36.0f;
    w.scaleMax = ebu == 0 ? 9.0f : 18.0f;
    w.scaleRange = w.scaleMax - w.scaleMin;
    w.rebuildScaleImage();

    for (auto* r : { &rig.integrated, &rig.shortTerm })
    {
        r->unitText = "LUFS";
        r->setVisible (true);
    }

    rig.integrated.captionText = "INTEGRATED";
    rig.shortTerm.captionText = "SHORT";
    rig.range.captionText = "RANGE";
    rig.range.unitText = "LU";
    rig.range.setVisible (true);

    if (warning)
    {
        rig.routeToNode();
        rig.node.engine().setTarget (-23.0f);
        rig.playNode (1000);
        rig.play ({ { -30.0, 6.0 } });
        rig.settledFrame();
    }
    else
    {
        // The programme integrates to about -27.8 LUFS: on target, then a loud last second.
        rig.routeToOwnInput();
        rig.setNa (372, -27.5);
        rig.setNa (369, 2);
        rig.play (qs::test::signals::programme (rig.sampleRate, 20.0, 27));
        rig.play ({ { -20.0, 1.0 } }, 997.0);
    }

    w.timerCallback();

    juce::Component screen;
    screen.setBounds (0, 0, 800, 480);
    QSDW_LufsPropertyButton property (rig.params(), 0);
    property.setBounds (381, 28, 108, 37);

    for (juce::Component* c : { static_cast<juce::Component*> (&w), static_cast<juce::Component*> (&rig.slider),
                                static_cast<juce::Component*> (&property), static_cast<juce::Component*> (&rig.integrated),
                                static_cast<juce::Component*> (&rig.shortTerm), static_cast<juce::Component*> (&rig.range) })
        screen.addAndMakeVisible (c);

    const auto image = qs::gallery::snapshot (screen, scale);
    screen.removeAllChildren();
    return image;
}

juce::Image lufsGalleryDisplays (float scale)
{
    return qs::gallery::stack ({ lufsGalleryDisplay (scale, 0, true, false), lufsGalleryDisplay (scale, 1, false, false),
                                 lufsGalleryDisplay (scale, 0, false, true) },
                               lufsGalleryBackground);
}

/** The buttons: PAUSE unlit, lit and disabled; RESET up, held and disabled; the property button. */
juce::Image lufsGalleryButtons (float scale)
{
    juce::Component sheet;
    sheet.setBounds (0, 0, 560, 80);
    std::vector<std::unique_ptr<juce::Component>> owned;

    for (int i = 0; i < 3; ++i)
    {
        auto pause = std::make_unique<QSDW_LufsPauseButton>();
        pause->setName ("PAUSE");
        pause->setBounds (10 + 80 * i, 10, 70, 60);
        pause->setBlinking (i == 1);
        pause->setEnabled (i != 2);
        sheet.addAndMakeVisible (*pause);
        owned.push_back (std::move (pause));
    }

    for (int i = 0; i < 3; ++i)
    {
        auto reset = std::make_unique<QSDW_LufsResetButton>();
        reset->setBounds (270 + 40 * i, 26, 28, 28);
        reset->setEnabled (i != 2);
        reset->setState (i == 1 ? juce::Button::buttonDown : juce::Button::buttonNormal);
        sheet.addAndMakeVisible (*reset);
        owned.push_back (std::move (reset));
    }

    Dwis_PluginInstance processor;
    processor.getDwisParamsManager().setNaParam (nullptr, 371, 4);
    QSDW_LufsPropertyButton property (processor.getDwisParamsManager(), 0);
    property.setBounds (400, 21, 108, 37);
    sheet.addAndMakeVisible (property);

    juce::Image image (juce::Image::ARGB, juce::roundToInt (560 * scale), juce::roundToInt (80 * scale), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF0B0909));
        g.addTransform (juce::AffineTransform::scale (scale));
        sheet.paintEntireComponent (g, false);
    }

    sheet.removeAllChildren();
    return image;
}

const qs::gallery::Picture lufsDisplay1 ("lufs-display-scale-1.0", [] { return lufsGalleryDisplays (1.0f); });
const qs::gallery::Picture lufsDisplay2 ("lufs-display-scale-2.0", [] { return lufsGalleryDisplays (2.0f); });
const qs::gallery::Picture lufsButtons1 ("lufs-buttons-scale-1.0", [] { return lufsGalleryButtons (1.0f); });
const qs::gallery::Picture lufsButtons2 ("lufs-buttons-scale-2.0", [] { return lufsGalleryButtons (2.0f); });

} // namespace
