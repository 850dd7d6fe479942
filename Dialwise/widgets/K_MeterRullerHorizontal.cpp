/*
 * Draws the horizontal ruler's ticks and band, and its labels as cached outlines in a second
 * component. Sizing the ruler sets the label cell and then places that component, half a cell
 * wider at each end. Ticks and labels take their x positions from the same translator, so they
 * stay aligned when the mode or the scale's length changes.
 */
#include "Dialwise/widgets/K_MeterRullerHorizontal.h"

#include "Dialwise/widgets/KMeterPalette.h"
#include "Dialwise/widgets/K_MeterDbToDimensionTranslator.h"
#include "shared/kit/QsTypefaceResolver.h"
#include "shared/kit/TextOutlines.h"

#include <limits>

K_MeterRullerHorizontal::Labels K_MeterRullerHorizontal::labelsOfMode (int mode) noexcept
{
    static constexpr std::array<Label, 12> common { { { -24.0f, "-24" }, { -20.0f, "-20" }, { -16.0f, "-16" }, { -12.0f, "-12" },
                                                      { -8.0f, "-8" }, { -4.0f, "-4" }, { 0.0f, "0(85)" }, { 4.0f, "4" },
                                                      { 6.0f, "6" }, { 8.0f, "8" }, { 10.0f, "10" }, { 12.0f, "12" } } };
    static constexpr std::array<Label, 4> extra { { { 14.0f, "14" }, { 16.0f, "16" }, { 18.0f, "18" }, { 20.0f, "20" } } };

    Labels labels;

    for (const auto& label : common)
        labels.items[static_cast<size_t> (labels.count++)] = label;

    // The extras are in order of level, so a mode takes the first few: one for mode 1, all four
    // for mode 2, which fills the 16 places of the array.
    const auto extras = mode == 1 ? 1 : (mode == 2 ? 4 : 0);

    for (int i = 0; i < extras; ++i)
        labels.items[static_cast<size_t> (labels.count++)] = extra[static_cast<size_t> (i)];

    return labels;
}

int K_MeterRullerHorizontal::numTicksOfMode (int mode) noexcept
{
    if (mode < 0 || mode > 2)
        return 0;

    const auto span = K_MeterDbToDimensionTranslator::spanOfMode (mode);
    // The + 1 counts the tick at -24 dB itself: mode 0 gives 36 / 2 + 1 = 19.
    return static_cast<int> (span / tickStepDb) + 1;
}

K_MeterRullerHorizontal::K_MeterRullerHorizontal (const DbToDimensionTranslator& t) : Dwis_MeterRuller (t)
{
    // The labels hold references to these base class members, so a later change of mode or
    // thickness reaches them without a call.
    setTextComponent (std::make_unique<RullerTextComponentHorizontal> (mode, translator, lineThickness));
}

void K_MeterRullerHorizontal::resized()
{
    lineThickness = 1.0f;
    lineLength = static_cast<float> (getHeight());
    band = { 0, juce::roundToInt ((getHeight() - bandHeight) * 0.5), getWidth(), bandHeight };
    // The cell must be set before the placing, which reads it.
    getTextComponent().setLabelCell (juce::roundToInt (50.0f * lineThickness), juce::roundToInt (18.0f * lineThickness));
    placeTextComponent();
}

void K_MeterRullerHorizontal::placeTextComponent()
{
    auto& labels = getTextComponent();
    // With the ruler at x = 100, 400 wide, and a cell of 50, the labels start at 75 and are 450
    // wide. A cell at position p then spans 75 + p to 125 + p, centred on the tick at 100 + p.
    const auto cellWidth = labels.getLabelWidth();
    const auto cellHeight = labels.getLabelHeight();

    // Half a cell wider than the ruler at each end, so that each label is centred on its tick.
    labels.setBounds (getX() - cellWidth / 2, getY() + juce::roundToInt ((getHeight() - cellHeight) * 0.5),
                      getWidth() + cellWidth, cellHeight);
}

void K_MeterRullerHorizontal::paint (juce::Graphics& g)
{
    // Each line is a rectangle centred on its position, as a stroked line would be.
    const auto line = [&g, this] (float x, float thickness) { g.fillRect (juce::Rectangle<float> (x - thickness * 0.5f, 0.0f, thickness, lineLength)); };

    g.setColour (KMeterPalette::rulerLines);
    // Tick 0 falls on this line too, but in an unknown mode, which has no ticks, it is the only
    // one.
    line (0.0f, 1.0f);

    for (int i = 0, n = numTicksOfMode (mode); i < n; ++i)
        line (tickX (tickDb (i)), lineThickness);

    // Filled after the ticks, so that it covers their middle and leaves the labels a plain ground.
    g.setColour (KMeterPalette::rulerBand);
    g.fillRect (band);
}

juce::Rectangle<int> K_MeterRullerHorizontal::RullerTextComponentHorizontal::getLabelCell (float db) const
{
    return { static_cast<int> (translator.dbToPixels (db)), 0, labelWidth, labelHeight };
}

void K_MeterRullerHorizontal::RullerTextComponentHorizontal::paintLabels (juce::Graphics& g)
{
    const juce::Rectangle<int> cell (labelWidth, labelHeight);
    const auto length = translator.dbToPixels (std::numeric_limits<float>::max()); // the scale's far end

    // The stored length starts at -1, which no scale yields, so the first paint lays the labels
    // out.
    if (mode != laidOutMode || cell != laidOutCell || length != laidOutLength)
    {
        laidOutMode = mode;
        laidOutCell = cell;
        laidOutLength = length;
        // The texts below are added to this path, so the old ones must go first.
        outlines.clear();

        const auto font = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular,
                                                              static_cast<float> (labelHeight) * 10.0f / 12.0f);
        const auto labels = labelsOfMode (mode);

        for (int i = 0; i < labels.count; ++i)
        {
            const auto& label = labels.items[static_cast<size_t> (i)];
            const auto box = getLabelCell (label.db).toFloat();
            juce::addFittedTextToPath (outlines, font, label.text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                       juce::Justification::centred, 1, 0.0f, false);
        }
    }

    g.setColour (KMeterPalette::rulerLabels);
    g.fillPath (outlines);
}
