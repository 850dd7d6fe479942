// The half of the screen view that decides which screen it shows: switching types, the VU screen's
// moves between four meters and one enlarged meter, and the span of the other side's meter.

#include "Dialwise/screens/Dwis_ScreenView.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Dwis_NodesManager.h"
#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/screens/Dwis_ScreenViewPair.h"
#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/screens/QSDW_VuScrCell.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "Dialwise/widgets/QSDW_NeedleMeters.h"

namespace
{
constexpr int vuVariantLeftId = 485;

// A meter flies between its quad slot and the full-size place in half a second; a screen hidden for
// a span's return fades back in as long.
constexpr int flightMs = 500;
constexpr int fadeInMs = 500;

// The meter's path bends by this share of the distance it travels.
constexpr float flightCurvature = 1.25f;

int naValueToInt (const juce::var& v) { return juce::QsParamsManager::naValueAsInt (v); }

bool isSingle (int variant) noexcept { return variant >= 0 && variant <= 3; }

juce::String sideLetter (int side) { return side == 0 ? "L" : "R"; }
} // namespace

//==============================================================================
juce::String Dwis_ScreenView::describeVuCell (int side, const juce::NodeEntry& entry)
{
    if (entry.instanceId == 0 || entry.channelMode == juce::NodeEntry::mono)
        return "mono";

    if (entry.channelMode == juce::NodeEntry::stereo)
        return side == 0 ? "L" : "R";

    return entry.channelMode == juce::NodeEntry::leftChannel ? "L" : "R";
}

QSDW_VuScr* Dwis_ScreenView::vuScreenIn (ScreenSlot slot) const
{
    return dynamic_cast<QSDW_VuScr*> (screens[static_cast<size_t> (slot)].get());
}

QSDW_VuScr* Dwis_ScreenView::ownVuScreenOfOtherSide() const
{
    auto* mainView = findMainView();
    return mainView != nullptr ? dynamic_cast<QSDW_VuScr*> (mainView->getScreenView (1 - side).getScreen (ownVuSlot)) : nullptr;
}

int Dwis_ScreenView::currentVuStyle() const
{
    // NA 346 comes from states and the unit: a value no style has shows as the nearest one.
    return static_cast<int> (vuMeterStyleOf (naValueToInt (paramsManager.getNaValue (DwisNa::vuStyle))));
}

//==============================================================================
void Dwis_ScreenView::installScreen (ScreenSlot slot, bool visible)
{
    auto* screen = screens[static_cast<size_t> (slot)].get();

    if (screen == nullptr)
        return;

    auto& c = screen->getScreenComponent();
    c.setBounds (0, 0, 800, 480);
    c.setOpaque (true);
    meterHolder.addChildComponent (c);
    c.addMouseListener (this, true);
    c.setVisible (visible);
    c.setAlwaysOnTop (false);
    c.setAlwaysOnTop (true);
    dockHolder.setAlwaysOnTop (false);
    dockHolder.setAlwaysOnTop (true);

    if (slot != mainSlot)
        if (auto* vu = vuScreenIn (slot))
            if (auto* cell = vu->getCell (juce::jlimit (0, 3, vu->getVariant())); cell != nullptr && cell->getParentComponent() == vu)
                cell->setBounds (vu->getSingleBounds());
}

void Dwis_ScreenView::attachSettingsPanel (Dwis_ScreenInterface& screen)
{
    if (auto* panel = screen.getSettingsPanel())
    {
        meterHolder.addAndMakeVisible (panel);
        panel->toFront (false);
    }
}

void Dwis_ScreenView::removeScreen (ScreenSlot slot, bool freeFromMessageLoop)
{
    auto& owned = screens[static_cast<size_t> (slot)];

    if (owned == nullptr)
        return;

    // The flight of its meter ends with it (the meter goes with its screen, wherever it flies).
    if (pendingFlight != nullptr && static_cast<Dwis_ScreenInterface*> (pendingFlight) == owned.get())
    {
        pendingFlight = nullptr;
        setScreensInputBlocked (false);
    }

    auto& c = owned->getScreenComponent();
    c.setVisible (false);
    c.removeMouseListener (this);

    if (auto* parent = c.getParentComponent())
        parent->removeChildComponent (&c);

    if (auto* panel = owned->getSettingsPanel())
        meterHolder.removeChildComponent (panel);

    updateSettingsTab (nullptr);

    if (freeFromMessageLoop)
        retireScreen (std::move (owned));
    else
        owned.reset();
}

