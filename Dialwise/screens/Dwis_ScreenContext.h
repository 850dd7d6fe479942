#pragma once

#include "shared/kit/DwisColourPicker.h"

#include <cstdint>
#include <functional>

class Dwis_PluginInstance;
class Dwis_ParamsManager;
class Dwis_ScreenAnimator;

/** What a device screen takes from the editor that shows it: the processor (its nodes manager and
    pipelines), the parameter manager, the editor's screen animator (on which sliding settings panels
    move) and the editor's way of opening its one colour picker for a chip.

    Everything named outlives every screen. A screen keeps the references and a copy of the function
    it needs; the context itself may go once the screen is built. Message thread only. */
struct Dwis_ScreenContext
{
    Dwis_PluginInstance& processor;
    Dwis_ParamsManager& params;
    Dwis_ScreenAnimator& animator;

    /** Opens the colour picker at `startColour` (ARGB) for `chip`, whose owner `listener` then hears of
        every colour picked. Does nothing unless the editor sets it. */
    std::function<void (DwisColourPicker::ColourSwatchButton& chip, DwisColourPicker::Listener& listener, std::uint32_t startColour)>
        openColourPicker = [] (DwisColourPicker::ColourSwatchButton&, DwisColourPicker::Listener&, std::uint32_t) {};

    /** The processor's parameter manager and the animator, with no colour picker. */
    static Dwis_ScreenContext of (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator);
};
