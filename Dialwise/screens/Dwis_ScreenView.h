#pragma once

#include "Dialwise/link/Dwis_DelayedCalls.h"
#include "Dialwise/screens/DragAndDropTarget_Screen.h"
#include "Dialwise/screens/Dwis_MetersDock.h"
#include "Dialwise/screens/Dwis_ScreenHolder.h"
#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/Dwis_SideButton.h"
#include "Dialwise/widgets/Dwis_MeterTargetHolder.h"
#include "framework/params/QsParamsManager.h"
#include "shared/link/NodeEntry.h"

#include <array>
#include <memory>
#include <vector>

class QSDW_VuScr;
class Dwis_ScreenViewPair;
struct QSDW_MeterContext;
class Dwis_PluginInstance;
class Dwis_ScreenAnimator;

/** The editor's mirror of one 800 × 480 screen of the hardware unit (side 0 left, 1 right). It hosts
    the current device screen, a settings tab that slides in from the left edge while the pointer is
    near it, a dock that rises from the bottom edge, a close button in the top-left corner and a
    dimming overlay that follows the unit's brightness, and it takes meter-type tiles dropped onto
    it. The main view switches its screen type (`setScreenType`) and its VU layout
    (`applyVuVariant`). Everything it changes in the system it changes through NA parameters.

    A VU layout that goes back to four meters at once removes the enlarged meter's screen from the
    view at once but frees it only from the message loop: the change may come from one of that
    screen's own handlers (a click on the meter, a chip dragged into it), which then returns into a
    screen that still exists, out of sight and out of the view. Type changes come from the view's
    own parts (dock, close button, tiles) or its posted steps, never from inside a screen.

    Every delayed step of its own (the end of a click's block, the deferred VU style rebuild, the
    posted type selection, the freeing of removed screens) goes through delayed calls that the view
    owns, so none runs once the view is gone. The two steps of removing the channel of an enlarged
    VU meter (back to four meters, then the entry cleared) belong to the user's click rather than to
    the view: they go through calls that may outlive it and only need the params manager, which
    they check for first.

    While the VU layout changes with an animation, the meter that changes size flies on the main
    view that holds both screen views, so that a meter of one side can fly across to the other.

    Message thread only. */
