#include "Dialwise/editor/DragAndDropSource_Node.h"

#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/Dialwise/widgets/MeterTargetTestRig.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using qs::test::NodesManagerRig;

namespace
{

/** A row of a node that lives in the rig's segment, on its own, at the nodes list's cell size. */
struct RowFixture
{
    explicit RowFixture (const std::string& testName, bool stereo = true, std::uint32_t colour = 0xFF112233)
        : rig (testName)
    {
        rig.manager().cancelDefaultRouting();
        slot = rig.addNode (0xA1, "Kick", stereo, colour);
        rig.manager().timerCallback();
        row = std::make_unique<DragAndDropSource_Node> (context, nodeEntry());
        row->setSize (200, 80);
    }

    juce::NodeEntry nodeEntry()
    {
        for (const auto& e : rig.manager().getNodeList())
            if (e.instanceId == 0xA1)
                return e;

        return {};
    }

    /** The name as the label hands over an edit that the user ends (the editing itself needs a
        window: see the X test). */
    void typeName (const juce::String& text) { row->getNameLabel().setText (text, juce::sendNotificationSync); }

    NodesManagerRig rig;
    int slot = -1;
    Dwis_NodesListContext context { rig.manager(), rig.params() };
    std::unique_ptr<DragAndDropSource_Node> row;
};

} // namespace

TEST (DragAndDropSource_Node, EachChipDragsTheEntryWithItsOwnChannelMode)
{
    juce::NodeEntry entry;
    entry.slot = 7;
    entry.instanceId = 0xBEEF;
    entry.colour = 0xFF336699;
    entry.channelMode = juce::NodeEntry::stereo;
    entry.setName ("Overheads");

    const struct
    {
        int chip;
        std::int32_t mode;
    } chips[] = { { 0, juce::NodeEntry::leftChannel }, { 1, juce::NodeEntry::stereo }, { 2, juce::NodeEntry::rightChannel },
                  { 3, juce::NodeEntry::mono } };

    for (const auto& c : chips)
    {
        const auto description = DragAndDropSource_Node::makeDragDescription (entry, c.chip);
        ASSERT_NE (description.getBinaryData(), nullptr);
        ASSERT_EQ (description.getBinaryData()->getSize(), 48u);

        auto expected = entry;
        expected.channelMode = c.mode;
        EXPECT_EQ (juce::NodeEntry::fromNaValue (description), expected) << "chip " << c.chip;
    }
}

