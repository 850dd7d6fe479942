// The meter drop target on a real main plug-in with nodes on a test segment: what a dropped chip,
// a restored state, the remove button and a rename write, and when the target takes nothing.

#include "Dialwise/widgets/DragAndDropTarget_Meter.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/screens/Dwis_ScreenView.h"
#include "tests/Dialwise/widgets/MeterTargetTestRig.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using qs::test::MeterTargetRig;
using qs::test::NaWriteCounter;

namespace
{

constexpr std::uint32_t meterTargetStereoNode = 0xA1, meterTargetMonoNode = 0xB2;
constexpr std::uint32_t meterTargetStereoColour = 0xFF0BAFEC, meterTargetMonoColour = 0xFFEF4206;

juce::DragAndDropTarget::SourceDetails meterTargetDrag (const juce::var& description)
{
    return { description, nullptr, { 100, 100 } };
}

/** Enters and drops over the target, as JUCE's drag and drop does for a target that is interested. */
bool dropOnMeterTarget (DragAndDropTarget_Meter& target, const juce::var& description)
{
    const auto details = meterTargetDrag (description);

    if (! target.isInterestedInDragSource (details))
        return false;

    target.itemDragEnter (details);
    target.itemDropped (details);
    return true;
}

class MeterTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig = std::make_unique<MeterTargetRig> (::testing::UnitTest::GetInstance()->current_test_info()->name());
        rig->nodes.addNode (meterTargetStereoNode, "Overheads", true, meterTargetStereoColour);
        rig->nodes.addNode (meterTargetMonoNode, "Kick", false, meterTargetMonoColour);
        rig->tick();
    }

    juce::var na (int id) { return rig->params().getNaValue (id); }

    std::unique_ptr<MeterTargetRig> rig;
};

/** A target whose screen cuts names to four characters and records what its hook hears. */
struct MeterTargetWithFilter final : public DragAndDropTarget_Meter
{
    MeterTargetWithFilter (MeterTargetRig& rig, int entryId)
        : DragAndDropTarget_Meter (rig.processor(), *rig.animator, entryId, qs::test::meterTargetIdsFor (entryId).name, -1,
                                   qs::test::meterTargetIdsFor (entryId).colour)
    {
        attachToParameters();
    }

    juce::String filterDescription (const juce::String& text) override { return text.substring (0, 4); }
    void onMeterParamChanged (int id, const juce::var&) override { heard.push_back (id); }

    std::vector<int> heard;
};

} // namespace

TEST_F (MeterTarget, ADroppedChipWritesTheEntryNameStereoFlagAndColourAndTheLabelShowsTheNode)
{
    const struct
    {
        int entryId;
        std::uint32_t node;
        int chip;
        std::int32_t mode;
        const char* name;
        std::uint32_t colour;
    } drops[] = {
        { 398, meterTargetStereoNode, 1, juce::NodeEntry::stereo, "Overheads", meterTargetStereoColour },
        { 400, meterTargetStereoNode, 0, juce::NodeEntry::leftChannel, "Overheads", meterTargetStereoColour },
        { 401, meterTargetMonoNode, 3, juce::NodeEntry::mono, "Kick", meterTargetMonoColour },
        { 422, meterTargetStereoNode, 2, juce::NodeEntry::rightChannel, "Overheads", meterTargetStereoColour },
    };

    for (const auto& d : drops)
    {
        const auto ids = qs::test::meterTargetIdsFor (d.entryId);
        auto target = rig->makeTarget (d.entryId);
        ASSERT_EQ (target->getDescriptionLabel().getText(), "---") << d.entryId;

        ASSERT_TRUE (dropOnMeterTarget (*target, rig->chip (d.node, d.chip))) << d.entryId;

        const auto entry = rig->entryAt (d.entryId);
        EXPECT_EQ (entry.instanceId, d.node) << d.entryId;
        EXPECT_EQ (entry.channelMode, d.mode) << d.entryId;
        EXPECT_EQ (entry.getName(), d.name) << d.entryId;
        EXPECT_EQ (na (ids.name).toString(), d.name) << d.entryId;
        EXPECT_EQ (static_cast<juce::uint32> (static_cast<int> (na (ids.colour))), d.colour) << d.entryId;

        if (ids.stereo >= 0)
        {
            EXPECT_EQ (static_cast<bool> (na (ids.stereo)), d.mode != juce::NodeEntry::mono) << d.entryId;
        }

        EXPECT_EQ (target->getDescriptionLabel().getText(), d.name) << d.entryId;
        EXPECT_EQ (target->getLabelBackground(), juce::Colour (d.colour)) << d.entryId;
        EXPECT_EQ (target->getLabelText(), juce::Colour (d.colour).contrasting (1.0f)) << d.entryId;
        EXPECT_TRUE (target->isAssigned());
        EXPECT_TRUE (target->isRemoveButtonPresent());
        EXPECT_TRUE (target->isDescriptionEditable());
        EXPECT_FALSE (target->isDragHovering());
        EXPECT_EQ (rig->nodes.manager().getAssignment (d.entryId).second, d.node);
    }
}

