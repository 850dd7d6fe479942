#pragma once

#include "Dialwise/screens/QSDW_MeterScreen.h"
#include "Dialwise/widgets/QSDW_CorrelationFeed.h"
#include "Dialwise/widgets/QSDW_MbCorrComponent.h"
#include "Dialwise/widgets/QSDW_SCorrelChart.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"

/** A multi-band correlation screen of one side: variant 0 (screen type 10, "sv_corrS") shows 30
    bands, 1 (type 11, "sv_corrM") 10 bands, 2 (type 12, "sv_corrL") 3 bands. The bars of the bands
    stand over the main phase chart; both follow the stereo node channel assigned to the variant's
    correlation meter (NA 422 + 2 variant + side, dropped on the screen), this instance's own input,
    or, with nothing assigned, fade out from what they last showed. The feed reads its source once per
    frame while the screen is visible.

    The sliding settings panel shows or hides the phase chart (NA 315 / 328), switches the bars to
    standard colours (316 / 329) and chooses the number of bars (487 / 488). A new number of bars
    takes the assigned channel along to the meter of that band count, then asks the screen view (by
    the variant parameter) to show the screen of that variant in place of this one.

    Message thread only. */
template <int Variant>
class QSDW_CorrScrMB final : public QSDW_MeterScreen
{
public:
    static_assert (Variant >= 0 && Variant <= 2, "30, 10 or 3 bands");
    static constexpr int numBands = QSDW_MbCorrComponent<Variant>::numBands;
    static constexpr int screenType = 10 + Variant;

    /** The node entry of a variant's correlation meter on a side. */
    static constexpr int nodeEntryIdOf (int variant, int side) noexcept { return 422 + 2 * variant + sideOf (side); }

    /** The settings panel: phase chart shown, standard colours, number of bars. */
    class CORR_SettingsPanel final : public QSDW_ScreenSettingsPanel
    {
    public:
        explicit CORR_SettingsPanel (QSDW_CorrScrMB& screen);

        QSDW_SettingsSwitch& getShowPhaseSwitch() noexcept { return *showPhaseSwitch; }
        QSDW_SettingsSwitch& getStandardColoursSwitch() noexcept { return *standardColoursSwitch; }
        QSDW_SettingsSwitch& getBarsSwitch() noexcept { return barsSwitch; }

        void paramChanged (int id, juce::var value) override;

    private:
        void barsChosen();

        QSDW_CorrScrMB& screen;
        const int variantParamId;
        QSDW_SettingsSwitch* showPhaseSwitch = nullptr;
        QSDW_SettingsSwitch* standardColoursSwitch = nullptr;
        QSDW_SettingsSwitch barsSwitch { 3 };
    };

    /** side: 0 left, anything else right. */
    QSDW_CorrScrMB (const QSDW_MeterContext& context, int side);
    ~QSDW_CorrScrMB() override;

    QSDW_SCorrelChart& getChart() noexcept { return chart; }
    QSDW_MbCorrComponent<Variant>& getBarsView() noexcept { return barsView; }
    QSDW_CorrelationFeed& getFeed() noexcept { return feed; }
    CORR_SettingsPanel& getPanel() noexcept { return panel; }

    void visibilityChanged() override;
    void onMeterParamChanged (int id, const juce::var& value) override;

private:
    void layOutScreen() override;
    void startOrStopFeed();

    const int showPhaseParamId;
    QSDW_SCorrelChart chart;
    QSDW_MbCorrComponent<Variant> barsView;
    QSDW_CorrelationFeed feed;
    CORR_SettingsPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_CorrScrMB)
};

extern template class QSDW_CorrScrMB<0>;
extern template class QSDW_CorrScrMB<1>;
extern template class QSDW_CorrScrMB<2>;
