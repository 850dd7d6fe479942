#pragma once

#include "Dialwise/widgets/QSDW_AnalogMeterInterface.h"

#include <array>

/** The needle meter of the VU screen's dBFS style: a white face with a -40 to +6 dB scale (red from
    0 dB on) in the bezel it shares with VU 1, and three needles about one pivot:
    - the main needle, black, fed by setValue1 (the sample peak);
    - the hold-peak needle, grey, fed by setValue2, while the hold-peak needle is shown;
    - the RMS needle, red, fed by setValue3, while the RMS needle is shown;
    and, while text values are shown, two readouts under "RMS" and "PEAK", fed unsmoothed by
    setPeakValue2 and setPeakValue1.

    The readouts' places are fixed pixels of the 380 × 228 meter the VU screen lays out; the meter is
    scaled as a whole to other sizes. Message thread only. */
class QSDW_DbfsMeterComponent final : public QSDW_AnalogMeterInterface
{
public:
    static constexpr float aspect = 0.6f;

    /** The readouts' limits: a larger magnitude reads "inf". */
    static constexpr float peakReadoutLimit = 170.0f;
    static constexpr float rmsReadoutLimit = 39.9f;

    QSDW_DbfsMeterComponent();
    ~QSDW_DbfsMeterComponent() override;

    /** The scale: -40 to +6 dB over 1.727876 rad from -0.8545132. */
    static AnalogMeterScale makeScale() noexcept;

    /** A readout's text: "+" for a value above 0, else "-"; then "inf" when |v| exceeds the limit,
        else |v| with one decimal. */
    static juce::String readoutText (float decibels, float limit);

    /** Each repaints the meter when it changes what is drawn: the frames repaint only what moves. */
    void setShowRmsNeedle (bool show) override;
    void setShowHoldPeakNeedle (bool show) override;
    void setShowTextValues (bool show) override;

    /** Both readouts to -181 dB; the needles keep their values. */
    void resetValues() override;

    void setValue2 (float decibels) override;
    void setPeakValue1 (float decibels) override;
    void setValue3 (float decibels) override;
    void setPeakValue2 (float decibels) override;

    float faceAspect() const override { return aspect; }
    void renderFaces() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isShowingRmsNeedle() const noexcept { return showRmsNeedle; }
    bool isShowingHoldPeakNeedle() const noexcept { return showHoldPeakNeedle; }
    bool isShowingTextValues() const noexcept { return showTextValues; }
    float getRmsNeedleAngle() const noexcept { return rmsNeedleAngle; }
    float getHoldPeakNeedleAngle() const noexcept { return holdPeakNeedleAngle; }
    float getPeakReadoutValue() const noexcept { return peakReadoutValue; }
    float getRmsReadoutValue() const noexcept { return rmsReadoutValue; }
    juce::Rectangle<int> getRmsLabelArea() const noexcept { return rmsLabelArea; }
    juce::Rectangle<int> getRmsValueArea() const noexcept { return rmsValueArea; }
    juce::Rectangle<int> getPeakLabelArea() const noexcept { return peakLabelArea; }
    juce::Rectangle<int> getPeakValueArea() const noexcept { return peakValueArea; }

private:
    /** A readout's text as laid out last, so that a new value that reads the same lays out nothing. */
    using ReadoutChars = std::array<char, 16>;

    void addChanges (NeedleMeterChanges& changes) const override;
    void changesRepainted() override;
    void layOutReadout (juce::Path& path, ReadoutChars& shown, float value, float limit, juce::Rectangle<int> area, bool force);
    void drawLitFace (juce::Graphics& g) const;

    juce::Rectangle<int> rmsLabelArea, rmsValueArea, peakLabelArea, peakValueArea;
    juce::Font readoutFont;
    float valueTextHeight = 20.0f;
    bool showRmsNeedle = true, showHoldPeakNeedle = true, showTextValues = true;
    float rmsNeedleValue = restingInputDb, rmsReadoutValue = restingInputDb;
    float holdPeakNeedleValue = restingInputDb, peakReadoutValue = restingInputDb;
    float holdPeakNeedleAngle, rmsNeedleAngle;
    juce::Path maskPath, rmsNeedlePath, holdPeakNeedlePath;

    // The readouts as glyph outlines, laid out when their text changes rather than in paint.
    juce::Path rmsCaptionPath, peakCaptionPath, rmsReadoutPath, peakReadoutPath;
    ReadoutChars rmsShown {}, peakShown {};
    bool readoutsChanged = false;
    float paintedHoldPeakAngle, paintedRmsAngle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_DbfsMeterComponent)
};