TEST_F (MeterTarget, ARestoredEntryShowsTheNodeAndKeepsItsChannelModeForTheSameEntryTest)
{
    auto target = rig->makeTarget (400);

    // What a state load or a snapshot writes: an entry whose name and colour are older than the node's.
    juce::NodeEntry restored;
    restored.instanceId = meterTargetStereoNode;
    restored.channelMode = juce::NodeEntry::leftChannel;
    restored.colour = 0xFF000080;
    restored.setName ("Old name");
    rig->params().setNaParam (nullptr, 400, juce::NodeEntry::toNaValue (restored));

    EXPECT_EQ (target->getDescriptionLabel().getText(), "Overheads");
    EXPECT_EQ (target->getLabelBackground(), juce::Colour (meterTargetStereoColour));
    EXPECT_EQ (target->getCurrentNode().channelMode, juce::NodeEntry::leftChannel);
    EXPECT_EQ (na (68).toString(), "Overheads");
    EXPECT_TRUE (static_cast<bool> (na (84)));
    EXPECT_EQ (rig->entryAt (400).getName(), "Overheads") << "the stored entry follows the node's name";

    // The same channel again changes nothing; the same node's stereo chip is another entry.
    NaWriteCounter writes (rig->params(), { 400 });
    dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 0));
    EXPECT_EQ (writes.writes, 0);

    dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 1));
    EXPECT_GT (writes.writes, 0);
    EXPECT_EQ (rig->entryAt (400).channelMode, juce::NodeEntry::stereo);

    // A node the manager does not see keeps the name and colour its entry holds.
    juce::NodeEntry away;
    away.instanceId = 0xC3;
    away.channelMode = juce::NodeEntry::mono;
    away.colour = 0xFF26E853;
    away.setName ("Away");
    rig->params().setNaParam (nullptr, 400, juce::NodeEntry::toNaValue (away));
    EXPECT_EQ (target->getDescriptionLabel().getText(), "Away");
    EXPECT_EQ (target->getLabelBackground(), juce::Colour (0xFF26E853));
}

TEST_F (MeterTarget, TheLabelShowsTheNodeAgainAfterTheStateIsSavedAndLoaded)
{
    juce::MemoryBlock state;
    {
        auto target = rig->makeTarget (398);
        ASSERT_TRUE (dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 1)));
        rig->processor().getStateInformation (state);
    }

    // Another main plug-in loads the state while its editor shows the K-meter.
    rig->nodes.makeMain();
    rig->nodes.manager().cancelDefaultRouting();
    auto target = rig->makeTarget (398);
    ASSERT_EQ (target->getDescriptionLabel().getText(), "---");

    rig->processor().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return ! rig->params().isRestoringState(); }));

    EXPECT_EQ (rig->entryAt (398).instanceId, meterTargetStereoNode);
    EXPECT_EQ (target->getDescriptionLabel().getText(), "Overheads");
    EXPECT_EQ (target->getLabelBackground(), juce::Colour (meterTargetStereoColour));
    EXPECT_TRUE (target->isAssigned());
}

