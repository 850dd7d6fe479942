/*
 * Runs one side's screen view: slides the dock and the settings tab after the pointer, darkens the
 * picture to the set brightness, and turns dropped tiles and parameter changes into screen types.
 * Pointer events set `dockState` and start timer 0; `timerCallback` then starts the slide, and the
 * animator's end message in `actionListenerCallback` shows, hides or enables the parts and returns
 * the state to idle. `dockState` picks the path in both callbacks and in `slideDock`, so it must
 * be set before a slide starts. After a click `inputBlocked` keeps pointer moves from changing the
 * dock for a while.
 */
#include "Dialwise/screens/Dwis_ScreenView.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/screens/Dwis_ColourPickerHost.h"
#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"

#include <cmath>

namespace
{
constexpr int isConnectedId = 0;
constexpr int brightnessId = 18;
// The side is added to this ID: 489 is the left variant, 490 the right one.
constexpr int lufsVariantLeftId = 489;
constexpr int poweredByDcId = 508;

int intOf (const juce::var& v) { return juce::QsParamsManager::naValueAsInt (v); }

// Ties go to the even neighbour in the default rounding mode: 127.5 gives 128, 126.5 gives 126.
int roundHalfEven (double value) { return static_cast<int> (std::nearbyint (value)); }

/** Calls on the message loop that belong to no one: each runs whether or not the object that asked
    for it still exists, so it must check what it touches. */
class UnownedMessageLoopCalls final : public Dwis_DelayedCalls
{
public:
    void callAfter (int delayMs, std::function<void()> fn) override
    {
        // A delay of 0 becomes 1 ms; the function runs from a later turn of the message loop, not
        // from inside this call.
        juce::Timer::callAfterDelay (juce::jmax (1, delayMs), std::move (fn));
    }
};
} // namespace

//==============================================================================
Dwis_ScreenView::DockHolder::DockHolder (const juce::String& id, int side, Dwis_ParamsManager& params, Dwis_ScreenAnimator& animator)
    : dock (params, animator, side)
{
    setComponentID (id);
    // The tab takes no click until a reveal slide has ended; `actionListenerCallback` enables it
    // then.
    tab.setEnabled (false);
    addAndMakeVisible (dock);
    addAndMakeVisible (tab);
}

void Dwis_ScreenView::DockHolder::resized()
{
    // The tab covers the top 32 pixels, which are all that shows while the dock peeks. The dock
    // starts at 30, two pixels under the tab, and the tab is in front because it was added last.
    tab.setBounds ((getWidth() - 160) / 2, 0, 160, 32);
    dock.setBounds (0, 30, getWidth(), getHeight() - 32);
}

Dwis_ScreenView::MeterHolder::MeterHolder (const juce::String& id)
{
    setComponentID (id);
    // The holder itself lets the mouse through, while the screens inside it still receive it.
    setInterceptsMouseClicks (false, true);
}

void Dwis_ScreenView::MeterHolder::squeezeFirstChild()
{
    // Squeezes the screen to the holder's height instead of cropping it: a holder 348 pixels high
    // gives a vertical scale of 348 / 480 = 0.725. An empty holder is skipped, since a zero scale
    // could not be inverted.
    if (getWidth() > 0 && getHeight() > 0 && getNumChildComponents() > 0)
        getChildComponent (0)->setTransform (juce::AffineTransform::scale (1.0f, static_cast<float> (getHeight()) / 480.0f));
}

