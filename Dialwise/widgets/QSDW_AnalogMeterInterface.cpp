#include "Dialwise/widgets/QSDW_AnalogMeterInterface.h"

#include "Dialwise/widgets/NeedleMeterPalette.h"

#include <cmath>

namespace
{

/** Finer faces than this many pixels per component pixel are never drawn. */
constexpr float analogMeterMaxFaceResolution = 8.0f;

/** A context must show the meter this much finer than its faces before they are drawn again. */
constexpr float analogMeterResolutionSlack = 1.1f;

/** Anti-aliasing reaches this far beyond a needle's outline. */
constexpr float analogMeterSweepMargin = 2.0f;

/** A needle's sweep is repainted in this many pieces along its length. */
constexpr int analogMeterSweepPieces = 4;

} // namespace

//==================================================================================================
AnalogMeterScale AnalogMeterScale::make (float dbMin, float dbMax, float angleMin, float angleMax) noexcept
{
    AnalogMeterScale s;
    s.dbMin = dbMin;
    s.dbMax = dbMax;
    s.angleMin = angleMin;
    s.angleMax = angleMax;
    s.slope = (angleMax - angleMin) / (dbMax - dbMin);
    s.offset = angleMin - s.slope * dbMin;
    return s;
}

float AnalogMeterScale::linearAngle (float decibels) const noexcept
{
    if (decibels <= dbMin)
        return angleMin;

    if (decibels >= dbMax)
        return angleMax;

    return decibels * slope + offset;
}

float AnalogMeterScale::positionOf (float angle) const noexcept
{
    return 2.0f * (angle - angleMin) / (angleMax - angleMin) - 1.0f;
}

//==================================================================================================
void NeedleMeterChanges::add (juce::Rectangle<int> area) noexcept
{
    if (area.isEmpty())
        return;

    if (count < capacity)
        areas[static_cast<size_t> (count++)] = area;
    else
        areas[capacity - 1] = areas[capacity - 1].getUnion (area);
}

juce::Rectangle<int> NeedleMeterChanges::getBounds() const noexcept
{
    juce::Rectangle<int> bounds;

    for (int i = 0; i < count; ++i)
        bounds = i == 0 ? areas[0] : bounds.getUnion (areas[static_cast<size_t> (i)]);

    return bounds;
}

juce::int64 NeedleMeterChanges::getArea() const noexcept
{
    juce::int64 total = 0;

    for (int i = 0; i < count; ++i)
        total += static_cast<juce::int64> (areas[static_cast<size_t> (i)].getWidth()) * areas[static_cast<size_t> (i)].getHeight();

    return total;
}

//==================================================================================================
QSDW_AnalogMeterInterface::QSDW_AnalogMeterInterface (const AnalogMeterScale& meterScale, AngleLaw angleLaw, const juce::Font& font)
    : scale (meterScale),
      meterFont (font),
      needleAngle (meterScale.angleMin),
      law (angleLaw),
      paintedNeedleAngle (meterScale.angleMin)
{
    setInterceptsMouseClicks (false, false);

    // Every style covers its whole rectangle: its face, mask or frame reaches every edge.
    setOpaque (true);
}

QSDW_AnalogMeterInterface::~QSDW_AnalogMeterInterface()
{
    cancelPendingUpdate();
}

void QSDW_AnalogMeterInterface::setLit (bool shouldBeLit)
{
    lit = shouldBeLit;
    repaint();
}

void QSDW_AnalogMeterInterface::resetValues()
{
    needleValue = restingInputDb;
}

void QSDW_AnalogMeterInterface::setValue1 (float decibels)
{
    needleAngle = followInput (needleValue, decibels);
}

void QSDW_AnalogMeterInterface::setFrameStep (double seconds) noexcept
{
    // Halving the distance 60 times a second, in steps of any length.
    smoothing = seconds > 0.0 ? static_cast<float> (1.0 - std::pow (1.0 - static_cast<double> (defaultSmoothing), 60.0 * seconds))
                              : 0.0f;
}

float QSDW_AnalogMeterInterface::followInput (float& stored, float input) const noexcept
{
    stored = (input - stored) * smoothing + stored;
    return law (stored);
}

juce::Point<float> QSDW_AnalogMeterInterface::getNeedleTip() const noexcept
{
    const auto tip = needlePath.getBounds().getY();
    const auto length = pivot.y - tip;
    return { pivot.x + length * std::sin (needleAngle), pivot.y - length * std::cos (needleAngle) };
}

//==================================================================================================
juce::Path QSDW_AnalogMeterInterface::makeNeedlePath (float halfWidth, float tipY) const
{
    juce::Path outline;
    outline.startNewSubPath (pivot.x - halfWidth, pivot.y);
    outline.lineTo (pivot.x + halfWidth, pivot.y);
    outline.lineTo (pivot.x + halfWidth, tipY);
    outline.lineTo (pivot.x - halfWidth, tipY);
    outline.closeSubPath();
    return outline.createPathWithRoundedCorners (halfWidth);
}

void QSDW_AnalogMeterInterface::fillNeedle (juce::Graphics& g, const juce::Path& path, float angle) const
{
    g.fillPath (path, juce::AffineTransform::rotation (angle, pivot.x, pivot.y));
}

void QSDW_AnalogMeterInterface::paintFace (juce::Graphics& g)
{
    // A context that shows the meter finer than its faces: finer faces once this paint is over.
    const auto shown = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (shown > faceResolution * analogMeterResolutionSlack && shown > wantedResolution)
    {
        wantedResolution = juce::jmin (analogMeterMaxFaceResolution, std::ceil (shown * 2.0f) / 2.0f);
        triggerAsyncUpdate();
    }

    g.fillAll (NeedleMeterPalette::blackNeedle);
    paintFaceSizedImage (g, getCurrentFace());
}

