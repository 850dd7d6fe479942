// The pictures and captions of the meters dock's chips. The screens other than VU take the meter-type
// tiles' pictures; the VU chip shows the needle meter of the VU style: a black PPM face with white
// marks 1 to 7, the white VU 1 window, the amber backlit VU 2 face, or the white dBFS face with its
// three needles.

#include "Dialwise/screens/Dwis_MetersDock.h"

#include "Dialwise/screens/MeterTypePictures.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <cmath>
#include <vector>

namespace
{
// The pictures are designed on the tiles' 252 × 151 units.
constexpr float dockChipDesignWidth = 252.0f, dockChipDesignHeight = 151.0f;

const juce::Colour dockChipBackground (0xFF0B0909);
const juce::Colour dockChipBorder (0xFF6A6A6A);
const juce::Colour dockChipRed (0xFFD60000);

enum class DockVuFace
{
    ppm,
    vu1,
    vu2,
    dbfs
};

DockVuFace dockVuFaceFor (int vuStyle) noexcept
{
    switch (vuStyle)
    {
        case 0: return DockVuFace::ppm;
        case 1: return DockVuFace::vu1;
        case 3: return DockVuFace::dbfs;
        default: return DockVuFace::vu2;
    }
}

// Cache keys of the dock's own pictures: one per tile picture, four for the VU faces.
constexpr juce::int64 dockChipKeyBase = 0x446F636B43686900; // "DockChi" and an index

juce::Font dockChipFont (float height, bool bold = false)
{
    return juce::QsTypefaceResolver().getFont (bold ? juce::QsTypefaceResolver::Face::bold : juce::QsTypefaceResolver::Face::regular,
                                               height);
}

/** A needle face: the arc of a scale over 90 degrees about a pivot under the face, with its ticks,
    labels, an optional red zone, and needles at shares of the scale. */
struct DockNeedleFace
{
    juce::Colour face, scale, label, frame;
    std::vector<std::pair<float, juce::String>> marks; // share of the arc, label
    float redFrom = 2.0f;                               // share where the red zone starts; beyond 1: none
    std::vector<std::pair<float, juce::Colour>> needles;
    juce::String legend;
    juce::Colour legendColour;
    bool amberGlow = false;
};

void drawDockNeedleFace (juce::Graphics& g, const DockNeedleFace& f)
{
    const juce::Rectangle<float> window (22.0f, 12.0f, 208.0f, 127.0f);

    g.setColour (f.frame);
    g.fillRoundedRectangle (window.expanded (4.0f), 9.0f);

    if (f.amberGlow)
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFF9C766), window.getCentreX(), window.getY() + 30.0f,
                                                 juce::Colour (0xFFD9801C), window.getX(), window.getBottom(), true));
    else
        g.setColour (f.face);

    g.fillRoundedRectangle (window, 6.0f);

    // The pivot lies under the window; the arc and its labels stay inside it.
    const juce::Point<float> pivot (window.getCentreX(), window.getBottom() + 30.0f);
    const auto radius = 110.0f;
    const auto start = juce::degreesToRadians (-44.0f), end = juce::degreesToRadians (44.0f);
    const auto angleAt = [&] (float share) { return start + (end - start) * share; };
    const auto pointAt = [&] (float share, float r) {
        const auto a = angleAt (share);
        return pivot + juce::Point<float> (std::sin (a), -std::cos (a)) * r;
    };

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (window.toNearestInt());

    juce::Path arc;
    arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, start, angleAt (juce::jmin (1.0f, f.redFrom)), true);
    g.setColour (f.scale);
    g.strokePath (arc, juce::PathStrokeType (2.0f));

    if (f.redFrom < 1.0f)
    {
        juce::Path red;
        red.addCentredArc (pivot.x, pivot.y, radius + 2.0f, radius + 2.0f, 0.0f, angleAt (f.redFrom), end, true);
        g.setColour (dockChipRed);
        g.strokePath (red, juce::PathStrokeType (6.0f));
    }

    g.setFont (dockChipFont (15.0f, true));

    for (const auto& [share, text] : f.marks)
    {
        g.setColour (share > f.redFrom ? dockChipRed : f.scale);
        g.drawLine (juce::Line<float> (pointAt (share, radius), pointAt (share, radius + 10.0f)), 2.0f);
        g.setColour (share > f.redFrom ? dockChipRed : f.label);
        g.drawText (text, juce::Rectangle<float> (40.0f, 18.0f).withCentre (pointAt (share, radius + 20.0f)),
                    juce::Justification::centred, false);
    }

    g.setColour (f.legendColour);
    g.setFont (dockChipFont (24.0f, true));
    g.drawText (f.legend, juce::Rectangle<float> (120.0f, 28.0f).withCentre ({ window.getCentreX(), window.getBottom() - 22.0f }),
                juce::Justification::centred, false);

    for (const auto& [share, colour] : f.needles)
    {
        g.setColour (colour);
        g.drawLine (juce::Line<float> (pivot, pointAt (share, radius + 12.0f)), 2.5f);
    }

    if (f.amberGlow)
    {
        // The glass over the backlit face.
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillEllipse (window.getX() - 20.0f, window.getY() - 60.0f, window.getWidth() + 40.0f, 110.0f);
    }
}

