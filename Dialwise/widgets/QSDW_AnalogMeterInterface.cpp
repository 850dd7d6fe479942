/*
 * Turns a stream of dB inputs into a needle angle and paints that needle over a prerendered face.
 * Each input moves a stored value part of the way, the angle law maps it, and the sweep between
 * the last painted angle and the new one becomes a few rectangles to repaint. Faces are drawn for
 * one size and resolution and kept in the image cache; painting copies them when they fit the
 * display, otherwise resamples them and may request a fitting set. paintFace must run before
 * paintOverlay, which relies on the match it found.
 */
#include "Dialwise/widgets/QSDW_AnalogMeterInterface.h"

#include "Dialwise/widgets/NeedleMeterPalette.h"

#include <cmath>

namespace
{

/** Faces are drawn at no more and no fewer pixels per component pixel than these. */
constexpr float analogMeterMinFaceResolution = 0.25f;
constexpr float analogMeterMaxFaceResolution = 8.0f;

/** Anti-aliasing reaches this far beyond a needle's outline. */
constexpr float analogMeterSweepMargin = 2.0f;


} // namespace

//==================================================================================================
AnalogMeterScale AnalogMeterScale::make (float dbMin, float dbMax, float angleMin, float angleMax) noexcept
{
    AnalogMeterScale s;
    s.dbMin = dbMin;
    s.dbMax = dbMax;
    s.angleMin = angleMin;
    s.angleMax = angleMax;
    // The two dB ends must differ. A scale from -60 to 0 dB over -0.75 to 0.75 rad has slope 0.025
    // and offset 0.75, so -30 dB stands at 0, upright.
    s.slope = (angleMax - angleMin) / (dbMax - dbMin);
    s.offset = angleMin - s.slope * dbMin;
    return s;
}

float AnalogMeterScale::linearAngle (float decibels) const noexcept
{
    // The ends return the stored angles themselves, so a needle resting on a stop gets exactly the
    // same angle every time and causes no repaint through rounding.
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
void NeedleMeterChanges::addToPiece (int piece, juce::Rectangle<int> area) noexcept
{
    if (area.isEmpty() || piece < 0 || piece >= numPieces)
        return;

    auto& r = areas[static_cast<size_t> (piece)];
    // The first area of a piece is taken as it is; the same needle's other angle and further
    // needles then widen it.
    r = r.isEmpty() ? area : r.getUnion (area);
}

void NeedleMeterChanges::add (juce::Rectangle<int> area) noexcept
{
    if (area.isEmpty())
        return;

    // Slots 0 to 2 belong to the needle pieces, so the first area added here lands in slot 3 and
    // the eighth in slot 10; a ninth widens slot 10.
    if (count < capacity)
        areas[static_cast<size_t> (count++)] = area;
    else
        areas[capacity - 1] = areas[capacity - 1].getUnion (area);
}

bool NeedleMeterChanges::isEmpty() const noexcept
{
    // The count starts at the number of pieces and never falls, so only the rectangles themselves
    // tell whether anything changed.
    for (int i = 0; i < count; ++i)
        if (! areas[static_cast<size_t> (i)].isEmpty())
            return false;

    return true;
}

juce::Rectangle<int> NeedleMeterChanges::getBounds() const noexcept
{
    juce::Rectangle<int> bounds;

    for (int i = 0; i < count; ++i)
        if (const auto& r = areas[static_cast<size_t> (i)]; ! r.isEmpty())
            bounds = bounds.isEmpty() ? r : bounds.getUnion (r);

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
    // A face redraw requested by the last paint may still be queued; it must not reach an object
    // whose style part is already destroyed.
    cancelPendingUpdate();
}

void QSDW_AnalogMeterInterface::setLit (bool shouldBeLit)
{
    lit = shouldBeLit;
    repaint();
}

void QSDW_AnalogMeterInterface::resetValues()
{
    // The angle stays, so the needle does not move yet. With weight 0.5, a next input of -1 dB
    // brings the stored value from -181 to -91.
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
    // Each result is the start of the next step, so inputs have to be finite. At weight 0.5, going
    // from -40 towards -20 gives -30, then -25.
    stored = (input - stored) * smoothing + stored;
    return law (stored);
}

juce::Point<float> QSDW_AnalogMeterInterface::getNeedleTip() const noexcept
{
    // The stored outline stands upright, so the top of its bounds is the tip. Component y grows
    // downwards, hence the minus before the cosine.
    const auto tip = needlePath.getBounds().getY();
    const auto length = pivot.y - tip;
    return { pivot.x + length * std::sin (needleAngle), pivot.y - length * std::cos (needleAngle) };
}

//==================================================================================================
juce::Path QSDW_AnalogMeterInterface::makeNeedlePath (float halfWidth, float tipY) const
{
    // The pivot must be set before this is called, as the outline is built around it and later
    // turned about it.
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
    const auto turn = juce::AffineTransform::rotation (angle, pivot.x, pivot.y);

    // The renderer clips a shape to every repainted rectangle: a needle outside them all costs
    // nothing that way.
    if (g.clipRegionIntersects (path.getBoundsTransformed (turn).getSmallestIntegerContainer()))
        g.fillPath (path, turn);
}

void QSDW_AnalogMeterInterface::fillIfRepainted (juce::Graphics& g, const juce::Path& path, juce::Rectangle<int> bounds)
{
    // Bounds smaller than the path would make it vanish from partial repaints that touch only the
    // part left out.
    if (g.clipRegionIntersects (bounds))
        g.fillPath (path);
}

void QSDW_AnalogMeterInterface::paintFace (juce::Graphics& g)
{
    // Faces of the resolution this context shows the meter at are copied pixel for pixel, and only
    // where the clip needs them; others are resampled as a whole, and faces of that resolution are
    // drawn once this paint is over.
    const auto shown = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Whole pixel sizes are compared, so scales that round to the same image size count as a
    // match. The lit face stands for the unlit one and the overlay, which are made at the same
    // size.
    facesMatchDisplay = litFace.isValid() && litFace.getBounds() == faceImageBounds (shown);

    // Asking once per resolution keeps repeated paints from queueing the same work. A mismatch
    // that comes from a new component size at an unchanged resolution is left to the owner's
    // renderFaces.
    if (! facesMatchDisplay && shown != wantedResolution && shown >= analogMeterMinFaceResolution && shown <= analogMeterMaxFaceResolution)
    {
        wantedResolution = shown;
        triggerAsyncUpdate();
    }

    g.setImageResamplingQuality (facesMatchDisplay ? juce::Graphics::lowResamplingQuality : juce::Graphics::mediumResamplingQuality);

    if (! facesMatchDisplay)
        g.fillAll (NeedleMeterPalette::blackNeedle);

    paintFaceSizedImage (g, getCurrentFace(), getLocalBounds());
}

void QSDW_AnalogMeterInterface::paintOverlay (juce::Graphics& g) const
{
    paintFaceSizedImage (g, overlayImage, overlayArea);
}

void QSDW_AnalogMeterInterface::paintFaceSizedImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area) const
{
    if (! image.isValid())
        return;

    // A 760 pixel image on a 380 pixel wide meter is scaled by 0.5, which a context showing two
    // pixels per component pixel cancels exactly.
    const auto sx = static_cast<float> (getWidth()) / static_cast<float> (image.getWidth());
    const auto sy = static_cast<float> (getHeight()) / static_cast<float> (image.getHeight());

    if (! facesMatchDisplay)
    {
        g.drawImageTransformed (image, juce::AffineTransform::scale (sx, sy));
        return;
    }

    // The image as a fill of the area: the renderer then copies it rectangle by rectangle of the
    // repainted region, where drawing it as an image would clip its whole outline to that region.
    g.setFillType (juce::FillType (image, juce::AffineTransform::scale (sx, sy)));
    g.fillRect (area);
}