void Dwis_ScreenView::retireScreen (std::unique_ptr<Dwis_ScreenInterface> screen)
{
    // A meter of it that flies on the main view leaves with it; its flight ends without an "AnimEnd"
    // that a later flight of this side could take for its own.
    if (auto* vu = dynamic_cast<QSDW_VuScr*> (screen.get()))
    {
        for (int i = 0; i < QSDW_VuScr::numCells; ++i)
        {
            if (auto* cell = vu->getCell (i); cell != nullptr && cell->getParentComponent() != vu)
            {
                screenAnimator.cancelAnimation (cell);

                if (auto* parent = cell->getParentComponent())
                    parent->removeChildComponent (cell);
            }
        }
    }

    retiredScreens.push_back (std::move (screen));

    if (retiredScreens.size() == 1)
        delayed->callAfter (0, [this] { freeRetiredScreens(); });
}

void Dwis_ScreenView::freeRetiredScreens()
{
    retiredScreens.clear();
}

Dwis_ScreenInterface* Dwis_ScreenView::topmostScreen() const
{
    for (auto slot : { spannedSlot, ownVuSlot, mainSlot })
        if (auto* screen = screens[static_cast<size_t> (slot)].get())
            return screen;

    return nullptr;
}

void Dwis_ScreenView::updateSettingsTab (Dwis_ScreenInterface* topmost)
{
    if (topmost != nullptr && topmost->hasSettingsPanel())
    {
        if (settingsTab.getParentComponent() != this)
            addChildComponent (settingsTab);

        settingsTab.setAlwaysOnTop (true);
        settingsTabAvailable = true;
        return;
    }

    settingsTabAvailable = false;
    settingsTab.setAlwaysOnTop (false);
    settingsTab.setVisible (false);
    removeChildComponent (&settingsTab);
}

//==============================================================================
void Dwis_ScreenView::setScreenType (int type)
{
    if (type == 13)
        return;

    if (settingsTab.getToggleState())
    {
        hideSettingsTab();
        settingsTab.setToggleState (false, juce::sendNotificationSync);
    }

    const auto mainType = [this]
    {
        auto* screen = screens[mainSlot].get();
        return screen != nullptr ? screen->getScreenType() : -1;
    };

    if (type <= 0 || type > 17)
    {
        removeScreen (mainSlot);
        removeScreen (ownVuSlot);
    }
    else if (type != 14)
    {
        // Each loudness mode is a screen of its own here, so a change of mode builds it anew.
        removeScreen (ownVuSlot);

        if (mainType() != type)
        {
            removeScreen (mainSlot);
            screens[mainSlot] = createScreen (type, side, *screenContext);
            installScreen (mainSlot, true);

            if (screens[mainSlot] != nullptr)
                attachSettingsPanel (*screens[mainSlot]);
        }
    }
    else
    {
        const auto style = currentVuStyle();
        const auto* quad = vuScreenIn (mainSlot);

        if (quad == nullptr || quad->getStyle() != style || quad->getVariant() != 4)
        {
            removeScreen (mainSlot);
            createVuScreen (mainSlot, side, 4);
            installScreen (mainSlot, false);
            attachSettingsPanel (*screens[mainSlot]);
        }

        const auto owner = naValueToInt (paramsManager.getNaValue (DwisNa::spanOwner));
        const auto visibleHere = owner == -1 || owner == side;
        const auto variant = naValueToInt (paramsManager.getNaValue (vuVariantId));

        if (! isSingle (variant))
        {
            removeScreen (ownVuSlot);
            screens[mainSlot]->getScreenComponent().setVisible (visibleHere);
        }
        else
        {
            const auto* single = vuScreenIn (ownVuSlot);

            if (single == nullptr || single->getStyle() != style || single->getVariant() != variant)
                createVuScreen (ownVuSlot, side, variant);

            screens[mainSlot]->getScreenComponent().setVisible (false);
            installScreen (ownVuSlot, visibleHere);
            attachSettingsPanel (*screens[ownVuSlot]);

            if (naValueToInt (paramsManager.getNaValue (screenTypeId)) != 13)
                paramsManager.setNaParam (nullptr, screenTypeId, juce::var (13));
        }

        appliedVuVariant[0] = isSingle (variant) ? variant : 4;
    }

    updateSettingsTab (screens[ownVuSlot] != nullptr ? screens[ownVuSlot].get() : screens[mainSlot].get());
    currentScreenType = type;
    dockDelayMs = type == 4 || type == 9 ? 750 : 500;
    setCloseButtonVisible (type != 0);
}

