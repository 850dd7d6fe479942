/*
 * Paints the panel picture in layers: a gradient with faint lines and an inset edge, then the
 * wordmark and the emblem on top. Both pieces of artwork start as white shapes on transparency,
 * whose alpha serves as a stencil for the tint and the noise, and are then shrunk into place.
 * Callers normally go through get(), which runs build() only when the image cache has no copy.
 */
#include "DialwiseNode/editor/DwisNode_Background.h"

#include "shared/kit/QsTypefaceResolver.h"

#include <atomic>

namespace
{

std::atomic<int> buildCount { 0 };

constexpr juce::uint32 logoTint = 0x66F9F4EB;
constexpr float noiseOpacity = 0.3f;

/** A uniform integer in 0..n-1 from the process-wide generator: the upper half of next x n. */
int randomBelow (juce::Random& random, int n)
{
    // The cast to 32 bits unsigned comes first so that a negative number is not sign-extended.
    // With n = 33, a next of 0xFFFFFFFF gives 32, the highest result, and 0 gives 0.
    const auto next = static_cast<juce::uint64> (static_cast<juce::uint32> (random.nextInt()));
    return static_cast<int> ((next * static_cast<juce::uint64> (n)) >> 32);
}

/** Warm grey grain in blocks of 2 x 2 pixels. */
juce::Image makeNoise (int w, int h)
{
    juce::Image noise (juce::Image::ARGB, w, h, true);
    auto& random = juce::Random::getSystemRandom();

    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2)
        {
            // The ranges are 156 to 188 for red, 143 to 183 for green and 136 to 174 for blue, so
            // the grain stays light and leans to red.
            const auto red = static_cast<juce::uint8> (0x9C + randomBelow (random, 33));
            const auto green = static_cast<juce::uint8> (0x8F + randomBelow (random, 41));
            const auto blue = static_cast<juce::uint8> (0x88 + randomBelow (random, 39));
            const juce::Colour block (red, green, blue);

            // The extra bounds cut the last block short when a side is odd.
            for (int dy = 0; dy < 2 && y + dy < h; ++dy)
                for (int dx = 0; dx < 2 && x + dx < w; ++dx)
                    noise.setPixelAt (x + dx, y + dy, block);
        }

    return noise;
}

/** The logo in the light warm tint, grained where the logo is. */
juce::Image treat (const juce::Image& logo, const juce::Image& noise)
{
    juce::Image treated (juce::Image::ARGB, logo.getWidth(), logo.getHeight(), true);
    juce::Graphics g (treated);
    g.setColour (juce::Colour (logoTint));
    // The final true uses only the logo's alpha, filled with the current colour; its white pixels
    // are not copied.
    g.drawImageAt (logo, 0, 0, true);
    // Clipping to the logo's alpha keeps the noise off the transparent surroundings. It follows
    // the tint, which would otherwise be masked twice and thin out at soft edges.
    g.reduceClipRegion (logo, {});
    g.setOpacity (noiseOpacity);
    g.drawImageAt (noise, 0, 0);
    return treated;
}

/** The emblem's dial: a ring with a needle from the centre to the upper right, in a unit box. */
juce::Path makeDial()
{
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    p.addEllipse (1.4f, 1.4f, 7.2f, 7.2f);
    // With the even-odd rule the inner ellipse becomes a hole. The needle is a third layer inside
    // that hole and so is filled, while its tip, which reaches into the ring, makes a second layer
    // there and stays open.
    p.setUsingNonZeroWinding (false);
    juce::Path needle;
    needle.startNewSubPath (4.4f, 5.6f);
    needle.lineTo (7.6f, 2.0f);
    needle.lineTo (8.0f, 2.4f);
    needle.lineTo (5.6f, 6.0f);
    needle.closeSubPath();
    p.addPath (needle);
    return p;
}

} // namespace

juce::Image DwisNode_Background::drawWordmark()
{
    juce::Image image (juce::Image::ARGB, wordmarkWidth, wordmarkHeight, true);
    juce::Graphics g (image);
    const juce::QsTypefaceResolver typefaces;
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (typefaces.getTypefaceForStyleFlags (juce::Font::bold)).withHeight (196.0f));
    g.drawFittedText ("DIALWISE", image.getBounds(), juce::Justification::centred, 1, 1.0f);
    return image;
}

juce::Image DwisNode_Background::drawEmblem()
{
    juce::Image image (juce::Image::ARGB, emblemWidth, emblemHeight, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    const auto dial = makeDial();
    // The margin leaves 189 x 216 pixels; proportions are kept, so the dial is 189 pixels across.
    g.fillPath (dial, dial.getTransformToScaleToFit (image.getBounds().toFloat().reduced (4.0f), true));
    return image;
}

juce::Image DwisNode_Background::build()
{
    ++buildCount;
    juce::Image base (juce::Image::RGB, width, height, true);
    {
        juce::Graphics g (base);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF24201Eu), 0.0f, juce::Colour (0xFF0D0B0Bu),
                                                           static_cast<float> (height)));
        g.fillAll();

        // A faint brushed grain across the panel, the same in every build.
        juce::Random lines (0x5EED);

        // One-pixel lines on every third row, each with its own opacity from 0.008 to just under
        // 0.02.
        for (int y = 0; y < height; y += 3)
        {
            g.setColour (juce::Colours::white.withAlpha (0.008f + 0.012f * lines.nextFloat()));
            g.fillRect (0, y, width, 1);
        }

        // The panel's inset edge.
        g.setColour (juce::Colour (0x33F9F4EBu));
        // The main view shows the picture at about a third of its size, so this edge lands near
        // (12, 100) and measures about 488 x 140 there, around the name and the colour chip.
        g.drawRoundedRectangle (juce::Rectangle<float> (36.0f, 300.0f, 1464.0f, 420.0f), 24.0f, 3.0f);
    }

    const auto wordmark = drawWordmark();
    const auto emblem = drawEmblem();
    // One noise image serves both: the emblem is as high as the wordmark and narrower, so it uses
    // the left part.
    const auto noise = makeNoise (wordmarkWidth, wordmarkHeight);

    juce::Graphics g (base);
    g.drawImage (treat (wordmark, noise), juce::Rectangle<float> (192.0f, 130.0f, 390.0f, 80.0f), juce::RectanglePlacement::stretchToFit);
    g.drawImage (treat (emblem, noise), juce::Rectangle<float> (735.0f, 756.0f, 50.0f, 57.0f), juce::RectanglePlacement::stretchToFit);
    return base;
}

juce::Image DwisNode_Background::get()
{
    auto image = juce::ImageCache::getFromHashCode (cacheHash);

    // JUCE's cache may release a picture that nothing else refers to, and a later call then builds
    // it again with fresh noise.
    if (image.isNull())
    {
        image = build();
        juce::ImageCache::addImageToCache (image, cacheHash);
    }

    return image;
}

int DwisNode_Background::getBuildCount() noexcept
{
    return buildCount.load();
}
