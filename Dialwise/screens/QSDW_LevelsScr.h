#pragma once

#include "Dialwise/screens/ColourSwatchWithListener.h"
#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/QSDW_SettingsPanelFrame.h"
#include "Dialwise/widgets/QSDW_ConvexButton.h"
#include "Dialwise/widgets/QSDW_LevelsComponent.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "Dialwise/widgets/QSDW_SettingsSwitch.h"
#include "Dialwise/widgets/QSDW_SettingsTextEditor.h"
#include "framework/params/QsParamsManager.h"
#include "shared/kit/QsVBlankComponentAnimator.h"
#include "shared/link/NodeEntry.h"

#include <array>
#include <memory>

/** Screen type 4 ("sv_levels") of one side: the eight level meters, a "RESET ALL CLIPS" button that
    fades in while the pointer is within 70 pixels of it, and the sliding "LEVELS" settings panel.

    It chooses each meter's source from its node entry (NA 400 + meter left, 408 + meter right), sets
    the meters' floor from the side's last scale label (NA 99 left, 139 right; a stored value outside
    the table's -90 .. -1 dB is taken to its nearest end, so no floor is ever 0) and moves the
    meters once per frame of the editor's frame source while it is shown. RESET ALL CLIPS toggles the
    eight reset triggers of its side (452-459 left, 460-467 right); the processor and the nodes
    manager release the clips and holds of the meters' sources.

    The panel's "Auto. reset clip" choice (not stored; "INF" when the screen is built) resets a
    meter's clip and holds that way once its clip has shown for 3 or 10 seconds.

    Geometry is fixed in the 800 x 480 screen's unscaled pixels. Message thread only. */
