// The half of the screen view that decides which screen it shows: switching types, the VU screen's
// moves between four meters and one enlarged meter, and the span of the other side's meter.

#include "Dialwise/screens/Dwis_ScreenView.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/screens/Dwis_InterimScreen.h"
#include "Dialwise/screens/Dwis_ScreenAnimator.h"
#include "Dialwise/screens/Dwis_ScreenFactory.h"

namespace
{

int naValueToInt (const juce::var& v) { return static_cast<int> (v); }

const Dwis_InterimScreen* asVuScreen (const Dwis_ScreenInterface* screen)
{
    const auto* vu = dynamic_cast<const Dwis_InterimScreen*> (screen);
    return vu != nullptr && vu->getScreenType() == 14 ? vu : nullptr;
}
} // namespace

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
}

void Dwis_ScreenView::attachSettingsPanel (Dwis_ScreenInterface& screen)
{
    if (auto* panel = screen.getSettingsPanel())
    {
        meterHolder.addAndMakeVisible (panel);
        panel->toFront (false);
    }
}

void Dwis_ScreenView::removeScreen (ScreenSlot slot)
{
    auto& owned = screens[static_cast<size_t> (slot)];

    if (owned == nullptr)
        return;

    if (pendingFlight == owned.get())
        pendingFlight = nullptr;

    auto& c = owned->getScreenComponent();
    c.setVisible (false);
    c.removeMouseListener (this);

    if (auto* parent = c.getParentComponent())
        parent->removeChildComponent (&c);

    if (auto* panel = owned->getSettingsPanel())
        meterHolder.removeChildComponent (panel);

    updateSettingsTab (nullptr);
    owned.reset();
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
            screens[mainSlot] = createScreen (type, side, processor);
            installScreen (mainSlot, true);

            if (screens[mainSlot] != nullptr)
                attachSettingsPanel (*screens[mainSlot]);
        }
    }
    else
    {
        const auto style = naValueToInt (paramsManager.getNaValue (DwisNa::vuStyle));
        const auto* quad = asVuScreen (screens[mainSlot].get());

        if (quad == nullptr || quad->getVuStyle() != style || quad->getVuVariant() != 4)
        {
            removeScreen (mainSlot);
            createVuScreen (mainSlot, 4);
            installScreen (mainSlot, false);
            attachSettingsPanel (*screens[mainSlot]);
        }

        const auto owner = naValueToInt (paramsManager.getNaValue (DwisNa::spanOwner));
        const auto visibleHere = owner == -1 || owner == side;
        const auto variant = naValueToInt (paramsManager.getNaValue (vuVariantId));

        if (variant < 0 || variant > 3)
        {
            removeScreen (ownVuSlot);
            screens[mainSlot]->getScreenComponent().setVisible (visibleHere);
        }
        else
        {
            const auto* single = asVuScreen (screens[ownVuSlot].get());

            if (single == nullptr || single->getVuStyle() != style || single->getVuVariant() != variant)
                createVuScreen (ownVuSlot, variant);

            screens[mainSlot]->getScreenComponent().setVisible (false);
            installScreen (ownVuSlot, visibleHere);
            attachSettingsPanel (*screens[ownVuSlot]);

            if (naValueToInt (paramsManager.getNaValue (screenTypeId)) != 13)
                paramsManager.setNaParam (nullptr, screenTypeId, juce::var (13));
        }

        appliedVuVariant[0] = variant >= 0 && variant <= 3 ? variant : 4;
    }

    updateSettingsTab (screens[ownVuSlot] != nullptr ? screens[ownVuSlot].get() : screens[mainSlot].get());
    currentScreenType = type;
    dockDelayMs = type == 4 || type == 9 ? 750 : 500;
    setCloseButtonVisible (type != 0);
}

void Dwis_ScreenView::createVuScreen (ScreenSlot slot, int variant)
{
    auto& owned = screens[static_cast<size_t> (slot)];

    if (owned != nullptr)
        removeScreen (slot);

    owned = createVuScreenOfStyle (naValueToInt (paramsManager.getNaValue (DwisNa::vuStyle)), variant);
    owned->getScreenComponent().setOpaque (true);
}

