#pragma once

#include "Dialwise/Dwis_ParamsManager.h"
#include "shared/kit/DwisColourPicker.h"
#include "shared/kit/QsAnimationFrameSource.h"

#include <cstdint>
#include <functional>

class Dwis_NodesManager;
class Dwis_PluginInstance;
class Dwis_ScreenAnimator;

/** What a device screen uses of the editor that shows it: the processor (its local pipelines), its
    parameter manager and nodes manager, the editor's screen animator (busy period, slides), the
    frames live widgets repaint on, and the editor's one colour picker. Nothing is owned; all of it
    outlives the screens. Message thread only. */
struct Dwis_ScreenContext
{
    Dwis_PluginInstance& processor;
    Dwis_ParamsManager& params;
    Dwis_NodesManager& nodesManager;
    Dwis_ScreenAnimator& animator;
    juce::QsAnimationFrameSource& frames;

    /** Opens the editor's colour picker for a swatch: the picker starts from `startColour` (ARGB),
        serves `swatch` and tells `listener` what the user picks (a listener that goes leaves the
        picker). Does nothing without an editor. */
    std::function<void (DwisColourPicker::ColourSwatchButton& swatch, DwisColourPicker::Listener& listener, std::uint32_t startColour)>
        openColourPicker = [] (DwisColourPicker::ColourSwatchButton&, DwisColourPicker::Listener&, std::uint32_t) {};

    /** The processor's managers, the animator and its frames; the colour picker of whichever editor
        of the processor is open when a swatch asks for it. */
    static Dwis_ScreenContext of (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator);
};
