/*
 * Connects a spectrum view and its settings panel to the parameters of one side. The scale switch
 * is kept in step by two opposite conversions: a switch change is written as a block of bytes, and
 * a received block is turned back into a switch position. The two toggle rows leave that work to
 * the base class's bindings.
 */
#include "Dialwise/screens/QSDW_RtaScr.h"

namespace
{
// Indexed by switch position, so the order must match the option texts "96", "48", "24".
constexpr std::array<int, 3> rtaScrFloors { -96, -48, -24 };
} // namespace

QSDW_RtaScr::RTA_SettingsPanel::RTA_SettingsPanel (QSDW_RtaScr& screen)
    : QSDW_ScreenSettingsPanel (screen, screen.paramsManager, "RTA", screen.panelAnimator),
      scaleId (288 + 6 * screen.getSide())
{
    scaleSwitch.optionTexts = { "96", "48", "24" };
    scaleSwitch.onChange = [this] { writeNa (scaleId, juce::var (scaleBlock (juce::jlimit (0, 2, scaleSwitch.getValue())))); };
    addRow ("Return rate [dB/s]", scaleSwitch, 150);

    // The sides' ids lie 6 apart: side 0 uses 288, 291 and 292, side 1 uses 294, 297 and 298.
    standardColoursSwitch = &addToggleRow ("Use standard colors", 291 + 6 * screen.getSide());
    showPeaksSwitch = &addToggleRow ("Show peaks", 292 + 6 * screen.getSide(), 1.5f);

    listenTo (scaleId);
}

juce::MemoryBlock QSDW_RtaScr::RTA_SettingsPanel::scaleBlock (int position)
{
    const auto floor = rtaScrFloors[static_cast<size_t> (juce::isPositiveAndBelow (position, 3) ? position : 0)];
    juce::MemoryBlock block (9);

    // Each floor divides by 8 without remainder and fits a signed byte: -48 gives 0, -6, -12 and
    // so on to -48.
    for (int k = 0; k < 9; ++k)
        block[static_cast<size_t> (k)] = static_cast<char> (static_cast<std::int8_t> (floor * k / 8));

    return block;
}

int QSDW_RtaScr::RTA_SettingsPanel::positionOfScale (const juce::var& value)
{
    const auto* block = value.getBinaryData();

    if (block == nullptr || block->getSize() != 9)
        return -1;

    // The signed cast matters where char is unsigned: the byte 0xE8 must read as -24, not 232.
    const auto floor = static_cast<std::int8_t> ((*block)[8]);
    return floor == -24 ? 2 : floor == -48 ? 1 : 0;
}

void QSDW_RtaScr::RTA_SettingsPanel::paramChanged (int id, juce::var value)
{
    if (id != scaleId)
        return;

    if (const auto position = positionOfScale (value); position >= 0)
        scaleSwitch.setSelectedIndex (position, false);
}

//==============================================================================
QSDW_RtaScr::QSDW_RtaScr (const QSDW_MeterContext& meterContext, int sideToUse)
    : QSDW_MeterScreen (meterContext, 9, sideToUse, 420 + sideOf (sideToUse), 473 + sideOf (sideToUse), 481 + sideOf (sideToUse)),
      view (meterContext, side),
      panel (*this)
{
    setName ("RTA window");

    // A click on the view reaches the view itself (it releases the held peaks), not its children.
    view.setInterceptsMouseClicks (true, false);
    addAndMakeVisible (view);

    completeConstruction (panel, { &view }, {});
}

QSDW_RtaScr::~QSDW_RtaScr() = default;

void QSDW_RtaScr::layOutScreen()
{
    // Fixed whatever the screen's size: centred on the unit's 800-pixel width, 80 above its centre.
    view.setBounds ((800 - 770) / 2, (480 - 290) / 2 - 80, 770, 290 + 160);
}
