#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace qs::test
{

/** A mouse event from the desktop's main mouse source, at a position in the component's own
    coordinates, as JUCE would deliver it to that component. The event time is now unless given
    (JUCE drops a wheel event with the same time as the one before). Headless; message thread. */
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = {}, int numberOfClicks = 1,
                                 bool wasDragged = false, juce::Point<float> mouseDownPosition = { -1.0f, -1.0f },
                                 juce::Time eventTime = {});

/** The component painted into a new ARGB image of its size times the scale (its children too). */
juce::Image renderComponent (juce::Component& component, float scale = 1.0f);

/** Writes the image as PNG, creating the folder; false on failure. */
bool writePng (const juce::Image& image, const juce::File& file);

/** The tests/ folder of the source tree. */
juce::File getTestsSourceFolder();

/** Compares the image, pixel by pixel and channel by channel (A, R, G, B), with the PNG `referenceName`
    in `folder` (relative to tests/), allowing `tolerance` per channel. When the environment variable
    QS_UPDATE_REFERENCE_IMAGES is 1 it writes the image as the new reference and passes. On a mismatch
    it writes the rendered image beside the test program as <name>-actual.png. */
::testing::AssertionResult matchesReferenceImage (const juce::Image& image, const juce::String& folder,
                                                  const juce::String& referenceName, int tolerance);

/** Number of pixels whose colour differs from `colour` by more than `tolerance` in any channel,
    within `area` (the whole image when empty). */
int countPixelsDifferentFrom (const juce::Image& image, juce::Colour colour, int tolerance = 0,
                              juce::Rectangle<int> area = {});

/** True when every channel of a and b differs by at most `tolerance`. */
bool coloursClose (juce::Colour a, juce::Colour b, int tolerance) noexcept;

} // namespace qs::test
