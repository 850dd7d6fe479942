#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/widgets/DragAndDropTarget_Meter.h"
#include "framework/metering/MData_LEVEL.h"
#include "framework/metering/MResponse_LEVEL.h"
#include "framework/params/QsParamsManager.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class Shm_Updater_Levels;

/** The drawn part of the levels screen of one side: eight level meters side by side, each with one
    bar (mono) or two (stereo), a white peak marker, the held maximum as text above its bar (red
    while the meter shows a clip) and a "main" tag while it shows this instance's own input; a dB
    scale common to all eight is drawn in the gaps between the meter pairs. Each meter is the drop
    target of its node entry (NA 400 + meter left, 408 + meter right), with the node's name (first
    nine characters) under its bars in the meter's colour and a remove button.

    The screen drives it: it chooses each meter's source (`selectSource`), sets the floor of the
    scale (`setFloorDb`) and the slots' colours, and calls `updateMeters` once per frame. Sources:
    - this instance's own input: the processor's level pipeline (every local meter shows it);
    - a node: the meter's node-side level updater;
    - nothing assigned: the meter's last values fall with level ballistics of the widget's own (the
      updaters' responses belong to the nodes manager's reader thread): levels at 32 dB/s, peaks
      after their 1 s hold, the held maxima and a shown clip stay until the meter's reset.
    Both readers are read through the message thread's reader slot, which the editor registers.

    A click on a meter's value strip (its top 20 pixels) toggles its reset trigger (NA 452 + meter
    on the left, 460 + meter on the right): the processor and the nodes manager then release the
    holds and the clip of that meter's source, and a meter without a source releases its own.

    The held values stand in the value strip at the top, the scale's labels in the gaps beside the
    bars, each centred on its tick: the bars start low enough that the top label ("0dB") stays clear
    of the strip, so a held value never runs into it.

    Geometry is in the widget's unscaled pixels (the screen gives it 770 x 450). A frame repaints
    only the strips whose bars or markers moved and the texts that changed.

    Message thread only. */