void Dwis_ScreenView::rebuildVuScreensForStyle (int style)
{
    for (auto slot : { mainSlot, ownVuSlot, spannedSlot })
    {
        const auto* vu = asVuScreen (screens[static_cast<size_t> (slot)].get());

        if (vu == nullptr || vu->getVuStyle() == style)
            continue;

        const auto variant = vu->getVuVariant();
        const auto wasVisible = screens[static_cast<size_t> (slot)]->getScreenComponent().isVisible();
        removeScreen (slot);
        createVuScreen (slot, variant);
        installScreen (slot, wasVisible);
        attachSettingsPanel (*screens[static_cast<size_t> (slot)]);

        if (wasVisible)
            updateSettingsTab (screens[static_cast<size_t> (slot)].get());
    }
}

//==============================================================================
void Dwis_ScreenView::setScreensInputBlocked (bool blocked)
{
    for (auto& screen : screens)
        if (screen != nullptr)
            screen->setInputBlocked (blocked);
}

void Dwis_ScreenView::flyScreen (Dwis_ScreenInterface& screen, juce::Rectangle<int> to, float alpha, int kind, int cell)
{
    auto& c = screen.getScreenComponent();
    const auto from = c.getBounds();
    c.setComponentID (flyingCellId);

    auto direction = 1.0f;

    if (cell >= 0 && cell <= 3)
    {
        switch (kind)
        {
            case 0: direction = side == 1 ? -1.0f : 1.0f; break;
            case 1: direction = side == 0 && cell == 2 ? -1.0f : 1.0f; break;
            case 2: direction = side == 0 ? -1.0f : 1.0f; break;
            case 3: direction = cell != 2 ? -1.0f : (side == 1 ? -1.0f : 1.0f); break;
            default: return;
        }
    }
    else if (kind < 0 || kind > 3)
    {
        return;
    }

    const auto distance = from.getTopLeft().getDistanceFrom (to.getTopLeft());
    setScreensInputBlocked (true);
    screenAnimator.animateComponent (&c, to, alpha, 500, false, 0.0, 0.0, 1.25f * static_cast<float> (distance) * direction, true);
}

void Dwis_ScreenView::applyVuVariant (int variant, bool animate, bool proxy, int which)
{
    juce::ignoreUnused (proxy);
    const auto index = which != 0 ? 1 : 0;
    const auto applied = appliedVuVariant[static_cast<size_t> (index)];
    const auto toFour = variant < 0 || variant > 3;
    const auto slot = index == 0 ? ownVuSlot : spannedSlot;

    if (animate)
    {
        // One flight at a time; a call during it is dropped and not recorded.
        if (pendingFlight != nullptr)
            return;

        if (toFour && applied != 4)
        {
            auto* vu = screens[static_cast<size_t> (slot)].get();

            if (vu == nullptr)
                return;

            if (index == 1)
            {
                if (auto* main = screens[mainSlot].get())
                {
                    main->getScreenComponent().setAlpha (0.0f);
                    main->getScreenComponent().setVisible (true);
                }

                if (auto* own = screens[ownVuSlot].get())
                {
                    own->getScreenComponent().setAlpha (0.0f);
                    own->getScreenComponent().setVisible (true);
                    own->getScreenComponent().toFront (false);
                }

                vu->getScreenComponent().toFront (false);
            }
            else if (auto* main = screens[mainSlot].get())
            {
                main->getScreenComponent().setVisible (true);
            }

            const auto cell = juce::jlimit (0, 3, applied);
            pendingFlight = vu;
            pendingVariant = 4;
            flyScreen (*vu, Dwis_InterimScreen::getQuadSlotBounds (cell), index == 0 ? 1.0f : 0.4f, index == 0 ? 1 : 0, cell);
        }
        else if (! toFour && applied == 4)
        {
            createVuScreen (slot, variant);
            auto* vu = screens[static_cast<size_t> (slot)].get();
            auto& c = vu->getScreenComponent();
            const auto cell = juce::jlimit (0, 3, variant);

            meterHolder.addAndMakeVisible (c);
            attachSettingsPanel (*vu);
            c.addMouseListener (this, true);
            c.setAlwaysOnTop (true);
            dockHolder.toFront (false);

            // The meter starts as its quarter of the four and grows to the whole screen.
            c.setBounds (Dwis_InterimScreen::getQuadSlotBounds (cell));
            c.setAlpha (0.4f);
            pendingFlight = vu;
            pendingVariant = variant;
            flyScreen (*vu, Dwis_InterimScreen::getFullCellBounds(), 1.0f, index == 0 ? 3 : 2, cell);
        }
    }
    else
    {
        if (toFour && applied != 4)
        {
            if (auto* main = screens[mainSlot].get())
            {
                main->getScreenComponent().setAlpha (1.0f);
                main->getScreenComponent().setVisible (true);
            }

            if (index == 1)
            {
                if (auto* own = screens[ownVuSlot].get())
                {
                    own->getScreenComponent().setAlpha (1.0f);
                    own->getScreenComponent().setVisible (true);
                    own->getScreenComponent().toFront (false);
                }

                removeScreen (spannedSlot);
                dockHolder.dock.setDockDescription (std::nullopt);
            }
            else
            {
                removeScreen (ownVuSlot);
            }
        }
        else if (! toFour && applied == 4)
        {
            if (auto* main = screens[mainSlot].get())
                main->getScreenComponent().setVisible (false);

            auto visible = true;

            if (index == 1)
            {
                if (auto* own = screens[ownVuSlot].get())
                    own->getScreenComponent().setVisible (false);

                dockHolder.dock.setDockDescription (DockDescription { side == 0 ? "R" : "L", "VU span", "unlink", 1 - side });
            }
            else if (auto* spanned = screens[spannedSlot].get())
            {
                visible = ! spanned->getScreenComponent().isVisible();
            }

            createVuScreen (slot, variant);
            installScreen (slot, visible);
            attachSettingsPanel (*screens[static_cast<size_t> (slot)]);
        }

        dockHolder.toFront (false);
        updateSettingsTab (topmostScreen());
    }

    appliedVuVariant[static_cast<size_t> (index)] = toFour ? 4 : variant;
}

