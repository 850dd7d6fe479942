/*
 * Builds the VU screens' label, colour and style records and turns needle levels in dB into pixel
 * positions. For a needle, the binding stores the level and drawNeedle computes the tip from that
 * level and the needle's geometry. updateSideLayout replaces the geometry and redraws from the
 * stored levels, and updateChanged reports both causes of change together. The tips are therefore
 * right only if a side's layout is passed on whenever its screen type or style changes.
 */
#include "Dialwise/hid/HidNaPrms_Vu.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidParamBinding.h"
#include "Dialwise/meters/VuNeedleLaws.h"
#include "framework/metering/MeterKinds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace
{

constexpr int styleId = 346;
constexpr int firstNeedleId = 347;

/** The cell a tip packs into before the first value: x 400, y 240. */
constexpr std::array<std::uint8_t, 3> initialCell { 0x90, 0xC1, 0x03 };

} // namespace

//==============================================================================
std::pair<int, int> HidNaPrms_VuCfg::vuCfgParamIds (int side, int slot) noexcept
{
    if ((side != 0 && side != 1) || slot < 0 || slot >= numSlots)
        return { -1, -1 };

    // Name and colour ids alternate, two per slot and eight per side: side 1, slot 2 gives 342 and
    // 343.
    const auto name = 330 + 8 * side + 2 * slot;
    return { name, name + 1 };
}

HidNaPrms_VuCfg::HidNaPrms_VuCfg (juce::QsParamsManager& params, int sideIndex)
    : HidBindingBlock (sideIndex == 0 || sideIndex == 1 ? static_cast<std::uint8_t> (HidBlockId::vuConfigLeft + sideIndex)
                                                        : HidBlockId::stateReply),
      side (sideIndex)
{
    using namespace HidFieldConversion;
    using Name = HidNonAutomatableParameter_BUF<9>;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto* record = payload.data() + slotSize * slot;
        const auto [nameId, colourId] = vuCfgParamIds (side, slot);

        // The binding's address is kept so that getSlotName can read the parameter's own text; the
        // binding must therefore stay in place as long as the block.
        nameBindings[static_cast<std::size_t> (slot)] = &addBinding (makeParamBinding (params, nameId,
            [] (const juce::var& v, Name::Bytes& name) { writeText (v, labelSize, labelSize, name); },
            [record] (const Name::Bytes& name)
            {
                // Clearing the label and the byte after it first removes the tail of a longer old
                // name.
                std::fill (record, record + labelSize + 1, std::uint8_t (0));
                const auto end = std::find (name.begin(), name.begin() + labelSize, std::uint8_t (0));
                std::copy (name.begin(), end, record);
            }));

        addBinding (makeParamBinding (params, colourId, integerOf,
                                      [record] (std::int32_t argb) { writeColour (record + colourOffset, argb); }));
    }

    addBinding (makeParamBinding (params, styleId, [] (const juce::var& v) { return integerOf (v) & 3; },
                                  [this] (std::int32_t style) { payload[styleOffset] = static_cast<std::uint8_t> (style & 3); }));

    for (int slot = 0; slot < numSlots; ++slot)
    {
        // In the constructor these virtual calls run this class's own versions, which write to
        // payload only.
        setSlotLabel (slot, "VU ch");
        setSlotColour (slot, { 0x00, 0xFF, 0x00 });
    }

    payload[styleOffset] = 1;
}

juce::String HidNaPrms_VuCfg::getSlotName (int slot) const
{
    if (slot < 0 || slot >= numSlots)
        return {};

    // Read from the binding and not from payload, so a label written by setSlotLabel does not show
    // up here.
    const auto name = nameBindings[static_cast<std::size_t> (slot)]->getValue();
    const auto end = std::find (name.begin(), name.begin() + labelSize, std::uint8_t (0));
    // The length is passed because a full 8-byte name may have no zero within the bytes searched.
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (name.data()), static_cast<int> (end - name.begin()));
}

