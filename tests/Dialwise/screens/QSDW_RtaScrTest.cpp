/*
 * Checks the type 9 screen from its settings rows through the stored parameters to the view that
 * draws the bars. A press in the panel has to write the parameter of the screen's own side and
 * change the view, while a write to the parameter has to move the switch in the panel. The two
 * sides keep separate ids, six apart for the settings, so several tests also confirm that the
 * other side stays untouched. The last test drops a node on the screen and follows its spectrum to
 * the height of the bars.
 */
#include "Dialwise/screens/QSDW_RtaScr.h"

#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "tests/Dialwise/screens/MeterScreenTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using Rig = qs::test::WidgetRig;
using Panel = QSDW_RtaScr::RTA_SettingsPanel;
using qs::test::meterScreenOptionCentre;
using qs::test::meterScreenPressAt;

// Packs the levels into binary data, one signed byte each, which is how the scale is stored.
// Levels must lie between -128 and 127; -96, for example, becomes the byte 0xA0.
juce::var rtaScrTestBlock (std::vector<int> levels)
{
    juce::MemoryBlock block;

    for (const auto level : levels)
    {
        const auto byte = static_cast<std::int8_t> (level);
        block.append (&byte, 1);
    }

    return block;
}

// Returns null without recording a failure, so callers assert on the result. The rig must outlive
// the screen, which is why tests declare it first.
std::unique_ptr<QSDW_RtaScr> rtaScrTestScreen (Rig& rig, int side)
{
    auto built = createScreen (9, side, rig.context());
    auto* screen = dynamic_cast<QSDW_RtaScr*> (built.get());

    if (screen == nullptr)
        return {};

    // Done after the cast is known to have worked; until then the first pointer still deletes a
    // screen of the wrong type.
    built.release();
    std::unique_ptr<QSDW_RtaScr> owned (screen);
    owned->setBounds (0, 0, 800, 480);
    // There is no parent to make the screen visible, and an invisible component finds nothing
    // under a point.
    owned->setVisible (true);
    return owned;
}

TEST (RtaScr, TheScaleRowWritesTheBlockOfItsPositionAndTheViewTakesItsScaleAndFall)
{
    struct Case
    {
        int position;
        std::vector<int> levels;
        float floor, returnRate;
    };

    // Nine levels fall from 0 in equal steps, and the last one is the floor: eight steps of 6 give
    // -48. The expected return rate is a third of that depth, so 48 gives 16, 24 gives 8 and 96
    // gives 32. Position 0 comes last so that its press has to replace the block just written by
    // position 2.
    const std::vector<Case> cases { { 1, { 0, -6, -12, -18, -24, -30, -36, -42, -48 }, -48.0f, 16.0f },
                                    { 2, { 0, -3, -6, -9, -12, -15, -18, -21, -24 }, -24.0f, 8.0f },
                                    { 0, { 0, -12, -24, -36, -48, -60, -72, -84, -96 }, -96.0f, 32.0f } };

    for (int side = 0; side < 2; ++side)
    {
        Rig rig ("RtaScrScale");
        // A new rig for each side keeps the presses made for side 0 out of the checks for side 1.
        auto screen = rtaScrTestScreen (rig, side);
        ASSERT_NE (screen, nullptr);
        qs::test::meterScreenSlideIn (*screen, rig);
        auto& panel = screen->getPanel();
        // Side 0 gives 288 with 294 as the other id, and side 1 gives the reverse.
        const auto scaleId = 288 + 6 * side, otherId = 294 - 6 * side;
        const auto otherBefore = rig.params().getNaValue (otherId);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (side) + " " + juce::String (c.position));
            meterScreenPressAt (panel, meterScreenOptionCentre (panel, panel.getScaleSwitch(), c.position));
            // Binary values are equal when their bytes are, so this checks the nine levels and
            // their order as well as the floor.
            EXPECT_EQ (rig.params().getNaValue (scaleId), rtaScrTestBlock (c.levels));
            EXPECT_EQ (screen->getView().getFloorDb(), c.floor);
            EXPECT_EQ (QSDW_RtaComponent::returnRateFor (screen->getView().getFloorDb()), c.returnRate);
            EXPECT_EQ (rig.params().getNaValue (otherId), otherBefore);
        }
    }
}

