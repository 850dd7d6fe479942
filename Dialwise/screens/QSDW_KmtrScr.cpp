/*
 * Shows one side's K-meter with its scale buttons, its -20 dBFS tag and its settings panel. The
 * stored scale mode drives both the lit button and the tag: a press writes the mode and moves the
 * tag at once, and a mode set elsewhere arrives in onMeterParamChanged and updates both silently.
 * The tag's place comes from the meter widget's own dB-to-pixel translator, so it follows the
 * ruler. The constructor finishes the children and the listeners before it sets the size and
 * attaches to the node's parameters, and the destructor takes the registrations back.
 */
#include "Dialwise/screens/QSDW_KmtrScr.h"

#include "Dialwise/widgets/ScreenPalette.h"

namespace
{

constexpr int kmtrScrScaleGroup = 444;
const juce::Colour kmtrScrMarkColour (0xFFFFFF00);

// Unscaled screen pixels. The K-meter sits centred in 800 x 480, raised by 40; its bars start at x 50
// of the widget, so a K-scale level lies at x 67 + its pixel position on the screen.
const juce::Rectangle<int> kmtrScrMeterBounds { 17, 52, 766, 296 };
constexpr int kmtrScrBarStartX = 67;
constexpr int kmtrScrMarkWidth = 30, kmtrScrMarkHeight = 20;
constexpr int kmtrScrMarkY = 214; // over the foot of the ruler's label band (y 188 to 218)
constexpr int kmtrScrButtonX = 92, kmtrScrButtonY = 362, kmtrScrButtonSize = 60, kmtrScrButtonGap = 5;

} // namespace

//==================================================================================================
QSDW_KmtrScr::Mark20dB::Mark20dB()
{
    // The tag lies over the K-meter, so pointer events must pass through to the widget below.
    setInterceptsMouseClicks (false, false);
}

void QSDW_KmtrScr::Mark20dB::resized()
{
    // The font and the corner radius follow the width alone: 30 pixels give a scale of 1 and a
    // 16-point font height, 60 would give 2 and 32. Setting the font here saves looking it up at
    // each repaint.
    markScale = static_cast<float> (getWidth()) / static_cast<float> (kmtrScrMarkWidth);
    font = typefaces.getFont (juce::QsTypefaceResolver::Face::regular, 16.0f * markScale);
}

void QSDW_KmtrScr::Mark20dB::paint (juce::Graphics& g)
{
    // The square is filled first so that the ruler does not show through outside the rounded
    // corners.
    g.fillAll (ScreenPalette::background);
    g.setColour (kmtrScrMarkColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f * markScale);

    g.setColour (ScreenPalette::background);
    g.setFont (font);
    g.drawFittedText (markText, getLocalBounds(), juce::Justification::centred, 1);
}

//==================================================================================================
QSDW_KmtrScr::KMeter_SettingsPanel::KMeter_SettingsPanel (QSDW_KmtrScr& owner, juce::QsParamsManager& params, int side,
                                                          juce::QsVBlankComponentAnimator& slideAnimator)
    : QSDW_ScreenSettingsPanel (owner, params, "K-meter", slideAnimator)
{
    // The right side's ids lie 6 above the left's, so "Show peaks" is 27 or 33. The side must
    // already be 0 or 1, which the screen's constructor ensures; the hold time takes no offset
    // because it is shared.
    const auto s = 6 * side;

    // In row order, each bound with its initial call; the bindings go in the reverse order.
    rowSwitches = { &addToggleRow ("Show peaks", 27 + s),
                    &addSwitchRow ("Peak hold time", { "short", "long", "inf" }, 387),
                    &addSwitchRow ("Averaging", { "ITU-R", "RMS" }, 29 + s, 1.5f),
                    &addToggleRow ("Show OVER counter", 26 + s, 1.75f),
                    &addToggleRow ("Show -20 dBFS mark", 28 + s),
                    &addToggleRow ("Use standard colors", 25 + s) };
}

//==================================================================================================
QSDW_KmtrScr::QSDW_KmtrScr (const QSDW_MeterContext& screenContext, int sideArgument)
    : DragAndDropTarget_Meter (screenContext.processor, screenContext.animator, 398 + (sideArgument == 0 ? 0 : 1),
                               469 + (sideArgument == 0 ? 0 : 1), -1, 477 + (sideArgument == 0 ? 0 : 1)),
      Dwis_ScreenInterface (3),
      context (screenContext),
      side (sideArgument == 0 ? 0 : 1),
      modeId (24 + 6 * side),
      standardColoursId (25 + 6 * side),
      showOversId (26 + 6 * side),
      showPeaksId (27 + 6 * side),
      showMarkId (28 + 6 * side),
      averagingId (29 + 6 * side),
      kmeterWidget (context.processor, side, context.frames),
      panelAnimator (context.frames),
      panel (*this, context.params, side, panelAnimator)
{
    setName ("K-meter window");
    // Being opaque obliges paint to cover the whole area, which its fillAll does.
    setOpaque (true);

    kmeterWidget.setName ("METERS");
    addAndMakeVisible (kmeterWidget);
    descriptionVisibilityMode = 3;
    applyDescriptionVisibility (true);

    const juce::StringArray captions { "K-12", "K-14", "K-20" };

    for (int mode = 0; mode < 3; ++mode)
    {
        auto& button = scaleButtons[static_cast<size_t> (mode)];
        button.setName (captions[mode]);
        button.setClickingTogglesState (true);
        button.setRadioGroupId (kmtrScrScaleGroup, juce::dontSendNotification);
        button.setAlwaysOnTop (true);
        button.onClick = [this, mode] { scaleButtonClicked (mode); };
    }

    // Added after the widget so that it lies in front, and hidden until the showMarkId parameter
    // turns it on.
    addChildComponent (mark);

    for (auto& button : scaleButtons)
        addAndMakeVisible (button);

    addChildComponent (panel);
    setAlwaysOnTop (true);
    // The scale buttons are always on top, so the panel has to be as well or they would stay in
    // front of it when it slides in.
    panel.setAlwaysOnTop (true);

    // The drop target sees the pointer over the parts that cover the screen.
    for (juce::Component* part : { static_cast<juce::Component*> (&kmeterWidget), static_cast<juce::Component*> (&panel) })
        part->addMouseListener (this, true);

    for (auto& button : scaleButtons)
        button.addMouseListener (this, true);

    // The scale, the mark's visibility, and the two ids this screen only keeps in step; then the
    // node's own ids, once the screen is complete.
    for (const auto id : { modeId, showMarkId, showOversId, averagingId })
        context.params.addNaListener (this, id, false);

    // The first size runs resized(), which places the children made above and reads the stored
    // mode for the tag.
    setSize (800, 480);
    attachToParameters();
}