TEST (DragAndDropSource_Node, AStereoSourceShowsThreeChipsAMonoSourceOneAndTheRowFollowsASwitch)
{
    RowFixture f ("RowChips");
    auto& row = *f.row;
    const auto shown = [&row] {
        std::vector<int> chips;

        for (int i = 0; i < 4; ++i)
            if (row.getChip (i).getParentComponent() == &row && row.getChip (i).isVisible())
                chips.push_back (i);

        return chips;
    };

    EXPECT_EQ (shown(), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (row.getChip (0).getBounds(), juce::Rectangle<int> (16, 50, 22, 22));
    EXPECT_EQ (row.getChip (1).getBounds(), juce::Rectangle<int> (42, 50, 22, 22));
    EXPECT_EQ (row.getChip (2).getBounds(), juce::Rectangle<int> (68, 50, 22, 22));

    auto mono = f.nodeEntry();
    mono.channelMode = juce::NodeEntry::mono;
    row.updateFromEntry (mono);
    EXPECT_EQ (shown(), (std::vector<int> { 3 }));
    EXPECT_EQ (row.getChip (3).getBounds(), juce::Rectangle<int> (16, 50, 74, 22));

    // The node's colour is on the chips' glyphs and the row's left strip.
    EXPECT_EQ (row.getChip (3).getGlyphColour(), 0xFF112233u);
    const auto picture = qs::test::renderComponent (row);
    EXPECT_EQ (picture.getPixelAt (2, 40), juce::Colour (0xFF112233));
}

TEST (DragAndDropSource_Node, RenamingReachesTheNodeThroughTheSegmentCutAtAWholeCharacter)
{
    const struct
    {
        juce::String typed;
        juce::String stored;
    } cases[] = {
        { "Snare top", "Snare top" },
        { juce::String::repeatedString ("n", 40), juce::String::repeatedString ("n", 31) },
        // The 31st byte falls inside a two-byte character: 30 bytes stay.
        { juce::String::repeatedString ("x", 30) + juce::String::fromUTF8 ("\xc3\xa9z"), juce::String::repeatedString ("x", 30) },
        // Three-byte characters: ten of them are 30 bytes, the eleventh does not fit.
        { juce::String::fromUTF8 ("\xe2\x86\x91").paddedRight (0x2191, 12), juce::String::fromUTF8 ("\xe2\x86\x91").paddedRight (0x2191, 10) },
    };

    RowFixture f ("RowRename");

    for (const auto& c : cases)
    {
        f.typeName (c.typed);

        // The label shows what is stored, the node's slot holds it, and the next list brings it back.
        EXPECT_EQ (f.row->getDisplayedName(), c.stored);
        EXPECT_EQ (juce::String::fromUTF8 (f.rig.nodeSide.access().label (f.slot).c_str()), c.stored);

        f.rig.heartbeats();
        f.rig.manager().timerCallback();
        f.row->updateFromEntry (f.nodeEntry());
        EXPECT_EQ (f.nodeEntry().getName(), c.stored);
        EXPECT_EQ (f.row->getDisplayedName(), c.stored);
    }
}

TEST (DragAndDropSource_Node, AColourPickedInThePickerReachesTheNodeAndComesBackOpaque)
{
    RowFixture f ("RowColour");
    auto& row = *f.row;

    // The editor's picker as the context opens it: from the row's colour, serving its chip.
    DwisColourPicker picker (nullptr, false);
    picker.setSize (769, 150);
    std::uint32_t opened = 0;
    f.context.openColourPicker = [&] (DwisColourPicker::ColourSwatchButton& chip, DwisColourPicker::Listener& listener,
                                      std::uint32_t start) {
        EXPECT_EQ (&chip, &row.getSwatch());
        opened = start;
        picker.setPickerColour (start, false);
        picker.registerSwatch (chip, listener);
    };

    auto& swatch = row.getSwatch();
    swatch.mouseDown (qs::test::makeMouseEvent (swatch, swatch.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (opened, 0xFF112233u);
    EXPECT_EQ (swatch.colour, 0xFF112233u);

    // A palette click goes to the node without alpha...
    const auto index = 16;
    const auto picked = DwisColourPicker::getPaletteColour (index);
    picker.mouseDown (qs::test::makeMouseEvent (picker, picker.getSwatchHitBounds (index).getCentre().toFloat()));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return row.getLastColour() == (picked & 0x00FFFFFFu); }));
    EXPECT_EQ (f.rig.nodeSide.access().colour (f.slot) & 0x00FFFFFFu, picked & 0x00FFFFFFu);
    EXPECT_EQ (swatch.colour, picked | 0xFF000000u);

    // ...and the next node list brings it back to the chips and the row's strip.
    f.rig.heartbeats();
    f.rig.manager().timerCallback();
    row.updateFromEntry (f.nodeEntry());
    EXPECT_EQ (row.getChip (0).getGlyphColour() & 0x00FFFFFFu, picked & 0x00FFFFFFu);
    EXPECT_EQ (qs::test::renderComponent (row).getPixelAt (2, 40), juce::Colour (picked | 0xFF000000u));

    // The colour already shown changes nothing, whatever its alpha; a message from elsewhere neither.
    f.rig.nodeSide.access().setColour (f.slot, 0xFF445566);
    row.colourPicked (juce::Colour (picked | 0xFF000000u));
    juce::ChangeBroadcaster stranger;
    row.changeListenerCallback (&stranger);
    EXPECT_EQ (f.rig.nodeSide.access().colour (f.slot), 0xFF445566u);

    picker.clearPickerSwatches();
}

TEST (DragAndDropSource_Node, CtrlAltOnAChipClearsEveryMeterTheSourceFeedsAndARowWithoutSourceIgnoresIt)
{
    RowFixture f ("RowClear");
    f.rig.addNode (0xB2, "Other");
    f.rig.manager().timerCallback();
    f.rig.route (400, 0xA1);
    f.rig.route (417, 0xA1);
    f.rig.route (401, 0xB2);
    ASSERT_EQ (f.rig.entryId (400), 0xA1u);

    const auto ctrlAlt = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                                             | juce::ModifierKeys::leftButtonModifier);

    // The default row (no source) neither clears nor drags.
    DragAndDropSource_Node empty (f.context, juce::NodeEntry {});
    empty.setSize (200, 80);
    empty.getChip (3).mouseDown (qs::test::makeMouseEvent (empty.getChip (3), { 5.0f, 5.0f }, ctrlAlt));
    EXPECT_EQ (f.rig.entryId (400), 0xA1u);

    f.row->getChip (1).mouseDown (qs::test::makeMouseEvent (f.row->getChip (1), { 5.0f, 5.0f }, ctrlAlt));
    EXPECT_EQ (f.rig.entryId (400), 0u);
    EXPECT_EQ (f.rig.entryId (417), 0u);
    EXPECT_EQ (f.rig.entryId (401), 0xB2u);
}