TEST_F (MeterTarget, TheRemoveButtonWritesTheUnassignedEntryUnlessTheOwnerTakesTheRemoval)
{
    auto target = rig->makeTarget (402);
    ASSERT_TRUE (dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 1)));
    const auto ids = qs::test::meterTargetIdsFor (402);

    // The owner that handles a removal itself leaves everything as it is.
    auto asked = 0;
    target->canRemove = [&asked] { ++asked; return false; };
    target->getRemoveButton().onClick();
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (rig->entryAt (402).instanceId, meterTargetStereoNode);

    target->canRemove = [] { return true; };
    target->getRemoveButton().onClick();

    juce::NodeEntry unassigned;
    unassigned.setName ("---");
    EXPECT_EQ (rig->entryAt (402), unassigned);
    EXPECT_EQ (na (ids.name).toString(), "---");
    EXPECT_TRUE (static_cast<bool> (na (ids.stereo)));
    EXPECT_EQ (na (ids.colour), Dwis_ParamsManager::getNaDefault (ids.colour));
    EXPECT_EQ (rig->nodes.manager().getAssignment (402).second, 0u);

    EXPECT_EQ (target->getDescriptionLabel().getText(), "---");
    EXPECT_TRUE (target->isPlaceholderShown());
    EXPECT_FALSE (target->isAssigned());
    EXPECT_FALSE (target->isRemoveButtonPresent());
    EXPECT_EQ (target->getRemoveButton().getParentComponent(), nullptr);
}

TEST_F (MeterTarget, AMonoChipOverACorrelationMeterShowsWhyAndItsDropWritesNothing)
{
    auto target = rig->makeTarget (424);
    NaWriteCounter writes (rig->params(), { 424, 475, 483 });
    const auto details = meterTargetDrag (rig->chip (meterTargetMonoNode, 3));

    ASSERT_TRUE (target->isInterestedInDragSource (details)) << "the mode plays no part in the interest";
    target->itemDragEnter (details);
    EXPECT_EQ (target->getDropMessage(), DragAndDropTarget_Meter::correlationNeedsStereoMessage);
    EXPECT_TRUE (target->isDragHovering());

    target->itemDropped (details);
    EXPECT_EQ (writes.writes, 0);
    EXPECT_TRUE (target->getDropMessage().isEmpty());
    EXPECT_FALSE (target->isDragHovering());
    EXPECT_FALSE (target->isAssigned());

    // Leaving instead of dropping clears the message too; a stereo chip is taken.
    target->itemDragEnter (details);
    target->itemDragExit (details);
    EXPECT_TRUE (target->getDropMessage().isEmpty());
    EXPECT_TRUE (dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 1)));
    EXPECT_EQ (rig->entryAt (424).instanceId, meterTargetStereoNode);
}

TEST_F (MeterTarget, NothingIsTakenWhileTheScreenAnimatorIsBusy)
{
    auto target = rig->makeTarget (420);
    NaWriteCounter writes (rig->params(), { 420 });
    const auto details = meterTargetDrag (rig->chip (meterTargetStereoNode, 1));

    rig->animator->startBusyPeriod ([] {});
    target->itemDragEnter (details);
    EXPECT_FALSE (target->isDragHovering());
    target->itemDropped (details);
    EXPECT_EQ (writes.writes, 0);

    // 600 ms on the period is over.
    rig->animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    ASSERT_FALSE (rig->animator->isBusy());
    EXPECT_TRUE (dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 1)));
    EXPECT_EQ (rig->entryAt (420).instanceId, meterTargetStereoNode);
}