QSDW_KmtrScr::~QSDW_KmtrScr()
{
    // The registrations are undone here, in the body, while the panel, the widget and the buttons
    // still exist.
    for (const auto id : { averagingId, showOversId, showMarkId, modeId })
        context.params.removeNaListener (this, id);

    for (auto& button : scaleButtons)
        button.removeMouseListener (this);

    panel.removeMouseListener (this);
    kmeterWidget.removeMouseListener (this);
}

//==================================================================================================
float QSDW_KmtrScr::minus20DbfsOnScale (int mode) noexcept
{
    // A K-n scale has its 0 dB at -n dBFS, so -20 dBFS reads n - 20: 12 - 20 = -8 and 14 - 20 =
    // -6. Added to the reference of 85 these give the 77 and 79 of markTextOfScale.
    switch (mode)
    {
        case 0:  return -8.0f;
        case 1:  return -6.0f;
        default: return 0.0f;
    }
}

juce::String QSDW_KmtrScr::markTextOfScale (int mode)
{
    switch (mode)
    {
        case 0:  return "77";
        case 1:  return "79";
        case 2:  return "85";
        default: return {};
    }
}

juce::Point<int> QSDW_KmtrScr::markPositionFor (int mode) const
{
    // The widget's translator may not have taken the mode yet: map with a copy set to it.
    auto translator = kmeterWidget.getTranslator();
    translator.setMode (mode);
    // The result counts from the start of the bars. If px were 300, the tick would be at x 367 and
    // the tag's left edge at 367 - 15 + 1 = 353.
    const auto px = juce::roundToInt (translator.dbToPixels (minus20DbfsOnScale (mode)));

    // Centred on the -20 dBFS tick at x 67 + px.
    return { kmtrScrBarStartX + px - kmtrScrMarkWidth / 2 + 1, kmtrScrMarkY };
}

void QSDW_KmtrScr::updateMark20dB (int mode)
{
    mark.setTopLeftPosition (markPositionFor (mode));

    // A mode outside the table has no text, so the tag keeps its last one, although its position
    // is that of 0 dB.
    if (const auto text = markTextOfScale (mode); text.isNotEmpty())
        mark.markText = text;

    mark.repaint();
}

void QSDW_KmtrScr::scaleButtonClicked (int mode)
{
    // Only a button that is on writes its mode, since JUCE also calls onClick on the radio button
    // being switched off.
    if (getScaleButton (mode).getToggleState())
        context.params.setNaParam (this, modeId, mode);

    updateMark20dB (mode);
}

void QSDW_KmtrScr::onMeterParamChanged (int id, const juce::var& value)
{
    if (id == modeId)
    {
        const auto mode = juce::QsParamsManager::naValueAsInt (value);
        updateMark20dB (mode);

        // A mode other than 0 or 1 lights K-20, matching the default level in minus20DbfsOnScale;
        // a stored 7 shows as 2.
        const auto shown = mode == 0 || mode == 1 ? mode : 2;

        for (int m = 0; m < 3; ++m)
            getScaleButton (m).setToggleState (m == shown, juce::dontSendNotification);
    }
    else if (id == showMarkId)
    {
        mark.setVisible (static_cast<bool> (value));
    }
}

//==================================================================================================
void QSDW_KmtrScr::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
}

void QSDW_KmtrScr::resized()
{
    DragAndDropTarget_Meter::resized();
    // A resize parks the panel at its hidden bounds, even if it was open.
    panel.setBounds (QSDW_ScreenSettingsPanel::hiddenBounds (getWidth(), getHeight()));

    kmeterWidget.setBounds (kmtrScrMeterBounds);

    // The mode is read from the store, so the layout does not depend on a notification having
    // arrived first. Giving the tag its 30 x 20 size also sets its font.
    const auto mode = juce::QsParamsManager::naValueAsInt (context.params.getNaValue (modeId));
    mark.setBounds (juce::Rectangle<int> (kmtrScrMarkWidth, kmtrScrMarkHeight).withPosition (markPositionFor (mode)));

    // The buttons land at x 92, 157 and 222, with their top at y 362, below the meter's lower edge
    // at 348.
    for (int m = 0; m < 3; ++m)
        getScaleButton (m).setBounds (kmtrScrButtonX + m * (kmtrScrButtonSize + kmtrScrButtonGap), kmtrScrButtonY,
                                      kmtrScrButtonSize, kmtrScrButtonSize);
}
