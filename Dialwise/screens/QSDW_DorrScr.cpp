/*
 * Runs one side's Dorrough meter screen and its sliding settings panel as two views of the same
 * stored NA parameters. A click or drag on a control writes a parameter; the stored value then
 * reaches the screen through onMeterParamChanged and the panel through its bindings or
 * paramChanged. The two sets of controls never update each other directly, they agree because they
 * follow the same ids. Screen controls are updated without notification, so showing a value does
 * not write it again. The constructor sets up the controls before completeConstruction, because a
 * parameter notification touches the buttons and the slider.
 */
#include "Dialwise/screens/QSDW_DorrScr.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/kit/SliderRange.h"
#include "Dialwise/widgets/QSDW_NaBinding.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <cmath>

namespace
{
// JUCE switches off the other buttons of a radio group among siblings. The type and hold buttons
// share one parent, so they need different group ids or choosing a hold time would clear the type.
constexpr int dorrScrTypeGroup = 555;
constexpr int dorrScrHoldGroup = 666;
constexpr int dorrScrButtonSize = 58;
constexpr int dorrScrButtonGap = 5;
constexpr int dorrScrGroupGap = 25;
constexpr int dorrScrButtonY = 385;
constexpr int dorrScrLabelY = 351;
constexpr int dorrScrLabelHeight = 34;

/** The number a stored value holds, or nothing (a text, a block, NaN or infinite). */
bool dorrScrNumber (const juce::var& value, double& number)
{
    if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return false;

    // The number is assigned before the finiteness test, so a caller may use it only after a true
    // result.
    number = static_cast<double> (value);
    return std::isfinite (number);
}

/** The choice 0 .. count - 1 a number stands for (the nearest), or -1 for a number beyond them. */
int dorrScrChoice (double number, int count)
{
    // The bounds lie half a step outside the choices: with a count of 3, -0.4 gives 0, 2.4 gives 2
    // and 2.5 gives -1. Testing first also keeps huge numbers away from the rounding and the
    // narrowing cast.
    return number > -0.5 && number < count - 0.5 ? static_cast<int> (std::lround (number)) : -1;
}

void dorrScrSetupReferenceSlider (QSDW_FlatSlider& slider)
{
    // The panel's slider and the screen's slider both take their range and default from the
    // parameter table here, so they cannot drift apart.
    juce::setupSliderRange (slider, Dwis_ParamsManager::getNaRange (QSDW_DorrScr::referenceLevelId),
                            static_cast<double> (Dwis_ParamsManager::getNaDefault (QSDW_DorrScr::referenceLevelId)));
}
} // namespace

//==============================================================================
QSDW_DorrScr::SettingsPanel::SettingsPanel (QSDW_DorrScr& owner)
    : QSDW_ScreenSettingsPanel (owner, owner.paramsManager, "Dorrough", owner.panelAnimator),
      screen (owner),
      colourId (owner.colourId)
{
    // The options stand in the same order as the screen's type buttons, which write 0 to 4;
    // reorder both together.
    typeSwitch = &addSwitchRow ("Type", { "40A", "40B", "40C", "280D", "280E" }, owner.typeId);
    holdSwitch = &addSwitchRow ("Peak hold time", { "0s", "3s", "INF" }, holdTimeId);

    // The range goes in before the slider is bound, so that a bound value is placed against the
    // parameter's own range and not the slider's initial one.
    dorrScrSetupReferenceSlider (referenceSlider);
    keepBinding (QSDW_NaBinding::bindFlatSlider (owner.paramsManager, referenceSlider, referenceLevelId));
    addRow ("Reference level", referenceSlider, 100, 4.0f);

    swatch.useGradient = true;
    swatch.onClick = [this] { screen.context.openColourPicker (swatch, *this, swatch.colour); };
    addRow ("Colour", swatch, 50);

    listenTo (colourId);
}

QSDW_DorrScr::SettingsPanel::~SettingsPanel() = default;

void QSDW_DorrScr::SettingsPanel::paramChanged (int id, juce::var value)
{
    double number = 0.0;

    // The clamp admits both spellings of a 32-bit colour, signed and unsigned: -1 becomes
    // 0xFFFFFFFF and 16711680 becomes 0x00FF0000. The step through int64 matters because
    // converting a negative double straight to an unsigned type is undefined.
    if (id == colourId && dorrScrNumber (value, number))
        showColour (static_cast<juce::uint32> (static_cast<juce::int64> (juce::jlimit (-2147483648.0, 4294967295.0, number))));
}