void drawDockVuFace (juce::Graphics& g, DockVuFace face)
{
    DockNeedleFace f;

    switch (face)
    {
        case DockVuFace::ppm:
            f.face = juce::Colour (0xFF121212);
            f.scale = f.label = juce::Colours::white;
            f.frame = juce::Colour (0xFF2E2E2E);
            for (int n = 1; n <= 7; ++n)
                f.marks.emplace_back (static_cast<float> (n - 1) / 6.0f, juce::String (n));
            f.needles = { { 0.55f, juce::Colours::white } };
            f.legend = "PPM";
            f.legendColour = juce::Colours::white;
            break;

        case DockVuFace::vu1:
            f.face = juce::Colour (0xFFF4EEE2);
            f.scale = f.label = juce::Colours::black;
            f.frame = juce::Colour (0xFF3A3A3A);
            f.marks = { { 0.0f, "20" }, { 0.35f, "10" }, { 0.55f, "5" }, { 0.78f, "0" }, { 1.0f, "3" } };
            f.redFrom = 0.78f;
            f.needles = { { 0.6f, juce::Colours::black } };
            f.legend = "VU";
            f.legendColour = juce::Colours::black;
            break;

        case DockVuFace::vu2:
            f.face = juce::Colour (0xFFF0A83C);
            f.amberGlow = true;
            f.scale = f.label = juce::Colour (0xFF1A1208);
            f.frame = juce::Colour (0xFF241A10);
            f.marks = { { 0.0f, "20" }, { 0.35f, "10" }, { 0.55f, "5" }, { 0.78f, "0" }, { 1.0f, "3" } };
            f.redFrom = 0.78f;
            f.needles = { { 0.62f, dockChipRed } };
            f.legend = "VU";
            f.legendColour = juce::Colour (0xFF1A1208);
            break;

        case DockVuFace::dbfs:
            f.face = juce::Colour (0xFFF8F8F6);
            f.scale = f.label = juce::Colours::black;
            f.frame = juce::Colour (0xFF3A3A3A);
            f.marks = { { 0.0f, "-40" }, { 0.43f, "-20" }, { 0.65f, "-10" }, { 0.87f, "0" }, { 1.0f, "+6" } };
            f.redFrom = 0.87f;
            f.needles = { { 0.48f, dockChipRed }, { 0.74f, juce::Colour (0xFF8A8A8A) }, { 0.66f, juce::Colours::black } };
            f.legend = "dBFS";
            f.legendColour = juce::Colours::black;
            break;
    }

    drawDockNeedleFace (g, f);
}

/** Which picture a type's chip shows: a tile picture's type, or -1 - the VU face; 0 for none. */
int dockPictureIndex (int screenType, int vuStyle) noexcept
{
    switch (screenType)
    {
        case 1: case 3: case 4: case 9: case 15: return screenType;
        case 5: case 6: case 7: case 8: return 5;
        case 10: case 11: case 12: return 10;
        case 13: case 14: return -1 - static_cast<int> (dockVuFaceFor (vuStyle));
        default: return 0;
    }
}
} // namespace

juce::Image Dwis_MetersDock::chipImage (int screenType, int vuStyle)
{
    const auto index = dockPictureIndex (screenType, vuStyle);

    if (index == 0)
        return {};

    const auto key = dockChipKeyBase + (index > 0 ? index : 32 - index);

    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    juce::Image picture (juce::Image::ARGB, chipImageWidth, chipImageHeight, true);
    {
        juce::Graphics g (picture);

        if (index > 0)
        {
            MeterTypePictures::draw (g, index, picture.getBounds().toFloat());
        }
        else
        {
            // Keeps the embedded faces loaded while the picture's labels ask for them.
            const juce::QsTypefaceResolver typefaces;
            g.addTransform (juce::AffineTransform::scale (static_cast<float> (chipImageWidth) / dockChipDesignWidth,
                                                          static_cast<float> (chipImageHeight) / dockChipDesignHeight));
            g.setColour (dockChipBackground);
            g.fillRect (juce::Rectangle<float> (dockChipDesignWidth, dockChipDesignHeight));
            drawDockVuFace (g, static_cast<DockVuFace> (-1 - index));
            g.setColour (dockChipBorder);
            g.drawRect (juce::Rectangle<float> (dockChipDesignWidth, dockChipDesignHeight), 2.0f);
        }
    }

    juce::ImageCache::addImageToCache (picture, key);
    return picture;
}

juce::String Dwis_MetersDock::captionFor (int screenType)
{
    switch (screenType)
    {
        case 1: return "CLOCK";
        case 2: return "METRO";
        case 3: return "K-MTR";
        case 4: return "LEVELS";
        case 5: case 6: case 7: case 8: return "LUFS";
        case 9: return "RTA";
        case 10: case 11: case 12: return "CORR.";
        case 14: return "VU";
        case 15: return "DORR.";
        case 16: return "MSG";
        case 17: return "SERVICE";
        default: return {};
    }
}
