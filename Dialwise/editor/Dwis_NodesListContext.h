#pragma once

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "shared/kit/DwisColourPicker.h"

#include <cstdint>
#include <functional>

/** What the nodes list and its rows need of the editor that holds them: the processor's nodes
    manager and parameter manager (neither owned; both outlive the list), and the editor's way of
    opening its one colour picker for a row. Message thread only. */
struct Dwis_NodesListContext
{
    Dwis_NodesManager& nodesManager;
    Dwis_ParamsManager& params;

    /** Opens the editor's colour picker for a chip: the picker starts from `startColour` (ARGB),
        serves `chip` and tells `listener` what the user picks. Does nothing until the editor sets it. */
    std::function<void (DwisColourPicker::ColourSwatchButton& chip, DwisColourPicker::Listener& listener, std::uint32_t startColour)>
        openColourPicker = [] (DwisColourPicker::ColourSwatchButton&, DwisColourPicker::Listener&, std::uint32_t) {};
};