//==============================================================================
Dwis_ScreenView::Dwis_ScreenView (Dwis_PluginInstance& processorToUse, int sideToUse, Dwis_ScreenAnimator& animator,
                                  std::unique_ptr<Dwis_DelayedCalls> delayedCalls,
                                  std::shared_ptr<Dwis_DelayedCalls> callsOutlivingTheView)
    : DragAndDropTarget_Screen (processorToUse.getDwisParamsManager(), sideToUse, animator),
      processor (processorToUse),
      screenContext (std::make_unique<QSDW_MeterContext> (QSDW_MeterContext::of (processorToUse, animator, [this] (DwisColourPicker::ColourSwatchButton& chip, DwisColourPicker::Listener& listener, std::uint32_t colour)
      {
          // The editor is found when the picker is wanted: a view outside an editor opens none.
          if (auto* host = findParentComponentOfClass<Dwis_ColourPickerHost>())
              host->openColourPicker (&chip, &listener, colour);
      }))),
      delayed (delayedCalls != nullptr ? std::move (delayedCalls) : Dwis_DelayedCalls::makeMessageThreadCalls()),
      outlivingCalls (callsOutlivingTheView != nullptr ? std::move (callsOutlivingTheView)
                                                       : std::make_shared<UnownedMessageLoopCalls>()),
      letter (side == 0 ? "L" : "R"),
      settingsTabId ("SetBut-" + letter),
      dockHolderId ("M-DOCK-" + letter),
      meterHolderId ("M-HOLDER-" + letter),
      flyingCellId (side == 0 ? "VU-SCR-L" : "VU-SCR-R"),
      dockHolder (dockHolderId, side, paramsManager, screenAnimator),
      meterHolder (meterHolderId)
{
    // Added without being made visible: the dock appears only when `timerCallback` starts a
    // reveal.
    addChildComponent (dockHolder);
    dockHolder.setAlwaysOnTop (true);
    // Listening to the nested children too keeps the pointer tracked while it is over the dock.
    // Those events come in the child's coordinates, which is why the mouse handlers convert them
    // to the view's.
    dockHolder.addMouseListener (this, true);

    // The animator's messages end in this ID, and `actionListenerCallback` finds the tab by it.
    // The side letter in it keeps the left and right views from acting on each other's messages.
    settingsTab.setComponentID (settingsTabId);
    settingsTab.addMouseListener (this, true);

    addAndMakeVisible (meterHolder);

    dockHolder.tab.onClick = [this] { onDockTabClicked(); };
    settingsTab.onClick = [this] { onSettingsTabClicked(); };
    onMeterTileDropped = [this] (const DragDropEntry_Meter& record) { onTileDropped (record); };
    onCloseClicked = [this] { onCloseButtonClicked(); };

    paramsManager.addNaListener (this, correlationVariantId, false);
    paramsManager.addNaListener (this, DwisNa::vuStyle, false);
    paramsManager.addNaListener (this, brightnessId, false);
    paramsManager.addNaListener (this, isConnectedId, true);
    paramsManager.addNaListener (this, poweredByDcId, true);

    // Nothing behind the view is drawn, so the view and its children must cover every pixel.
    setOpaque (true);
}

Dwis_ScreenView::~Dwis_ScreenView()
{
    paramsManager.removeNaListener (this, correlationVariantId);
    paramsManager.removeNaListener (this, DwisNa::vuStyle);
    paramsManager.removeNaListener (this, brightnessId);
    paramsManager.removeNaListener (this, isConnectedId);
    paramsManager.removeNaListener (this, poweredByDcId);

    // Timers and delayed calls stop before any screen goes: their callbacks use the view through a
    // bare `this` and would otherwise reach screens already destroyed.
    stopTimer (0);
    delayed.reset();

    // A flying cell may live on the main view; it goes with its screen, and its animation with it.
    pendingFlight = nullptr;

    retiredScreens.clear();

    // The screens go here, the main one last, while the screen context still exists; members are
    // destroyed only after this body.
    for (auto slot : { spannedSlot, ownVuSlot, mainSlot })
        screens[static_cast<size_t> (slot)].reset();

    dockHolder.removeMouseListener (this);
    settingsTab.removeMouseListener (this);
}

