// The gallery: renders every registered picture into PNG files in the folder given as the only
// argument, so that a person can look at what the editors draw without a host. Fails when a picture
// cannot be rendered or written, or when JUCE reports an assertion while drawing.

#include "tests/gallery/Gallery.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <cstdio>

namespace qs::gallery
{

namespace
{
std::vector<const Picture*>& registry()
{
    static std::vector<const Picture*> pictures;
    return pictures;
}

struct AssertionCounter final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        failures += message.contains ("JUCE Assertion failure") ? 1 : 0;
    }

    int failures = 0;
};
} // namespace

Picture::Picture (const char* fileName, std::function<juce::Image()> renderer)
    : name (fileName), render (std::move (renderer))
{
    registry().push_back (this);
}

const std::vector<const Picture*>& allPictures()
{
    return registry();
}

juce::Image snapshot (juce::Component& component, float scale)
{
    return qs::test::renderComponent (component, scale);
}

juce::Image stack (const std::vector<juce::Image>& images, juce::Colour background, int gap)
{
    int width = 0, height = gap;

    for (const auto& image : images)
    {
        width = juce::jmax (width, image.getWidth());
        height += image.getHeight() + gap;
    }

    juce::Image result (juce::Image::ARGB, width + 2 * gap, height, true);
    juce::Graphics g (result);
    g.fillAll (background);
    int y = gap;

    for (const auto& image : images)
    {
        g.drawImageAt (image, gap, y);
        y += image.getHeight() + gap;
    }

    return result;
}

} // namespace qs::gallery

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }

    qs::test::selectDisplayBeforeJuceStarts (false);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    qs::gallery::AssertionCounter logger;
    juce::Logger::setCurrentLogger (&logger);

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    int failures = 0;

    for (const auto* picture : qs::gallery::allPictures())
    {
        const auto image = picture->render();
        const auto file = folder.getChildFile (picture->name + ".png");

        if (! image.isValid() || image.getWidth() == 0 || ! qs::test::writePng (image, file))
        {
            std::fprintf (stderr, "FAILED: %s\n", picture->name.toRawUTF8());
            ++failures;
            continue;
        }

        std::printf ("%s (%d x %d)\n", file.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    }

    juce::Logger::setCurrentLogger (nullptr);
    return failures + logger.failures == 0 ? 0 : 1;
}
