#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "Dialwise/widgets/QSDW_ConvexButton.h"
#include "Dialwise/widgets/QSDW_NeedleMeterFeed.h"
#include "Dialwise/widgets/QSDW_NeedleMeters.h"
#include "framework/params/QsParamsManager.h"
#include "shared/kit/QsVBlankComponentAnimator.h"

#include <array>
#include <memory>

class Dwis_NodesManager;
class Dwis_ParamsManager;

/** The VU screen (screen type 14, and what the unit's single VU type 13 shows as): up to four needle
    meters of one style (NA 346: PPM, VU 1, VU 2 or dBFS), each in a cell (`VU_CONTAINER`) that takes
    node channels dropped on it. The quad variant (4) builds all four cells, a single variant v (0..3)
    only cell v, which the screen view shows enlarged over the whole screen (`getSingleBounds`).

    The cells of screen side s are bound to the quad-VU entries 428 + 4 s + i, with the names and
    colours 330 + 8 s + 2 i and 331 + 8 s + 2 i. The variant parameter of the side is 485 + s.

    Each cell's meter is fed once per display frame by a `QSDW_NeedleMeterFeed` from the source its
    entry names: the processor's own VU pipeline, the node reader of the cell, or a fall of its own
    while nothing is assigned. A stereo entry shows the louder channel in the quad variant and the
    screen's channel in a single one. The reference shift and the keep-maximum flag belong to the
    processor and the nodes manager, which apply them to the sources; the screen only shows them.

    A VU span shows one meter of a side enlarged on both screens: the second screen is built with the
    first as `spanSource` and shows the other channel of the first one's data, which the first one's
    frames read.

    Frames run while the screen is visible, and also while one of its cells is shown outside it (the
    screen view flies a cell between its places on the main view); each frame repaints the needles'
    sweeps only. A click on a cell of the quad variant enlarges it, a click on the enlarged cell
    returns to four (through the side's variant parameter, within the editor's busy period).

    The dBFS style has a "RESET TEXT VALUES" button that fades in while the pointer is near it and the
    text values are shown. The settings panel slides in from the left.

    Message thread only. */
