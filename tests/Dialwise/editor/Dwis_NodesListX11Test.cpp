// The nodes list in a real window: a chip dragged onto a drop target through JUCE's own drag and drop,
// and a row renamed by a double-click on its name. The pointer is driven through the window's peer,
// the path that the display's events take.

#include "Dialwise/editor/Dwis_NodesListViewPort.h"

#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using qs::test::NodesManagerRig;

namespace
{

/** Takes what a node chip drops: the entry in its description. */
struct TestDropTarget final : public juce::Component,
                              public juce::DragAndDropTarget
{
    bool isInterestedInDragSource (const SourceDetails& details) override
    {
        const auto* block = details.description.getBinaryData();
        return block != nullptr && block->getSize() == juce::NodeEntry::sizeInBytes;
    }

    void itemDragEnter (const SourceDetails&) override { ++enters; }
    void itemDropped (const SourceDetails& details) override { dropped = juce::NodeEntry::fromNaValue (details.description); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }

    int enters = 0;
    std::optional<juce::NodeEntry> dropped;
};

/** The nodes list at the chooser's size and a drop target beside it, in one window on the display. */
struct ListWindow final : public juce::Component
{
    explicit ListWindow (Dwis_NodesListContext& context) : list (context)
    {
        addAndMakeVisible (list);
        addAndMakeVisible (target);
        setBounds (40, 40, 720, 560);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void resized() override
    {
        list.setBounds (0, 0, 460, getHeight());
        target.setBounds (500, 20, 200, 200);
    }

    Dwis_NodesListViewPort list;
    TestDropTarget target;
};

/** The main mouse as the display's events move it, at positions in a component's space. */
struct Pointer
{
    void send (juce::Component& over, juce::Point<int> position, juce::ModifierKeys mods)
    {
        // Never before an event the display delivered, which carries the time it happened.
        time = juce::jmax (time + 30, juce::Time::currentTimeMillis());
        juce::ModifierKeys::currentModifiers = mods;
        const auto inWindow = window.getLocalPoint (&over, position).toFloat();
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        qs::test::pumpPendingMessages();
    }

    void move (juce::Component& over, juce::Point<int> p) { send (over, p, {}); }
    void press (juce::Component& over, juce::Point<int> p) { send (over, p, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Component& over, juce::Point<int> p) { send (over, p, {}); }

    /** Presses at `from`, drags in steps to `to` (another component's space), releases there. */
    void drag (juce::Component& from, juce::Point<int> start, juce::Component& onto, juce::Point<int> end)
    {
        move (from, start);
        press (from, start);
        const auto a = window.getLocalPoint (&from, start);
        const auto b = window.getLocalPoint (&onto, end);

        for (int step = 1; step <= 8; ++step)
            send (window, a + (b - a) * step / 8, juce::ModifierKeys::leftButtonModifier);

        release (onto, end);
    }

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

class NodesListX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        rig = std::make_unique<NodesManagerRig> (::testing::UnitTest::GetInstance()->current_test_info()->name());
        rig->manager().cancelDefaultRouting();
        context = std::make_unique<Dwis_NodesListContext> (Dwis_NodesListContext { rig->manager(), rig->params() });
        window = std::make_unique<ListWindow> (*context);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));

        // A name is edited in a window that has the keyboard focus (losing it ends the edit): the
        // display's pointer goes into the window, which the window manager then focuses.
        const auto parked = window->localPointToGlobal (juce::Point<int> (4, 4));
        juce::Desktop::setMousePosition (parked);
        window->toFront (true);

        // The display reports the move once: the synthetic events below must come after it.
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([parked] {
            return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == parked;
        }));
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

    void tick()
    {
        rig->heartbeats();
        rig->manager().timerCallback();
    }

    std::unique_ptr<NodesManagerRig> rig;
    std::unique_ptr<Dwis_NodesListContext> context;
    std::unique_ptr<ListWindow> window;
};

} // namespace

TEST_F (NodesListX11, ADraggedChipDropsTheEntryWithTheChipsChannelModeAndTheMainSourceCarriesThisInstance)
{
    const auto slot = rig->addNode (0xA1, "Overheads", true, 0xFF0BAFEC);
    rig->addNode (0xB2, "Kick", false, 0xFFEF4206);
    tick();

    auto& panel = window->list.getPanel();
    ASSERT_NE (panel.getStereoGroup(), nullptr);
    ASSERT_NE (panel.getMonoGroup(), nullptr);
    Pointer pointer { *window };
    auto& target = window->target;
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
        { panel.getMainGroup().getRow (0), 0, rig->manager().getOwnInstanceId(), juce::NodeEntry::leftChannel },
    };

    for (const auto& d : drags)
    {
        target.dropped.reset();
        auto& chip = d.row->getChip (d.chip);
        ASSERT_TRUE (chip.isShowing()) << "chip " << d.chip;

        pointer.drag (chip, chip.getLocalBounds().getCentre(), target, targetCentre);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return target.dropped.has_value(); })) << "chip " << d.chip;

        auto expected = d.row->getEntry();
        expected.channelMode = d.mode;
        EXPECT_EQ (target.dropped->instanceId, d.id);
        EXPECT_EQ (*target.dropped, expected) << "chip " << d.chip;
    }

    EXPECT_EQ (target.dropped->slot, -1);
    EXPECT_EQ (target.dropped->instanceId, rig->manager().getOwnInstanceId());
    juce::ignoreUnused (slot);

    // A drop onto nothing delivers nothing.
    target.dropped.reset();
    auto& chip = panel.getStereoGroup()->getRow (0)->getChip (0);
    pointer.drag (chip, chip.getLocalBounds().getCentre(), window->list, { 455, 540 });
    qs::test::pumpPendingMessages();
    EXPECT_FALSE (target.dropped.has_value());
}

TEST_F (NodesListX11, ADoubleClickOnTheNameRenamesTheNodeAndAListArrivingMeanwhileLeavesTheEditAlone)
{
    const auto slot = rig->addNode (0xA1, "Kick", true);
    tick();

    auto* row = window->list.getPanel().getStereoGroup()->getRow (0);
    auto& label = row->getNameLabel();
    Pointer pointer { *window };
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
    rig->nodeSide.access().setLabel (slot, "Renamed elsewhere");
    tick();
    EXPECT_TRUE (label.isBeingEdited());
    EXPECT_EQ (row->getEntry().getName(), "Renamed elsewhere");

    // Return ends the edit: the name is cut at a whole character and reaches the node.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    qs::test::pumpPendingMessages();
    EXPECT_FALSE (label.isBeingEdited());
    const auto stored = juce::String::repeatedString ("s", 30);
    EXPECT_EQ (label.getText(), stored);
    EXPECT_EQ (juce::String::fromUTF8 (rig->nodeSide.access().label (slot).c_str()), stored);

    tick();
    EXPECT_EQ (row->getDisplayedName(), stored);
}
