#pragma once

#include "shared/kit/QsTypefaceResolver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The dB range of a needle scale and the needle angles at its ends (radians, 0 = the needle upright,
    clockwise positive, as juce::AffineTransform::rotation turns), with the straight line between them.
    A plain value. */
struct AnalogMeterScale
{
    float dbMin = 0.0f, dbMax = 1.0f;
    float angleMin = 0.0f, angleMax = 0.0f;
    float slope = 0.0f;  ///< (angleMax - angleMin) / (dbMax - dbMin)
    float offset = 0.0f; ///< angleMin - slope × dbMin

    /** The record of the scale from (dbMin, angleMin) to (dbMax, angleMax); slope and offset are
        computed in single precision. */
    static AnalogMeterScale make (float dbMin, float dbMax, float angleMin, float angleMax) noexcept;

    /** The straight law: angleMin at dbMin and below, angleMax at dbMax and above, else
        v × slope + offset. */
    float linearAngle (float decibels) const noexcept;

    /** Where an angle lies along the scale: -1 at angleMin, +1 at angleMax. The faces shape their
        scales with it. */
    float positionOf (float angle) const noexcept;
};

/** The rectangles of a needle meter that changed since it was last painted: one per piece of the
    needles' length, which every needle's sweep of that piece widens (the needles share a pivot, so
    their pieces lie close together, and few rectangles keep the renderer's clipping cheap), and up
    to eight more (readouts); adding to a full set widens the last one. A plain value that never
    allocates; a rectangle may be empty. */
struct NeedleMeterChanges
{
    static constexpr int numPieces = 3;
    static constexpr int capacity = numPieces + 8;

    /** Widens the rectangle of needle piece `piece` (0 .. numPieces - 1) to hold `area`. */
    void addToPiece (int piece, juce::Rectangle<int> area) noexcept;

    void add (juce::Rectangle<int> area) noexcept;
    bool isEmpty() const noexcept;
    int size() const noexcept { return count; }
    const juce::Rectangle<int>& operator[] (int i) const noexcept { return areas[static_cast<size_t> (i)]; }

    /** The smallest rectangle that holds them all. */
    juce::Rectangle<int> getBounds() const noexcept;

    /** Total area in pixels (overlaps counted twice). */
    juce::int64 getArea() const noexcept;

private:
    std::array<juce::Rectangle<int>, capacity> areas {};
    int count = numPieces;
};

/** The common base of the VU screen's four needle meters (PPM, VU 1, VU 2, dBFS): the dB-to-angle law of
    the style, the meter font, the lit and unlit face images shared between meters of one style and
    size through juce::ImageCache, the main needle (outline, pivot below the bottom edge, smoothed
    input, angle), and the operations through which an owner drives any style.

    A meter draws and nothing else: it takes no mouse input, owns no timer and reads no data. Its
    owner sizes it (380 pixels wide, face aspect high), calls renderFaces, switches it lit or unlit
    and feeds it once per display frame, then calls repaintChanges, which repaints the sweep of each
    needle that moved rather than the whole meter.

    The faces (and an overlay drawn over the needles: a frame, glass or the hood mask) are drawn at
    `getFaceResolution()` pixels per component pixel, 2 at first. A paint through a graphics context
    that shows the meter at another resolution (the editor's scale, a cell's enlargement) asks for
    faces of that resolution, which are drawn after the paint returns (an async update); from then on
    each paint copies them pixel for pixel instead of resampling them.

    Message thread only. */