//==============================================================================
void Dwis_ScreenView::updateDimming()
{
    // The three parameters are read afresh on each call, so it does not matter which one changed.
    // While connected without DC power, brightness counts as at most 40: a setting of 80 gives n =
    // 0.4.
    const auto connected = static_cast<bool> (paramsManager.getNaValue (isConnectedId));
    const auto dc = static_cast<bool> (paramsManager.getNaValue (poweredByDcId));
    const auto limit = connected && ! dc ? 40.0 : 100.0;
    const auto b = juce::jlimit (0.0, limit, static_cast<double> (paramsManager.getNaValue (brightnessId)));
    auto n = b / 100.0;

    // Brightness up to 0.3 counts as fully dark.
    if (n <= 0.003)
        n = 0.0;

    // The margin below 1 keeps a rounding error at full brightness from switching the overlay on.
    dimmed = n < 0.9999;

    if (dimmed)
    {
        // The overlay is at most half black, so the screen stays readable at brightness 0: n = 0.5
        // gives alpha 0.25 and byte 64, n = 0 gives alpha 0.5 and byte 128.
        const auto alpha = juce::jlimit (0.0, 1.0, 0.5 - 0.5 * n);
        const auto byte = alpha <= 0.0 ? 0 : (alpha >= 1.0 ? 255 : roundHalfEven (alpha * 255.0));
        dimColour = juce::Colour (static_cast<juce::uint8> (0), 0, 0, static_cast<juce::uint8> (byte));
    }
    else
    {
        dimColour = juce::Colours::transparentBlack;
    }

    repaint();
}

void Dwis_ScreenView::paintOverChildren (juce::Graphics& g)
{
    // The base paints first, so the dimming also darkens what it draws over the children.
    DragAndDropTarget_Screen::paintOverChildren (g);

    if (dimmed)
        g.fillAll (dimColour);
}

void Dwis_ScreenView::resized()
{
    DragAndDropTarget_Screen::resized();

    const auto w = getWidth(), h = getHeight();
    // The tab rests one pixel beyond the left edge, the same place `slideSettingsTab` moves it to
    // when hiding.
    settingsTab.setBounds (-33, (h - 200) / 2, 32, 200);
    settingsStrip = { 0, 0, 32, h };
    bottomBand32 = { 0, h - 32, w, 32 };
    bottomBand16 = { 0, h - 16, w, 16 };
    // The three dock positions differ only in y. In a view 480 pixels high they are 348 (open, all
    // 132 pixels showing), 480 (hidden) and 448 (peek, 32 pixels showing).
    // `actionListenerCallback` compares bounds with them exactly, so slides must end on these very
    // rectangles.
    dockOpen = { 0, h - 132, w, 132 };
    dockHidden = { 0, h, w, 132 };
    dockPeek = { 0, h - 32, w, 132 };
    meterHolder.setBounds (0, 0, w, h);
    dockHolder.setBounds (0, h + 1, w, 132);
    repaint();
}

//==============================================================================
void Dwis_ScreenView::setBottomBandFlags (bool inBand)
{
    // Slots can be empty. Every screen held gets the flag, not just the topmost one.
    for (auto& screen : screens)
        if (screen != nullptr)
            screen->setInBottomBand (inBand);
}

void Dwis_ScreenView::slideSettingsTab (bool show)
{
    // Set before the animation starts, because `actionListenerCallback` reads it to tell a showing
    // slide from a hiding one.
    settingsTabShown = show;
    auto duration = 250;

    if (screenAnimator.isAnimating (&settingsTab))
    {
        // A slide that is turned round takes as long as the interrupted one had run: cut off after
        // 100 ms, the way back also takes 100 ms. The time must be read before the animation is
        // cancelled.
        duration = screenAnimator.getElapsedMs (&settingsTab);
        screenAnimator.cancelAnimation (&settingsTab);
    }

    const auto target = settingsTab.getBounds().withX (show ? 0 : -(settingsTab.getWidth() + 1));

    if (duration > 0)
        screenAnimator.animateComponent (&settingsTab, target, 1.0f, duration, false, 0.0, 0.0, 0.0f, true);
    else
        settingsTab.setBounds (target);
}