TEST (DragAndDropSource_Node, TheGripIsHoveredOnlyWhileTheRowCanBeMoved)
{
    RowFixture f ("RowGrip");
    auto& row = *f.row;
    const auto grip = row.getGripBounds();
    ASSERT_FALSE (grip.isEmpty());
    EXPECT_GT (grip.getX(), row.getNameLabel().getRight());

    row.mouseMove (qs::test::makeMouseEvent (row, grip.getCentre().toFloat()));
    EXPECT_FALSE (row.isGripHovered());

    row.setReorderable (true);
    row.mouseMove (qs::test::makeMouseEvent (row, grip.getCentre().toFloat()));
    EXPECT_TRUE (row.isGripHovered());
    EXPECT_EQ (row.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    // A pointer over a chip is reported in the chip's space and is not over the grip.
    auto& chip = row.getChip (0);
    row.mouseMove (qs::test::makeMouseEvent (chip, { 3.0f, 3.0f }));
    EXPECT_FALSE (row.isGripHovered());

    row.mouseEnter (qs::test::makeMouseEvent (row, grip.getCentre().toFloat()));
    EXPECT_TRUE (row.isGripHovered());
    row.mouseExit (qs::test::makeMouseEvent (row, { -5.0f, -5.0f }));
    EXPECT_FALSE (row.isGripHovered());
}

// The colour picker offers no black: the own input's colour starts as the default node colour, and a
// black one (what states hold that never had a colour chosen) reads as never chosen.
TEST (DragAndDropSource_Node, TheOwnInputShowsTheDefaultColourUntilAnotherIsChosen)
{
    qs::test::MeterTargetRig rig ("OwnInputColour");
    rig.tick();
    const auto ownId = rig.processor().getOwnInstanceId();
    ASSERT_NE (ownId, 0u);

    Dwis_NodesListContext context { rig.nodes.manager(), rig.params() };
    const auto expectShown = [&] (juce::uint32 colour, DragAndDropTarget_Meter& meter)
    {
        const auto own = rig.listed (ownId);
        EXPECT_EQ (own.colour | 0xFF000000u, colour);

        // The MAIN SOURCE row: the swatch and the channel chips' glyphs.
        DragAndDropSource_Node row (context, own);
        row.setSize (200, 80);
        EXPECT_EQ (row.getSwatch().colour, colour);

        for (int chip = 0; chip < 4; ++chip)
            EXPECT_EQ (row.getChip (chip).getGlyphColour(), colour) << chip;

        // A level meter the own input feeds: its bars' colour and its label.
        EXPECT_EQ (static_cast<juce::uint32> (static_cast<int> (rig.params().getNaValue (72))) | 0xFF000000u, colour);
        EXPECT_EQ (meter.getLabelBackground(), juce::Colour (colour));
    };

    auto meter = rig.makeTarget (400);
    const auto chip = rig.chip (ownId, 1);
    meter->itemDragEnter ({ chip, nullptr, { 10, 10 } });
    meter->itemDropped ({ chip, nullptr, { 10, 10 } });
    ASSERT_EQ (rig.entryAt (400).instanceId, ownId);
    {
        SCOPED_TRACE ("a new main");
        expectShown (Dwis_NodesManager::defaultColour, *meter);
    }

    // A state of a build that gave the own input no colour: 0 for it, black for the meter it fed.
    juce::MemoryBlock bytes;
    rig.processor().getStateInformation (bytes);
    auto state = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    state.setProperty ("THIS_INSTANCE_COLOUR", 0, nullptr);
    auto meterColour = state.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", 72);
    ASSERT_TRUE (meterColour.isValid());
    meterColour.setProperty ("VALUE", static_cast<int> (0xFF000000u), nullptr);
    juce::MemoryOutputStream edited;
    state.writeToStream (edited);
    rig.processor().setStateInformation (edited.getData(), static_cast<int> (edited.getDataSize()));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! rig.params().isRestoringState(); }));
    rig.tick();
    ASSERT_EQ (rig.entryAt (400).instanceId, ownId);
    {
        SCOPED_TRACE ("a state that stores no colour");
        expectShown (Dwis_NodesManager::defaultColour, *meter);
    }

    // A colour the user picks shows everywhere.
    rig.nodes.manager().setInstanceColour (ownId, 0xFF0BAFEC);
    rig.tick();
    {
        SCOPED_TRACE ("a chosen colour");
        expectShown (0xFF0BAFEC, *meter);
    }
}
