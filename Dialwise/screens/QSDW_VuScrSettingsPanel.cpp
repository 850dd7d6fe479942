/*
 * Builds the settings rows for one needle style and sends a newly chosen style to its parameter.
 * The constructor fixes the rows by referenceId: an id gives the reference slider, a negative
 * value the four dBFS toggles. Values come back through paramChanged, which passes the style to
 * showStyle and lets text values enable the keep-maximum toggle. A user's choice takes the other
 * way, through onStyleChosen, which defers the write because applying it destroys this panel. The
 * labels array is filled in row order, and paint and getLabelColour index it by row.
 */
#include "Dialwise/screens/QSDW_VuScrSettingsPanel.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/kit/SliderRange.h"
#include "Dialwise/screens/Dwis_ScreenHolder.h"
#include "Dialwise/screens/Dwis_SideButton.h"
#include "Dialwise/widgets/QSDW_NaBinding.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "shared/kit/QsTypefaceResolver.h"

namespace
{
constexpr int vuPanelShowHoldPeakId = 391;
constexpr int vuPanelShowRmsId = 392;
constexpr int vuPanelShowTextId = 393;
constexpr float vuPanelTextHeight = 18.0f;

// The keep-maximum label while text values are off: the cream of the other labels, at alpha 0x4c.
constexpr juce::uint8 vuPanelDimmedAlpha = 0x4c;
} // namespace

QSDW_VuScr::VuScreen_SettingsPanel::VuScreen_SettingsPanel (QSDW_VuScr& ownerToUse, VuMeterStyle style)
    : QSDW_ScreenSettingsPanel (ownerToUse, ownerToUse.paramsManager, title, ownerToUse.panelAnimator),
      owner (ownerToUse),
      params (ownerToUse.paramsManager),
      referenceId (DwisNa::vuReferenceShiftOfStyle (static_cast<int> (style)))
{
    // The base draws no label of its own: the rows' labels depend on the style shown (see paint).
    styleSwitch.optionTexts = { "PPM", "VU 1", "VU 2", "DBFS" };
    styleSwitch.onChange = [this] { onStyleChosen(); };
    addRow ({}, styleSwitch, 50 * styleSwitch.getOptionCount());
    labels.add ({ "VU METER STYLE", &styleSwitch, 2.0f });

    if (referenceId >= 0)
    {
        referenceSlider = std::make_unique<QSDW_FlatSlider> (juce::String());
        juce::setupSliderRange (*referenceSlider, { -20.0, 30.0, 1.0 },
                                static_cast<double> (Dwis_ParamsManager::getNaDefault (referenceId)));
        // The binding refers to the slider, so the slider is created and given its range first.
        keepBinding (QSDW_NaBinding::bindFlatSlider (params, *referenceSlider, referenceId));
        addRow ({}, *referenceSlider, 100, 4.0f);
        labels.add ({ "REFERENCE LEVEL", referenceSlider.get(), 4.0f });
    }
    else
    {
        // Toggles and texts are paired by index: a new option needs an entry in both arrays at the
        // same position, as the loop takes its length from this one.
        const std::pair<QSDW_SettingsSwitch*, int> toggles[] { { &peakHoldToggle, vuPanelShowHoldPeakId },
                                                               { &rmsToggle, vuPanelShowRmsId },
                                                               { &textValuesToggle, vuPanelShowTextId },
                                                               { &keepMaxToggle, DwisNa::vuKeepMaximum } };
        const char* texts[] { "Peak hold needle", "RMS needle", "Show text values", "Text values - keep max" };

        for (size_t i = 0; i < std::size (toggles); ++i)
        {
            auto& toggle = *toggles[i].first;
            // Each of these switches has a single option, so only text 0 is set.
            toggle.optionTexts.set (0, "ok");
            keepBinding (QSDW_NaBinding::bindSwitch (params, toggle, toggles[i].second));
            addRow ({}, toggle, 50, 4.0f);
            labels.add ({ texts[i], &toggle, 4.0f });
        }

        // Needed besides the toggle's own binding, because this parameter also decides whether
        // another row, keep maximum, is enabled.
        listenTo (vuPanelShowTextId);
    }

    // Comes after the rows, so a style value that arrives from here on finds the toggles and
    // labels in place.
    listenTo (DwisNa::vuStyle);
}

QSDW_VuScr::VuScreen_SettingsPanel::~VuScreen_SettingsPanel() = default;

