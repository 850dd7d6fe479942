#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace qs::gallery
{

/** One picture of the gallery: a file name (without ".png") that says what it shows, and the code
    that renders it. Each gallery source file registers its pictures with `Picture` objects at
    namespace scope; the gallery program renders them all into its output folder. */
struct Picture
{
    Picture (const char* fileName, std::function<juce::Image()> renderer);

    juce::String name;
    std::function<juce::Image()> render;
};

const std::vector<const Picture*>& allPictures();

/** Records that the picture being rendered does not show what the live editor shows (`what` says
    how): the gallery names the picture and fails. */
void expect (bool shown, const juce::String& what);

/** The failures `expect` recorded since the last call, which clears them. */
juce::StringArray takeFailures();

/** Draws the component into an image at the scale (with its children). */
juce::Image snapshot (juce::Component& component, float scale = 1.0f);

/** Draws the component at the scale over the background its parent paints in the editor, where the
    component leaves parts of itself unpainted. */
juce::Image snapshotOver (juce::Colour parentBackground, juce::Component& component, float scale = 1.0f);

/** Stacks images top to bottom (left-aligned) on a background, with a gap between them. */
juce::Image stack (const std::vector<juce::Image>& images, juce::Colour background, int gap = 8);

} // namespace qs::gallery