void QSDW_AnalogMeterInterface::handleAsyncUpdate()
{
    if (wantedResolution == faceResolution)
        return;

    // The resolution has to change before the faces are drawn, because the image size, the drawing
    // transform and the cache keys are all derived from it.
    faceResolution = wantedResolution;
    renderFaces();
    repaint();
}

juce::Rectangle<int> QSDW_AnalogMeterInterface::faceImageBounds (float resolution) const noexcept
{
    // Each side is rounded on its own and kept at one pixel or more, so the horizontal and
    // vertical scales can differ slightly; the users of this size compute them separately.
    return { juce::jmax (1, juce::roundToInt (resolution * static_cast<float> (getWidth()))),
             juce::jmax (1, juce::roundToInt (resolution * static_cast<float> (getHeight()))) };
}

//==================================================================================================
void QSDW_AnalogMeterInterface::addNeedleSweep (NeedleMeterChanges& changes, const juce::Path& path, float paintedAngle, float angle) const
{
    // The painted angle is a plain copy of an earlier needle angle, so exact comparison recognises
    // a needle that has not moved.
    if (paintedAngle == angle)
        return;

    // The upright needle cut into pieces along its length: a slanted needle's pieces cover far less
    // than its whole bounding box would. Each piece's old and new place join that piece's rectangle.
    const auto upright = path.getBounds();
    // Piece 0 is at the tip: a needle 300 pixels long gives three pieces of 100 pixels.
    const auto pieceLength = upright.getHeight() / static_cast<float> (NeedleMeterChanges::numPieces);

    for (int k = 0; k < NeedleMeterChanges::numPieces; ++k)
    {
        const auto piece = upright.withY (upright.getY() + pieceLength * static_cast<float> (k)).withHeight (pieceLength);

        // Turning a piece yields the box around it. Clipping to the meter can leave nothing, as
        // near a pivot below the bottom edge, and addToPiece then ignores it.
        for (const auto a : { paintedAngle, angle })
            changes.addToPiece (k, piece.transformedBy (juce::AffineTransform::rotation (a, pivot.x, pivot.y))
                                       .expanded (analogMeterSweepMargin)
                                       .getSmallestIntegerContainer()
                                       .getIntersection (getLocalBounds()));
    }
}