TEST (RtaScr, TheScaleRowShowsStoredBlocksAndIgnoresWhatIsNoBlock)
{
    // Holds a value to store and the switch position expected after storing it, which may be the
    // position left by the case before.
    struct Case
    {
        juce::var value;
        int selected;
    };

    Rig rig ("RtaScrStored");
    auto screen = rtaScrTestScreen (rig, 1);
    ASSERT_NE (screen, nullptr);
    auto& scaleSwitch = screen->getPanel().getScaleSwitch();
    EXPECT_EQ (scaleSwitch.getSelectedIndex(), 0) << "the stored default at once";

    // Blocks end in their floor; anything but -24 and -48 selects "96". Values that are no 9-byte
    // block keep the selection.
    const std::vector<Case> cases { { rtaScrTestBlock ({ 0, -3, -6, -9, -12, -15, -18, -21, -24 }), 2 },
                                    { rtaScrTestBlock ({ 1, 2, 3 }), 2 },
                                    { juce::var ("-48"), 2 },
                                    { juce::var (-48), 2 },
                                    { rtaScrTestBlock ({ 0, 0, 0, 0, 0, 0, 0, 0, -48 }), 1 },
                                    { rtaScrTestBlock ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, -24 }), 1 },
                                    { rtaScrTestBlock ({ 0, 0, 0, 0, 0, 0, 0, 0, -30 }), 0 },
                                    { rtaScrTestBlock ({ 0, 0, 0, 0, 0, 0, 0, 0, 12 }), 0 } };

    // The order of the cases matters. The first selects 2, and the three unusable values after it
    // must leave 2 in place; likewise the ten-byte block ending in -24 must leave the 1 selected
    // just before it.
    for (const auto& c : cases)
    {
        rig.params().setNaParam (nullptr, 294, c.value);
        EXPECT_EQ (scaleSwitch.getSelectedIndex(), c.selected) << c.value.toString();
    }

    // An empty value gives -1, meaning no position, which is distinct from the fallback to 0 for a
    // proper block with an unknown floor.
    EXPECT_EQ (Panel::positionOfScale (juce::var()), -1);
    // Position 7 does not exist and yields the block of position 0.
    EXPECT_EQ (Panel::scaleBlock (7), Panel::scaleBlock (0));
}

TEST (RtaScr, TheColourAndPeakRowsWriteTheirFlagsAndFollowTheStore)
{
    Rig rig ("RtaScrFlags");
    auto screen = rtaScrTestScreen (rig, 0);
    ASSERT_NE (screen, nullptr);
    qs::test::meterScreenSlideIn (*screen, rig);
    auto& panel = screen->getPanel();
    auto& view = screen->getView();

    // Both flags are set to known values first, so that the presses below have to flip them in
    // opposite directions.
    rig.params().setNaParam (nullptr, 291, false);
    rig.params().setNaParam (nullptr, 292, true);
    EXPECT_EQ (panel.getStandardColoursSwitch().getValue(), 0);
    EXPECT_EQ (panel.getShowPeaksSwitch().getValue(), 1);

    // The press is on option 0, the one now reading as off, and turns the flag on. The same option
    // of the peaks row is pressed while on and turns its flag off.
    meterScreenPressAt (panel, meterScreenOptionCentre (panel, panel.getStandardColoursSwitch(), 0));
    // The type is checked separately because a stored integer 1 would also convert to true.
    EXPECT_TRUE (rig.params().getNaValue (291).isBool());
    EXPECT_TRUE (static_cast<bool> (rig.params().getNaValue (291)));
    EXPECT_TRUE (view.usesStandardColours());

    meterScreenPressAt (panel, meterScreenOptionCentre (panel, panel.getShowPeaksSwitch(), 0));
    EXPECT_FALSE (static_cast<bool> (rig.params().getNaValue (292)));
    EXPECT_FALSE (view.isShowingPeaks());
    // 298 is 292 plus 6, the same flag for side 1.
    EXPECT_TRUE (static_cast<bool> (rig.params().getNaValue (298))) << "the other side's flag stays";

    // A write from outside must still reach the switch after the user has pressed it.
    rig.params().setNaParam (nullptr, 292, true);
    EXPECT_EQ (panel.getShowPeaksSwitch().getValue(), 1);
}