class Dwis_ScreenView final : public DragAndDropTarget_Screen,
                              public Dwis_ScreenHolder,
                              public Dwis_MeterTargetHolder,
                              public juce::QsParamsManager::NonAutomatableParamListener,
                              public juce::ActionListener,
                              public juce::MultiTimer
{
public:
    enum ScreenSlot
    {
        mainSlot = 0,
        ownVuSlot = 1,
        spannedSlot = 2
    };

    /** Dock states: idle, revealing, hiding, opening, closing, reveal pending, close pending, hide
        pending. */
    enum DockState
    {
        dockIdle = 0,
        dockRevealing = 1,
        dockHiding = 2,
        dockOpening = 3,
        dockClosing = 4,
        dockRevealPending = 5,
        dockClosePending = 6,
        dockHidePending = 7
    };

    /** How long a click blocks dock tracking, in ms. */
    static constexpr int clickBlockMs = 1000;

    /** Delay of a VU style rebuild while an animation runs, in ms. */
    static constexpr int deferredStyleRebuildMs = 1000;

    /** Delay between returning a side to four VU meters and clearing a removed meter's entry, in ms. */
    static constexpr int deferredEntryClearMs = 700;

    /** delayedCalls: the view's own delayed steps; callsOutlivingTheView: the removal steps of an
        enlarged VU meter (by default the message loop's, which run whether or not the view exists). */
    Dwis_ScreenView (Dwis_PluginInstance& processor, int side, Dwis_ScreenAnimator& animator,
                     std::unique_ptr<Dwis_DelayedCalls> delayedCalls = Dwis_DelayedCalls::makeMessageThreadCalls(),
                     std::shared_ptr<Dwis_DelayedCalls> callsOutlivingTheView = nullptr);
    ~Dwis_ScreenView() override;

    int getSide() const noexcept { return side; }

    /** Shows the screen of a type: a type outside 1..17 empties the view, 13 changes nothing, 14 shows
        the quad VU screen (or one enlarged meter, by NA 485 + side). */
    void setScreenType (int type);

    /** Switches the VU layout between four meters (4) and one enlarged meter (0..3); which 0 is this
        side's own VU screen, 1 a meter of the other side spanned over this one. With animate the
        meter flies on the main view between its quad slot on its owner's screen and the full-size
        place on this one; further animated calls are ignored (and not recorded) until it lands. A
        view outside a main view records an animated change but shows nothing new. */
    void applyVuVariant (int variant, bool animate, bool proxy, int which);

    /** The description of an enlarged VU meter on a side: "mono" for an unassigned or mono entry,
        the side's channel ("L" left, "R" right) for a stereo one, "L" or "R" for one channel. */
    static juce::String describeVuCell (int side, const juce::NodeEntry& entry);

    /** The tile-drop rule: the screen type a tile of this kind bit and screen type selects here. */
    int screenTypeForTile (int kindBit, int tileScreenType) const;

    /** Slides the settings tab out of sight at once (settings panels call it when they close). */
    void hideSettingsTab() override;

    //==============================================================================
    // State the tests and the main view read.
    int getCurrentScreenType() const noexcept { return currentScreenType; }
    int getAppliedVuVariant (int which) const noexcept { return appliedVuVariant[which != 0 ? 1 : 0]; }
    Dwis_ScreenInterface* getScreen (ScreenSlot slot) const noexcept { return screens[static_cast<size_t> (slot)].get(); }
    bool isFlightPending() const noexcept { return pendingFlight != nullptr; }
    bool isDimmed() const noexcept { return dimmed; }
    juce::Colour getDimColour() const noexcept { return dimColour; }
    bool isInputBlocked() const noexcept { return inputBlocked; }
    bool isSettingsTabAvailable() const noexcept { return settingsTabAvailable; }
    int getDockState() const noexcept { return dockState; }
    bool isDockShown() const noexcept { return dockShown; }
    Dwis_SideButton& getSettingsTab() noexcept override { return settingsTab; }
    Dwis_MetersDock& getMetersDock() noexcept { return dockHolder.dock; }
    juce::Component& getDockHolder() noexcept { return dockHolder; }
    juce::Component& getMeterHolder() noexcept { return meterHolder; }

    /** Set by meter drop targets around their own hover handling; setting it ends a pending dock step. */
    void setDockTrackingSuspended (bool suspended) override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void paramChanged (int id, juce::var value) override;
    void actionListenerCallback (const juce::String& message) override;
    void timerCallback (int timerId) override;

private:
    class DockHolder final : public juce::Component
    {
    public:
        DockHolder (const juce::String& id, int side, Dwis_ParamsManager& params, Dwis_ScreenAnimator& animator);
        void resized() override;

        Dwis_SideButton tab { "dock", 3 };
        Dwis_MetersDock dock;
    };

    /** Holds the screens and their panels; squeezes its first child vertically to its own height. */
    class MeterHolder final : public juce::Component
    {
    public:
        explicit MeterHolder (const juce::String& id);
        void resized() override { squeezeFirstChild(); }
        void childrenChanged() override { squeezeFirstChild(); }

    private:
        void squeezeFirstChild();
    };

    void updateDimming();
    void trackPointer (juce::Point<int> position);
    void slideSettingsTab (bool show);
    void slideDock (juce::Rectangle<int> from, juce::Rectangle<int> to);
    void onDockTabClicked();
    void onSettingsTabClicked();
    void onTileDropped (const DragDropEntry_Meter& record);
    void onCloseButtonClicked();
    void setBottomBandFlags (bool inBand);

    void installScreen (ScreenSlot slot, bool visible);
    void attachSettingsPanel (Dwis_ScreenInterface& screen);
    void removeScreen (ScreenSlot slot, bool freeFromMessageLoop = false);
    void retireScreen (std::unique_ptr<Dwis_ScreenInterface> screen);
    void freeRetiredScreens();
    void updateSettingsTab (Dwis_ScreenInterface* topmost);
    Dwis_ScreenInterface* topmostScreen() const;
    QSDW_VuScr* vuScreenIn (ScreenSlot slot) const;
    QSDW_VuScr& createVuScreen (ScreenSlot slot, int screenSide, int variant, QSDW_VuScr* spanSource = nullptr);
    QSDW_VuScr* ownVuScreenOfOtherSide() const;
    int currentVuStyle() const;
    void installRemovalHook (QSDW_VuScr& screen, int variant);
    void rebuildVuScreensForStyle (int style);
    void applyVuVariantAnimated (int variant, int which, bool proxy);
    void applyVuVariantAtOnce (int variant, int which);
    Dwis_ScreenViewPair* findMainView() const;
    juce::Point<int> screenPositionOnMainView (Dwis_ScreenViewPair& mainView, int screenSide) const;
    void flyCell (juce::Component& cell, int slotIndex, float alpha, juce::Rectangle<int> from, juce::Rectangle<int> to,
                  int kind, bool proxy);
    void refreshVuCellHover();
    void onFlyingCellAnimationEnd (const juce::String& message);
    void setScreensInputBlocked (bool blocked);

    Dwis_PluginInstance& processor;
    std::unique_ptr<QSDW_MeterContext> screenContext; // what the screens take; its colour picker is the editor's holding the view
    std::unique_ptr<Dwis_DelayedCalls> delayed;
    std::shared_ptr<Dwis_DelayedCalls> outlivingCalls;

    const juce::String letter;
    const juce::String settingsTabId, dockHolderId, meterHolderId, flyingCellId;

    int currentScreenType = 0;
    std::array<int, 2> appliedVuVariant { 4, 4 };

    DockHolder dockHolder;
    Dwis_SideButton settingsTab { "settings", 0 };
    MeterHolder meterHolder;
    std::array<std::unique_ptr<Dwis_ScreenInterface>, 3> screens;
    std::vector<std::unique_ptr<Dwis_ScreenInterface>> retiredScreens; // removed, to be freed from the message loop

    // The VU screen whose meter is in flight (none when idle) and the variant it flies to.
    QSDW_VuScr* pendingFlight = nullptr;
    int pendingVariant = 4;

    bool settingsTabAvailable = false;
    bool settingsTabShown = false;
    bool dockShown = false;
    bool dimmed = false;
    bool inputBlocked = false;
    bool dockTrackingSuspended = false;
    int clickBlockCount = 0; // identifies the latest click, whose unblock alone applies

    juce::Rectangle<int> settingsStrip, bottomBand32, bottomBand16, dockOpen, dockHidden, dockPeek;
    int dockState = dockIdle;
    juce::Colour dimColour { juce::Colours::transparentBlack };
    int dockDelayMs = 500;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_ScreenView)
};
