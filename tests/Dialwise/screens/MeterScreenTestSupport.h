#pragma once

#include "Dialwise/screens/QSDW_MeterScreen.h"
#include "tests/Dialwise/widgets/WidgetTestRig.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace qs::test
{

/** A press and release as JUCE delivers them: to the component under the point (root coordinates). */
inline void meterScreenPressAt (juce::Component& root, juce::Point<int> point)
{
    auto* target = root.getComponentAt (point);
    ASSERT_NE (target, nullptr) << point.toString();
    const auto local = target->getLocalPoint (&root, point).toFloat();
    target->mouseDown (makeMouseEvent (*target, local));
    target->mouseUp (makeMouseEvent (*target, local));
}

/** A user's click on a button, handled before this returns. */
inline void meterScreenClick (juce::Button& button)
{
    button.triggerClick();
    pumpPendingMessages();
}

/** Slides the screen's settings panel in and lets it land: frames of the rig, the animator's check
    and its messages. */
inline void meterScreenSlideIn (QSDW_MeterScreen& screen, WidgetRig& rig)
{
    screen.showSettingsPanel (true);

    for (int i = 0; i < 40 && screen.getPanelAnimator().isAnimating (screen.getSettingsPanel()); ++i)
    {
        rig.frames.frame (16);
        screen.getPanelAnimator().timerCallback();
    }

    pumpPendingMessages();
}

/** The centre of option `index` of a settings switch, in the coordinates of `root`. */
template <typename Switch>
juce::Point<int> meterScreenOptionCentre (juce::Component& root, Switch& control, int index)
{
    return root.getLocalPoint (&control, control.getOptionRect (index).getCentre().toInt());
}

} // namespace qs::test
