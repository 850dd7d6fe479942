// The gallery: renders every registered picture into PNG files in the folder given as the only
// argument, so that a person can look at what the editors draw without a host. Fails when a picture
// cannot be rendered or written, when it shows what no window shows (a transparent pixel, or what
// its own checks say the live editor shows otherwise), or when JUCE reports an assertion while
// drawing.

#include "tests/gallery/Gallery.h"
#include "platform/UserFolders.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>

namespace qs::gallery
{

namespace
{
std::vector<const Picture*>& registry()
{
    static std::vector<const Picture*> pictures;
    return pictures;
}

juce::StringArray& recordedFailures()
{
    static juce::StringArray failures;
    return failures;
}

/** A pixel no window shows: in a window, the parent paints where a component leaves a hole. */
bool hasTransparentPixel (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour (x, y).getAlpha() == 0)
                return true;

    return false;
}

/** Points the per-user settings and documents folders at an empty folder of the gallery's own,
    deleted at the end: the editors read machine-wide settings (the editor's size, whether hints
    show) from there, so the pictures show an editor as a new user's opens, whatever this machine's
    settings hold, and write nothing into them. */
class GalleryScratchFolders
{
public:
    GalleryScratchFolders()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qs-dialwise-gallery-" + juce::Uuid().toString()))
    {
        point (qs::platform::configFolderVariable, root.getChildFile ("config"));
        point (qs::platform::documentsFolderVariable, root.getChildFile ("documents"));
    }

    ~GalleryScratchFolders() { root.deleteRecursively(); }

private:
    static void point (const char* variable, const juce::File& folder)
    {
        folder.createDirectory();
        ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

    const juce::File root;
};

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

void expect (bool shown, const juce::String& what)
{
    if (! shown)
        recordedFailures().add (what);
}

juce::StringArray takeFailures()
{
    auto failures = recordedFailures();
    recordedFailures().clear();
    return failures;
}

juce::Image snapshot (juce::Component& component, float scale)
{
    return qs::test::renderComponent (component, scale);
}

juce::Image snapshotOver (juce::Colour parentBackground, juce::Component& component, float scale)
{
    const auto drawn = snapshot (component, scale);
    juce::Image result (juce::Image::ARGB, drawn.getWidth(), drawn.getHeight(), true);
    juce::Graphics g (result);
    g.fillAll (parentBackground);
    g.drawImageAt (drawn, 0, 0);
    return result;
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
    const qs::gallery::GalleryScratchFolders folders;
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    qs::gallery::AssertionCounter logger;
    juce::Logger::setCurrentLogger (&logger);

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    int failures = 0;

    for (const auto* picture : qs::gallery::allPictures())
    {
        const auto image = picture->render();
        const auto file = folder.getChildFile (picture->name + ".png");
        auto shownWrong = qs::gallery::takeFailures();

        if (image.isValid() && qs::gallery::hasTransparentPixel (image))
            shownWrong.add ("it has transparent pixels, where a window shows what lies behind");

        for (const auto& what : shownWrong)
            std::fprintf (stderr, "FAILED: %s: %s\n", picture->name.toRawUTF8(), what.toRawUTF8());

        if (! image.isValid() || image.getWidth() == 0 || ! qs::test::writePng (image, file))
        {
            std::fprintf (stderr, "FAILED: %s\n", picture->name.toRawUTF8());
            ++failures;
            continue;
        }

        failures += shownWrong.isEmpty() ? 0 : 1;

        std::printf ("%s (%d x %d)\n", file.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    }

    juce::Logger::setCurrentLogger (nullptr);
    return failures + logger.failures == 0 ? 0 : 1;
}
