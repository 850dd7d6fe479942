/*
 * Shows a row of captions and turns clicks into a selected index, or into an on/off state when
 * there is one position. resized() lays out the rectangles that mouseDown() tests and paint()
 * fills. Clicks on a row go through setSelectedIndex(), as the owner's calls do, while a toggle
 * flips its state in mouseDown() itself. `onChange` carries no value, so its receiver reads
 * getValue().
 */
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"

#include "shared/kit/QsTypefaceResolver.h"

namespace
{
const juce::Colour settingsSwitchFrameFill (0xFF090909);
const juce::Colour settingsSwitchFrameLine (0xFF6A6A6A);
const juce::Colour settingsSwitchSelected (0xFF411A19);
const juce::Colour settingsSwitchText (0xFFE6DAC6);
const juce::Colour settingsSwitchIdleText (0xFF888888);
const juce::Colour settingsSwitchPressShade (0x44000000);
} // namespace

QSDW_SettingsSwitch::QSDW_SettingsSwitch (int count) : optionCount (juce::jmax (1, count))
{
    for (int i = 0; i < optionCount; ++i)
    {
        // One entry per position keeps later indexing in range; the empty rectangles contain no
        // point, so a row ignores clicks until it is laid out.
        optionTexts.add ("-");
        optionRects.add ({});
    }
}

void QSDW_SettingsSwitch::setSelectedIndex (int index, bool notify)
{
    // A toggle stores on as 0 and off as -1, so paint() highlights it like any position. Passing 1
    // stores 0, and getValue() returns 1.
    if (optionCount == 1)
        selectedIndex = index == 0 ? -1 : 0;
    else
        selectedIndex = juce::jlimit (-1, optionCount - 1, index);

    repaint();

    // There is no test for a change: clicking the position already selected notifies again.
    if (notify && onChange)
        onChange();
}

int QSDW_SettingsSwitch::getValue() const noexcept
{
    if (optionCount == 1)
        return selectedIndex == 0 ? 1 : 0;

    return selectedIndex;
}

void QSDW_SettingsSwitch::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (optionCount == 1)
    {
        // A toggle needs no hit test; a press anywhere on it counts.
        pressedIndex = 0;
        selectedIndex = selectedIndex == 0 ? -1 : 0;
        repaint();

        if (onChange)
            onChange();

        return;
    }

    const auto point = e.getEventRelativeTo (this).getPosition().toFloat();

    for (int i = 0; i < optionCount; ++i)
    {
        if (optionRects[i].contains (point))
        {
            // Set before the selection so that `onChange` already sees the pressed position.
            pressedIndex = i;
            setSelectedIndex (i, true);
            return;
        }
    }
}

void QSDW_SettingsSwitch::releasePress()
{
    // Only the shading ends here; the selection was made on the press and stays.
    pressedIndex = -1;
    repaint();
}

void QSDW_SettingsSwitch::mouseUp (const juce::MouseEvent&)
{
    releasePress();
}

void QSDW_SettingsSwitch::mouseExit (const juce::MouseEvent&)
{
    releasePress();
}

void QSDW_SettingsSwitch::enablementChanged()
{
    setAlpha (isEnabled() ? 1.0f : 0.3f);
}

void QSDW_SettingsSwitch::resized()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    font = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 18.0f);

    cornerSize = 5.0f;
    lineThickness = 1.0f;
    frameRect = { 0.5f, 0.5f, w - 1.0f, h - 1.0f };

    optionInset = 3.5f;
    // 5 - (3.5 - 0.5) = 2: the frame's radius less the gap to the frame line, which keeps the
    // corners concentric.
    selectionCornerSize = cornerSize - (optionInset - 0.5f);

    // The positions touch each other, so every point inside the 3.5-pixel border selects one.
    const auto pw = (w - 2.0f * optionInset) / static_cast<float> (optionCount);
    // A 307 by 30 switch with three positions gets boxes 100 by 23, starting at x 3.5, 103.5 and
    // 203.5.
    const auto ph = h - 2.0f * optionInset;

    for (int i = 0; i < optionCount; ++i)
        optionRects.set (i, { optionInset + static_cast<float> (i) * pw, optionInset, pw, ph });
}

void QSDW_SettingsSwitch::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (settingsSwitchFrameFill);
    g.fillRoundedRectangle (frameRect, cornerSize);
    g.setColour (settingsSwitchFrameLine);
    g.drawRoundedRectangle (frameRect, cornerSize, lineThickness);
    g.setFont (font);

    for (int i = 0; i < optionCount; ++i)
    {
        const auto area = optionRects[i].toNearestInt();

        if (i == selectedIndex)
        {
            g.setColour (settingsSwitchSelected);
            g.fillRoundedRectangle (optionRects[i], selectionCornerSize);
        }

        g.setColour (i == selectedIndex ? settingsSwitchText : settingsSwitchIdleText);
        g.drawFittedText (optionTexts[i], area, juce::Justification::centred, 1, 0.0f);

        if (i == pressedIndex)
        {
            // Drawing the caption again in translucent black darkens the letters, not the box.
            g.setColour (settingsSwitchPressShade);
            g.drawFittedText (optionTexts[i], area, juce::Justification::centred, 1, 0.0f);
        }
    }
}