//==============================================================================
void QSDW_VuScr::VuScreen_SettingsPanel::paramChanged (int id, juce::var value)
{
    if (id == DwisNa::vuStyle)
    {
        showStyle (juce::QsParamsManager::naValueAsInt (value));
    }
    else if (id == vuPanelShowTextId)
    {
        // Uses the value passed in, so it does not matter whether the text toggle's binding has
        // run yet. The label's dimming is read from that toggle later, when paint runs.
        keepMaxToggle.setEnabled (static_cast<bool> (value));
        repaint();
    }
}

void QSDW_VuScr::VuScreen_SettingsPanel::showStyle (int style)
{
    shownStyle = static_cast<int> (vuMeterStyleOf (style));
    // The switch's index is the style's number, and onStyleChosen writes that index to the
    // parameter, so the option texts must stay in the order of VuMeterStyle.
    styleSwitch.setSelectedIndex (shownStyle, false);

    // A panel of the dBFS style hides its options while NA 346 already names another style: the
    // screen is about to be built anew in that style.
    if (referenceId < 0)
        for (auto* toggle : { &peakHoldToggle, &rmsToggle, &textValuesToggle, &keepMaxToggle })
            toggle->setVisible (isDbfsShown());

    // Derived from the toggle here, so that a style change also leaves the enabled state in step
    // with text values.
    keepMaxToggle.setEnabled (textValuesToggle.getValue() != 0);
    repaint();
}

void QSDW_VuScr::VuScreen_SettingsPanel::onStyleChosen()
{
    const auto chosen = styleSwitch.getValue();

    // A negative value means there is no choice to apply. Choosing the style already stored stops
    // here too, so the settings tab stays open and nothing is rebuilt.
    if (chosen < 0 || juce::QsParamsManager::naValueAsInt (params.getNaValue (DwisNa::vuStyle)) == chosen)
        return;

    if (auto* view = findParentScreenHolder (&owner))
    {
        view->hideSettingsTab();
        // The tab is already hidden by the call above, so its button is switched off without
        // telling its listeners.
        view->getSettingsTab().setToggleState (false, juce::dontSendNotification);
    }

    // The new style rebuilds the screen and this panel: it is applied once this callback has
    // returned, by the parameter's barrier, which outlives both.
    if (auto* barrier = params.getThreadBarrier (DwisNa::vuStyle))
    {
        barrier->setValueFromAnyThread (chosen);
        return;
    }

    // Without a barrier the write is posted to the message queue, which also runs it after this
    // callback. The lambda holds the choice by value and the manager weakly, and does not capture
    // this, because the panel may be gone by then; if the manager is gone too, the choice is
    // dropped.
    juce::MessageManager::callAsync ([manager = juce::WeakReference<Dwis_ParamsManager> (&params), chosen]
    {
        if (auto* p = manager.get())
            p->setNaParam (nullptr, DwisNa::vuStyle, juce::var (chosen));
    });
}

//==============================================================================
juce::Colour QSDW_VuScr::VuScreen_SettingsPanel::getLabelColour (int row) const noexcept
{
    // The row is recognised by its control, not by a fixed number, so rows can be reordered. A row
    // out of range gets the plain cream, as does every row of a reference level panel, which has
    // no keep-maximum label.
    const auto dimmed = juce::isPositiveAndBelow (row, labels.size()) && labels.getReference (row).control == &keepMaxToggle
                        && textValuesToggle.getValue() == 0;
    return dimmed ? ScreenPalette::cream.withAlpha (vuPanelDimmedAlpha) : ScreenPalette::cream;
}

void QSDW_VuScr::VuScreen_SettingsPanel::paint (juce::Graphics& g)
{
    QSDW_ScreenSettingsPanel::paint (g);

    g.setFont (juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, vuPanelTextHeight));

    // Row 0 belongs to the style switch and is drawn in every state; a reference level panel draws
    // all its rows.
    for (int row = 0; row < labels.size(); ++row)
    {
        const auto& label = labels.getReference (row);

        // The dBFS options' labels show with their toggles.
        if (row > 0 && referenceId < 0 && ! isDbfsShown())
            continue;

        // The vertical position is taken from the control at each paint, so the label follows
        // wherever the base has laid the row out.
        const auto* control = label.control;
        g.setColour (getLabelColour (row));
        // In a panel 400 wide, the divisor 2 gives the style label up to 200 pixels and the
        // divisor 4 gives the others 100.
        g.drawFittedText (label.text,
                          { getRowLabelX(), control->getY(), juce::roundToInt (static_cast<float> (getWidth()) / label.widthDivisor),
                            control->getHeight() },
                          juce::Justification::centredLeft, 1);
    }
}
