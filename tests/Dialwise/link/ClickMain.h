#pragma once

#include "Dialwise/screens/QSDW_DorrScr.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "tests/Dialwise/link/LiveSecondMain.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qs::test
{

/** A user's click on a button, handled before this returns. */
inline void clickButton (juce::Button& button)
{
    button.triggerClick();
    pumpPendingMessages();
}

/** A main plug-in of a test and the screens its two sides show (those that have something to click),
    built anew as the editor's screen view builds them when a side shows another type. The loudness
    screens' posted calls run with the rig's frames. */
struct ClickMain
{
    ClickMain (LiveNodeRig& r, Dwis_ScreenAnimator& a) : rig (r), animator (a), main (std::make_unique<LiveSecondMain> (r))
    {
        hook = rig.everyFrame.size();
        rig.everyFrame.push_back ([this] (double)
        {
            for (auto* c : calls)
                if (c != nullptr)
                    c->advance (17);
        });
    }

    ~ClickMain()
    {
        rig.everyFrame[hook] = [] (double) {};
        dropScreens();
    }

    Dwis_PluginInstance& plugin() { return *main->main; }
    Dwis_ParamsManager& params() { return main->params(); }
    Dwis_NodesManager& manager() { return plugin().getNodesManager(); }
    int typeOf (int side) { return manager().getScreenType (side); }

    void show (int side, int type)
    {
        params().selectScreenMeterType (side, type);
        buildScreen (side);
    }

    void route (int entry, std::uint32_t id) { params().setNaParam (nullptr, entry, LiveNodeRig::entryFor (id)); }

    void buildScreen (int side)
    {
        const auto s = static_cast<std::size_t> (side);
        calls[s] = nullptr;
        screens[s].reset();

        const auto type = typeOf (side);

        if (type >= 5 && type <= 8)
        {
            auto ownCalls = std::make_unique<ManualDelayedCalls>();
            calls[s] = ownCalls.get();
            screens[s] = std::make_unique<QSDW_LufsScr> (plugin(), animator, type, side, std::move (ownCalls));
        }
        else if (type == 4)
        {
            screens[s] = std::make_unique<QSDW_LevelsScr> (QSDW_MeterContext::of (plugin(), animator), side);
        }
        else if (type == 15)
        {
            screens[s] = std::make_unique<QSDW_DorrScr> (QSDW_MeterContext::of (plugin(), animator), side);
        }

        if (screens[s] != nullptr)
        {
            screens[s]->setBounds (0, 0, 800, 480);
            screens[s]->setVisible (true);
        }
    }

    void dropScreens()
    {
        for (std::size_t s = 0; s < 2; ++s)
        {
            calls[s] = nullptr;
            screens[s].reset();
        }
    }

    /** The project opened again: the main goes and is made again from the state it saved; its editor
        shows the screens again when `withEditor`. */
    void madeAgain (bool withEditor = true)
    {
        juce::MemoryBlock state;
        plugin().getStateInformation (state);
        dropScreens();
        main->main.reset();

        main->make();
        plugin().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        rig.calls.advance (0);
        pumpPendingMessages();

        if (withEditor)
            buildScreens();
    }

    void buildScreens()
    {
        for (int side = 0; side < 2; ++side)
            buildScreen (side);
    }

    QSDW_LufsScr* loudness (int side) { return dynamic_cast<QSDW_LufsScr*> (screens[static_cast<std::size_t> (side)].get()); }
    QSDW_LevelsScr* levels (int side) { return dynamic_cast<QSDW_LevelsScr*> (screens[static_cast<std::size_t> (side)].get()); }
    QSDW_DorrScr* dorrough (int side) { return dynamic_cast<QSDW_DorrScr*> (screens[static_cast<std::size_t> (side)].get()); }

    LiveNodeRig& rig;
    Dwis_ScreenAnimator& animator;
    std::unique_ptr<LiveSecondMain> main;
    std::array<std::unique_ptr<juce::Component>, 2> screens;
    std::array<ManualDelayedCalls*, 2> calls {};
    std::size_t hook = 0;
};

} // namespace qs::test