void HidNaPrms_VuCfg::setSlotLabel (int slot, const juce::String& label)
{
    if (slot < 0 || slot >= numSlots)
        return;

    // The span covers labelSize + 1 bytes, so the zero byte after the label belongs to the field
    // too. The text stays until the slot's name binding next writes its own.
    HidFieldConversion::writeText (label, labelSize, labelSize,
                                   bytes (static_cast<std::size_t> (slotSize * slot), labelSize + 1));
}

void HidNaPrms_VuCfg::setSlotColour (int slot, const std::array<std::uint8_t, 3>& blueGreenRed)
{
    if (slot < 0 || slot >= numSlots)
        return;

    std::copy (blueGreenRed.begin(), blueGreenRed.end(), payload.begin() + slotSize * slot + colourOffset);
}

//==============================================================================
HidNaPrms_VuData::Geometry HidNaPrms_VuData::vuNeedleGeometry (int naId, int screenType, int style) noexcept
{
    Geometry g;
    // These are the values for style 0, which the default case below leaves alone; any unlisted
    // style gets them too.
    float radius = 150.0f, minimum = 31.0f;

    switch (style)
    {
        case 1:  radius = 187.0f; minimum = 104.0f; g.law = vuNeedleAngleA; break;
        case 2:  radius = 185.0f; minimum = 60.0f;  g.law = vuNeedleAngleB; break;
        case 3:  radius = 185.0f; minimum = 60.0f;  g.law = vuNeedleAngleDbfs; break;
        default: g.law = vuNeedleAnglePpm; break;
    }

    // The starting pivot is that of the top left meter of the grid.
    g.pivotX = 200;
    g.pivotY = 240;
    auto limit = 240.0f;

    if (screenType == juce::qs::dsp_meter::ScreenType::vuSingle)
    {
        // One meter fills the screen: the pivot at the bottom centre, the needle twice as long.
        g.pivotX = 400;
        g.pivotY = 480;
        radius *= 2.0f;
        limit = 480.0f;
    }
    else
    {
        // Four meters in a 2 × 2 grid: meters 1 and 3 on the right, 2 and 3 at the bottom.
        const auto meter = (naId - firstNeedleId) & 3;

        // The low two bits of the needle number give column and row, alike for both sides. Id 352
        // is needle 5, so meter 1, with its pivot at (600, 240).
        if ((meter & 1) != 0)
            g.pivotX = 600;

        if ((meter & 2) != 0)
            g.pivotY = 480;
    }

    // The limit keeps a needle at least 40 pixels shorter than the height above its pivot.
    // std::clamp needs the minimum to be no greater than that: the largest minimum is 104 and the
    // smallest limit 200.
    g.radius = std::clamp (std::nearbyint (radius), minimum, limit - 40.0f);
    return g;
}

std::uint32_t HidNaPrms_VuData::computeVuNeedleTip (const Geometry& geometry, float decibels) noexcept
{
    // Silence reads as minus infinity, which every law maps onto the left end of its scale.
    const auto level = std::isnan (decibels) ? -std::numeric_limits<float>::infinity() : decibels;
    // Without a law the needle points straight up.
    const auto angle = geometry.law != nullptr ? geometry.law (level) : 0.0f;
    // A law that returns infinity or NaN must not reach the sine, whose result could not be
    // rounded to a pixel.
    const auto safeAngle = std::isfinite (angle) ? angle : 0.0f;

    // The angle is measured from the vertical, so the sine gives the sideways part and the cosine
    // the height.
    const auto dx = HidFieldConversion::nearestOf (std::sin (safeAngle) * geometry.radius);
    const auto dy = HidFieldConversion::nearestOf (std::cos (safeAngle) * geometry.radius);
    const auto x = static_cast<std::uint32_t> (static_cast<std::uint16_t> (geometry.pivotX + dx)) & 0x3FF;
    // Screen y grows downwards, so the height is subtracted. At angle 0 with pivot (400, 480) and
    // radius 300 the tip is (400, 180), packed as 400 | (180 << 10) = 0x2D190.
    const auto y = static_cast<std::uint32_t> (static_cast<std::uint16_t> (geometry.pivotY - dy)) & 0x3FF;
    return x | (y << 10);
}

