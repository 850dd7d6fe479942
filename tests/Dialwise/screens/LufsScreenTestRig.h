#pragma once

#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "tests/Dialwise/widgets/LufsWidgetRig.h"
#include "tests/support/ManualDelayedCalls.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <string>

namespace qs::test
{

/** The loudness screen of one side on a main plug-in with a node on a test segment and its own
    input (`LufsSourcesRig`), the editor's screen animator on the rig's frames, and the screen's own
    delayed calls stepped by hand. */
struct LufsScreenRig : LufsSourcesRig
{
    explicit LufsScreenRig (const std::string& testName, int sideToShow = 0, int screenType = 7)
        : LufsSourcesRig (testName, sideToShow, screenType)
    {
        auto calls = std::make_unique<ManualDelayedCalls>();
        animatorCalls = calls.get();
        animator = std::make_unique<Dwis_ScreenAnimator> (frames, std::move (calls));
        makeScreen (screenType);
    }

    ~LufsScreenRig() { screen.reset(); }

    /** A new screen of the type in place of the one shown. */
    void makeScreen (int screenType)
    {
        screen.reset();
        auto calls = std::make_unique<ManualDelayedCalls>();
        screenCalls = calls.get();
        screen = std::make_unique<QSDW_LufsScr> (*main, *animator, screenType, side, std::move (calls));
        screen->setVisible (true);
        display = &screen->getDisplay();
    }

    QSDW_LufsScr& s() { return *screen; }
    int id (int left) const { return left + (left >= 369 && left <= 375 ? 7 : left >= 383 && left <= 384 ? 2 : 1) * side; }
    int playState() { return static_cast<int> (na (id (369))); }

    /** A click as JUCE delivers it (its message, then the button's handlers). */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pumpPendingMessages();
    }

    ManualDelayedCalls* animatorCalls = nullptr;
    ManualDelayedCalls* screenCalls = nullptr;
    std::unique_ptr<Dwis_ScreenAnimator> animator;
    std::unique_ptr<QSDW_LufsScr> screen;
};

} // namespace qs::test
