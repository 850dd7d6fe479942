#pragma once

#include "Dialwise/widgets/DbToDimensionTranslator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A meter's ruler: tick lines drawn over the meter's bars, and a label component that sits beside
    the ruler in the ruler's parent (added above it, following its visibility), so that labels may
    reach half a label beyond either end of the ruler. Both read the scale mode and the shared
    translator at paint time. Message thread. */
class Dwis_MeterRuller : public juce::Component
{
public:
    /** The labels of a ruler. They take no mouse clicks. */
    class RullerTextComponent : public juce::Component
    {
    public:
        RullerTextComponent (const int& mode, const DbToDimensionTranslator& translator, const float& lineThickness);

        void paint (juce::Graphics& g) final { paintLabels (g); }

        /** The size of one label's cell. */
        void setLabelCell (int width, int height) noexcept;
        int getLabelWidth() const noexcept { return labelWidth; }
        int getLabelHeight() const noexcept { return labelHeight; }

    protected:
        virtual void paintLabels (juce::Graphics& g) = 0;

        const int& mode;
        const DbToDimensionTranslator& translator;
        const float& lineThickness;
        int labelHeight = 14;
        int labelWidth = 30;
    };

    /** `translator` must outlive the ruler. */
    explicit Dwis_MeterRuller (const DbToDimensionTranslator& translator);
    ~Dwis_MeterRuller() override;

    /** The scale mode whose ticks and labels are drawn; the owner sets the translator's mode to the
        same value. Repaints the ruler and its labels. */
    void setMode (int newMode);
    int getMode() const noexcept { return mode; }

    float getLineThickness() const noexcept { return lineThickness; }
    float getLineLength() const noexcept { return lineLength; }

    RullerTextComponent& getTextComponent() noexcept { return *textComponent; }

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void moved() override { placeTextComponent(); }

protected:
    /** Gives the labels their component; called once by the subclass's constructor. */
    void setTextComponent (std::unique_ptr<RullerTextComponent> labels);

    /** Places the labels in the parent; the subclass knows where. */
    virtual void placeTextComponent() {}

    const DbToDimensionTranslator& translator;
    int mode = 1;
    float lineThickness = 1.0f;
    float lineLength = 120.0f;

private:
    std::unique_ptr<RullerTextComponent> textComponent;
};