QSDW_VuScr& Dwis_ScreenView::createVuScreen (ScreenSlot slot, int screenSide, int variant, QSDW_VuScr* spanSource)
{
    auto& owned = screens[static_cast<size_t> (slot)];

    if (owned != nullptr)
        removeScreen (slot);

    // A single cell shows this side's channel of a stereo source.
    auto screen = std::make_unique<QSDW_VuScr> (*screenContext, screenSide, currentVuStyle(),
                                                variant, side, spanSource);
    auto& vu = *screen;
    owned = std::move (screen);
    vu.setOpaque (true);

    if (auto* cell = isSingle (variant) ? vu.getCell (variant) : nullptr)
    {
        cell->setDescription (describeVuCell (side, juce::NodeEntry::fromNaValue (paramsManager.getNaValue (cell->getNodeEntryId()))), side);
        installRemovalHook (vu, variant);
    }

    return vu;
}

void Dwis_ScreenView::installRemovalHook (QSDW_VuScr& screen, int variant)
{
    auto* cell = screen.getCell (variant);

    if (cell == nullptr)
        return;

    const auto entryId = cell->getNodeEntryId();
    const auto sideOfEntry = Dwis_NodesManager::isRightScreenEntryParam (entryId) ? 1 : 0;

    // The hook lives in a cell of a screen of this view, so the view and the cell are there whenever
    // it runs; its two later steps are the user's and may run after the view has gone.
    cell->canRemove = [this, cell, entryId, sideOfEntry]
    {
        if (screenAnimator.isBusy())
            return false;

        if (naValueToInt (paramsManager.getNaValue (vuVariantLeftId + sideOfEntry)) == 4)
            return true;

        // Enlarged: the side goes back to four meters first, and the entry is cleared once it has,
        // keeping the name the meter shows.
        const auto heldName = cell->getCurrentNode().getName();
        screenAnimator.startBusyPeriod ([] {});
        const juce::WeakReference<Dwis_ParamsManager> manager (&paramsManager);

        outlivingCalls->callAfter (0, [manager, sideOfEntry]
        {
            if (auto* params = manager.get())
                params->setNaParam (nullptr, vuVariantLeftId + sideOfEntry, juce::var (4));
        });

        outlivingCalls->callAfter (deferredEntryClearMs, [manager, entryId, heldName]
        {
            if (auto* params = manager.get())
            {
                juce::NodeEntry unassigned;
                unassigned.setName (heldName);
                params->setNaParam (nullptr, entryId, juce::NodeEntry::toNaValue (unassigned));
            }
        });

        return false;
    };
}

void Dwis_ScreenView::rebuildVuScreensForStyle (int storedStyle)
{
    const auto style = static_cast<int> (vuMeterStyleOf (storedStyle));

    for (auto slot : { mainSlot, ownVuSlot, spannedSlot })
    {
        const auto* vu = vuScreenIn (slot);

        if (vu == nullptr || vu->getStyle() == style)
            continue;

        // A spanned screen keeps showing the other side's meter: it shows the data of that side's
        // screen for as long as that one lives, and reads the same source itself afterwards.
        const auto variant = vu->getVariant();
        const auto screenSide = vu->getSide();
        const auto wasVisible = vu->isVisible();
        removeScreen (slot);
        auto& fresh = createVuScreen (slot, screenSide, variant, slot == spannedSlot ? ownVuScreenOfOtherSide() : nullptr);
        installScreen (slot, wasVisible);
        attachSettingsPanel (fresh);
        fresh.selectVisibleMeter (variant);

        if (wasVisible)
            updateSettingsTab (&fresh);
    }
}

