#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"

#include <memory>

struct QSDW_MeterContext;

/** Builds the device screen of a screen type for one side, or nothing: type 13 (one VU meter, shown
    by the view as a variant of the quad VU screen) and types outside 0..17 give none. Type 14 gives
    the quad VU screen of the left side with all four meters, in the style of NA 346 (the screen view
    builds its VU screens itself, for the side and variant it needs). Screens take what they use from
    the context (the editor's processor, animator, frames and colour picker); screens with a settings
    panel slide it on the editor's frames. Message thread. */
std::unique_ptr<Dwis_ScreenInterface> createScreen (int type, int side, const QSDW_MeterContext& context);