class QSDW_AnalogMeterInterface : public juce::Component,
                                  private juce::AsyncUpdater
{
public:
    using AngleLaw = float (*) (float decibels) noexcept;

    /** A stored needle input before the first value: far below every scale. */
    static constexpr float restingInputDb = -181.0f;

    /** The weight of a new input in the needles' smoothing per frame of 1/60 s. */
    static constexpr float defaultSmoothing = 0.5f;

    ~QSDW_AnalogMeterInterface() override;

    /** Shows the lit face (a node is assigned) or the unlit one, and repaints the whole meter. */
    virtual void setLit (bool shouldBeLit);

    /** The dBFS meter's display options; the other styles ignore them. */
    virtual void setShowRmsNeedle (bool) {}
    virtual void setShowHoldPeakNeedle (bool) {}
    virtual void setShowTextValues (bool) {}

    /** The main needle's stored input goes back to -181 dB (its angle follows with the next input). */
    virtual void resetValues();

    /** The main needle: the stored input moves by `smoothing` towards the input (dB), the angle
        follows by the style's law. */
    virtual void setValue1 (float decibels);

    /** The dBFS meter's hold-peak needle, "PEAK" readout, RMS needle and "RMS" readout; the other
        styles ignore them. */
    virtual void setValue2 (float) {}
    virtual void setPeakValue1 (float) {}
    virtual void setValue3 (float) {}
    virtual void setPeakValue2 (float) {}

    /** The weight of the next inputs for frames `seconds` apart: the needles move by the default
        weight per 1/60 s whatever the frame rate (1 - 0.5^(60 × seconds)); 0 or less keeps them. */
    void setFrameStep (double seconds) noexcept;

    float getSmoothing() const noexcept { return smoothing; }

    /** Face height / width. */
    virtual float faceAspect() const = 0;

    /** Makes the face images for the current size and face resolution, taking them from the image
        cache when a meter of the same style and size made them already. Needs a size (resized sets
        the pivot). */
    virtual void renderFaces() = 0;

    /** Repaints what changed since the last call: the old and the new place of each needle that
        moved, and readouts whose value changed. */
    void repaintChanges();

    /** The areas repaintChanges would repaint now, in component pixels. */
    NeedleMeterChanges getChanges() const;

    bool isLit() const noexcept { return lit; }
    const juce::Image& getCurrentFace() const noexcept { return lit ? litFace : unlitFace; }
    const juce::Image& getLitFace() const noexcept { return litFace; }
    const juce::Image& getUnlitFace() const noexcept { return unlitFace; }

    /** What the style draws over its needles (the frame of PPM, the glass of VU 2, the hood mask of
        VU 1 and dBFS) at the faces' resolution; null until renderFaces. */
    const juce::Image& getOverlayImage() const noexcept { return overlayImage; }

    /** Pixels of the face images per component pixel. */
    float getFaceResolution() const noexcept { return faceResolution; }

    float getNeedleAngle() const noexcept { return needleAngle; }
    float getNeedleValue() const noexcept { return needleValue; }
    juce::Point<float> getPivot() const noexcept { return pivot; }
    const AnalogMeterScale& getScale() const noexcept { return scale; }
    float getDrawScale() const noexcept { return drawScale; }
    const juce::Font& getMeterFont() const noexcept { return meterFont; }

    /** The needle's tip (the end away from the pivot) at its current angle, in component pixels. */
    juce::Point<float> getNeedleTip() const noexcept;

    /** The angle of the style's law for a value in dB. */
    float angleFor (float decibels) const noexcept { return law (decibels); }

protected:
    /** What the faces of a style are cached under: the keys of the lit and unlit faces and of an
        overlay (0 for none), each combined with the image size. */
    struct FaceKeys
    {
        juce::int64 lit = 0, unlit = 0, overlay = 0;
    };

    QSDW_AnalogMeterInterface (const AnalogMeterScale& meterScale, AngleLaw angleLaw, const juce::Font& font);

    /** Moves `stored` by `smoothing` towards `input` and returns the law's angle of the result. */
    float followInput (float& stored, float input) const noexcept;

    /** The needle outline standing upright on the pivot: half width (also its corner radius) and the
        y of its tip. */
    juce::Path makeNeedlePath (float halfWidth, float tipY) const;

    /** Fills the needle outline turned by `angle` about the pivot with the current colour. */
    void fillNeedle (juce::Graphics& g, const juce::Path& path, float angle) const;

    /** Fills the path (whose bounds are given) when the clip reaches it. */
    static void fillIfRepainted (juce::Graphics& g, const juce::Path& path, juce::Rectangle<int> bounds);

    /** Fills the background and draws the current face; asks for faces of the resolution the context
        shows the meter at when they differ. */
    void paintFace (juce::Graphics& g);

    /** Draws the overlay, when there is one, over the needles within `overlayArea`. */
    void paintOverlay (juce::Graphics& g) const;

    /** The sweep of a needle outline from its painted angle to its current one. */
    void addNeedleSweep (NeedleMeterChanges& changes, const juce::Path& path, float paintedAngle, float angle) const;

    /** What a style adds to the changes (its further needles and readouts) and forgets once painted. */
    virtual void addChanges (NeedleMeterChanges& changes) const;
    virtual void changesRepainted();

    //==============================================================================================
    // The face images

    /** True when the component has a size to draw faces for. */
    bool canRenderFaces() const noexcept { return getWidth() > 0 && getHeight() > 0; }

    /** Takes the lit and unlit faces and the overlay, when the keys name one, from the image cache;
        false, taking nothing, unless all of them are there. */
    bool takeCachedFaces (const FaceKeys& keys);

    /** A cleared ARGB image of the face size. */
    juce::Image makeFaceImage() const;

    /** A face image with `draw (Graphics&)` drawn into it in face units. */
    template <typename Draw>
    juce::Image drawFaceImage (Draw&& draw) const
    {
        auto image = makeFaceImage();
        juce::Graphics g (image);
        g.addTransform (faceUnitsToImage());
        draw (g);
        return image;
    }

    /** Maps the face drawings' units (two per component pixel, as every face is specified) onto the
        pixels of a face image. */
    juce::AffineTransform faceUnitsToImage() const noexcept;

    /** Keeps the images as the meter's faces (opaque, with the overlay drawn on them) and overlay,
        puts them into the cache under the keys and repaints. */
    void storeFaces (const FaceKeys& keys, const juce::Image& litImage, const juce::Image& unlitImage,
                     const juce::Image& overlay = {});

    /** The mask (a path in component pixels) filled black into an image of the face size. */
    juce::Image makeMaskImage (const juce::Path& mask) const;

    /** The lit face darkened by the unlit veil, as a new image. */
    static juce::Image makeUnlitFrom (const juce::Image& litImage);

    float drawScale = 1.0f; ///< the styles' length unit, set by resized
    const AnalogMeterScale scale;
    juce::Font meterFont;
    float smoothing = defaultSmoothing;
    juce::Image litFace, unlitFace, overlayImage;

    /** Where the overlay can cover a needle (component pixels); the faces hold it everywhere else. */
    juce::Rectangle<int> overlayArea;

    juce::Path needlePath;
    juce::Point<float> pivot;
    float needleAngle;
    float needleValue = restingInputDb;

private:
    void handleAsyncUpdate() override;
    juce::int64 cacheKeyFor (juce::int64 styleKey) const noexcept;
    juce::Rectangle<int> faceImageBounds (float resolution) const noexcept;
    void paintFaceSizedImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area) const;

    const AngleLaw law;
    const juce::QsTypefaceResolver typefaces; // keeps the embedded faces alive for meterFont
    bool lit = false;
    float paintedNeedleAngle;
    float faceResolution = 2.0f;
    float wantedResolution = 2.0f;
    bool facesMatchDisplay = false; // during a paint: the faces have the context's resolution

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_AnalogMeterInterface)
};
