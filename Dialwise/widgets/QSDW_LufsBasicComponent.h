#pragma once

#include "Dialwise/widgets/BevelShapeSet.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** One readout box of the loudness screen (INTEGRATED, SHORT, RANGE): a large value in the middle of
    a bevelled face and four small texts in its corners (upper left, lower left, the caption upper
    right and the unit lower right).

    The owners assign the texts directly; setting a text does not repaint (the owner repaints, as the
    loudness display does once per frame). A highlighted box draws all its texts in red, the loudness
    display's sign that the integrated loudness is off target. A press calls `onClick`.

    Message thread only. */
class QSDW_LufsBasicComponent final : public juce::Component
{
public:
    explicit QSDW_LufsBasicComponent (const juce::String& componentName = {});

    /** Called by every press on the box. */
    std::function<void (const juce::MouseEvent&)> onClick;

    juce::String valueText { "---" }, topLeftText { "---" }, bottomLeftText { "---" }, captionText { "---" }, unitText { "---" };

    /** Switches all texts to red (on) or back to their normal colours; nothing when unchanged. Does
        not repaint. */
    void setHighlighted (bool on);
    bool isHighlighted() const noexcept { return highlighted; }

    juce::Colour getValueColour() const noexcept { return valueColour; }
    juce::Colour getSmallTextColour (int index) const noexcept { return smallTextColours[static_cast<size_t> (index & 3)]; }

    /** The areas of the value and of the upper-left, lower-left, caption and unit texts. */
    juce::Rectangle<int> getValueArea() const noexcept { return valueArea; }
    juce::Rectangle<int> getTopLeftArea() const noexcept { return topLeftArea; }
    juce::Rectangle<int> getBottomLeftArea() const noexcept { return bottomLeftArea; }
    juce::Rectangle<int> getCaptionArea() const noexcept { return captionArea; }
    juce::Rectangle<int> getUnitArea() const noexcept { return unitArea; }
    float getValueFontHeight() const noexcept { return valueFontHeight; }
    float getSmallFontHeight() const noexcept { return smallFontHeight; }
    const BevelShapeSet& getBevel() const noexcept { return bevel; }

    void mouseDown (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    BevelShapeSet bevel;
    juce::Colour valueColour;
    std::array<juce::Colour, 4> smallTextColours;
    juce::Rectangle<int> valueArea, topLeftArea, bottomLeftArea, captionArea, unitArea;
    float valueFontHeight = 30.0f;
    float smallFontHeight = 16.0f;
    bool highlighted = false;
    juce::Font valueFont, smallFont;
    juce::QsTypefaceResolver typefaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_LufsBasicComponent)
};