TEST_F (MeterTarget, ADragOverAVuCellOfOneEnlargedMeterBringsBackAllFourFirst)
{
    auto target = rig->makeTarget (433);
    rig->params().setNaParam (nullptr, 486, 1);
    ASSERT_EQ (static_cast<int> (na (486)), 1);
    const auto details = meterTargetDrag (rig->chip (meterTargetStereoNode, 1));

    target->itemDragEnter (details);
    EXPECT_EQ (static_cast<int> (na (486)), 4);
    EXPECT_TRUE (rig->animator->isBusy());
    EXPECT_FALSE (target->isDragHovering());

    // Once the four show, the cell takes the chip.
    rig->animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    EXPECT_TRUE (dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 1)));
    EXPECT_EQ (rig->entryAt (433).instanceId, meterTargetStereoNode);
}

TEST_F (MeterTarget, ATargetWithoutAnEntryIsInert)
{
    DragAndDropTarget_Meter target (rig->processor(), *rig->animator, -1, -1, -1, -1);
    target.attachToParameters();
    target.setSize (200, 200);

    EXPECT_EQ (target.getMeterKind(), 1);
    EXPECT_EQ (target.getNumChildComponents(), 0);
    EXPECT_FALSE (target.isInterestedInDragSource (meterTargetDrag (rig->chip (meterTargetStereoNode, 1))));

    target.descriptionVisibilityMode = 3;
    target.mouseEnter (qs::test::makeMouseEvent (target, { 10.0f, 10.0f }));
    target.itemDragEnter (meterTargetDrag (rig->chip (meterTargetStereoNode, 1)));
    EXPECT_FALSE (target.isMouseInside());
    EXPECT_FALSE (target.isDragHovering());
    EXPECT_FALSE (target.getDescriptionLabel().isShowing());
}

TEST_F (MeterTarget, ADerivedTargetFiltersTheNameItIsBuiltWithAndRenamesThroughItsFilter)
{
    // The entry is stored before the screen is built, as when the editor opens.
    rig->nodes.route (398, meterTargetStereoNode);

    MeterTargetWithFilter target (*rig, 398);
    EXPECT_EQ (target.getDescriptionLabel().getText(), "Over");
    EXPECT_EQ (na (469).toString(), "Over");
    EXPECT_NE (std::find (target.heard.begin(), target.heard.end(), 398), target.heard.end())
        << "the hook hears the resolution of the stored entry";

    // A double-click edit: the filtered text names the node everywhere.
    target.getDescriptionLabel().setText ("Drum kit", juce::dontSendNotification);
    target.applyEditedDescription();
    EXPECT_EQ (target.getDescriptionLabel().getText(), "Drum");
    EXPECT_EQ (rig->nodes.manager().getInstanceName (meterTargetStereoNode), "Drum");
    EXPECT_EQ (na (469).toString(), "Drum");
    EXPECT_EQ (rig->entryAt (398).getName(), "Drum");
}

TEST_F (MeterTarget, ANameKeepsWholeCharactersWithinTheEntrysField)
{
    auto target = rig->makeTarget (398);
    ASSERT_TRUE (dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 1)));

    const auto e = juce::String::fromUTF8 ("\xc3\xa9"); // two bytes
    const struct
    {
        juce::String written, kept;
    } names[] = {
        { juce::String::repeatedString ("a", 29) + e + e, juce::String::repeatedString ("a", 29) + e },
        { juce::String::repeatedString ("a", 30) + e, juce::String::repeatedString ("a", 30) },
        { juce::String::repeatedString ("b", 40), juce::String::repeatedString ("b", 31) },
    };

    for (const auto& n : names)
    {
        rig->params().setNaParam (nullptr, 469, n.written);
        const auto& node = target->getCurrentNode();
        EXPECT_EQ (node.name.back(), '\0');
        EXPECT_EQ (node.getName(), n.kept);
        EXPECT_EQ (target->getDescriptionLabel().getText(), n.kept);
        EXPECT_EQ (rig->entryAt (398).getName(), n.kept);
    }
}

