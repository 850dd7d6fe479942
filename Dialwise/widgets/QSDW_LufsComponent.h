#pragma once

#include "Dialwise/meters/LufsResetWatch.h"
#include "framework/metering/MData_LUFS.h"
#include "framework/metering/MResponse_LUFS.h"
#include "framework/params/QsParamsManager.h"
#include "shared/kit/QsAnimationFrameSource.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Dwis_PluginInstance;
class QSDW_LufsBasicComponent;
class QSDW_LufsPropertySlider;
class Shm_Updater_LUFS;

/** The live loudness display of one side of the loudness screen: a momentary-loudness bar and a
    true-peak bar over a scale, the maximum of each beside its bar, and the feeding of the screen's
    three readouts (integrated, short-term, range) and of the measured-time text of its property slider.

    Data. Once per display frame it reads the side's loudness source, chosen by the side's node entry
    (NA 416 left / 418 right): the processor's own loudness pipeline when the entry names this
    instance, the nodes manager's reader of the side's node otherwise, and with no node assigned the
    last values decay by a fall response of the widget's own (true peak and momentary loudness fall
    12 dB/s to -120). Reading a node or letting its values decay, it tells `playStateCallback` the
    node's play state every frame, and reading a node, `integrationTimeCallback` the integration time
    it measures with and `autoPlayCallback` whether it follows its host's transport (each when the
    node tells it). The readouts take their values once the measurement has reached its timer,
    and read no reading before; the integrated readout is highlighted while the measurement is
    (or recently was) off target. Until a block passes the gates (the integrated value rests at -120)
    the integrated value, its minimum and maximum and the range read "---" and nothing is highlighted.

    A screen shows only its own source's readings. When the entry names another source (or none),
    the time, maxima and readouts read no reading until the new source reports (the bars of a source
    that is unassigned fall from where they were); the time text, which the timer steps every 100 ms,
    goes back to 0 at once, as it does for a new measurement. A node is read only once the reader
    holds that node's results; one that has gone (the main dropped it: its reader has no slot) shows
    no reading and is told as READY, so the screen leaves PLAYING.

    Scales. The momentary bar stands on a loudness scale in LU against -23 LUFS from `scaleMin` to
    `scaleMax` (the EBU +9 scale -18..+9 or the +18 scale -36..+18, which the loudness screen sets);
    its labels read LU with relative values shown (NA 280 / 281), else the LUFS at the same places
    (-23 LUFS is labelled 0 or -23, and the bar reaches it in both settings). The true-peak bar stands
    on a fixed scale of -25..+2 dBTP.

    Frames come from the frame source and time from its clock, so tests step it by hand. The widget
    reads and draws only while it or one of the readouts it feeds is visible: in the screen's large
    layouts the bars are hidden but the readouts still run. Showing or hiding the bars clears only
    what they draw; the measurement itself restarts only through `resetMeasurement`.

    Message thread only. */
