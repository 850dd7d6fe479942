#pragma once

#include "Dialwise/screens/QSDW_CorrScrMB.h"

namespace qs::test
{

/** A correlation screen of the variant on its 800 x 480 area, shown, so that its feed hands each
    frame's record to the phase chart and the bars; the three parts by name. Message thread. */
template <int Variant>
struct ShownCorrelationScreen
{
    ShownCorrelationScreen (const QSDW_MeterContext& context, int side)
        : screen (context, side), feed (screen.getFeed()), chart (screen.getChart()), bars (screen.getBarsView())
    {
        screen.setBounds (0, 0, 800, 480);
        screen.setVisible (true);
    }

    QSDW_CorrScrMB<Variant> screen;
    QSDW_CorrelationFeed& feed;
    QSDW_SCorrelChart& chart;
    QSDW_MbCorrComponent<Variant>& bars;
};

} // namespace qs::test