TEST_F (MeterTarget, TheLabelAndTheRemoveButtonShowByTheirModes)
{
    auto assignedTarget = rig->makeTarget (420);
    ASSERT_TRUE (dropOnMeterTarget (*assignedTarget, rig->chip (meterTargetStereoNode, 1)));
    auto emptyTarget = rig->makeTarget (421);

    const struct
    {
        int mode;
        bool assigned, inside, want, shown;
    } rules[] = {
        { 0, true, true, true, true },    { 0, true, false, true, false }, { 0, false, true, true, false },
        { 0, true, true, false, false },  { 1, true, false, true, true },  { 1, false, true, true, false },
        { 2, false, true, true, true },   { 2, true, false, true, false }, { 3, false, false, false, true },
        { 9, false, false, true, true },  { 9, true, true, false, false },
    };

    for (const auto& r : rules)
    {
        auto& target = r.assigned ? *assignedTarget : *emptyTarget;
        target.descriptionVisibilityMode = r.mode;
        target.removeButtonVisibilityMode = r.mode;

        // The pointer enters or leaves the bounds; then the owner asks for the controls or not.
        if (r.inside)
            target.mouseEnter (qs::test::makeMouseEvent (target, { 300.0f, 300.0f }));
        else
            target.mouseExit (qs::test::makeMouseEvent (target, { -5.0f, 300.0f }));

        target.applyDescriptionVisibility (r.want);
        target.applyRemoveButtonVisibility (r.want);

        const auto where = juce::String (r.mode) + (r.assigned ? " assigned" : " empty") + (r.inside ? " in" : " out")
                         + (r.want ? " wanted" : "");
        EXPECT_EQ (target.getDescriptionLabel().isVisible(), r.shown) << where;
        EXPECT_EQ (target.getRemoveButton().isVisible(), r.shown) << where;
        EXPECT_EQ (target.hitTestOverlay (target.getDescriptionLabel().getX(), target.getDescriptionLabel().getY()), r.shown) << where;
    }

    // Mode 4: the label stays as it is; the button shows over the description area only.
    auto lufs = rig->makeTarget (416);
    ASSERT_TRUE (dropOnMeterTarget (*lufs, rig->chip (meterTargetStereoNode, 1)));
    lufs->descriptionVisibilityMode = 4;
    lufs->removeButtonVisibilityMode = 4;
    const auto labelShown = lufs->getDescriptionLabel().isVisible();
    lufs->mouseEnter (qs::test::makeMouseEvent (*lufs, { 600.0f, 300.0f }));
    EXPECT_FALSE (lufs->getRemoveButton().isVisible());
    lufs->mouseMove (qs::test::makeMouseEvent (*lufs, { 60.0f, 30.0f }));
    EXPECT_TRUE (lufs->getRemoveButton().isVisible());
    EXPECT_EQ (lufs->getDescriptionLabel().isVisible(), labelShown);
}