//==============================================================================
void Dwis_ScreenView::setScreensInputBlocked (bool blocked)
{
    for (auto& screen : screens)
        if (screen != nullptr)
            screen->setInputBlocked (blocked);
}

Dwis_ScreenViewPair* Dwis_ScreenView::findMainView() const
{
    return findParentComponentOfClass<Dwis_ScreenViewPair>();
}

juce::Point<int> Dwis_ScreenView::screenPositionOnMainView (Dwis_ScreenViewPair& mainView, int screenSide) const
{
    return mainView.getScreenView (screenSide).getPosition();
}

void Dwis_ScreenView::flyCell (juce::Component& cell, int slotIndex, float alpha, juce::Rectangle<int> from,
                               juce::Rectangle<int> to, int kind, bool proxy)
{
    // Which way the path bends, so that the meters of a layout change never cross each other's way.
    auto direction = 1.0f;

    switch (kind)
    {
        case 0: direction = side == 1 ? -1.0f : 1.0f; break;                      // back to four, spanned
        case 1: direction = side == 0 && slotIndex == 2 ? -1.0f : 1.0f; break;    // back to four, own
        case 2: direction = side == 0 ? -1.0f : 1.0f; break;                      // to one, spanned
        case 3: direction = slotIndex != 2 || side == 1 ? -1.0f : 1.0f; break;    // to one, own
        default: return;
    }

    if (slotIndex < 0 || slotIndex > 3)
        direction = 1.0f;

    cell.setComponentID (flyingCellId);
    const auto distance = static_cast<float> (from.getTopLeft().getDistanceFrom (to.getTopLeft()));
    setScreensInputBlocked (true);
    screenAnimator.animateComponent (&cell, to, alpha, flightMs, proxy, 0.0, 0.0, flightCurvature * distance * direction, false);
}

void Dwis_ScreenView::applyVuVariant (int variant, bool animate, bool proxy, int which)
{
    const auto index = which != 0 ? 1 : 0;
    const auto target = isSingle (variant) ? variant : 4;

    if (animate)
    {
        // One flight at a time; a call during it is dropped and not recorded.
        if (pendingFlight != nullptr)
            return;

        applyVuVariantAnimated (target, index, proxy);
    }
    else
    {
        applyVuVariantAtOnce (target, index);
    }

    appliedVuVariant[static_cast<size_t> (index)] = target;
}