void QSDW_AnalogMeterInterface::addChanges (NeedleMeterChanges& changes) const
{
    // An override has to call this too, or the main needle's movement is not repainted.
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
    // The changes are collected before changesRepainted overwrites the painted angles; the other
    // way round every sweep would be empty.
    const auto changes = getChanges();

    for (int i = 0; i < changes.size(); ++i)
        repaint (changes[i]);

    changesRepainted();
}

//==================================================================================================
juce::int64 QSDW_AnalogMeterInterface::cacheKeyFor (juce::int64 styleKey) const noexcept
{
    // Meters of one style share faces only at the same image size: a face drawn for another size
    // would be drawn squeezed.
    const auto size = faceImageBounds (faceResolution);
    // The height stays below the width's bits for any height under 2^24, and as XOR is reversible,
    // different style keys stay different at equal image size.
    return styleKey ^ (static_cast<juce::int64> (size.getWidth()) << 40) ^ (static_cast<juce::int64> (size.getHeight()) << 16);
}

juce::Image QSDW_AnalogMeterInterface::makeFaceImage() const
{
    const auto size = faceImageBounds (faceResolution);
    return juce::Image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
}

juce::AffineTransform QSDW_AnalogMeterInterface::faceUnitsToImage() const noexcept
{
    const auto size = faceImageBounds (faceResolution).toFloat();
    // A 380 pixel wide meter is 760 face units wide: at resolution 2 the factor is 1, at
    // resolution 3 the image has 1140 pixels and the factor is 1.5. The component must have a
    // size.
    return juce::AffineTransform::scale (size.getWidth() / (2.0f * static_cast<float> (getWidth())),
                                         size.getHeight() / (2.0f * static_cast<float> (getHeight())));
}

bool QSDW_AnalogMeterInterface::takeCachedFaces (const FaceKeys& keys)
{
    const auto litImage = juce::ImageCache::getFromHashCode (cacheKeyFor (keys.lit));
    const auto unlitImage = juce::ImageCache::getFromHashCode (cacheKeyFor (keys.unlit));
    const auto overlay = keys.overlay != 0 ? juce::ImageCache::getFromHashCode (cacheKeyFor (keys.overlay)) : juce::Image();

    // The cache can drop images separately, so a partial set counts as none and the meter keeps
    // its present images until the style draws new ones.
    if (! litImage.isValid() || ! unlitImage.isValid() || (keys.overlay != 0 && ! overlay.isValid()))
        return false;

    litFace = litImage;
    unlitFace = unlitImage;
    overlayImage = overlay;
    repaint();
    return true;
}

void QSDW_AnalogMeterInterface::storeFaces (const FaceKeys& keys, const juce::Image& litImage, const juce::Image& unlitImage,
                                            const juce::Image& overlay)
{
    // The faces are kept with the overlay already on them and without transparency: where no needle
    // passes, a paint only copies them.
    const auto flattened = [&overlay] (const juce::Image& face)
    {
        // The image starts uncleared because the black fill covers it at once; that black also
        // shows wherever the face is transparent.
        juce::Image opaque (juce::Image::RGB, face.getWidth(), face.getHeight(), false);
        juce::Graphics g (opaque);
        g.fillAll (NeedleMeterPalette::blackNeedle);
        g.drawImageAt (face, 0, 0);

        if (overlay.isValid())
            g.drawImageAt (overlay, 0, 0);

        return opaque;
    };

    litFace = flattened (litImage);
    unlitFace = flattened (unlitImage);
    overlayImage = overlay;
    // Images share their pixels when copied, so the cache and every meter using them see one
    // bitmap; nothing may draw into it from here on.
    juce::ImageCache::addImageToCache (litFace, cacheKeyFor (keys.lit));
    juce::ImageCache::addImageToCache (unlitFace, cacheKeyFor (keys.unlit));

    if (keys.overlay != 0 && overlay.isValid())
        juce::ImageCache::addImageToCache (overlay, cacheKeyFor (keys.overlay));

    repaint();
}

juce::Image QSDW_AnalogMeterInterface::makeMaskImage (const juce::Path& mask) const
{
    auto image = makeFaceImage();
    juce::Graphics g (image);
    // The mask is in component pixels while the face transform expects two units per pixel, so x =
    // 10 becomes 20 units and, at resolution 3, image pixel 30.
    g.addTransform (juce::AffineTransform::scale (2.0f).followedBy (faceUnitsToImage()));
    g.setColour (NeedleMeterPalette::blackNeedle);
    g.fillPath (mask);
    return image;
}

juce::Image QSDW_AnalogMeterInterface::makeUnlitFrom (const juce::Image& litImage)
{
    juce::Image unlit (juce::Image::ARGB, litImage.getWidth(), litImage.getHeight(), true);
    juce::Graphics g (unlit);
    g.drawImageAt (litImage, 0, 0);
    // The veil is black at 60 percent opacity, so white (255) comes out as grey 102.
    g.fillAll (NeedleMeterPalette::unlitVeil);
    return unlit;
}
