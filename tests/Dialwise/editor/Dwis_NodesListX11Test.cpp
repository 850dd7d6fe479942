// The nodes list in a real window: a chip dragged onto a level meter's drop target through JUCE's own
// drag and drop, and a row renamed by a double-click on its name. The pointer is driven through the
// window's peer, the path that the display's events take.

#include "Dialwise/editor/Dwis_NodesListViewPort.h"

#include "tests/Dialwise/widgets/MeterTargetTestRig.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PeerPointer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>


using qs::test::MeterTargetRig;
using qs::test::PeerPointer;

namespace
{

/** The nodes list at the chooser's size and a level meter beside it, in one window on the display. */
struct ListWindow final : public juce::Component
{
    ListWindow (MeterTargetRig& rig, Dwis_NodesListContext& context) : list (context), target (rig.makeTarget (400))
    {
        addAndMakeVisible (list);
        addAndMakeVisible (*target);
        setBounds (40, 40, 720, 560);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void resized() override
    {
        list.setBounds (0, 0, 460, getHeight());
        target->setBounds (500, 20, 200, 200);
    }

    Dwis_NodesListViewPort list;
    std::unique_ptr<DragAndDropTarget_Meter> target;
};

class NodesListX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        rig = std::make_unique<MeterTargetRig> (::testing::UnitTest::GetInstance()->current_test_info()->name());
        context = std::make_unique<Dwis_NodesListContext> (Dwis_NodesListContext { rig->nodes.manager(), rig->params() });
        window = std::make_unique<ListWindow> (*rig, *context);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));

        // A name is edited in a window that has the keyboard focus (losing it ends the edit): the
        // display's pointer goes into the window, which the window manager then focuses.
        ASSERT_TRUE (qs::test::restPointerAt (*window, PeerPointer::defaultRestPlace));
        window->toFront (true);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->getPeer()->isFocused(); }));
    }

    void TearDown() override
    {
        window.reset();
        juce::ModifierKeys::currentModifiers = {};

        // A drag image that snaps back fades out in a window of its own: let it go before the next
        // test (or the program's end, which must not find a window left).
        EXPECT_TRUE (qs::test::pumpMessagesUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
    }

    void tick() { rig->tick(); }

    std::unique_ptr<MeterTargetRig> rig;
    std::unique_ptr<Dwis_NodesListContext> context;
    std::unique_ptr<ListWindow> window;
};

} // namespace

TEST_F (NodesListX11, ADraggedChipDropsTheEntryWithTheChipsChannelModeAndTheMainSourceCarriesThisInstance)
{
    const auto slot = rig->nodes.addNode (0xA1, "Overheads", true, 0xFF0BAFEC);
    rig->nodes.addNode (0xB2, "Kick", false, 0xFFEF4206);
    tick();

    auto& panel = window->list.getPanel();
    ASSERT_NE (panel.getStereoGroup(), nullptr);
    ASSERT_NE (panel.getMonoGroup(), nullptr);
    PeerPointer pointer { *window };
    auto& target = *window->target;
    const auto targetCentre = target.getLocalBounds().getCentre();

    const struct
    {
        DragAndDropSource_Node* row;
        int chip;
        std::uint32_t id;
        std::int32_t mode;
    } drags[] = {
        { panel.getStereoGroup()->getRow (0), 2, 0xA1, juce::NodeEntry::rightChannel },
        { panel.getStereoGroup()->getRow (0), 1, 0xA1, juce::NodeEntry::stereo },
        { panel.getMonoGroup()->getRow (0), 3, 0xB2, juce::NodeEntry::mono },
        { panel.getMainGroup().getRow (0), 0, rig->nodes.manager().getOwnInstanceId(), juce::NodeEntry::leftChannel },
    };

    for (const auto& d : drags)
    {
        auto& chip = d.row->getChip (d.chip);
        ASSERT_TRUE (chip.isShowing()) << "chip " << d.chip;

        auto expected = d.row->getEntry();
        expected.channelMode = d.mode;

        ASSERT_TRUE (pointer.drag (chip, chip.getLocalBounds().getCentre(), target, targetCentre,
                                   [&] { EXPECT_TRUE (target.isDragHovering()) << "chip " << d.chip; }))
            << "chip " << d.chip;
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return rig->entryAt (400) == expected; })) << "chip " << d.chip;
        EXPECT_EQ (target.getDescriptionLabel().getText(), expected.getName()) << "chip " << d.chip;
    }

    EXPECT_EQ (rig->entryAt (400).slot, -1);
    EXPECT_EQ (rig->entryAt (400).instanceId, rig->nodes.manager().getOwnInstanceId());
    juce::ignoreUnused (slot);

    // A drop onto nothing delivers nothing.
    const auto before = rig->entryAt (400);
    auto& chip = panel.getStereoGroup()->getRow (0)->getChip (0);
    EXPECT_TRUE (pointer.drag (chip, chip.getLocalBounds().getCentre(), window->list, { 455, 540 }));
    qs::test::pumpPendingMessages();
    EXPECT_EQ (rig->entryAt (400), before);
}

TEST_F (NodesListX11, ADoubleClickOnTheNameRenamesTheNodeAndAListArrivingMeanwhileLeavesTheEditAlone)
{
    const auto slot = rig->nodes.addNode (0xA1, "Kick", true);
    tick();

    auto* row = window->list.getPanel().getStereoGroup()->getRow (0);
    auto& label = row->getNameLabel();
    PeerPointer pointer { *window };
    const auto onName = label.getLocalBounds().getCentre();

    // One click does not edit; a double-click does.
    pointer.move (label, onName);
    pointer.press (label, onName);
    pointer.release (label, onName);
    EXPECT_FALSE (label.isBeingEdited());
    // The second click as the label takes it (JUCE counts the clicks from the display's times).
    static_cast<juce::Component&> (label).mouseDoubleClick (qs::test::makeMouseEvent (label, onName.toFloat(), {}, 2));
    ASSERT_TRUE (label.isBeingEdited());

    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (juce::String::repeatedString ("s", 30) + juce::String::fromUTF8 ("\xc3\xa9"), false);

    // The list goes on arriving while the user types: it does not overwrite the edit.
    rig->nodes.nodeSide.access().setLabel (slot, "Renamed elsewhere");
    tick();
    EXPECT_TRUE (label.isBeingEdited());
    EXPECT_EQ (row->getEntry().getName(), "Renamed elsewhere");

    // Return ends the edit: the name is cut at a whole character and reaches the node.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    qs::test::pumpPendingMessages();
    EXPECT_FALSE (label.isBeingEdited());
    const auto stored = juce::String::repeatedString ("s", 30);
    EXPECT_EQ (label.getText(), stored);
    EXPECT_EQ (juce::String::fromUTF8 (rig->nodes.nodeSide.access().label (slot).c_str()), stored);

    tick();
    EXPECT_EQ (row->getDisplayedName(), stored);
}