void Dwis_ScreenView::applyVuVariantAnimated (int variant, int which, bool proxy)
{
    const auto applied = appliedVuVariant[static_cast<size_t> (which)];
    auto* mainView = findMainView();

    if (mainView == nullptr)
        return;

    // Rectangles of a screen move onto the main view by that screen's place there: "here" is this
    // view's screen, "owner" the screen of the side whose meter it is.
    const auto ownerSide = which == 0 ? side : 1 - side;
    const auto here = screenPositionOnMainView (*mainView, side);
    const auto owner = screenPositionOnMainView (*mainView, ownerSide);

    if (variant == 4 && applied != 4)
    {
        auto* vu = vuScreenIn (which == 0 ? ownVuSlot : spannedSlot);

        if (vu == nullptr)
            return;

        auto* main = screens[mainSlot].get();

        // The other side's meter leaves: what this side showed under it fades back in at the end.
        if (which == 1)
        {
            if (auto* own = screens[ownVuSlot].get())
            {
                if (main != nullptr)
                    main->getScreenComponent().setAlpha (0.0f);

                own->getScreenComponent().setAlpha (0.0f);
                own->getScreenComponent().setVisible (true);
                own->getScreenComponent().toFront (false);
            }
        }

        if (main != nullptr)
            main->getScreenComponent().setVisible (true);

        const auto i = juce::jlimit (0, 3, applied);
        auto* flying = vu->getCell (i);

        if (flying == nullptr)
            return;

        const auto from = vu->getSingleBounds() + here;
        const auto to = vu->getCellBounds (i) + owner;

        auto& cell = *flying;
        cell.setVisible (false);
        vu->setVisible (false);
        cell.setBounds (from);
        cell.setTransform (getTransform());
        cell.setAlpha (1.0f);
        mainView->addAndMakeVisible (cell);
        vu->refreshMeters (-1);

        pendingFlight = vu;
        pendingVariant = 4;
        flyCell (cell, i, which == 0 ? 1.0f : 0.4f, from, to, which == 0 ? 1 : 0, proxy);
        return;
    }

    if (isSingle (variant) && applied == 4)
    {
        auto& vu = which == 1 ? createVuScreen (spannedSlot, 1 - side, variant, ownVuScreenOfOtherSide())
                              : createVuScreen (ownVuSlot, side, variant);

        // The new screen shows once its meter has landed; the screen below stays until then.
        vu.setBounds (0, 0, 800, 480);
        meterHolder.addChildComponent (vu);
        attachSettingsPanel (vu);
        vu.addMouseListener (this, true);
        vu.setAlwaysOnTop (true);
        dockHolder.toFront (false);

        auto* flying = vu.getCell (variant);

        if (flying == nullptr)
            return;

        const auto from = vu.getCellBounds (variant) + owner;
        auto& cell = *flying;
        cell.setTransform (getTransform());
        cell.setBounds (from);
        cell.setAlpha (0.4f);
        mainView->addChildComponent (cell);
        vu.refreshMeters (variant);

        pendingFlight = &vu;
        pendingVariant = variant;
        flyCell (cell, variant, 1.0f, from, vu.getSingleBounds() + here, which == 0 ? 3 : 2, proxy);
    }
}

void Dwis_ScreenView::applyVuVariantAtOnce (int variant, int which)
{
    const auto applied = appliedVuVariant[static_cast<size_t> (which)];

    // Back to four at once is what a handler of the enlarged meter's own screen may ask for (a click
    // on it, a chip dragged into it): that screen is freed from the message loop, after the handler.
    if (variant == 4 && applied != 4)
    {
        if (auto* main = screens[mainSlot].get())
        {
            main->getScreenComponent().setAlpha (1.0f);
            main->getScreenComponent().setVisible (true);
        }

        if (which == 1)
        {
            if (auto* own = screens[ownVuSlot].get())
            {
                own->getScreenComponent().setAlpha (1.0f);
                own->getScreenComponent().setVisible (true);
                own->getScreenComponent().toFront (false);
            }

            removeScreen (spannedSlot, true);
            dockHolder.dock.setDockDescription (std::nullopt);
        }
        else
        {
            removeScreen (ownVuSlot, true);
        }

        refreshVuCellHover();
    }
    else if (isSingle (variant) && applied == 4)
    {
        if (auto* main = screens[mainSlot].get())
            main->getScreenComponent().setVisible (false);

        const auto ownerSide = which == 1 ? 1 - side : side;
        auto visible = true;

        if (which == 1)
        {
            if (auto* own = screens[ownVuSlot].get())
                own->getScreenComponent().setVisible (false);

            dockHolder.dock.setDockDescription (DockDescription { sideLetter (ownerSide), "VU span", "unlink", ownerSide });
        }
        else if (auto* spanned = screens[spannedSlot].get())
        {
            visible = ! spanned->getScreenComponent().isVisible();
        }

        auto& vu = createVuScreen (which == 1 ? spannedSlot : ownVuSlot, ownerSide, variant,
                                   which == 1 ? ownVuScreenOfOtherSide() : nullptr);
        const auto entry = juce::NodeEntry::fromNaValue (paramsManager.getNaValue (Dwis_NodesManager::quadVuEntryParamId (ownerSide, variant)));

        vu.setBounds (0, 0, 800, 480);
        vu.repaintMeter (variant);
        meterHolder.addChildComponent (vu);
        vu.setVisible (visible);
        attachSettingsPanel (vu);
        vu.addMouseListener (this, true);
        vu.setAlwaysOnTop (true);

        if (auto* cell = vu.getCell (variant))
        {
            cell->setBounds (vu.getSingleBounds());
            cell->setTransform ({});
            cell->setDescription (describeVuCell (side, entry), side);
            vu.addAndMakeVisible (cell);
        }
    }

    dockHolder.toFront (false);
    updateSettingsTab (topmostScreen());
}