class QSDW_VuScr final : public juce::Component,
                         public Dwis_ScreenInterface,
                         private juce::QsParamsManager::NonAutomatableParamListener,
                         private juce::ActionListener,
                         private juce::ComponentListener
{
public:
    class VU_CONTAINER;
    class VuScreen_SettingsPanel;

    static constexpr int numCells = 4;
    static constexpr int quadVariant = 4;

    /** The width every meter is laid out at; cells scale it to theirs. */
    static constexpr int meterWidth = 380;

    /** A click within this time of the previous accepted one (or of the screen's construction) is
        ignored, as are clicks while the editor's busy period runs. */
    static constexpr juce::uint32 clickGuardMs = 600;

    /** The reset button fades in and out over this time while the pointer is within this reach. */
    static constexpr int resetFadeMs = 250;
    static constexpr int resetReach = 70;

    /** side: whose quad-VU entries the cells show (0 left, 1 right; others are limited to those);
        style: NA 346 (taken to 0..3); variant: 0..3 one cell, anything else all four; channel: which
        channel of a stereo source a single cell shows (the side of the view that shows the screen);
        spanSource: the screen whose data a VU span's second screen shows, or null. */
    QSDW_VuScr (const QSDW_MeterContext& context, int side, int style, int variant, int channel,
                QSDW_VuScr* spanSource = nullptr);
    ~QSDW_VuScr() override;

    juce::Component& getScreenComponent() override { return *this; }
    void showSettingsPanel (bool show) override;
    juce::Component* getSettingsPanel() override;
    bool hasSettingsPanel() const override { return true; }

    //==============================================================================
    int getSide() const noexcept { return side; }
    int getStyle() const noexcept { return static_cast<int> (style); }
    VuMeterStyle getMeterStyle() const noexcept { return style; }
    int getVariant() const noexcept { return variant; }
    int getChannel() const noexcept { return channel; }
    int getVariantId() const noexcept { return variantId; }

    /** Whether this screen shows another screen's data (the second screen of a span). */
    bool sharesData() const noexcept { return spanned; }

    /** Whether the cells show one channel of a stereo source (a single variant). */
    bool isSingleShown() const noexcept { return singleShown; }

    /** The NA id of cell i's node entry on this screen's side. */
    int getEntryId (int i) const noexcept;

    /** Cell i, its meter and its feed; null where the variant builds no cell i. */
    VU_CONTAINER* getCell (int i) const noexcept;
    QSDW_AnalogMeterInterface* getMeter (int i) const noexcept;
    QSDW_NeedleMeterFeed* getFeed (int i) const noexcept;

    /** The place of cell i (limited to 0..3) among the four, in screen pixels; it depends on the
        style's face aspect. */
    juce::Rectangle<int> getCellBounds (int i) const noexcept;

    /** The place of an enlarged cell: the whole screen's width, the face aspect's height, centred. */
    juce::Rectangle<int> getSingleBounds() const noexcept { return singleBounds; }

    /** The two places of a cell on a screen of w × h pixels for a face aspect (height / width). */
    static juce::Rectangle<int> quadCellBoundsFor (int cell, int w, int h, float aspect) noexcept;
    static juce::Rectangle<int> singleCellBoundsFor (int w, int h, float aspect) noexcept;

    //==============================================================================
    /** Brings cell i (when built) and then the settings panel and the reset button to the front of
        their siblings; any other i brings only the last two. */
    void refreshMeters (int i);

    /** Repaints cell i (limited to 0..3), when built. */
    void repaintMeter (int i);

    /** Chooses each built cell's source from its node entry again; with v 0..3 the cells show the
        screen's channel of a stereo source, otherwise the louder one. */
    void selectVisibleMeter (int v);

    /** One frame, `dt` seconds after the previous one: every built meter is fed and repaints its
        needles' sweeps. */
    void advanceFrame (double dt);

    /** "RESET TEXT VALUES": the own VU engine, each cell's node reader and each meter drop their
        values to a new record's (needles -180 dB, readouts -181 dB). */
    void resetTextValues();

    bool isTakingFrames() const noexcept { return frameAttachment != nullptr; }

    /** The dBFS style's reset button; null for the other styles. */
    QSDW_ConvexButton* getResetButton() const noexcept { return resetButton.get(); }
    bool isResetButtonWanted() const noexcept { return resetButtonWanted; }

    VuScreen_SettingsPanel& getPanel() const noexcept { return *settingsPanel; }
    juce::QsVBlankComponentAnimator& getPanelAnimator() noexcept { return panelAnimator; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void paramChanged (int id, juce::var value) override;
    void actionListenerCallback (const juce::String& message) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;

    bool isBuilt (int i) const noexcept { return i >= firstCell && i < endCell; }
    void updateFrames();
    void onFrame();
    void fadeResetButton (bool in);
    void layOutCells();

    const QSDW_MeterContext context;
    Dwis_ParamsManager& paramsManager;
    Dwis_NodesManager& nodesManager;

    const int side;
    const VuMeterStyle style;
    const int variant;
    const int channel;
    const int variantId;
    const int firstCell, endCell;
    const bool spanned;
    bool singleShown;

    std::array<juce::Rectangle<int>, numCells> cellBounds;
    juce::Rectangle<int> singleBounds;

    // Meters first: the feeds and the cells that show them go before them.
    std::array<std::unique_ptr<QSDW_AnalogMeterInterface>, numCells> meters;
    std::array<std::unique_ptr<QSDW_NeedleMeterFeed>, numCells> feeds;
    std::array<std::unique_ptr<VU_CONTAINER>, numCells> cells;

    std::unique_ptr<QSDW_ConvexButton> resetButton;
    bool resetButtonWanted = false;
    bool showTextValues = true;

    juce::QsVBlankComponentAnimator panelAnimator;
    std::unique_ptr<VuScreen_SettingsPanel> settingsPanel;

    std::unique_ptr<juce::QsAnimationFrameSource::Attachment> frameAttachment;
    juce::uint32 lastFrameMs = 0;
    juce::uint32 lastClickMs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QSDW_VuScr)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_VuScr)
};
