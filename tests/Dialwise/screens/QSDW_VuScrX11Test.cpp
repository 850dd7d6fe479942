// The VU screen beside the nodes list in a real window on the display: a node's channel chip dragged
// through JUCE's own drag and drop lands on one cell of the quad screen and assigns that cell only;
// over an enlarged cell the first entry brings back all four meters instead.

#include "Dialwise/editor/Dwis_NodesListViewPort.h"
#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/screens/QSDW_VuScrCell.h"

#include "tests/Dialwise/widgets/MeterTargetTestRig.h"
#include "tests/support/PeerPointer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using qs::test::MeterTargetRig;
using qs::test::PeerPointer;

namespace
{

constexpr std::uint32_t vuScrX11Stereo = 0xC3;

/** The nodes list and a VU screen of the left side in one window. */
struct VuScrX11Window final : public juce::Component
{
    VuScrX11Window (MeterTargetRig& rig, Dwis_NodesListContext& context, int variant)
        : list (context),
          screen (QSDW_MeterContext { rig.processor(), rig.params(), *rig.animator, rig.frames }, 0,
                  static_cast<int> (rig.params().getNaValue (346)), variant, 0)
    {
        addAndMakeVisible (list);
        addAndMakeVisible (screen);
        setBounds (40, 40, 1290, 520);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void resized() override
    {
        list.setBounds (0, 0, 460, getHeight());
        screen.setBounds (480, 20, 800, 480);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF0B0909)); }

    Dwis_NodesListViewPort list;
    QSDW_VuScr screen;
};

class VuScrX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        rig = std::make_unique<MeterTargetRig> (::testing::UnitTest::GetInstance()->current_test_info()->name());
        rig->nodes.addNode (vuScrX11Stereo, "Room", true, 0xFF2AB0A0);
        rig->tick();
        context = std::make_unique<Dwis_NodesListContext> (Dwis_NodesListContext { rig->nodes.manager(), rig->params() });
    }

    void TearDown() override
    {
        window.reset();
        // A drag image that snaps back fades out in a window of its own: let it go first.
        EXPECT_TRUE (qs::test::pumpMessagesUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
    }

    void openWindow (int variant)
    {
        window = std::make_unique<VuScrX11Window> (*rig, *context, variant);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));

        rig->tick();
        auto& panel = window->list.getPanel();
        ASSERT_NE (panel.getStereoGroup(), nullptr);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&panel] {
            return ! panel.getStereoGroup()->getAnimator().isAnimating() && ! panel.getMainGroup().getAnimator().isAnimating();
        }));
    }

    DragAndDropSource_Node::DraggableChannel& chip (int index)
    {
        return window->list.getPanel().getStereoGroup()->findRow (vuScrX11Stereo)->getChip (index);
    }

    /** Drags the chip onto the middle of a cell and lets go; returns once the drag has ended. */
    void dragOnto (juce::Component& from, juce::Component& onto, const std::function<void()>& whileOver = {})
    {
        auto& panel = window->list.getPanel();
        PeerPointer pointer { *window };
        ASSERT_TRUE (pointer.drag (from, from.getLocalBounds().getCentre(), onto, onto.getLocalBounds().getCentre(), whileOver));
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] {
            return ! panel.isDragAndDropActive() && ! juce::Desktop::getInstance().getAnimator().isAnimating();
        }));
    }

    std::unique_ptr<MeterTargetRig> rig;
    std::unique_ptr<Dwis_NodesListContext> context;
    std::unique_ptr<VuScrX11Window> window;
};

} // namespace

TEST_F (VuScrX11, AChipDraggedOntoAQuadCellAssignsThatCellAndItsNeedleReadsTheNode)
{
    openWindow (4);
    auto& screen = window->screen;
    auto& cell = *screen.getCell (2);

    // Over the cell (through its meter, which takes no mouse input) the cell takes the drag.
    dragOnto (chip (0), cell, [&] { EXPECT_TRUE (cell.isDragHovering()); });

    const auto entry = rig->entryAt (430);
    EXPECT_EQ (entry.instanceId, vuScrX11Stereo);
    EXPECT_EQ (entry.channelMode, juce::NodeEntry::leftChannel);
    EXPECT_EQ (rig->params().getNaValue (334).toString(), "Room");
    EXPECT_EQ (static_cast<juce::uint32> (static_cast<int> (rig->params().getNaValue (335))), 0xFF2AB0A0);
    EXPECT_FALSE (cell.isDragHovering());
    EXPECT_TRUE (screen.getMeter (2)->isLit());
    EXPECT_EQ (screen.getFeed (2)->getSource(), QSDW_NeedleMeterFeed::Source::node);

    // No other cell took it.
    for (const auto i : { 0, 1, 3 })
    {
        EXPECT_FALSE (rig->entryAt (428 + i).isAssigned()) << i;
        EXPECT_FALSE (screen.getMeter (i)->isLit()) << i;
    }
}

TEST_F (VuScrX11, OverAnEnlargedCellTheFirstEntryBringsBackAllFourMeters)
{
    rig->params().setNaParam (nullptr, 485, 1);
    openWindow (1);
    auto& cell = *window->screen.getCell (1);

    dragOnto (chip (1), cell, [&] { EXPECT_FALSE (cell.isDragHovering()); });
    EXPECT_EQ (static_cast<int> (rig->params().getNaValue (485)), 4);
    EXPECT_FALSE (rig->entryAt (429).isAssigned());
}
