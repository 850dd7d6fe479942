#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"

#include <memory>

class Dwis_PluginInstance;

/** Builds the device screen of a screen type for one side, or nothing: type 13 (one VU meter, shown
    by the view as a variant of the quad VU screen) and types outside 0..17 give none. Type 14 gives
    the quad VU screen with all four meters, in the style of NA 346. Message thread. */
std::unique_ptr<Dwis_ScreenInterface> createScreen (int type, int side, Dwis_PluginInstance& processor);

/** The quad VU screen of a style, showing one enlarged meter (variant 0..3) or all four (4). */
std::unique_ptr<Dwis_ScreenInterface> createVuScreenOfStyle (int style, int variant);
