#pragma once

#include "Dialwise/DwisNa.h"
#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "tests/Dialwise/link/LiveNodeRig.h"

#include <memory>
#include <string>

namespace qs::test
{

/** The loudness screen (type 7 unless told) of a side (the left unless told) on a main plug-in with a real node
    (`LiveNodeRig`), its entry A routed to the node or to the own input. */
struct LufsLiveScreenRig : LiveNodeRig
{
    LufsLiveScreenRig (const std::string& testName, bool readsNode, int screenType = 7, int side = 0) : LiveNodeRig (testName, side)
    {
        show (side, screenType);
        auto calls = std::make_unique<ManualDelayedCalls>();
        screenCalls = calls.get();
        screen = std::make_unique<QSDW_LufsScr> (*main, animator, screenType, side, std::move (calls));
        screen->setBounds (0, 0, 800, 480);
        screen->setVisible (true);

        const auto entry = DwisNa::lufsEntryALeft + 2 * side;

        if (readsNode)
            routeToNode (entry);
        else
            routeToOwnInput (entry);
    }

    ~LufsLiveScreenRig() { screen.reset(); }

    /** A user's click, handled before this returns. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pumpPendingMessages();
    }

    QSDW_LufsComponent& display() { return screen->getDisplay(); }
    juce::String integrated() { return screen->getIntegratedReadout().valueText; }

    Dwis_ScreenAnimator animator { frames, std::make_unique<ManualDelayedCalls>() };
    std::unique_ptr<QSDW_LufsScr> screen;
};

} // namespace qs::test
