#pragma once

#include <juce_graphics/juce_graphics.h>

/** The eight colours that the screens, their settings panels and their tooltips share. */
namespace ScreenPalette
{
inline const juce::Colour grey { 0xFF6A6A6A };
inline const juce::Colour cream { 0xFFE6DAC6 };
inline const juce::Colour midGrey { 0xFF888888 };
inline const juce::Colour background { 0xFF0B0909 };
inline const juce::Colour teal { 0xFF4C7470 };
inline const juce::Colour amber { 0xFFE3A018 };
inline const juce::Colour light { 0xFFD9D9D9 };
inline const juce::Colour red { 0xFFD60000 };
} // namespace ScreenPalette
