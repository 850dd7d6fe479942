/*
 * Builds synthetic mouse events, renders JUCE components to images and checks the pixels. A
 * picture test passes the result of renderComponent to matchesReferenceImage, which either stores
 * it through writePng or loads the stored PNG and compares the two with coloursClose. Both images
 * are brought to ARGB first, so the tolerance applies to the same four channels.
 */
#include "tests/support/EditorTestBench.h"

#include <cstdlib>

namespace qs::test
{

juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                                 int numberOfClicks, bool wasDragged, juce::Point<float> mouseDownPosition,
                                 juce::Time eventTime)
{
    // A default Time, zero milliseconds, means not given. The chosen time also serves as the
    // mouse-down time, so the event shows no time passing since the press.
    const auto now = eventTime == juce::Time() ? juce::Time::getCurrentTime() : eventTime;
    // The default (-1, -1) has a negative x and so falls back to position, giving a press without
    // movement.
    const auto downPosition = mouseDownPosition.x < 0.0f ? position : mouseDownPosition;

    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now,
                             numberOfClicks, wasDragged);
}

juce::Image renderComponent (juce::Component& component, float scale)
{
    // The snapshot of an opaque component comes as RGB, hence the conversion.
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale)
        .convertedToFormat (juce::Image::ARGB);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    // FileOutputStream appends to an existing file, so an old PNG left in place would keep its
    // bytes in front of the new ones.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}

juce::File getTestsSourceFolder()
{
    return juce::File (QS_TESTS_SOURCE_DIR);
}

bool coloursClose (juce::Colour a, juce::Colour b, int tolerance) noexcept
{
    // The unsigned byte channels are promoted to int before subtracting, so 10 - 250 is -240 and
    // abs gives 240, not a wrapped value.
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

int countPixelsDifferentFrom (const juce::Image& image, juce::Colour colour, int tolerance, juce::Rectangle<int> area)
{
    // Must come before the clipping: an area wholly outside the image turns empty there and has to
    // count 0, not the whole image. In a 10 x 10 image, 5 x 5 at (8, 8) is clipped to 2 x 2.
    if (area.isEmpty())
        area = image.getBounds();

    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! coloursClose (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}

::testing::AssertionResult matchesReferenceImage (const juce::Image& image, const juce::String& folder,
                                                  const juce::String& referenceName, int tolerance)
{
    const auto referenceFile = getTestsSourceFolder().getChildFile (folder).getChildFile (referenceName + ".png");
    const auto argb = image.convertedToFormat (juce::Image::ARGB);

    // Checked before the reference is loaded, so that a first reference can be written where none
    // exists.
    if (const auto* update = std::getenv ("QS_UPDATE_REFERENCE_IMAGES"); update != nullptr && juce::String (update) == "1")
    {
        if (! writePng (argb, referenceFile))
            return ::testing::AssertionFailure() << "cannot write " << referenceFile.getFullPathName();

        return ::testing::AssertionSuccess() << "wrote " << referenceFile.getFullPathName();
    }

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile).convertedToFormat (juce::Image::ARGB);
    const auto actualFile = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getParentDirectory().getChildFile ("reference-mismatches")
                                .getChildFile (referenceName + "-actual.png");

    // A missing or unreadable file gives a null image, which has to be caught before the sizes are
    // compared.
    if (! reference.isValid())
        return ::testing::AssertionFailure() << "no reference image " << referenceFile.getFullPathName()
                                             << " (QS_UPDATE_REFERENCE_IMAGES=1 writes it)";

    if (reference.getBounds() != argb.getBounds())
    {
        writePng (argb, actualFile);
        return ::testing::AssertionFailure() << referenceName << ": size " << argb.getWidth() << "x" << argb.getHeight()
                                             << ", reference " << reference.getWidth() << "x" << reference.getHeight();
    }

    int mismatches = 0;
    juce::String first;

    for (int y = 0; y < argb.getHeight(); ++y)
    {
        for (int x = 0; x < argb.getWidth(); ++x)
        {
            const auto actual = argb.getPixelAt (x, y);
            const auto expected = reference.getPixelAt (x, y);

            if (! coloursClose (actual, expected, tolerance))
            {
                // The post-increment lets only the first mismatch fill the text; rows run from the
                // top, so it names the topmost differing pixel.
                if (mismatches++ == 0)
                    first << "first at (" << x << ", " << y << "): " << actual.toDisplayString (true)
                          << " instead of " << expected.toDisplayString (true);
            }
        }
    }

    if (mismatches == 0)
        return ::testing::AssertionSuccess();

    writePng (argb, actualFile);
    return ::testing::AssertionFailure() << referenceName << ": " << mismatches << " pixels differ by more than "
                                         << tolerance << "; " << first << "; rendered image: "
                                         << actualFile.getFullPathName();
}

} // namespace qs::test