TEST_F (MeterTarget, EachKindOfMeterPlacesItsLabelAndRemoveButton)
{
    const struct
    {
        int entryId, w, h;
        int labelY;          // -1: not checked
        int labelRightGap;   // w - label right; -1: not checked
        juce::Rectangle<int> label, button; // checked when not empty; button relative to the label's top left when flagged
        bool buttonFromLabel;
        juce::Point<int> buttonOffset;
        int buttonSide;
    } rows[] = {
        // K-meter: 480 - 29 - 33 - 40 = 378 from the top, 38 from the right; the button 33 left of it.
        { 398, 800, 480, 378, 38, {}, {}, true, { -33, 0 }, 28 },
        // Spectrum, correlation, Dorrough: 29 from the top; the button centred on the 33-pixel label.
        { 420, 800, 480, 29, 38, {}, {}, true, { -33, 2 }, 28 },
        { 437, 800, 480, 29, 38, {}, {}, true, { -33, 2 }, 28 },
        // A VU cell in its quad slot: 228 - 4 - 33 = 191, 8 from the right; a square button of the label's height.
        { 428, 388, 228, 191, 8, {}, {}, true, { -38, 0 }, 33 },
        // Loudness: a fixed box and a small button on its top right corner.
        { 416, 800, 480, -1, -1, { 46, 17, 146, 60 }, { 180, 5, 24, 24 }, false, {}, 0 },
        // A level meter: the label along the bottom.
        { 403, 96, 400, -1, -1, { 6, 378, 84, 22 }, {}, false, {}, 0 },
        // Any other entry: button at (5, 60), the label 10 right of it.
        { 417, 800, 480, 60, -1, {}, { 5, 60, 28, 28 }, false, {}, 0 },
    };

    for (const auto& r : rows)
    {
        auto target = rig->makeTarget (r.entryId);
        ASSERT_TRUE (dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 1))) << r.entryId;
        target->setSize (r.w, r.h);
        const auto label = target->getDescriptionLabel().getBounds();
        const auto button = target->getRemoveButton().getBounds();

        if (r.labelY >= 0)
        {
            EXPECT_EQ (label.getY(), r.labelY) << r.entryId;
        }

        if (r.labelRightGap >= 0)
        {
            EXPECT_EQ (r.w - label.getRight(), r.labelRightGap) << r.entryId;
        }

        if (! r.label.isEmpty())
        {
            EXPECT_EQ (label, r.label) << r.entryId;
        }

        if (! r.button.isEmpty())
        {
            EXPECT_EQ (button, r.button) << r.entryId;
        }

        if (r.buttonFromLabel)
        {
            EXPECT_EQ (button, juce::Rectangle<int> (r.buttonSide, r.buttonSide) + label.getTopLeft() + r.buttonOffset) << r.entryId;
        }
    }

    // The label of any other entry follows the button; the loudness area frames label and button.
    auto other = rig->makeTarget (417);
    EXPECT_EQ (other->getDescriptionLabel().getX(), 43);
    auto lufs = rig->makeTarget (416);
    EXPECT_EQ (lufs->getDescriptionArea(), juce::Rectangle<int> (46, 5, 158, 72));
}

TEST_F (MeterTarget, TheLabelFollowsTheNodesColourAndNameChangedElsewhere)
{
    auto target = rig->makeTarget (436);
    ASSERT_TRUE (dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 1)));

    // The nodes list's swatch and its name field.
    rig->nodes.manager().setInstanceColour (meterTargetStereoNode, 0x26E853);
    EXPECT_EQ (target->getLabelBackground(), juce::Colour (0xFF26E853));
    EXPECT_EQ (target->getLabelText(), juce::Colour (0xFF26E853).contrasting (1.0f));

    rig->nodes.manager().setInstanceName (meterTargetStereoNode, "Room");
    EXPECT_EQ (target->getDescriptionLabel().getText(), "Room");
    EXPECT_EQ (rig->entryAt (436).getName(), "Room");
}