TEST (RtaScr, LayoutIdsAndClicksOnTheView)
{
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE (side);
        Rig rig ("RtaScrLayout");
        auto screen = rtaScrTestScreen (rig, side);
        ASSERT_NE (screen, nullptr);

        EXPECT_EQ (screen->getName(), "RTA window");
        EXPECT_EQ (screen->getScreenType(), 9);
        EXPECT_EQ (screen->getSide(), side);
        // The node, name and colour ids each lie next to each other for the two sides, for example
        // 420 for side 0 and 421 for side 1.
        EXPECT_EQ (screen->getNodeEntryId(), 420 + side);
        EXPECT_EQ (screen->getNameId(), 473 + side);
        EXPECT_EQ (screen->getColourId(), 481 + side);
        EXPECT_EQ (screen->getStereoId(), -1);
        EXPECT_TRUE (screen->hasSettingsPanel());
        EXPECT_EQ (screen->getSettingsPanel(), &screen->getPanel());

        // The view keeps its place whatever the screen's size.
        EXPECT_EQ (screen->getView().getBounds(), juce::Rectangle<int> (15, 15, 770, 450));
        // The view is 770 wide and now extends past the 640 wide screen, yet it must be neither
        // moved nor shrunk.
        screen->setBounds (0, 0, 640, 400);
        EXPECT_EQ (screen->getView().getBounds(), juce::Rectangle<int> (15, 15, 770, 450));
        // The full size is needed again below: the panel is expected to match it, and the point
        // (30, 440) would lie outside a screen 400 high.
        screen->setBounds (0, 0, 800, 480);

        auto& panel = screen->getPanel();
        // Parked at x -801 with a width of 800, the panel ends one pixel short of the screen's
        // left edge.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (-801, 0, 800, 480));
        EXPECT_EQ (panel.getPanelTitle(), "RTA");
        EXPECT_EQ (panel.getScaleSwitch().getBounds(), juce::Rectangle<int> (460, 110, 150, 40));
        EXPECT_EQ (panel.getStandardColoursSwitch().getBounds(), juce::Rectangle<int> (560, 160, 50, 40));
        EXPECT_EQ (panel.getShowPeaksSwitch().getBounds(), juce::Rectangle<int> (560, 210, 50, 40));
        EXPECT_EQ (panel.getContentArea(), juce::Rectangle<float> (170.0f, 10.0f, 460.0f, 250.0f));

        // A press on the bars or the ruler reaches the view itself, which releases its held peaks.
        for (const auto point : { juce::Point<int> (400, 200), juce::Point<int> (30, 440) })
            EXPECT_EQ (screen->getComponentAt (point), &screen->getView()) << point.toString();
    }
}

TEST (RtaScr, ANodeDroppedOnTheScreenFeedsTheView)
{
    Rig rig ("RtaScrDrop");
    auto screen = rtaScrTestScreen (rig, 1);
    ASSERT_NE (screen, nullptr);
    rig.show (1, 9);
    // Before a node is assigned the view reports fallOnly, so the change to node after the drop is
    // a real one.
    EXPECT_EQ (screen->getView().getSource(), QSDW_MeterSource::fallOnly);

    juce::DragAndDropTarget::SourceDetails chip (rig.nodeEntry(), nullptr, { 400, 240 });
    ASSERT_TRUE (screen->isInterestedInDragSource (chip));
    screen->itemDropped (chip);
    EXPECT_EQ (screen->getView().getSource(), QSDW_MeterSource::node);
    EXPECT_TRUE (screen->isAssigned());

    // 421 is the node entry id of side 1, the side this screen was built for.
    rig.routeNode<Shm_Updater_FFT> (1, 9, 421);
    rig.run (static_cast<Rig::FftPipeline*> (nullptr), &rig.node.spectrum, 2.0, rig.pinkNoise());
    rig.idleFrames (60);

    // The bars stand on the node's bands, under their peak markers (the widget's own tests check
    // every case of the scale).
    const auto& bands = screen->getView().getBandData().bands;

    for (int band = 4; band < 28; ++band)
    {
        // A level above -90 shows that the noise reached the band, rather than the band resting
        // near the bottom of the scale.
        EXPECT_GT (bands[static_cast<size_t> (band)], -90.0f) << band;
        // Y grows downwards, so adding the marker height puts the expected top of the bar just
        // below its peak marker. One pixel of tolerance allows for rounding.
        EXPECT_NEAR (screen->getView().getBarTop (band), screen->getView().levelToY (bands[static_cast<size_t> (band)]) + QSDW_RtaComponent::peakMarkerHeight, 1.0f)
            << band;
    }
}

} // namespace
