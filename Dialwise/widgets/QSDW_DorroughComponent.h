#pragma once

#include "Dialwise/widgets/QSDW_DorroughScale.h"
#include "Dialwise/widgets/QSDW_FrameTicker.h"
#include "Dialwise/widgets/QSDW_LayerCache.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"

#include "framework/metering/MData_Dorr.h"
#include "framework/metering/MResponse_Dorr.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <array>
#include <cstdint>

/** The live LED meter of a Dorrough screen side ("METERS"): 40 LEDs that show on one scale the
    average level as a bar, the peak as one LED and the held peak as a second LED, in green, amber and
    red zones, with the scale's numbers along them. The "40" types draw one arc; the "280" types two
    straight rows, one per channel (QSDW_DorroughScale).

    It follows two parameters of its side s: the scale type (NA 359 + s; a value outside 0..4 keeps
    the type shown) and the node entry (NA 436 + s), which picks the source: this instance's own
    Dorrough pipeline, the side's node-side Dorrough updater, or nothing. The reference level and the
    peak hold time act inside those sources, so their values arrive shifted and held. With nothing
    assigned the shown values fall through a Dorrough response of the widget's own, set to the scale
    type, towards the bottom of the scale; a change to no source releases the held peaks at once (in
    the widget's response, and in the side's updater through its request).

    Channels by the entry's channel mode: on an arc, mono and left show channel 0, right channel 1,
    stereo the louder of the two, value by value; on two rows, mono shows channel 0 on both rows,
    every other mode channel 0 above and channel 1 below.

    Drawing: the face is drawn once per size into juce::ImageCache at twice the size; the face, the
    dim LEDs, the zone marks and the numbers are kept as an image at the painted scale; a frame
    rebuilds only the lit-LED paths whose count changed and repaints only the LEDs that went on or
    off.

    Message thread only. */
class QSDW_DorroughComponent final : public juce::Component,
                                     private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int numLeds = QSDW_DorroughScale::numLeds;
    static constexpr int numRows = 2;
    static constexpr int numZones = QSDW_DorroughScale::numZones;
    static constexpr int numIndicators = 3; // average bar, peak LED, held-peak LED

    using Record = juce::qs::dsp_meter::MData_Dorr<2>;

    /** side: 0 left screen, anything else the right one. */
    QSDW_DorroughComponent (const QSDW_MeterContext& context, int side);
    ~QSDW_DorroughComponent() override;

    /** The key of the face image of a widget of this size in juce::ImageCache. */
    static juce::int64 faceCacheKey (int width, int height) noexcept;

    int getScaleType() const noexcept { return scaleType; }
    bool hasTwoRows() const noexcept { return QSDW_DorroughScale::isTwoRowType (scaleType); }
    QSDW_MeterSource getSource() const noexcept { return source; }
    int getChannelMode() const noexcept { return channelMode; }

    /** The values (dB) the source gave at the last frame, shifted and held as the source does. */
    const Record& getData() const noexcept { return data; }

    /** The value last shown by an indicator (0 bar, 1 peak, 2 held peak) of a row. */
    float getShownValue (int indicator, int row) const { return shownValues[static_cast<size_t> (indicator)][static_cast<size_t> (row)]; }

    /** The LEDs lit by an indicator of a row: a bit per LED, bit k for LED k. */
    std::uint64_t getLitLeds (int indicator, int row) const;

    /** The bounds of LED k of a row in the widget (empty for row 1 of an arc type, and before the
        first layout). */
    juce::Rectangle<float> getLedBounds (int row, int led) const;

    /** The area of all LEDs. */
    juce::Rectangle<int> getLedArea() const noexcept { return ledArea; }

    /** What the last frame repainted: the LEDs that went on or off. */
    const juce::RectangleList<int>& getLastFrameArea() const noexcept { return frameArea; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

private:
    static constexpr int invalidCount = -1; // outside every count and LED number: nothing drawn yet

    void paramChanged (int id, juce::var value) override;
    void setScaleType (int type);
    void selectSource();
    void onFrame (double dt);
    void showValues();

    /** Lights an indicator of a row for a level (dB); returns whether its LEDs changed. */
    bool setValue (int indicator, float db, int row);
    void setValues (float average, float peak, float held, int row);
    void invalidateRow (int row) noexcept;

    /** Adds LEDs first .. last of a row (in any order; out of range ones are skipped) to the frame's
        area. */
    void addToFrameArea (int row, int first, int last);

    void layOut();
    void layOutRows (float width);
    void layOutArc (float width);
    void rebuildFaceImage();
    void drawFace (juce::Graphics& g, int width, int height) const;
    void drawStaticLayer (juce::Graphics& g);

    /** The scale's numbers: a condensed regular face at height 26 (the embedded regular face,
        narrowed). */
    juce::Font scaleFont() const;

    const int side;
    const int nodeEntryId, typeId;
    Dwis_ParamsManager& params;
    const QSDW_MeterContext context;
    Shm_Updater_DORR* const sideUpdater;
    QSDW_MeterContext::DorrPipeline* const localPipeline;

    int scaleType = 0;
    QSDW_DorroughScale::Type scale = QSDW_DorroughScale::typeTable (0);
    QSDW_MeterSource source = QSDW_MeterSource::fallOnly;
    int channelMode = 0;

    Record data;
    juce::qs::dsp_meter::MResponse_Dorr<2, 2> fallResponse;
    QSDW_FrameTicker ticker;

    juce::QsTypefaceResolver typefaces;
    juce::Image face;
    QSDW_LayerCache layer { true };
    std::array<juce::ColourGradient, 2 * numZones> ledGradients; // per zone: unlit, lit
    juce::Path greyLabels, redLabels, outlineShape, greenLines, redLines;
    std::array<std::array<juce::Path, numLeds>, numRows> ledShapes;
    std::array<std::array<juce::Path, numZones>, numRows> zoneShapes;
    std::array<std::array<std::array<juce::Path, numIndicators>, numZones>, numRows> litShapes;
    std::array<std::array<std::array<int, numIndicators>, numZones>, numRows> litCache {};
    std::array<std::array<int, numIndicators>, numRows> unlitCache {};
    std::array<std::array<int, numIndicators>, numRows> drawnCounts {}; // the count each indicator's lit paths show
    std::array<std::array<float, numRows>, numIndicators> shownValues {};
    juce::Rectangle<int> ledArea;
    juce::RectangleList<int> frameArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_DorroughComponent)
};