void Dwis_ScreenView::trackPointer (juce::Point<int> position)
{
    // While the tab is toggled on, its panel is open and the tab stays put wherever the pointer
    // goes.
    if (settingsTabAvailable && ! settingsTab.getToggleState())
    {
        const auto inStrip = settingsStrip.contains (position);

        if (inStrip && ! settingsTabShown)
            slideSettingsTab (true);
        else if (! inStrip && settingsTabShown)
            slideSettingsTab (false);
    }

    if (! inputBlocked && ! dockTrackingSuspended)
    {
        if (bottomBand32.contains (position))
        {
            // The state test keeps each further mouse move from restarting the delay, so the dock
            // appears `dockDelayMs` after the pointer entered the band, even if it keeps moving.
            if (! dockShown && dockState != dockRevealPending)
            {
                dockState = dockRevealPending;
                startTimer (0, dockDelayMs);
            }
            else if (dockShown && isTimerRunning (0))
            {
                // The pointer came back before the delay ran out, so the dock stays.
                dockState = dockIdle;
                stopTimer (0);
            }

            setBottomBandFlags (bottomBand16.contains (position));
        }
        else
        {
            if (isTimerRunning (0) && dockState == dockRevealPending)
            {
                stopTimer (0);
                dockState = dockIdle;
            }
            else if (dockShown && dockState == dockIdle && ! dockHolder.tab.getToggleState())
            {
                dockState = dockHidePending;
                startTimer (0, dockDelayMs);
            }

            setBottomBandFlags (false);
        }
    }

    repaint();
}

void Dwis_ScreenView::mouseEnter (const juce::MouseEvent& e)
{
    DragAndDropTarget_Screen::mouseEnter (e);
    trackPointer (e.getEventRelativeTo (this).getPosition());
}

void Dwis_ScreenView::mouseMove (const juce::MouseEvent& e)
{
    DragAndDropTarget_Screen::mouseMove (e);
    trackPointer (e.getEventRelativeTo (this).getPosition());
}

void Dwis_ScreenView::mouseExit (const juce::MouseEvent& e)
{
    DragAndDropTarget_Screen::mouseExit (e);

    // The pointer is in an area of the view only while it is over the view or its parts: the exit's
    // position cannot tell a part from a menu or a window lying over the view, which takes the
    // pointer off the view wherever it is; the view hears nothing when the pointer later leaves that.
    const auto overView = isMouseOver (true);
    // The event may come from a child, so its position is converted before it is compared with the
    // view's areas.
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto in = [overView, position] (juce::Rectangle<int> area) { return overView && area.contains (position); };
    const auto inside = in (getLocalBounds());
    setBottomBandFlags (in (bottomBand16));

    if (settingsTabAvailable && ! settingsTab.getToggleState() && settingsTabShown && ! in (settingsStrip))
        slideSettingsTab (false);

    if (! dockTrackingSuspended)
    {
        // Deliberately empty: during the block after a click, an exit that leaves the pointer over
        // the view changes nothing in the dock, and the branches below must not run.
        if (inputBlocked && inside)
        {
        }
        else if (dockHolder.tab.getToggleState() && ! inside && ! isTimerRunning (0) && dockState != dockOpening)
        {
            // An open dock waits 750 ms once the pointer is off the view. The timer then toggles
            // the tab off, which closes the dock by the same route as a click.
            dockState = dockClosePending;
            startTimer (0, 750);
        }
        else if (dockShown && dockState != dockClosing && dockState != dockHidePending && ! in (bottomBand32))
        {
            dockState = dockHidePending;
            startTimer (0, dockDelayMs);
        }
        else if (isTimerRunning (0) && dockState == dockRevealPending)
        {
            stopTimer (0);
            dockState = dockIdle;
        }
    }

    repaint();
}

// Clicks on the dock and the settings tab arrive here as well, since the view listens to both. A
// pending reveal or hide is dropped, so the dock does not move under a click.
void Dwis_ScreenView::mouseDown (const juce::MouseEvent&)
{
    inputBlocked = true;

    if (isTimerRunning (0))
    {
        stopTimer (0);
        dockState = dockIdle;
    }

    // A later click starts its own full block.
    const auto click = ++clickBlockCount;
    // If click 2 comes during the block of click 1, the first call finds the count at 2 and does
    // nothing; the second call lifts the block.
    delayed->callAfter (clickBlockMs, [this, click]
    {
        if (click == clickBlockCount)
            inputBlocked = false;
    });
}

void Dwis_ScreenView::setDockTrackingSuspended (bool suspended)
{
    dockTrackingSuspended = suspended;

    // Drops a waiting reveal or hide; a slide that is already running is not cancelled here.
    if (suspended)
    {
        stopTimer (0);
        dockState = dockIdle;
    }
}