class QSDW_LufsComponent final : public juce::Component,
                                 private juce::Timer,
                                 public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    using Record = juce::qs::dsp_meter::MData_LUFS;
    using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

    /** Where the values come from. */
    enum class Source
    {
        fallOnly, // no node assigned: the last values decay
        local,    // this instance's own input
        node      // the side's node reader
    };

    static constexpr float referenceLufs = -23.0f;      // 0 LU
    static constexpr float truePeakScaleMin = -25.0f;   // dBTP
    static constexpr float truePeakScaleMax = 2.0f;
    static constexpr float restingLevel = -120.0f;      // nothing measured
    static constexpr int timeTextIntervalMs = 100;

    /** side: 0 left, anything else right. The readouts and the slider belong to the screen and must
        outlive the widget. */
    QSDW_LufsComponent (Dwis_PluginInstance& processor, int side, QSDW_LufsBasicComponent& integratedReadout,
                        QSDW_LufsBasicComponent& shortReadout, QSDW_LufsBasicComponent& rangeReadout,
                        QSDW_LufsPropertySlider& propertySlider,
                        juce::QsAnimationFrameSource& frames = juce::QsAnimationFrameSource::getDisplayFrames());
    ~QSDW_LufsComponent() override;

    //==============================================================================
    // Set by the loudness screen

    /** Told the node's play state on every frame that reads a node or lets its values decay. */
    std::function<void (PlayState)> playStateCallback = [] (PlayState) {};

    /** Told the integration time (0..3) the node measures with on every frame that reads a node that
        tells it. */
    std::function<void (int)> integrationTimeCallback = [] (int) {};

    /** Told on every frame that reads a node that tells it whether its measurement follows its
        host's transport (auto play). */
    std::function<void (bool)> autoPlayCallback = [] (bool) {};

    /** Kept for the screen: the loudness range's integration time in ms. Not read here. */
    int integrationTimeMs = 5000;

    /** The momentary scale in LU against -23 LUFS; the screen sets them by the EBU scale setting. */
    float scaleMin = -36.0f, scaleMax = 18.0f, scaleRange = 54.0f;

    /** Kept for the screen: whether warnings are released (not held). Not read here. */
    bool warningsReleased = true;

    /** What the side's node reader holds of a node's measurement. */
    struct NodeReport
    {
        PlayState playState = PlayState::READY;
        int integrationTime = -1; // 0..3; -1 while the node does not tell it
        int autoPlay = -1;        // 1 on, 0 off; -1 while the node does not tell it
    };

    /** The report of node `nodeId`, when the side's node reader holds that node's results now;
        nothing otherwise (another source, none yet, or the node has gone). */
    std::optional<NodeReport> reportOf (std::uint32_t nodeId) const;

    /** Follows the node entry: a source of its own kind (fallOnly without assignment). */
    void selectSource (bool isAssigned, bool isLocal);

    /** Renders the scale again for the EBU scale (NA 278 / 279) and relative values (NA 280 / 281).
        The scale is an image of the pixels it is drawn on: twice the widget's size until it is first
        painted, then of the size of the painted widget in physical pixels (the editor's scale times
        the display's), so that a frame blits it without resampling; a paint at another scale
        renders it again. */
    void rebuildScaleImage();

    /** Shows the measurement afresh, as its source restarted it (a reset, a start, a new time):
        clears the bars, maxima, readouts and time; the source restarts by itself. Until the source
        has taken the reset (see LufsResetWatch), or for a second at most, its records are the old
        measurement's: the bars follow them, the time, maxima and readouts do not. */
    void resetMeasurement();

    /** Clears the true peak and its maximum (drawn values). */
    void resetTruePeakMax();

    /** Clears the momentary loudness and its maximum (drawn values). */
    void resetMomentaryMax();

    /** The readouts' resets (the screen calls them when a readout is clicked). */
    void resetShortTermReadout();
    void resetIntegratedReadout();
    void resetRangeReadout();

    //==============================================================================
    // State (tests, the screen)

    Source getSource() const noexcept { return source; }
    const Record& getShownData() const noexcept { return shownData; }
    std::int64_t getTimerTenths() const noexcept { return timerTenths; }
    bool showsRelativeValues() const noexcept { return relativeValues; }
    int getEbuScale() const noexcept { return ebuScale; }
    const juce::Image& getScaleImage() const noexcept { return scaleImage; }
    float getScaleImageFactor() const noexcept { return scaleImageFactor; }

    /** The filled parts of the two bars as they are drawn now (empty when nothing is drawn). */
    juce::Rectangle<float> getMomentaryBarFill() const noexcept;
    juce::Rectangle<float> getTruePeakBarFill() const noexcept;

    /** Where the momentary bar ends for a loudness in LUFS, and the true-peak bar for dBTP. */
    float xForMomentary (float lufs) const noexcept;
    float xForTruePeak (float dbtp) const noexcept;

    juce::Rectangle<int> getMomentaryMaxArea() const noexcept { return momentaryMaxArea; }
    juce::Rectangle<int> getTruePeakMaxArea() const noexcept { return truePeakMaxArea; }

    /** The text of tick j (0..27) of each scale; empty where a tick has none. */
    juce::String momentaryScaleLabel (int tick) const;
    static juce::String truePeakScaleLabel (int tick);

    /** A maximum's text: "+INF" / "-INF" from 120 on, else two decimals with a sign above 0. */
    static juce::String maximumText (float value);

    /** One display frame (the frame source calls it). */
    void updateFrame();

    /** The time text's step (the timer calls it every 100 ms while the TIMER property is selected). */
    void timerCallback() override;
    bool isTimeTextRunning() const noexcept { return isTimerRunning(); }

    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void paramChanged (int id, juce::var value) override;

private:
    struct BarGeometry
    {
        float x = 60.0f, height = 20.0f, width = 680.0f, momentaryY = 112.0f, truePeakY = 192.0f;
    };

    bool isLive() const;
    void readSource (double elapsedSeconds);
    void showNoReading();
    void forgetSource (bool keepFalling);
    void updateReadouts (bool& integratedChanged, bool& shortChanged, bool& rangeChanged);
    void clearDrawnValues();
    /** The time text shows the time now (timerTenths). */
    void showTimeText();
    /** The time starts again from 0 (another source, a new measurement), its text at once while shown. */
    void restartTime();
    void refreshMaximumTexts();
    void renderScaleImage();
    juce::uint32 nowMs() const { return frames.getMillisecondCounter(); }

    const int side;
    const int nodeEntryId, truePeakResetId, momentaryResetId, ebuScaleId, relativeId, propertyButtonId;
    juce::QsParamsManager& paramsManager;
    Dwis_PluginInstance& processor;
    Shm_Updater_LUFS* const nodeUpdater;

    QSDW_LufsBasicComponent& integratedReadout;
    QSDW_LufsBasicComponent& shortReadout;
    QSDW_LufsBasicComponent& rangeReadout;
    QSDW_LufsPropertySlider& propertySlider;

    juce::QsAnimationFrameSource& frames;
    std::unique_ptr<juce::QsAnimationFrameSource::Attachment> frameAttachment;
    juce::uint32 lastFrameMs = 0;

    Source source = Source::fallOnly;
    Record currentData, shownData;
    juce::qs::dsp_meter::MResponse_LUFS<2> fall; // the decay without a node: the widget's own

    juce::Image scaleImage;
    float scaleImageFactor = 2.0f; // physical pixels per widget pixel of the scale image
    juce::QsTypefaceResolver typefaces;
    juce::Font maximumFont;
    juce::GlyphArrangement momentaryMaxGlyphs, truePeakMaxGlyphs; // laid out when a maximum changes
    juce::String momentaryMaxText, truePeakMaxText;
    float fontHeight = 15.0f;
    BarGeometry bars;
    juce::Rectangle<int> momentaryMaxArea, truePeakMaxArea;
    bool relativeValues = false;
    int ebuScale = 1;

    std::int64_t timerTenths = -1, shownTimerTenths = -1;

    std::uint32_t entryNodeId = 0;   // the instance the side's entry names (0: none)
    bool readoutsHoldReading = false; // the readouts show values, not their rest texts
    LufsResetWatch resetWatch;        // after a reset, until the source has taken it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_LufsComponent)
};
