#pragma once

#include "Dialwise/screens/Dwis_ScreenContext.h"
#include "Dialwise/screens/Dwis_ScreenInterface.h"

#include <memory>

class Dwis_PluginInstance;
class Dwis_ScreenAnimator;

/** Builds the device screen of a screen type for one side, or nothing: type 13 (one VU meter, shown
    by the view as a variant of the quad VU screen) and types outside 0..17 give none. Type 14 gives
    the quad VU screen of the left side with all four meters, in the style of NA 346 (the screen view
    builds its VU screens itself, for the side and variant it needs). Screens with a settings panel
    slide it on the editor's animator; colour chips open the context's colour picker. Message thread. */
std::unique_ptr<Dwis_ScreenInterface> createScreen (int type, int side, const Dwis_ScreenContext& context);

/** The same with no colour picker (`Dwis_ScreenContext::of`). */
std::unique_ptr<Dwis_ScreenInterface> createScreen (int type, int side, Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator);