class QSDW_LevelsComponent final : public juce::Component,
                                   private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    using Record = juce::qs::dsp_meter::MData_LEVEL;
    using FallResponse = juce::qs::dsp_meter::MResponse_LEVEL<2>;

    static constexpr int numSlots = 8;

    /** The fields of the "LEVEL CFG" parameters, each a block of four ids per group of four meters. */
    enum class CfgField
    {
        name = 0,
        colour = 1,
        scaleLabel = 2,
        rms = 3,
        stereo = 4
    };

    /** The "LEVEL CFG" id of a field of meter 0..7 of a side: groups 1 and 2 hold the left meters
        0-3 and 4-7, groups 3 and 4 the right ones; group g starts at 68 + 20 (g - 1) with blocks of
        four ids per field (meter 5 of the left side: name 89, colour 93, stereo 105). */
    static constexpr int levelCfgId (int side, int meter, CfgField field) noexcept
    {
        return 68 + 20 * (2 * (side == 0 ? 0 : 1) + meter / 4) + 4 * static_cast<int> (field) + meter % 4;
    }

    /** The scale's floor before the screen sets one, and the range the floor is kept in (dB). */
    static constexpr float defaultFloorDb = -84.0f;
    static constexpr float lowestFloorDb = -90.0f;
    static constexpr float highestFloorDb = -1.0f;

    enum class Source
    {
        fallOnly,
        local,
        node
    };

    //==============================================================================================
    /** One of the eight meters. */
    class MeterSlot final : public DragAndDropTarget_Meter
    {
    public:
        /** The height of the value strip at the top (from y 1); the bars start 7 pixels below it,
            where the scale's top label, centred on the bars' top, clears the strip. */
        static constexpr float valueStripHeight = 20.0f;

        /** How many characters of a node's name the meter shows. */
        static constexpr int captionLength = 9;

        MeterSlot (QSDW_LevelsComponent& owner, Dwis_ScreenAnimator& animator, int side, int index);
        ~MeterSlot() override;

        /** The slot's colour: its bars' fill and the tint of its name label. */
        void setSlotColour (juce::Colour colour);
        juce::Colour getSlotColour() const noexcept { return colour; }

        /** The bottom of the scale (dB, below 0): a level there draws no bar. */
        void setFloorDb (float newFloorDb);
        float getFloorDb() const noexcept { return floorDb; }

        /** Takes a frame's values and repaints what they move. */
        void showRecord (const Record& record);

        int getMeterIndex() const noexcept { return meterIndex; }
        bool isStereo() const noexcept { return stereo; }
        bool isMainLabelShown() const noexcept { return mainLabelShown; }
        float getLevelDb (int c) const noexcept { return levelDb[index (c)]; }
        float getPeakDb (int c) const noexcept { return peakDb[index (c)]; }
        float getHoldDb (int c) const noexcept { return holdDb[index (c)]; }
        bool isClipShown (int c) const noexcept { return clip[index (c)]; }
        juce::Rectangle<float> getBarRect (int c) const noexcept { return barRects[index (c)]; }
        juce::Rectangle<float> getValueRect (int c) const noexcept { return valueRects[index (c)]; }
        const juce::Path& getValuePath (int c) const noexcept { return valuePaths[index (c)]; }
        juce::Rectangle<float> getMainLabelBox() const noexcept { return mainLabelBox.getBounds(); }

        /** The lit height of bar c (pixels from its bottom): the whole bar at 0 dB and above, none
            at the floor and below. */
        float litHeight (int c) const noexcept;

        /** How far from the bar's top the peak marker of bar c stands; negative while none is drawn. */
        float peakMarkerOffset (int c) const noexcept;

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;

        /** The value strips count as the target's overlay, besides the label and remove button. */
        bool hitTestOverlay (int x, int y) override;

        /** The label keeps the width the layout gives it. */
        void updateDescriptionText() override {}

        /** The first nine characters of a node's name. */
        juce::String filterDescription (const juce::String& text) override;

        /** The stereo flag, and the node entry and the segment slot for the "main" tag. */
        void onMeterParamChanged (int id, const juce::var& value) override;

    private:
        static size_t index (int c) noexcept { return c == 0 ? 0u : 1u; }

        void rebuildValuePath (int c);
        void showLocalLabel (bool shown);
        void repaintBarChange (int c, float oldLevel, float newLevel, float oldPeak, float newPeak);
        float fillOffset (float db) const noexcept;
        int numShownBars() const noexcept { return stereo ? 2 : 1; }

        QSDW_LevelsComponent& owner;
        const int meterIndex;
        const int slotParamId;

        bool stereo = false;
        std::array<float, 2> levelDb { -120.0f, -120.0f };
        std::array<float, 2> peakDb { -120.0f, -120.0f };
        std::array<float, 2> holdDb { -120.0f, -120.0f };
        std::array<bool, 2> clip { false, false };
        std::array<juce::Path, 2> valuePaths;
        std::array<juce::Rectangle<float>, 2> valueRects, barRects;
        float floorDb = defaultFloorDb;
        juce::Colour colour { 0x00000000 };
        std::array<juce::ColourGradient, 2> levelGradients, backgroundGradients;

        // One row of each bar's gradient, rendered at the pixel scale it is painted at and tiled down
        // the bar: a frame's fills then copy pixels instead of computing the gradient again.
        struct BarTiles
        {
            juce::Image lit, background;
            float pixelScale = 0.0f;
        };

        std::array<BarTiles, 2> barTiles;
        const BarTiles& tilesFor (int c, float pixelScale);
        bool mainLabelShown = false;
        juce::Path mainLabelBox, mainLabelOutline, mainLabelText;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterSlot)
    };

    //==============================================================================================
    /** side: 0 left, any other value the right; animator: the editor's, whose busy period blocks the
        meters' drops. */
    QSDW_LevelsComponent (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator, int side);
    ~QSDW_LevelsComponent() override;

    /** Where meter `index` takes its values from: its node's updater (assigned), this instance's
        level pipeline (assigned and local) or its own fall (not assigned; the values shown start
        their holds). A call for the other side (`rightSide` differing from the widget's) or for an
        index outside 0..7 is ignored. */
    void selectSource (int index, bool rightSide, bool isLocal, bool isAssigned);

    /** One frame: every meter reads its source (the fall moves on by `elapsedSeconds`) and repaints
        what moved. */
    void updateMeters (double elapsedSeconds);

    /** The scale's floor for the widget and its eight meters, limited to -90 .. -1 dB; the scale's
        labels follow (0 to -21 in 3 dB steps for a 21 dB range, -42 in 6 for 42, else -84 in 12). A
        value that is not a finite number changes nothing. */
    void setFloorDb (float newFloorDb);
    float getFloorDb() const noexcept { return floorDb; }

    /** The eight scale labels of a range: "0dB" and seven steps down to -21, -42 or (any other
        range) -84. */
    static juce::StringArray scaleLabels (int range);

    /** A value as the meters show it: one decimal, "-inf" below -90 dB, "+inf" above +90 dB. */
    static juce::String valueText (float db);

    int getSide() const noexcept { return side; }
    Dwis_PluginInstance& getProcessor() const noexcept { return processor; }
    int getResetParamId (int meter) const noexcept { return resetParamIds[static_cast<size_t> (juce::jlimit (0, numSlots - 1, meter))]; }
    Source getSource (int meter) const noexcept { return sources[static_cast<size_t> (juce::jlimit (0, numSlots - 1, meter))]; }
    const Record& getSlotData (int meter) const noexcept { return slotData[static_cast<size_t> (juce::jlimit (0, numSlots - 1, meter))]; }
    MeterSlot& getSlot (int meter) noexcept { return *slots[static_cast<size_t> (juce::jlimit (0, numSlots - 1, meter))]; }
    const juce::Path& getScalePath() const noexcept { return scalePath; }

    /** Where each scale label's glyphs lie: gap by gap (between meters 2 and 3, 4 and 5, 6 and 7),
        top label first. */
    const juce::Array<juce::Rectangle<float>>& getScaleLabelBounds() const noexcept { return scaleLabelBounds; }

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void paramChanged (int id, juce::var value) override;
    void rebuildScale();

    const int side;
    std::array<int, numSlots> resetParamIds {};
    Dwis_PluginInstance& processor;
    juce::QsParamsManager& paramsManager;
    Dwis_PluginInstance::LevelPipeline& localLevelPipeline;
    std::array<Shm_Updater_Levels*, numSlots> nodeLevelUpdaters {};

    std::array<Record, numSlots> slotData {};
    std::array<Source, numSlots> sources {};
    std::array<FallResponse, numSlots> fallResponses;

    juce::QsTypefaceResolver typefaces; // keeps the embedded faces alive while texts are made
    juce::Path scalePath;
    juce::RectangleList<int> scaleArea;  // where the scale's ticks and labels lie
    juce::Array<juce::Rectangle<float>> scaleLabelBounds;
    juce::Image scaleImage;              // the scale rendered at the pixel scale it was last painted at
    float scaleImagePixelScale = 0.0f;
    float floorDb = defaultFloorDb;
    std::array<std::unique_ptr<MeterSlot>, numSlots> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_LevelsComponent)
};
