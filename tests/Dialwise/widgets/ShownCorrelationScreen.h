#pragma once

#include "Dialwise/widgets/QSDW_CorrelationFeed.h"
#include "Dialwise/widgets/QSDW_MbCorrComponent.h"
#include "Dialwise/widgets/QSDW_SCorrelChart.h"

namespace qs::test
{

/** The correlation widgets as a correlation screen places them on its 800 x 480 area, fed once per
    frame by their feed: the phase chart at (115, 90, 560, 360) under the bars at (15, 15, 770, 370).
    A stand-in for the screen, which a later step builds. Message thread. */
template <int Variant>
struct CorrelationWidgetsHost final : juce::Component
{
    CorrelationWidgetsHost (const QSDW_MeterContext& context, int side)
        : bars (context.params, side),
          feed (context, side, Variant, [this] (const QSDW_CorrelationFeed::Record& record, double dt)
          {
              chart.setCorrelation (record.value, dt);
              bars.updateBands (record.bands, dt);
          })
    {
        setOpaque (true);
        addAndMakeVisible (chart);
        addAndMakeVisible (bars);
        chart.setBounds (115, 90, 560, 360);
        bars.setBounds (15, 15, 770, 370);
        setSize (800, 480);
        feed.start (*this);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0b0909)); }

    QSDW_SCorrelChart chart;
    QSDW_MbCorrComponent<Variant> bars;
    QSDW_CorrelationFeed feed;
};

} // namespace qs::test