void Dwis_ScreenView::refreshVuCellHover()
{
    // The meters of a screen that was hidden under an enlarged one show their label and remove
    // button only if the pointer is over them now, without waiting for its next move.
    for (auto slot : { mainSlot, ownVuSlot, spannedSlot })
        if (auto* vu = vuScreenIn (slot))
            for (int i = 0; i < QSDW_VuScr::numCells; ++i)
                if (auto* cell = vu->getCell (i); cell != nullptr && cell->getParentComponent() == vu)
                    cell->refreshHoverFromPointer();
}

void Dwis_ScreenView::onFlyingCellAnimationEnd (const juce::String& message)
{
    if (juce::QsVBlankComponentAnimator::getAnimatorMessageKind (message) != juce::QsVBlankComponentAnimator::animEnd
        || ! message.endsWith (": " + flyingCellId) || pendingFlight == nullptr)
        return;

    auto* vu = pendingFlight;
    pendingFlight = nullptr;
    setScreensInputBlocked (false);

    if (isSingle (pendingVariant))
    {
        const auto variant = pendingVariant;

        if (auto* main = screens[mainSlot].get())
            main->getScreenComponent().setVisible (false);

        const auto spanned = vu == vuScreenIn (spannedSlot);
        const auto ownerSide = spanned ? 1 - side : side;
        const auto entry = juce::NodeEntry::fromNaValue (paramsManager.getNaValue (Dwis_NodesManager::quadVuEntryParamId (ownerSide, variant)));

        // The meter lands: back into its screen, unscaled, in the full-size place.
        if (auto* cell = vu->getCell (variant))
        {
            cell->setDescription (describeVuCell (side, entry), side);
            vu->repaintMeter (variant);
            cell->setVisible (false);
            cell->setTransform ({});
            cell->setTopLeftPosition (vu->getSingleBounds().getPosition());
            cell->setComponentID ("VU-CELL-" + juce::String (variant));
            vu->addAndMakeVisible (cell);
        }

        vu->setVisible (true);

        if (spanned)
            dockHolder.dock.setDockDescription (DockDescription { sideLetter (ownerSide), "VU span", "unlink", ownerSide });

        paramsManager.setNaParam (nullptr, screenTypeId, juce::var (13));
    }
    else
    {
        if (vu == vuScreenIn (ownVuSlot))
        {
            removeScreen (ownVuSlot);
        }
        else if (vu == vuScreenIn (spannedSlot))
        {
            removeScreen (spannedSlot);
            dockHolder.dock.setDockDescription (std::nullopt);

            for (auto slot : { mainSlot, ownVuSlot })
                if (auto* screen = screens[static_cast<size_t> (slot)].get(); screen != nullptr && screen->getScreenComponent().getAlpha() == 0.0f)
                    screenAnimator.animateComponent (&screen->getScreenComponent(), screen->getScreenComponent().getBounds(),
                                                     1.0f, fadeInMs, false, 0.0, 0.0, 0.0f, true);
        }

        auto t = paramsManager.getSavedMeterType (side);

        if (t == 13 || t == 14)
            t = naValueToInt (paramsManager.getNaValue (vuVariantId)) == 4 ? 14 : 13;

        refreshVuCellHover();
        paramsManager.setNaParam (nullptr, screenTypeId, juce::var (t));
        screenAnimator.runBusyCallbackNow();
    }

    updateSettingsTab (topmostScreen());
}
