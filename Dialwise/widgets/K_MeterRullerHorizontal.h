#pragma once

#include "Dialwise/widgets/Dwis_MeterRuller.h"

#include <array>

/** The K-meter's horizontal ruler, laid over its bars: a line at the scale's low end and one every
    2 dB from -24 dB to +K, with a dark band across the middle in which the labels sit:

    | mode | ticks every 2 dB up to | labels beyond "-24" ... "12"  |
    |------|------------------------|-------------------------------|
    | 0    | +12 (19 ticks)         | none                          |
    | 1    | +14 (20 ticks)         | "14"                          |
    | 2    | +20 (23 ticks)         | "14", "16", "18", "20"        |

    Any other mode draws no ticks and only the common labels. The common labels are "-24", "-20",
    "-16", "-12", "-8", "-4", "0(85)" (the reference), "4", "6", "8", "10", "12". Message thread. */
class K_MeterRullerHorizontal final : public Dwis_MeterRuller
{
public:
    static constexpr int bandHeight = 30;
    static constexpr float tickStepDb = 2.0f;

    struct Label
    {
        float db;
        const char* text;
    };

    /** The labels of the mode, in order of level; `count` says how many of the array are used. */
    struct Labels
    {
        std::array<Label, 16> items {};
        int count = 0;
    };

    static Labels labelsOfMode (int mode) noexcept;

    /** The number of ticks of the mode (0 for an unknown mode). */
    static int numTicksOfMode (int mode) noexcept;

    /** The level of tick `index` (-24 dB + 2 dB × index). */
    static float tickDb (int index) noexcept { return -24.0f + tickStepDb * static_cast<float> (index); }

    /** The labels of this ruler, in its parent. */
    class RullerTextComponentHorizontal final : public RullerTextComponent
    {
    public:
        using RullerTextComponent::RullerTextComponent;

        /** The cell of the label of a level (dB), in this component: it starts at the level's
            position, so that the component's offset of half a cell centres it on its tick. */
        juce::Rectangle<int> getLabelCell (float db) const;

    protected:
        void paintLabels (juce::Graphics& g) override;

    private:
        // The labels' outlines, laid out again when the mode, the cell or the scale's length changes.
        juce::Path outlines;
        int laidOutMode = -1;
        juce::Rectangle<int> laidOutCell;
        float laidOutLength = -1.0f;
    };

    explicit K_MeterRullerHorizontal (const DbToDimensionTranslator& translator);

    juce::Rectangle<int> getBand() const noexcept { return band; }

    /** The x position of a level's tick line (its centre). */
    float tickX (float db) const { return translator.dbToPixels (db); }

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    void placeTextComponent() override;

private:
    juce::Rectangle<int> band;
};