void Dwis_ScreenView::timerCallback (int timerId)
{
    if (timerId != 0)
        return;

    // JUCE timers repeat, so the timer is stopped first to make each start fire once.
    stopTimer (0);

    if (dockState == dockRevealPending)
    {
        // The flag changes as the slide begins, not when it ends, so that `trackPointer` already
        // treats the dock as shown.
        dockShown = true;
        dockState = dockRevealing;
        dockHolder.setVisible (true);
        slideDock (dockHidden, dockPeek);
    }
    else if (dockState == dockHidePending)
    {
        dockShown = false;
        dockState = dockHiding;
        slideDock (dockPeek, dockHidden);
    }
    else
    {
        // The close delay after an exit ends here. The synchronous notification also counts as a
        // click, so it calls `onDockTabClicked`, which sees the tab off and starts the closing
        // slide.
        dockHolder.tab.setToggleState (false, juce::sendNotificationSync);
    }
}

void Dwis_ScreenView::onDockTabClicked()
{
    if (dockHolder.tab.getToggleState())
    {
        // `slideDock` chooses its path and speeds by the state, so the state comes first.
        dockState = dockOpening;
        slideDock (dockPeek, dockOpen);
    }
    else
    {
        dockState = dockClosing;
        slideDock (dockOpen, dockPeek);
    }
}

void Dwis_ScreenView::slideDock (juce::Rectangle<int> from, juce::Rectangle<int> to)
{
    auto* holder = &meterHolder;
    auto* dock = &dockHolder;
    // Types 4 and 9 shrink whenever the dock moves, even for a peek. For the others the peeking
    // dock lies over the screen, and only opening or closing resizes the holder.
    const auto squeezedTypes = currentScreenType == 4 || currentScreenType == 9;
    const auto span = static_cast<double> (from.getY() - to.getY());

    // A running move's remaining share of the full slide sets the new one's duration.
    const auto durationOf = [this, span] (juce::Component* c, int remainingFrom, int remainingTo)
    {
        if (! screenAnimator.isAnimating (c))
            return 250;

        screenAnimator.cancelAnimation (c);
        // Both differences have the same sign, so the share is positive either way. Opening from
        // 448 to 348 and caught at 398, the dock has 50 of 100 pixels left and gets 125 ms.
        return span != 0.0 ? roundHalfEven (static_cast<double> (remainingFrom - remainingTo) / span * 250.0) : 0;
    };

    const auto move = [this] (juce::Component* c, juce::Rectangle<int> target, int duration, double startSpeed, double endSpeed)
    {
        if (duration > 0)
            screenAnimator.animateComponent (c, target, 1.0f, duration, false, startSpeed, endSpeed, 0.0f, true);
    };

    if (squeezedTypes || dockState == dockOpening || dockState == dockClosing)
    {
        // An open dock leaves a squeezed type 348 pixels of height, ending at the dock's top edge.
        // Other types get 380 and run on behind the tab strip; with the dock at peek they are back
        // to 480.
        const auto offset = squeezedTypes ? 0 : 32;
        const auto holderTarget = juce::Rectangle<int> (0, 0, 800, to.getY() + offset);
        // The current bounds are read as an argument, so before `durationOf` cancels the move they
        // belong to.
        const auto holderDuration = durationOf (holder, screenAnimator.isAnimating (holder)
                                                            ? screenAnimator.getCurrentBounds (holder).getHeight() : 0,
                                                to.getY() + offset);
        const auto dockDuration = durationOf (dock, screenAnimator.isAnimating (dock)
                                                        ? screenAnimator.getCurrentBounds (dock).getY() : 0,
                                              to.getY());

        // A reveal ends and an opening starts at speed 1, and so do a closing and the hide that
        // may follow it, so two slides in a row pass through the peek position without a stop.
        auto startSpeed = 0.0, endSpeed = 0.0;

        if (dockState == dockRevealing || dockState == dockClosing)
            endSpeed = 1.0;
        else if (dockState == dockHiding || dockState == dockOpening)
            startSpeed = 1.0;

        move (holder, holderTarget, holderDuration, startSpeed, endSpeed);
        move (dock, to, dockDuration, startSpeed, endSpeed);
        return;
    }

    // Here the screen keeps its size and only the dock moves.
    if (dockState == dockRevealing || dockState == dockHiding)
    {
        auto duration = 250;

        if (screenAnimator.isAnimating (dock))
        {
            duration = screenAnimator.getElapsedMs (dock);
            screenAnimator.cancelAnimation (dock);
        }

        move (dock, to, duration, 0.0, 0.0);
    }
}

