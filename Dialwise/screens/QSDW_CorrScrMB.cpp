#include "Dialwise/screens/QSDW_CorrScrMB.h"

#include "Dialwise/screens/Dwis_ScreenHolder.h"
#include "Dialwise/screens/Dwis_SideButton.h"

template <int Variant>
QSDW_CorrScrMB<Variant>::CORR_SettingsPanel::CORR_SettingsPanel (QSDW_CorrScrMB& owner)
    : QSDW_ScreenSettingsPanel (owner, owner.paramsManager, "Correlation", owner.panelAnimator),
      screen (owner),
      variantParamId (487 + owner.getSide())
{
    showPhaseSwitch = &addToggleRow ("Show main phase meter", 315 + 13 * owner.getSide());
    standardColoursSwitch = &addToggleRow ("Use standard colors", 316 + 13 * owner.getSide());

    barsSwitch.optionTexts = { "30", "10", "3" };
    barsSwitch.onChange = [this] { barsChosen(); };
    addRow ("Num of bars", barsSwitch, 150);

    listenTo (variantParamId);
}

template <int Variant>
void QSDW_CorrScrMB<Variant>::CORR_SettingsPanel::paramChanged (int id, juce::var value)
{
    if (id != variantParamId)
        return;

    const auto variant = juce::QsParamsManager::naValueAsInt (value);
    barsSwitch.setSelectedIndex (variant == 1 || variant == 2 ? variant : 0, false);
}

template <int Variant>
void QSDW_CorrScrMB<Variant>::CORR_SettingsPanel::barsChosen()
{
    auto& params = screen.paramsManager;
    const auto stored = juce::QsParamsManager::naValueAsInt (params.getNaValue (variantParamId));
    const auto chosen = juce::jlimit (0, 2, barsSwitch.getValue());

    if (stored == chosen)
        return;

    // The channel shown here goes along to the meter of the new band count, so that the screen that
    // replaces this one shows the same source (the name and colour ids are shared by the variants).
    const auto shownEntry = params.getNaValue (nodeEntryIdOf (Variant, screen.getSide()));
    const auto targetId = nodeEntryIdOf (chosen, screen.getSide());

    if (juce::NodeEntry::fromNaValue (params.getNaValue (targetId)) != juce::NodeEntry::fromNaValue (shownEntry))
        params.setNaParam (nullptr, targetId, shownEntry);

    if (auto* view = findParentScreenHolder (&screen))
    {
        view->hideSettingsTab();
        view->getSettingsTab().setToggleState (false, juce::dontSendNotification);
    }

    // Last: the screen view replaces this screen (later, from the message loop) in answer to it.
    writeNa (variantParamId, chosen);
}

//==============================================================================
template <int Variant>
QSDW_CorrScrMB<Variant>::QSDW_CorrScrMB (const QSDW_MeterContext& meterContext, int sideToUse)
    : QSDW_MeterScreen (meterContext, screenType, sideToUse, nodeEntryIdOf (Variant, sideToUse), 475 + sideOf (sideToUse),
                        483 + sideOf (sideToUse)),
      showPhaseParamId (315 + 13 * side),
      barsView (meterContext.params, side),
      feed (meterContext, side, Variant,
            [this] (const QSDW_CorrelationFeed::Record& record, double dt)
            {
                // Each widget repaints only what moved.
                chart.setCorrelation (record.value, dt);
                barsView.setBandsWithReading (feed.getBandsWithReading());
                barsView.updateBands (record.bands, dt);
            }),
      panel (*this)
{
    setName ("CORR window");

    chart.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (chart);

    // Added after the chart, so that the bars lie over all but the chart's lower strip.
    barsView.setInterceptsMouseClicks (true, false);
    addAndMakeVisible (barsView);

    completeConstruction (panel, { &barsView }, { showPhaseParamId });
}

template <int Variant>
QSDW_CorrScrMB<Variant>::~QSDW_CorrScrMB()
{
    feed.stop();
}

template <int Variant>
void QSDW_CorrScrMB<Variant>::layOutScreen()
{
    chart.setBounds (115, 90, 560, 360);
    barsView.setBounds (15, 15, 770, 370);
    startOrStopFeed();
}

template <int Variant>
void QSDW_CorrScrMB<Variant>::visibilityChanged()
{
    startOrStopFeed();
}

template <int Variant>
void QSDW_CorrScrMB<Variant>::startOrStopFeed()
{
    if (isVisible() && ! feed.isRunning())
        feed.start (*this);
    else if (! isVisible() && feed.isRunning())
        feed.stop();
}

template <int Variant>
void QSDW_CorrScrMB<Variant>::onMeterParamChanged (int id, const juce::var& value)
{
    // The feed follows the node entry itself.
    if (id == showPhaseParamId)
        chart.setVisible (static_cast<bool> (value));
}

template class QSDW_CorrScrMB<0>;
template class QSDW_CorrScrMB<1>;
template class QSDW_CorrScrMB<2>;
