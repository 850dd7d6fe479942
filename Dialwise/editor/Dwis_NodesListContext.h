#pragma once

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/link/Dwis_NodesManager.h"

#include <cstdint>
#include <functional>

class DragAndDropSource_Node;

/** What the nodes list and its rows need of the editor that holds them: the processor's nodes
    manager and parameter manager (neither owned; both outlive the list), and the editor's way of
    opening its one colour picker for a row. Message thread only. */
struct Dwis_NodesListContext
{
    Dwis_NodesManager& nodesManager;
    Dwis_ParamsManager& params;

    /** Opens the colour picker for `row`, starting from `startColour` (ARGB); the row hears the
        picked colour as the picker's listener. Does nothing until the editor sets it. */
    std::function<void (DragAndDropSource_Node& row, std::uint32_t startColour)> openColourPicker =
        [] (DragAndDropSource_Node&, std::uint32_t) {};
};