HidNaPrms_VuData::HidNaPrms_VuData (juce::QsParamsManager& params)
    : HidBindingBlock (HidBlockId::vuData)
{
    // Layout and style are read once here, so that the needles have a geometry before the first
    // updateSideLayout call.
    const auto screenTypeOf = [&params] (int side) { return HidFieldConversion::integerOf (params.getNaValue (DwisNa::screenTypeLeft + side)); };
    const auto style = HidFieldConversion::integerOf (params.getNaValue (styleId)) & 3;

    for (int n = 0; n < numNeedles; ++n)
    {
        auto& needle = needles[static_cast<std::size_t> (n)];
        const auto id = firstNeedleId + n;
        // The cell pointer and the reference caught by the writer below point into this object, so
        // it must not be moved.
        needle.cell = payload.data() + cellSize * n;
        needle.geometry = vuNeedleGeometry (id, screenTypeOf (n / 4), style);

        // The binding keeps the level (as its bits); the tip is drawn when the HID thread pulls it.
        addBinding (makeParamBinding (params, id,
            [] (const juce::var& v) { return std::bit_cast<std::int32_t> (static_cast<float> (juce::jlimit (-1.0e6, 1.0e6, static_cast<double> (v)))); },
            [this, &needle] (std::int32_t bits)
            {
                // The bits travel through an integer binding, which keeps the fraction of a dB:
                // -20 dB is 0xC1A00000.
                needle.level = std::bit_cast<float> (bits);
                drawNeedle (needle);
            }));
    }

    for (int n = 0; n < numNeedles; ++n)
        std::copy (initialCell.begin(), initialCell.end(), payload.begin() + cellSize * n);

    // The first frame of each side then always takes its layout.
    screenTypes.fill (0);
    styles.fill (0);
}

void HidNaPrms_VuData::drawNeedle (Needle& needle) noexcept
{
    // Takes the stored level, so it serves a new value and a new layout alike.
    const auto tip = computeVuNeedleTip (needle.geometry, needle.level);
    needle.cell[0] = static_cast<std::uint8_t> (tip & 0xFF);
    needle.cell[1] = static_cast<std::uint8_t> ((tip >> 8) & 0xFF);
    // The tip has 20 bits, so the upper half of the last byte stays 0.
    needle.cell[2] = static_cast<std::uint8_t> ((tip >> 16) & 0x0F);
}

void HidNaPrms_VuData::updateSideLayout (int side, int screenType, int style)
{
    if (side != 0 && side != 1)
        return;

    const auto s = static_cast<std::size_t> (side);

    // An unchanged layout returns early, so calling this for every frame neither redraws nor marks
    // the block as changed.
    if (screenTypes[s] == screenType && styles[s] == style)
        return;

    screenTypes[s] = screenType;
    styles[s] = style;

    // A needle at rest gets no new value; it is drawn in the new layout now.
    for (int n = 4 * side; n < 4 * side + 4; ++n)
    {
        auto& needle = needles[static_cast<std::size_t> (n)];
        needle.geometry = vuNeedleGeometry (firstNeedleId + n, screenType, style);
        drawNeedle (needle);
    }

    layoutChanged = true;
}

bool HidNaPrms_VuData::updateChanged()
{
    // The base class pulls the new values, so it is called on its own line and runs whatever the
    // layout flag says.
    const auto pulled = HidBindingBlock::updateChanged();
    // The exchange stands left of the || so that the flag is cleared each time. On the right it
    // would be skipped when values were pulled, and the next call would report the same layout
    // change again.
    return std::exchange (layoutChanged, false) || pulled;
}