void QSDW_AnalogMeterInterface::paintFaceSizedImage (juce::Graphics& g, const juce::Image& image) const
{
    if (! image.isValid())
        return;

    g.drawImageTransformed (image, juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (image.getWidth()),
                                                                 static_cast<float> (getHeight()) / static_cast<float> (image.getHeight())));
}

void QSDW_AnalogMeterInterface::handleAsyncUpdate()
{
    if (wantedResolution <= faceResolution)
        return;

    faceResolution = wantedResolution;
    renderFaces();
    repaint();
}

//==================================================================================================
void QSDW_AnalogMeterInterface::addNeedleSweep (NeedleMeterChanges& changes, const juce::Path& path, float paintedAngle, float angle) const
{
    if (paintedAngle == angle)
        return;

    // The upright needle cut into pieces along its length: a slanted needle's pieces cover far less
    // than its whole bounding box would.
    const auto upright = path.getBounds();
    const auto pieceLength = upright.getHeight() / static_cast<float> (analogMeterSweepPieces);

    for (int k = 0; k < analogMeterSweepPieces; ++k)
    {
        const auto piece = upright.withY (upright.getY() + pieceLength * static_cast<float> (k)).withHeight (pieceLength);

        const auto placeAt = [&] (float a)
        {
            return piece.transformedBy (juce::AffineTransform::rotation (a, pivot.x, pivot.y))
                .expanded (analogMeterSweepMargin)
                .getSmallestIntegerContainer()
                .getIntersection (getLocalBounds());
        };

        const auto before = placeAt (paintedAngle);
        const auto after = placeAt (angle);

        // Two places that touch are one area; apart, the pixels between them do not change.
        if (before.expanded (1).intersects (after))
        {
            changes.add (before.getUnion (after));
        }
        else
        {
            changes.add (before);
            changes.add (after);
        }
    }
}

void QSDW_AnalogMeterInterface::addChanges (NeedleMeterChanges& changes) const
{
    addNeedleSweep (changes, needlePath, paintedNeedleAngle, needleAngle);
}

void QSDW_AnalogMeterInterface::changesRepainted()
{
    paintedNeedleAngle = needleAngle;
}

NeedleMeterChanges QSDW_AnalogMeterInterface::getChanges() const
{
    NeedleMeterChanges changes;
    addChanges (changes);
    return changes;
}

void QSDW_AnalogMeterInterface::repaintChanges()
{
    const auto changes = getChanges();

    for (int i = 0; i < changes.size(); ++i)
        repaint (changes[i]);

    changesRepainted();
}

//==================================================================================================
juce::int64 QSDW_AnalogMeterInterface::cacheKeyFor (juce::int64 styleKey) const noexcept
{
    // Meters of one style share faces only when they have the same size: a face drawn for another
    // size would be drawn squeezed.
    const auto w = static_cast<juce::int64> (juce::roundToInt (faceResolution * static_cast<float> (getWidth())));
    const auto h = static_cast<juce::int64> (juce::roundToInt (faceResolution * static_cast<float> (getHeight())));
    return styleKey ^ (w << 40) ^ (h << 16);
}

juce::Image QSDW_AnalogMeterInterface::makeFaceImage() const
{
    const auto w = juce::roundToInt (faceResolution * static_cast<float> (getWidth()));
    const auto h = juce::roundToInt (faceResolution * static_cast<float> (getHeight()));
    return juce::Image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
}

juce::AffineTransform QSDW_AnalogMeterInterface::faceUnitsToImage() const noexcept
{
    const auto w = static_cast<float> (juce::roundToInt (faceResolution * static_cast<float> (getWidth())));
    const auto h = static_cast<float> (juce::roundToInt (faceResolution * static_cast<float> (getHeight())));
    return juce::AffineTransform::scale (w / (2.0f * static_cast<float> (getWidth())), h / (2.0f * static_cast<float> (getHeight())));
}

bool QSDW_AnalogMeterInterface::takeCachedFaces (const FaceKeys& keys, juce::Image* overlay)
{
    const auto litImage = juce::ImageCache::getFromHashCode (cacheKeyFor (keys.lit));
    const auto unlitImage = juce::ImageCache::getFromHashCode (cacheKeyFor (keys.unlit));
    const auto overlayImage = keys.overlay != 0 ? juce::ImageCache::getFromHashCode (cacheKeyFor (keys.overlay)) : juce::Image();

    if (! litImage.isValid() || ! unlitImage.isValid() || (keys.overlay != 0 && ! overlayImage.isValid()))
        return false;

    litFace = litImage;
    unlitFace = unlitImage;

    if (overlay != nullptr)
        *overlay = overlayImage;

    repaint();
    return true;
}

void QSDW_AnalogMeterInterface::storeFaces (const FaceKeys& keys, const juce::Image& litImage, const juce::Image& unlitImage,
                                            const juce::Image& overlay)
{
    litFace = litImage;
    unlitFace = unlitImage;
    juce::ImageCache::addImageToCache (litFace, cacheKeyFor (keys.lit));
    juce::ImageCache::addImageToCache (unlitFace, cacheKeyFor (keys.unlit));

    if (keys.overlay != 0 && overlay.isValid())
        juce::ImageCache::addImageToCache (overlay, cacheKeyFor (keys.overlay));

    repaint();
}

juce::Image QSDW_AnalogMeterInterface::makeUnlitFrom (const juce::Image& litImage)
{
    juce::Image unlit (juce::Image::ARGB, litImage.getWidth(), litImage.getHeight(), true);
    juce::Graphics g (unlit);
    g.drawImageAt (litImage, 0, 0);
    g.fillAll (NeedleMeterPalette::unlitVeil);
    return unlit;
}