TEST_F (MeterTarget, EditingTheLabelHoldsTheScreenViewsDockStill)
{
    Dwis_ScreenView view (rig->processor(), 0, *rig->animator, std::make_unique<qs::test::ManualDelayedCalls>());
    view.setBounds (0, 0, 800, 480);
    auto target = rig->makeTarget (398);
    view.addAndMakeVisible (*target);
    ASSERT_TRUE (dropOnMeterTarget (*target, rig->chip (meterTargetStereoNode, 1)));
    const auto inBottomBand = [&view] { view.mouseMove (qs::test::makeMouseEvent (view, { 400.0f, 470.0f })); };

    inBottomBand();
    ASSERT_EQ (view.getDockState(), Dwis_ScreenView::dockRevealPending);

    // While the name is being edited the dock neither rises nor waits to (the label's editor opens
    // and closes as a double-click and the end of the edit make it, which needs the keyboard focus of
    // a window: here the label's own calls stand in).
    ASSERT_TRUE (target->isDescriptionEditable());
    target->getDescriptionLabel().onEditorShow();
    EXPECT_EQ (view.getDockState(), Dwis_ScreenView::dockIdle);
    inBottomBand();
    EXPECT_EQ (view.getDockState(), Dwis_ScreenView::dockIdle);

    target->getDescriptionLabel().onEditorHide();
    inBottomBand();
    EXPECT_EQ (view.getDockState(), Dwis_ScreenView::dockRevealPending);
}

// A spectrum, correlation or Dorrough screen built again (the tile dropped again, another band
// count, the program restarted) lays its target out after the stored colour has come; a fresh drop
// brings the colour after the layout. Either way the label is the node's colour with the
// contrasting text, and a name of up to nine characters fits whole.
TEST_F (MeterTarget, TheLabelOfASpectrumCorrelationOrDorroughScreenShowsTheNodeWhateverComesFirst)
{
    const struct
    {
        std::uint32_t id;
        const char* name;
        juce::uint32 colour;
    } nodes[] = { { 0xD1, "DNode 1", juce::NodeEntry::defaultColour }, { 0xD2, "Overheads", 0xFF0BAFEC }, { 0xD3, "WWWWWWWWW", 0xFFEF4206 } };

    for (const auto& n : nodes)
        rig->nodes.addNode (n.id, n.name, true, n.colour);

    rig->tick();

    const auto expectLabel = [] (DragAndDropTarget_Meter& target, const juce::String& name, juce::Colour colour)
    {
        auto& label = target.getDescriptionLabel();
        EXPECT_EQ (label.getText(), name);
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId), colour);
        EXPECT_EQ (label.findColour (juce::Label::backgroundWhenEditingColourId), colour);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), colour.contrasting (1.0f));
        EXPECT_EQ (label.findColour (juce::Label::textWhenEditingColourId), colour.contrasting (1.0f));

        // The text fits the label's inner box on one line, unsquashed.
        const auto inner = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        EXPECT_GE (static_cast<float> (inner.getWidth()), label.getFont().getStringWidthFloat (name));
        EXPECT_GE (static_cast<float> (inner.getHeight()), label.getFont().getHeight());
    };

    for (const auto entry : { 420, 423, 427, 437 })
    {
        for (const auto& n : nodes)
        {
            SCOPED_TRACE (juce::String (entry) + " " + n.name);

            {
                SCOPED_TRACE ("layout, then the colour of a drop");
                auto dropped = rig->makeTarget (entry);
                ASSERT_TRUE (dropOnMeterTarget (*dropped, rig->chip (n.id, 1)));
                expectLabel (*dropped, n.name, juce::Colour (n.colour));
            }

            {
                SCOPED_TRACE ("the stored colour, then the layout");
                const auto ids = qs::test::meterTargetIdsFor (entry);
                DragAndDropTarget_Meter rebuilt (rig->processor(), *rig->animator, ids.entry, ids.name, ids.stereo, ids.colour);
                rebuilt.attachToParameters();
                rebuilt.setSize (800, 480);
                expectLabel (rebuilt, n.name, juce::Colour (n.colour));

                // Laid out again at another size, and the node's colour changed afterwards.
                rebuilt.setSize (400, 240);
                expectLabel (rebuilt, n.name, juce::Colour (n.colour));
                rig->nodes.manager().setInstanceColour (n.id, 0xFF26E853);
                expectLabel (rebuilt, n.name, juce::Colour (0xFF26E853));
                rig->nodes.manager().setInstanceColour (n.id, n.colour);
            }
        }
    }
}