class QSDW_LevelsScr final : public juce::Component,
                             public Dwis_ScreenInterface,
                             private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int numMeters = QSDW_LevelsComponent::numSlots;

    /** The sliding settings panel: the scale (21, 42 or 84 dB), the meters' type (peak or RMS, for
        both screens), the automatic clip reset, and each meter's name and colour. */
    class LEVEL_SettingsPanel final : public QSDW_SettingsPanelFrame,
                                      private juce::QsParamsManager::NonAutomatableParamListener
    {
    public:
        /** A meter's colour: a swatch that opens the editor's colour picker. A colour picked for a
            meter with a node recolours that node (the nodes manager then writes the colour of every
            meter that shows it); for a meter without one it is the meter's own colour. */
        class ColourSwatchButton final : public juce::Component,
                                         private ColourSwatchWithListener
        {
        public:
            ColourSwatchButton (LEVEL_SettingsPanel& panel, int meter);

            /** Shows an ARGB colour (made opaque). */
            void showColour (std::uint32_t argb);
            std::uint32_t getColour() const noexcept { return lastColour; }

            DwisColourPicker::ColourSwatchButton& getSwatch() noexcept { return swatch; }

            /** What the picker reports; public for the picker's callback and for tests. */
            void changeListenerCallback (juce::ChangeBroadcaster* source) override;

            void resized() override;

        private:
            void openPicker();

            LEVEL_SettingsPanel& panel;
            const int meter;
        };

        LEVEL_SettingsPanel (QSDW_LevelsScr& owner, const QSDW_MeterContext& context, int side, juce::QsVBlankComponentAnimator& animator);
        ~LEVEL_SettingsPanel() override;

        QSDW_SettingsSwitch& getScaleSwitch() noexcept { return scaleSwitch; }
        QSDW_SettingsSwitch& getMeterTypeSwitch() noexcept { return meterTypeSwitch; }
        QSDW_SettingsSwitch& getAutoResetSwitch() noexcept { return autoResetSwitch; }
        QSDW_SettingsTextEditor& getNameEditor (int meter) noexcept { return *nameEditors[index (meter)]; }
        ColourSwatchButton& getColourSwatch (int meter) noexcept { return *swatches[index (meter)]; }
        const juce::NodeEntry& getEntry (int meter) const noexcept { return entries[index (meter)]; }

        /** The bounds of the "Track Names & colours:" label. */
        juce::Rectangle<int> getTrackNamesLabelArea() const noexcept { return trackNamesArea; }

        void resized() override;

    private:
        static size_t index (int meter) noexcept { return static_cast<size_t> (juce::jlimit (0, numMeters - 1, meter)); }

        void paramChanged (int id, juce::var value) override;
        void writeScale();
        void writeMeterType();
        void nameEdited (int meter);
        int meterOfId (int id, QSDW_LevelsComponent::CfgField field) const noexcept;

        QSDW_LevelsScr& screen;
        QSDW_MeterContext context;
        const int side;
        const int lastScaleLabelId, firstRmsId;

        QSDW_SettingsSwitch scaleSwitch { 3 }, meterTypeSwitch { 2 }, autoResetSwitch { 3 };
        std::array<std::unique_ptr<QSDW_SettingsTextEditor>, numMeters> nameEditors;
        std::array<std::unique_ptr<ColourSwatchButton>, numMeters> swatches;
        std::array<juce::NodeEntry, numMeters> entries;
        juce::Array<int> listenedIds;
        juce::Rectangle<int> trackNamesArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEVEL_SettingsPanel)
    };

    /** How near (pixels) the pointer must come for RESET ALL CLIPS to fade in, and how long a whole
        fade takes (ms). */
    static constexpr int resetButtonReach = 70;
    static constexpr int fadeMs = 250;

    /** side: 0 left, any other value the right. */
    QSDW_LevelsScr (const QSDW_MeterContext& context, int side);
    ~QSDW_LevelsScr() override;

    /** The floor (dB) of a stored last scale label: minus its size, limited to -90 .. -1. */
    static float floorOfScaleLabel (const juce::var& value);

    /** Seconds after which a shown clip resets itself: 3, 10, or 0 (never) for "INF". */
    void setAutoClipResetSeconds (double seconds) noexcept { autoClipResetSeconds = seconds; }
    double getAutoClipResetSeconds() const noexcept { return autoClipResetSeconds; }

    //==============================================================================================
    juce::Component& getScreenComponent() override { return *this; }
    void showSettingsPanel (bool show) override { panel.slide (show); }
    juce::Component* getSettingsPanel() override { return &panel; }
    bool hasSettingsPanel() const override { return true; }

    int getSide() const noexcept { return side; }
    QSDW_LevelsComponent& getLevels() noexcept { return levels; }
    QSDW_ConvexButton& getResetClipsButton() noexcept { return resetClipsButton; }
    bool isResetButtonShown() const noexcept { return resetButtonShown; }
    LEVEL_SettingsPanel& getPanel() noexcept { return panel; }
    juce::QsVBlankComponentAnimator& getAnimator() noexcept { return animator; }
    bool isReceivingFrames() const noexcept { return frameAttachment != nullptr; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged() override;

private:
    void paramChanged (int id, juce::var value) override;
    void onFrame();
    void resetAllClips();
    void toggleResetTrigger (int meter);
    void fadeResetButton (bool show);
    void resetClipsShownTooLong (double now);

    QSDW_MeterContext context;
    const int side;
    const int firstEntryId, lastScaleLabelId;

    std::unique_ptr<juce::QsAnimationFrameSource::Attachment> frameAttachment;
    juce::uint32 lastFrameMs = 0;
    bool firstFrame = true;

    QSDW_LevelsComponent levels;
    QSDW_ConvexButton resetClipsButton;
    juce::QsVBlankComponentAnimator animator;
    LEVEL_SettingsPanel panel;
    bool resetButtonShown = false;

    double autoClipResetSeconds = 0.0;
    double frameSeconds = 0.0;                      // the frames' own time, summed
    std::array<double, numMeters> clipShownSince {}; // frame time a clip appeared; negative: none shown
};