void QSDW_DorrScr::SettingsPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto* picker = dynamic_cast<DwisColourPicker*> (source);

    if (picker == nullptr)
        return;

    const auto rgb = picker->getCurrentColour() & 0x00FFFFFFu;

    // The swatch's colour is held opaque, so the alpha is put back before comparing. A picker that
    // reports the colour already shown causes no write.
    if ((0xFF000000u | rgb) == swatch.colour)
        return;

    showColour (rgb);
    // With the alpha stripped the value is at most 0x00FFFFFF, so it fits a positive int.
    screen.paramsManager.setNaParam (nullptr, colourId, static_cast<int> (rgb));
}

void QSDW_DorrScr::SettingsPanel::showColour (juce::uint32 argb)
{
    // The parameter keeps RGB with alpha 0; the swatch shows it opaque.
    swatch.colour = 0xFF000000u | argb;
    lastColour = swatch.colour;
    swatch.updateGradient();
    swatch.repaint();
}

//==============================================================================
QSDW_DorrScr::QSDW_DorrScr (const QSDW_MeterContext& meterContext, int sideToUse)
    : QSDW_MeterScreen (meterContext, 15, sideToUse, 436 + sideOf (sideToUse), 355 + sideOf (sideToUse), 357 + sideOf (sideToUse)),
      nameId (355 + side),
      colourId (357 + side),
      typeId (359 + side),
      display (meterContext, side),
      panel (*this)
{
    setName ("Dorrough window");
    display.setName ("METERS");
    addAndMakeVisible (display);

    // The node's name always shows on this screen.
    descriptionVisibilityMode = 3;
    applyDescriptionVisibility (true);

    const std::array<const char*, numTypes> typeCaptions { "40A", "40B", "40C", "280-D", "280-E" };
    const std::array<const char*, numHoldTimes> holdCaptions { "0 sec.", "3 sec.", "inf." };

    for (int k = 0; k < numTypes; ++k)
    {
        auto& button = typeButtons[static_cast<size_t> (k)];
        button.setName (typeCaptions[static_cast<size_t> (k)]);
        button.setClickingTogglesState (true);
        button.setRadioGroupId (dorrScrTypeGroup);
        button.onClick = [this, k, &button]
        {
            // JUCE also calls onClick on the radio button that a press switches off. Without this
            // test that button would write its own index too.
            if (button.getToggleState())
                paramsManager.setNaParam (this, typeId, k);
        };
    }

    for (int k = 0; k < numHoldTimes; ++k)
    {
        auto& button = holdButtons[static_cast<size_t> (k)];
        button.setName (holdCaptions[static_cast<size_t> (k)]);
        button.setClickingTogglesState (true);
        button.setRadioGroupId (dorrScrHoldGroup);
        button.onClick = [this, k, &button]
        {
            if (button.getToggleState())
                paramsManager.setNaParam (this, holdTimeId, k);
        };
    }

    // Every press flips the stored value: any change releases the held peaks.
    resetButton.setName ("RESET");
    resetButton.onClick = [this]
    { paramsManager.setNaParam (this, peakResetId, ! static_cast<bool> (paramsManager.getNaValue (peakResetId))); };

    dorrScrSetupReferenceSlider (refSlider);
    // The level is stored as a whole number: a slider value of 3.6 is written as 4.
    refSlider.onValueChange = [this] { paramsManager.setNaParam (nullptr, referenceLevelId, juce::roundToInt (refSlider.getValue())); };

    const juce::QsTypefaceResolver typefaces;

    for (auto* label : { &typeLabel, &holdLabel, &refLabel })
    {
        label->setColour (juce::Label::textColourId, ScreenPalette::cream);
        label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false);
        label->setFont (typefaces.getFont (juce::QsTypefaceResolver::Face::regular, 17.0f));
        label->setInterceptsMouseClicks (false, false);
    }

    typeLabel.setText ("TYPE", juce::dontSendNotification);
    holdLabel.setText ("PEAK HOLD TIME", juce::dontSendNotification);
    refLabel.setText ("REF. LEVEL", juce::dontSendNotification);

    for (auto* button : { &typeButtons[0], &typeButtons[1], &typeButtons[2], &typeButtons[3], &typeButtons[4], &holdButtons[0],
                          &holdButtons[1], &holdButtons[2], &resetButton })
    {
        button->fontHeight = 15.0f;
        // The display reaches down to y 388, while the buttons start at y 385 and the labels at y
        // 351, so both have to stay in front of it.
        button->setAlwaysOnTop (true);
        addAndMakeVisible (button);
    }

    addAndMakeVisible (refSlider);

    for (auto* label : { &typeLabel, &holdLabel, &refLabel })
    {
        label->setAlwaysOnTop (true);
        addAndMakeVisible (label);
    }

    // The ids listed last are the three that onMeterParamChanged handles. The reset id is left out
    // because its button has no state to show.
    completeConstruction (panel, { &display, &typeButtons[0], &typeButtons[1], &typeButtons[2], &typeButtons[3], &typeButtons[4],
                                   &holdButtons[0], &holdButtons[1], &holdButtons[2], &resetButton },
                          { typeId, holdTimeId, referenceLevelId });
}