//==============================================================================
void Dwis_ScreenView::onTileDropped (const DragDropEntry_Meter& record)
{
    const auto target = screenTypeForTile (record.meterKind, record.screenType);

    // A tile of the type already saved for this side changes nothing.
    if (target != paramsManager.getSavedMeterType (side))
        paramsManager.addScreenMeterType (side, target);
}

int Dwis_ScreenView::screenTypeForTile (int kindBit, int tileScreenType) const
{
    switch (kindBit)
    {
        case 1: return tileScreenType;
        case 2: return 3;
        case 4: return 4;
        case 16:
        {
            const auto variant = intOf (paramsManager.getNaValue (lufsVariantLeftId + side));
            // Variants 1 to 3 give types 6 to 8; 0 and any other value give 5.
            return variant >= 1 && variant <= 3 ? 5 + variant : 5;
        }
        case 32: return 9;
        case 64:
        case 128:
        case 256:
        {
            // No side is added to the ID: both sides share one variant. All three tile kinds
            // follow it, whichever of them was dropped.
            const auto variant = intOf (paramsManager.getNaValue (correlationVariantId));
            return variant == 1 ? 11 : (variant == 2 ? 12 : 10);
        }
        case 512:
        {
            const auto variant = intOf (paramsManager.getNaValue (vuVariantId));
            // A variant from 0 to 3 means a single meter, type 13; any other value means the quad
            // screen, type 14.
            return variant >= 0 && variant <= 3 ? 13 : 14;
        }
        case 1024: return 15;
        default: return 0;
    }
}

void Dwis_ScreenView::onCloseButtonClicked()
{
    if (screenAnimator.isBusy())
        return;

    const auto owner = intOf (paramsManager.getNaValue (DwisNa::spanOwner));

    // -1 means that no VU span is on, so the button simply removes this side's type.
    if (owner == -1)
    {
        paramsManager.removeScreenMeterType (side, paramsManager.getSavedMeterType (side));
        return;
    }

    // During a span no type is removed. The owner's parameter is written, whichever side was
    // clicked: 485 for owner 0, 486 for owner 1. The clamp keeps an unexpected owner from reaching
    // another ID.
    screenAnimator.startBusyPeriod ([] {});
    paramsManager.setNaParam (nullptr, 485 + juce::jlimit (0, 1, owner), juce::var (4));
}

void Dwis_ScreenView::onSettingsTabClicked()
{
    if (auto* screen = topmostScreen())
        screen->showSettingsPanel (settingsTab.getToggleState());
}

void Dwis_ScreenView::hideSettingsTab()
{
    // Cancelled first, or a running slide would go on moving the tab after it has been placed. The
    // toggle state is left to the caller.
    screenAnimator.cancelAnimation (&settingsTab);
    settingsTab.setVisible (false);
    settingsTab.setBounds (settingsTab.getBounds().withX (-(settingsTab.getWidth() + 1)));
}

