// Gallery pictures of the loudness screen: each layout (S, L, A, B) on both sides after a
// deterministic programme measured through the real loudness pipeline of the own input or a node
// (relative and absolute values, both EBU scales, a warning), the settings panel open, and the
// screen's buttons in each state, at scale 1.0 and 2.0.

#include "tests/gallery/Gallery.h"

#include "Dialwise/widgets/QSDW_LufsPauseButton.h"
#include "Dialwise/widgets/QSDW_LufsPropertyButton.h"
#include "Dialwise/widgets/QSDW_LufsResetButton.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/screens/LufsScreenTestRig.h"
#include "tests/framework/metering/TestProgramme.h"

#include <memory>
#include <vector>

namespace
{

const juce::Colour lufsGalleryBackground (0xFF202020);

/** The loudness screen of a side in a layout after 20 s of a programme measured by the own input
    (relative values on the +9 scale), or after a node measured 6 s 7 LU under its target (absolute
    values on the +18 scale, the integrated readout warning, the node paused). */
juce::Image lufsGalleryScreen (int side, int type, float scale, bool node, bool panelOpen = false)
{
    qs::test::LufsScreenRig rig ("galleryLufsScreen", side, type);
    auto& s = rig.s();
    rig.setNa (278 + side, node ? 1 : 0);
    rig.setNa (280 + side, ! node);

    if (node)
    {
        rig.routeToNode();
        rig.setNa (s.getNameId(), "Dialogue Bus");
        rig.node.engine().setTarget (-23.0f);
        rig.playNode (1000);
        rig.play ({ { -30.0, 6.0 } });
        rig.screenCalls->advance (0);
        rig.node.engine().setRequestedPlayState (qs::test::LufsSourcesRig::PlayState::PAUSED);
        rig.play ({ { -30.0, 0.1 } });
        rig.settledFrame();
        rig.screenCalls->advance (0);
    }
    else
    {
        // The programme integrates to about -27.8 LUFS: on target, then a louder last second.
        rig.routeToOwnInput();
        rig.setNa (372 + 7 * side, -27.5);
        rig.setNa (369 + 7 * side, 2);
        rig.play (qs::test::signals::programme (rig.sampleRate, 20.0, 27));
        rig.play ({ { -20.0, 1.0 } }, 997.0);
    }

    s.getDisplay().timerCallback();

    if (panelOpen)
    {
        s.showSettingsPanel (true);
        rig.frames.framesUntil ([&s] { return s.getPanel().getX() == 0; });
    }

    return qs::gallery::snapshot (s, scale);
}

/** The four layouts of a side: S and L measuring the own input, A and B a node with a warning. */
juce::Image lufsGalleryModes (int side, float scale)
{
    return qs::gallery::stack ({ lufsGalleryScreen (side, 5, scale, false), lufsGalleryScreen (side, 6, scale, false),
                                 lufsGalleryScreen (side, 7, scale, true), lufsGalleryScreen (side, 8, scale, true) },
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

    qs::test::QuietProcessor processor;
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

const qs::gallery::Picture lufsLeft1 ("lufs-screen-left-modes-S-L-A-B-scale-1.0", [] { return lufsGalleryModes (0, 1.0f); });
const qs::gallery::Picture lufsRight1 ("lufs-screen-right-modes-S-L-A-B-scale-1.0", [] { return lufsGalleryModes (1, 1.0f); });
const qs::gallery::Picture lufsLeft2 ("lufs-screen-left-modes-S-L-A-B-scale-2.0", [] { return lufsGalleryModes (0, 2.0f); });
const qs::gallery::Picture lufsRight2 ("lufs-screen-right-modes-S-L-A-B-scale-2.0", [] { return lufsGalleryModes (1, 2.0f); });
const qs::gallery::Picture lufsPanel1 ("lufs-screen-settings-panel-scale-1.0", [] { return lufsGalleryScreen (0, 7, 1.0f, false, true); });
const qs::gallery::Picture lufsPanel2 ("lufs-screen-settings-panel-scale-2.0", [] { return lufsGalleryScreen (1, 5, 2.0f, true, true); });
const qs::gallery::Picture lufsButtons1 ("lufs-buttons-scale-1.0", [] { return lufsGalleryButtons (1.0f); });
const qs::gallery::Picture lufsButtons2 ("lufs-buttons-scale-2.0", [] { return lufsGalleryButtons (2.0f); });

} // namespace