void Dwis_ScreenView::onFlyingCellAnimationEnd (const juce::String& message)
{
    if (juce::QsVBlankComponentAnimator::getAnimatorMessageKind (message) != juce::QsVBlankComponentAnimator::animEnd
        || ! message.endsWith (": " + flyingCellId) || pendingFlight == nullptr)
        return;

    auto* flown = pendingFlight;
    pendingFlight = nullptr;
    setScreensInputBlocked (false);

    if (pendingVariant >= 0 && pendingVariant <= 3)
    {
        if (auto* main = screens[mainSlot].get())
            main->getScreenComponent().setVisible (false);

        const auto spanned = flown == screens[spannedSlot].get();
        flown->getScreenComponent().setBounds (Dwis_InterimScreen::getFullCellBounds());
        flown->getScreenComponent().setVisible (true);

        if (spanned)
            dockHolder.dock.setDockDescription (DockDescription { side == 0 ? "R" : "L", "VU span", "unlink", 1 - side });

        paramsManager.setNaParam (nullptr, screenTypeId, juce::var (13));
    }
    else
    {
        if (flown == screens[ownVuSlot].get())
        {
            removeScreen (ownVuSlot);
        }
        else if (flown == screens[spannedSlot].get())
        {
            removeScreen (spannedSlot);
            dockHolder.dock.setDockDescription (std::nullopt);

            for (auto slot : { mainSlot, ownVuSlot })
                if (auto* screen = screens[static_cast<size_t> (slot)].get(); screen != nullptr && screen->getScreenComponent().getAlpha() == 0.0f)
                    screenAnimator.animateComponent (&screen->getScreenComponent(), screen->getScreenComponent().getBounds(),
                                                     1.0f, 500, false, 0.0, 0.0, 0.0f, true);
        }

        auto t = paramsManager.getSavedMeterType (side);

        if (t == 13 || t == 14)
            t = naValueToInt (paramsManager.getNaValue (vuVariantId)) == 4 ? 14 : 13;

        paramsManager.setNaParam (nullptr, screenTypeId, juce::var (t));
        screenAnimator.runBusyCallbackNow();
    }

    updateSettingsTab (topmostScreen());
}
