#pragma once

#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "tests/Dialwise/link/LiveNodeRig.h"

#include <memory>
#include <string>

namespace qs::test
{

/** The loudness screen (type 7 unless told) of the left side on a main plug-in with a real node (`LiveNodeRig`), routed
    to the node or to the own input. */
struct LufsLiveScreenRig : LiveNodeRig
{
    LufsLiveScreenRig (const std::string& testName, bool readsNode, int screenType = 7) : LiveNodeRig (testName)
    {
        show (0, screenType);
        auto calls = std::make_unique<ManualDelayedCalls>();
        screenCalls = calls.get();
        screen = std::make_unique<QSDW_LufsScr> (*main, animator, screenType, 0, std::move (calls));
        screen->setBounds (0, 0, 800, 480);
        screen->setVisible (true);

        if (readsNode)
            routeToNode (416);
        else
            routeToOwnInput (416);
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
