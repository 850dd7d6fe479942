/*
 * Tests a widget base class through a small subclass that records what the base and the parameter
 * manager call on it. Resizing the widget must lead to layoutWidget, and setting a followed
 * parameter must lead to onParameterChanged. The test also checks that the base alone takes no
 * drags and owns a tooltip window with its own look.
 */
#include "Dialwise/widgets/QSDW_WidgetBaseDropTargetComponent.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "tests/Dialwise/widgets/MeterTargetTestRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** A drawing area as a screen makes one: it follows two NA ids and lays out one control. */
struct WidgetBaseProbe final : public QSDW_WidgetBaseDropTargetComponent
{
    WidgetBaseProbe (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator, Dwis_ParamsManager& p)
        : QSDW_WidgetBaseDropTargetComponent (processor, animator), params (p)
    {
        addAndMakeVisible (control);

        for (const auto id : followedIds)
            params.addNaListener (this, id, true);
    }

    // The manager was given this object's address, so both registrations are withdrawn before the
    // object goes.
    ~WidgetBaseProbe() override
    {
        for (const auto id : followedIds)
            params.removeNaListener (this, id);
    }

    void layoutWidget() override
    {
        ++layouts;
        // Leaves a margin of 10 on each side, so 300 x 200 gives the control 280 x 180.
        control.setBounds (getLocalBounds().reduced (10));
    }

    void onParameterChanged (int id, juce::var value) override { heard.emplace_back (id, value); }

    static constexpr int followedIds[] = { 499, 500 };
    // Held by reference and used again in the destructor, so the manager must outlive the probe.
    Dwis_ParamsManager& params;
    juce::Component control;
    int layouts = 0;
    std::vector<std::pair<int, juce::var>> heard;
};

} // namespace

TEST (QSDW_WidgetBaseDropTargetComponent, LaysOutItsWidgetHearsItsParametersAndShowsTipsInTheScreensLook)
{
    qs::test::MeterTargetRig rig (::testing::UnitTest::GetInstance()->current_test_info()->name());
    WidgetBaseProbe widget (rig.processor(), *rig.animator, rig.params());

    // An inert target: no node channels, no label of its own; its tooltip window is its child.
    EXPECT_EQ (widget.getNodeEntryId(), -1);
    // Even a chip built from the rig's own instance is refused, as the target has no entry to
    // route it to.
    EXPECT_FALSE (widget.isInterestedInDragSource ({ rig.chip (rig.nodes.manager().getOwnInstanceId(), 1), nullptr, {} }));
    EXPECT_EQ (widget.getTooltipWindow().getParentComponent(), &widget);
    EXPECT_NE (dynamic_cast<QSDW_ToolTipWindow_LAF*> (&widget.getTooltipWindow().getLookAndFeel()), nullptr);
    EXPECT_FALSE (widget.getTooltipWindow().isOpaque());

    widget.setSize (300, 200);
    // A count of exactly 1 also shows that construction did not lay anything out.
    EXPECT_EQ (widget.layouts, 1);
    EXPECT_EQ (widget.control.getBounds(), juce::Rectangle<int> (10, 10, 280, 180));
    widget.setSize (400, 200);
    EXPECT_EQ (widget.layouts, 2);

    rig.params().setNaParam (nullptr, 500, 7);
    // One entry means that registering the two listeners reported no starting values. It is an
    // assertion because the next lines read the first element.
    ASSERT_EQ (widget.heard.size(), 1u);
    EXPECT_EQ (widget.heard[0].first, 500);
    EXPECT_EQ (static_cast<int> (widget.heard[0].second), 7);
}
