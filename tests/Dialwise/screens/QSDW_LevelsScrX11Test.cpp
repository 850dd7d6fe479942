// The levels screen beside the nodes list in a real window on the display: channel chips dragged
// through JUCE's own drag and drop land on the screen's level meters, which then show the node. The
// pointer's events reach the window through its peer, the path the display's events take.

#include "Dialwise/editor/Dwis_NodesListViewPort.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"

#include "tests/Dialwise/widgets/MeterTargetTestRig.h"
#include "tests/support/PeerPointer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using qs::test::MeterTargetRig;
using qs::test::PeerPointer;

namespace
{

constexpr std::uint32_t levelsScrX11Stereo = 0xC1, levelsScrX11Mono = 0xD2;

/** The nodes list and the left side's levels screen in one window. */
struct LevelsScrX11Window final : public juce::Component
{
    LevelsScrX11Window (MeterTargetRig& rig, Dwis_NodesListContext& context)
        : list (context), screen (QSDW_MeterContext::of (rig.processor(), *rig.animator), 0)
    {
        addAndMakeVisible (list);
        addAndMakeVisible (screen);
        setBounds (40, 40, 1280, 500);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void resized() override
    {
        list.setBounds (0, 0, 460, getHeight());
        screen.setBounds (470, 10, 800, 480);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF0B0909)); }

    Dwis_NodesListViewPort list;
    QSDW_LevelsScr screen;
};

class LevelsScrX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        rig = std::make_unique<MeterTargetRig> (::testing::UnitTest::GetInstance()->current_test_info()->name());
        rig->nodes.show (0, 4);
        rig->nodes.addNode (levelsScrX11Stereo, "Overheads", true, 0xFF0BAFEC);
        rig->nodes.addNode (levelsScrX11Mono, "Kick drum in", false, 0xFFEF4206);
        rig->tick();

        context = std::make_unique<Dwis_NodesListContext> (Dwis_NodesListContext { rig->nodes.manager(), rig->params() });
        window = std::make_unique<LevelsScrX11Window> (*rig, *context);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));

        rig->tick();
        auto& panel = window->list.getPanel();
        ASSERT_NE (panel.getStereoGroup(), nullptr);
        ASSERT_NE (panel.getMonoGroup(), nullptr);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&panel] {
            return ! panel.getStereoGroup()->getAnimator().isAnimating() && ! panel.getMonoGroup()->getAnimator().isAnimating()
                && ! panel.getMainGroup().getAnimator().isAnimating();
        }));
    }

    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE (qs::test::pumpMessagesUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
    }

    DragAndDropSource_Node::DraggableChannel& chip (std::uint32_t node, int index)
    {
        auto& panel = window->list.getPanel();
        auto* group = node == levelsScrX11Mono ? panel.getMonoGroup() : panel.getStereoGroup();
        return group->findRow (node)->getChip (index);
    }

    /** Drags the chip onto the middle of a level meter's bars and lets go, over the meter's own
        highlight; returns once the drag has ended and its image is gone. */
    void dragOntoMeter (juce::Component& from, int meter)
    {
        auto& slot = window->screen.getLevels().getSlot (meter);
        auto& panel = window->list.getPanel();
        PeerPointer pointer { *window };
        ASSERT_TRUE (pointer.drag (from, from.getLocalBounds().getCentre(), slot, slot.getLocalBounds().getCentre(),
                                   [&] { EXPECT_TRUE (slot.isDragHovering()); }));

        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] {
            return ! panel.isDragAndDropActive() && ! juce::Desktop::getInstance().getAnimator().isAnimating();
        }));
    }

    std::unique_ptr<MeterTargetRig> rig;
    std::unique_ptr<Dwis_NodesListContext> context;
    std::unique_ptr<LevelsScrX11Window> window;
};

} // namespace

TEST_F (LevelsScrX11, ChannelChipsDraggedOntoLevelMetersAssignTheirNodes)
{
    auto& levels = window->screen.getLevels();

    // The stereo chip onto meter 4: its entry (403), the node's name and colour, two bars.
    dragOntoMeter (chip (levelsScrX11Stereo, 1), 3);
    const auto entry = rig->entryAt (403);
    EXPECT_EQ (entry.instanceId, levelsScrX11Stereo);
    EXPECT_EQ (entry.channelMode, juce::NodeEntry::stereo);
    EXPECT_EQ (rig->params().getNaValue (71).toString(), "Overheads");
    EXPECT_EQ (levels.getSource (3), QSDW_LevelsComponent::Source::node);
    EXPECT_EQ (levels.getSlot (3).getDescriptionLabel().getText(), "Overheads");
    EXPECT_TRUE (levels.getSlot (3).isStereo());
    EXPECT_EQ (window->screen.getPanel().getColourSwatch (3).getColour(), 0xFF0BAFEC);
    EXPECT_TRUE (window->screen.getPanel().getNameEditor (3).isEnabled());

    // A mono node onto meter 7 (the second block of ids: entry 406, name 90, stereo 106): one bar,
    // the name cut to the meter's nine characters; the other meters keep what they had.
    dragOntoMeter (chip (levelsScrX11Mono, 3), 6);
    EXPECT_EQ (rig->entryAt (406).instanceId, levelsScrX11Mono);
    EXPECT_FALSE (static_cast<bool> (rig->params().getNaValue (106)));
    EXPECT_FALSE (levels.getSlot (6).isStereo());
    EXPECT_EQ (levels.getSlot (6).getDescriptionLabel().getText(), "Kick drum");
    EXPECT_EQ (rig->entryAt (403).instanceId, levelsScrX11Stereo);

    for (const auto unassigned : { 0, 1, 2, 4, 5, 7 })
        EXPECT_EQ (levels.getSource (unassigned), QSDW_LevelsComponent::Source::fallOnly) << unassigned;
}
