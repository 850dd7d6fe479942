#pragma once

#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/screens/QSDW_MeterScreen.h"

#include <memory>

namespace qs::gallery
{

/** A screen of a type built by the factory for a side, on the unit's screen size, shown. */
inline std::unique_ptr<QSDW_MeterScreen> shownMeterScreen (int type, int side, const QSDW_MeterContext& context)
{
    auto built = createScreen (type, side, context);
    auto* screen = dynamic_cast<QSDW_MeterScreen*> (built.get());
    jassert (screen != nullptr);
    built.release();

    std::unique_ptr<QSDW_MeterScreen> owned (screen);
    owned->setBounds (0, 0, 800, 480);
    owned->setVisible (true);
    return owned;
}

} // namespace qs::gallery