QSDW_DorrScr::~QSDW_DorrScr() = default;

void QSDW_DorrScr::layOutScreen()
{
    // Centred on the unit's 800 x 480 screen.
    display.setBounds ((800 - 766) / 2, (480 - 296) / 2, 766, 296);

    // x runs through both button loops. The type buttons land at 43, 106, 169, 232 and 295.
    auto x = 43;

    for (auto& button : typeButtons)
    {
        button.setBounds (x, dorrScrButtonY, dorrScrButtonSize, dorrScrButtonSize);
        x += dorrScrButtonSize + dorrScrButtonGap;
    }

    // The loop leaves x one button gap past the last type button, which is swapped for a group gap
    // here: that button ends at 353, x is 358, and the hold buttons start at 378.
    x += dorrScrGroupGap - dorrScrButtonGap;

    for (auto& button : holdButtons)
    {
        button.setBounds (x, dorrScrButtonY, dorrScrButtonSize, dorrScrButtonSize);
        x += dorrScrButtonSize + dorrScrButtonGap;
    }

    // The last hold button ends at 562, so RESET starts at 587 and the slider at 670.
    resetButton.setBounds (holdButtons.back().getRight() + dorrScrGroupGap, dorrScrButtonY, dorrScrButtonSize, dorrScrButtonSize);
    refSlider.setBounds (resetButton.getRight() + dorrScrGroupGap, dorrScrButtonY, 80, dorrScrButtonSize);

    // The labels take their width from the controls below them, so this must follow the placing of
    // those controls. "TYPE" spans x 43 to 353.
    const auto spanning = [] (const juce::Component& first, const juce::Component& last)
    { return juce::Rectangle<int> (first.getX(), dorrScrLabelY, last.getRight() - first.getX(), dorrScrLabelHeight); };

    typeLabel.setBounds (spanning (typeButtons.front(), typeButtons.back()));
    holdLabel.setBounds (spanning (holdButtons.front(), holdButtons.back()));
    refLabel.setBounds (spanning (refSlider, refSlider));
}

void QSDW_DorrScr::onMeterParamChanged (int id, const juce::var& value)
{
    double number = 0.0;

    // A value that is no finite number leaves the controls as they are.
    if (! dorrScrNumber (value, number))
        return;

    if (id == typeId)
    {
        // A type outside the four first lights the last button (the display keeps what it shows).
        const auto type = dorrScrChoice (number, numTypes - 1);
        // Passing four choices makes 4 come back as -1 like 7 or -1 does, and each of them lights
        // button 4.
        const auto lit = type >= 0 ? type : numTypes - 1;

        for (int k = 0; k < numTypes; ++k)
            typeButtons[static_cast<size_t> (k)].setToggleState (k == lit, juce::dontSendNotification);
    }
    else if (id == holdTimeId)
    {
        const auto hold = dorrScrChoice (number, numHoldTimes);

        // Unlike the type, a hold time outside 0 to 2 has no fallback: the buttons keep their last
        // state.
        if (hold >= 0)
            for (int k = 0; k < numHoldTimes; ++k)
                holdButtons[static_cast<size_t> (k)].setToggleState (k == hold, juce::dontSendNotification);
    }
    else if (id == referenceLevelId)
    {
        // A notification here would run onValueChange and write the rounded level back over the
        // stored one.
        refSlider.setValueAndText (number, juce::dontSendNotification);
    }
}