//==============================================================================
void Dwis_ScreenView::paramChanged (int id, juce::var value)
{
    if (id == isConnectedId || id == brightnessId || id == poweredByDcId)
    {
        updateDimming();
        return;
    }

    if (id == DwisNa::vuStyle)
    {
        const auto style = intOf (value);

        // Rebuilding replaces screens, so it waits while animations run. The call keeps the style
        // it was given rather than reading it again.
        if (screenAnimator.hasRunningAnimations())
            delayed->callAfter (deferredStyleRebuildMs, [this, style] { rebuildVuScreensForStyle (style); });
        else
            rebuildVuScreensForStyle (style);

        return;
    }

    if (id == correlationVariantId)
    {
        // An open settings panel is closed with its tab: toggling the tab off with a notification
        // runs `onSettingsTabClicked`, which slides the panel out.
        if (settingsTab.getToggleState())
        {
            hideSettingsTab();
            settingsTab.setToggleState (false, juce::sendNotificationSync);
        }

        const auto saved = paramsManager.getSavedMeterType (side);
        const auto variant = intOf (value);

        // Only a side that has a correlation type saved follows the variant: with type 10 saved
        // and shown, variant 2 leads to type 12.
        if (saved >= 10 && saved <= 12 && variant >= 0 && variant <= 2 && 10 + variant != currentScreenType)
        {
            // Looked at again when it runs: a state being loaded brings the type with the variant, and
            // the type it shows then is the one the variant goes with.
            delayed->callAfter (0, [this]
            {
                const auto current = paramsManager.getSavedMeterType (side);
                const auto wanted = 10 + intOf (paramsManager.getNaValue (correlationVariantId));

                if (current >= 10 && current <= 12 && wanted >= 10 && wanted <= 12 && wanted != current)
                    paramsManager.selectScreenMeterType (side, wanted);
            });
        }
    }
}

//==============================================================================
void Dwis_ScreenView::actionListenerCallback (const juce::String& message)
{
    const auto kind = juce::QsVBlankComponentAnimator::getAnimatorMessageKind (message);
    const auto isStart = kind == juce::QsVBlankComponentAnimator::animStart;
    const auto isEnd = kind == juce::QsVBlankComponentAnimator::animEnd;

    if (message.endsWith (": " + settingsTabId))
    {
        // Any message about a tab that is no longer available just hides it, so a late slide
        // cannot bring it back.
        if (! settingsTabAvailable)
        {
            settingsTab.setVisible (false);
            return;
        }

        if (isStart)
        {
            // A tab coming in is visible from the start but enabled only at the end; one going out
            // is disabled at the start and hidden at the end. So it takes no click on the move.
            if (settingsTabShown)
                settingsTab.setVisible (true);
            else
                settingsTab.setEnabled (false);
        }
        else if (isEnd)
        {
            if (settingsTabShown)
                settingsTab.setEnabled (true);
            else
                settingsTab.setVisible (false);
        }

        return;
    }

    if (message.endsWith (": " + dockHolderId))
    {
        if (isStart)
        {
            // Disabled during every slide, so a click cannot toggle the dock halfway.
            dockHolder.tab.setEnabled (false);
            return;
        }

        if (! isEnd)
            return;

        if (dockHolder.getBounds() == dockHidden)
            dockShown = false;

        // The dock has just closed to its peek position. If the pointer is no longer on the view,
        // no mouse event will come to hide the dock, so the second slide starts here.
        if (! dockHolder.tab.getToggleState() && dockHolder.getBounds() == dockPeek && dockState == dockClosing)
        {
            auto pointerStaysOver = false;

            for (auto& source : juce::Desktop::getInstance().getMouseSources())
                if (source.getComponentUnderMouse() == this && (source.isDragging() || ! source.isTouch()))
                    pointerStaysOver = true;

            if (! pointerStaysOver)
            {
                dockShown = false;
                dockState = dockHiding;
                slideDock (dockPeek, dockHidden);
                // Returns with `dockHiding` set, because the state must not become idle before the
                // second slide ends.
                return;
            }
        }

        if (dockShown)
            dockHolder.tab.setEnabled (true);
        else
            dockHolder.setVisible (false);

        dockState = dockIdle;
        return;
    }

    if (message.endsWith (": " + meterHolderId))
        return;

    // Messages that match none of the three IDs are passed on whole.
    onFlyingCellAnimationEnd (message);
}

//==============================================================================
Dwis_ScreenView* findParentScreenView (juce::Component* component)
{
    // The search starts at the parent, so a view passed in does not find itself; a null component
    // gives null.
    for (auto* c = component != nullptr ? component->getParentComponent() : nullptr; c != nullptr; c = c->getParentComponent())
        if (auto* view = dynamic_cast<Dwis_ScreenView*> (c))
            return view;

    return nullptr;
}
