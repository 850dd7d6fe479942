/*
 * Checks the life of the shared memory segment: which names are allowed, who initialises it, how
 * mappings are counted and when the closing flag changes. createOrOpen makes or reuses a segment
 * and clears the flag, openExisting only joins one that is ready, and close counts the handle out
 * and raises the flag when none is left. The count, the flag and the node slots live in the shared
 * header, so what one handle writes the others see. Several handles in one process stand in for
 * several plugin instances, and the last test builds on the slots to resolve instance ids.
 */
#include "shared/link/QsSharedMemorySegment.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{

using juce::QsSharedMemorySegment;

/** Points the fixed segment name at this test's own segment for the scope of one test. */
class ScopedSegmentName
{
public:
    // Has to be constructed before the first call that uses the fixed name, such as openSegment or
    // openExisting without a name.
    explicit ScopedSegmentName (const std::string& name)
    {
        ::setenv (QsSharedMemorySegment::nameOverrideVariable, name.c_str(), 1);
    }

    ~ScopedSegmentName() { ::unsetenv (QsSharedMemorySegment::nameOverrideVariable); }
};

/** A mapping of the segment that the header's attach count does not know about, to watch what
    counted handles do. */
std::unique_ptr<qs::platform::SharedMemoryView> uncountedView (const std::string& name)
{
    // The setup callback accepts the mapping without touching it, so neither the attach count nor
    // the closing flag changes. The result is null when no segment exists under the name.
    return qs::platform::systemSharedMemory().open (name, juce::ShmLayout::segmentSize,
                                                    qs::platform::SharedMemoryOpenMode::openExisting,
                                                    [] (std::uint8_t*, bool) { return true; });
}

// The reference points into the mapped memory: it shows changes made through other mappings and is
// valid only as long as the view lives.
juce::ShmSegmentHeader& headerOf (const qs::platform::SharedMemoryView& view)
{
    return reinterpret_cast<juce::ShmSegmentLayout*> (view.bytes())->header;
}

/** Fails every open, as an operating system out of resources would. */
class FailingSharedMemory final : public qs::platform::SharedMemory
{
public:
    std::unique_ptr<qs::platform::SharedMemoryView> open (std::string_view, std::size_t, qs::platform::SharedMemoryOpenMode,
                                                          const Setup&) override
    {
        // Counting the attempts lets a test tell an open that was refused here from one that never
        // got this far.
        ++opens;
        return nullptr;
    }

    int opens = 0;
};

} // namespace

TEST (QsSharedMemorySegment, NameRule)
{
    struct Case
    {
        const char* name;
        const char* osName; // nullptr: refused
    };

    const Case cases[] = {
        { "Quillstrand_Dialwise_SHM_v1", "Local\\Quillstrand_Dialwise_SHM_v1" },
        { "Local\\Quillstrand_Dialwise_SHM_v1", "Local\\Quillstrand_Dialwise_SHM_v1" },
        { "Global\\Quillstrand_X", "Global\\Quillstrand_X" },
        { "Local\\Quillstrand_", "Local\\Quillstrand_" },
        { "Local\\Other_Maker", nullptr },
        { "Global\\Other_Maker", nullptr },
        { "local\\Quillstrand_X", nullptr },   // gets "Local\" in front, then fails the second test
        { "quillstrand_X", nullptr },
        { "Other", nullptr },
        { "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A name without a known prefix gets "Local\" in front, and the result must then continue
        // with "Quillstrand_" in this exact case. "Other" becomes "Local\Other" and is refused,
        // the empty name becomes just "Local\" and is refused as well, while nothing needs to
        // follow the underscore.
        const auto osName = QsSharedMemorySegment::osNameFor (c.name);

        if (c.osName == nullptr)
            EXPECT_FALSE (osName.has_value());
        else
            EXPECT_EQ (osName, std::optional<juce::String> (c.osName));
    }

    QsSharedMemorySegment segment;
    // A refused name never leads to a mapping, so the handle stays as if it had not been opened.
    EXPECT_FALSE (segment.createOrOpen ("Local\\Other_Maker"));
    EXPECT_FALSE (segment.isMapped());
    EXPECT_EQ (segment.header(), nullptr);
}

TEST (QsSharedMemorySegment, TheFixedNameCanBeReplacedForTestRuns)
{
    {
        // The test main gives every test process a segment of its own; without that, the fixed name.
        const std::string before = std::getenv (QsSharedMemorySegment::nameOverrideVariable) != nullptr
                                     ? std::getenv (QsSharedMemorySegment::nameOverrideVariable) : "";
        ::unsetenv (QsSharedMemorySegment::nameOverrideVariable);
        // With the variable removed, the built-in name shows, already in its full form with the
        // prefix.
        EXPECT_EQ (QsSharedMemorySegment::segmentName(), "Local\\Quillstrand_Dialwise_SHM_v1");

        if (! before.empty())
            ::setenv (QsSharedMemorySegment::nameOverrideVariable, before.c_str(), 1);
    }

    const ScopedSegmentName name ("Local\\Quillstrand_Elsewhere");
    EXPECT_EQ (QsSharedMemorySegment::segmentName(), "Local\\Quillstrand_Elsewhere");
}

TEST (QsSharedMemorySegment, CreateOrOpenInitialisesOnceAndClearsTheClosingFlag)
{
    const auto name = qs::test::uniqueSegmentName ("createOrOpen");

    QsSharedMemorySegment first ("first");
    ASSERT_TRUE (first.createOrOpen (name));
    EXPECT_TRUE (first.didInitialise());
    EXPECT_NE (first.header(), nullptr);
    EXPECT_EQ (first.getOsName(), juce::String (name));
    EXPECT_TRUE (first.access().isReady());
    EXPECT_EQ (first.access().attachCount(), 1);

    // The claimed slot and the raised flag are the traces for the second open: the slot must
    // survive it, which proves that the memory was not initialised again, while the flag must be
    // cleared.
    const auto slot = first.access().claimSlot (0x77, 0);
    first.access().setClosing (true);

    QsSharedMemorySegment second ("second");
    ASSERT_TRUE (second.createOrOpen (name));
    EXPECT_FALSE (second.didInitialise());
    EXPECT_FALSE (first.access().isClosing());
    EXPECT_EQ (second.access().instanceId (slot), 0x77u);
    EXPECT_EQ (second.access().attachCount(), 2);

    // Opening again closes the handle's mapping first: still two mappings.
    ASSERT_TRUE (second.createOrOpen (name));
    EXPECT_EQ (second.access().attachCount(), 2);

    // Closing gives back this handle's one count and drops its header pointer; the first handle
    // keeps its mapping.
    second.close();
    EXPECT_EQ (first.access().attachCount(), 1);
    EXPECT_EQ (second.header(), nullptr);
}

TEST (QsSharedMemorySegment, OpenExistingMapsOnlyAReadySegment)
{
    const auto name = qs::test::uniqueSegmentName ("openExisting");
    // openExisting and openSegment take no name here, so both are led to this test's segment
    // through the variable.
    const ScopedSegmentName fixed (name);

    QsSharedMemorySegment reader ("reader");
    EXPECT_FALSE (reader.openExisting());
    EXPECT_FALSE (qs::test::segmentObjectsExist (name)) << "open-existing creates nothing";

    QsSharedMemorySegment node ("node");
    ASSERT_TRUE (node.openSegment());
    // Raised on purpose, because createOrOpen would clear it and openExisting must not.
    node.access().setClosing (true);

    ASSERT_TRUE (reader.openExisting());
    EXPECT_EQ (reader.access().attachCount(), 2);
    EXPECT_TRUE (reader.access().isClosing()) << "open-existing leaves the closing flag alone";
    reader.close();

    for (const std::uint32_t state : { juce::ShmLayout::stateNew, juce::ShmLayout::stateInitialising })
    {
        SCOPED_TRACE (state);
        // Written straight into the shared header, where the reader finds it on its next attempt.
        node.header()->state = state;
        EXPECT_FALSE (reader.openExisting());
        // Only the node's own mapping is counted. Were a refused attempt to leave its count
        // behind, the last real handle would not bring it to 0 and the closing flag would not be
        // raised.
        EXPECT_EQ (node.access().attachCount(), 1) << "a refused open leaves the count as it was";
    }

    // The state goes back to ready first, so that the foreign version number is the only reason
    // left to refuse.
    node.header()->state = juce::ShmLayout::stateReady;
    node.header()->version = 9;
    EXPECT_FALSE (reader.openExisting());
}

// A segment object found under the name may be stale or foreign: it is checked as open-existing
// checks it, and started afresh when it is not a ready segment of this layout.
TEST (QsSharedMemorySegment, CreateOrOpenStartsAfreshOnASegmentThatIsNotOurs)
{
    const auto name = qs::test::uniqueSegmentName ("notOurs");

    QsSharedMemorySegment holder;
    ASSERT_TRUE (holder.createOrOpen (name));
    // Serves as a mark in the old contents: it must be gone once the segment has been started
    // afresh.
    const auto slot = holder.access().claimSlot (0x42, 0);

    // The holder stays mapped, so the object still exists under its name and the opener meets the
    // damaged header rather than an empty segment.
    holder.header()->magic = { 'N', 'O', 'P', 'E' };

    QsSharedMemorySegment opener;
    ASSERT_TRUE (opener.createOrOpen (name));
    EXPECT_TRUE (opener.didInitialise());
    EXPECT_TRUE (opener.access().isReady());
    EXPECT_FALSE (opener.access().isInUse (slot));
}

TEST (QsSharedMemorySegment, TheLastCountedHandleRaisesTheClosingFlag)
{
    const auto name = qs::test::uniqueSegmentName ("closingFlag");

    auto first = std::make_unique<QsSharedMemorySegment>();
    auto second = std::make_unique<QsSharedMemorySegment>();
    ASSERT_TRUE (first->createOrOpen (name));
    ASSERT_TRUE (second->createOrOpen (name));

    // Keeps the memory mapped after both handles are gone, so the header can still be read. Being
    // uncounted, it does not stop the second handle from being the last one.
    const auto watcher = uncountedView (name);
    ASSERT_NE (watcher, nullptr);
    auto& header = headerOf (*watcher);

    // The count goes from 2 to 1 here and from 1 to 0 at the next reset, and only that last step
    // raises the flag.
    first.reset();
    EXPECT_EQ (header.closing, 0u) << "another counted mapping is left";
    EXPECT_EQ (header.attachCount, 1);

    second.reset();
    EXPECT_EQ (header.closing, 1u);
    EXPECT_EQ (header.attachCount, 0);

    // Closing with a count of 0 (processes that died were never counted out) keeps it at 0.
    QsSharedMemorySegment third;
    ASSERT_TRUE (third.createOrOpen (name));
    EXPECT_EQ (header.closing, 0u) << "cleared by the next createOrOpen";
    // Forces the count below the number of real mappings. A plain decrement on close would give
    // -1, and later opens would then start from a wrong count.
    header.attachCount = 0;
    third.close();
    EXPECT_EQ (header.attachCount, 0);
}

TEST (QsSharedMemorySegment, AFailedMappingLeavesTheHandleUnmapped)
{
    // Declared before the handle that is given it, so it is destroyed after it.
    FailingSharedMemory failing;
    QsSharedMemorySegment segment ("failing", failing);

    EXPECT_FALSE (segment.createOrOpen ("Local\\Quillstrand_Anything"));
    EXPECT_FALSE (segment.openExisting());
    EXPECT_FALSE (segment.openSegment());
    // One attempt for each of the three calls: a failed open is not repeated.
    EXPECT_EQ (failing.opens, 3);
    EXPECT_FALSE (segment.isMapped());
    EXPECT_EQ (segment.header(), nullptr);
    // Without a mapping the other operations report failure instead of touching memory: false, the
    // slot number -1 and no heartbeat age.
    EXPECT_FALSE (segment.initialiseOnce());
    EXPECT_EQ (segment.registerSubscriber (0, 5), -1);
    EXPECT_FALSE (segment.heartbeatAge (0));
}

TEST (QsSharedMemorySegment, LabelsAreForDiagnosticsOnly)
{
    const auto name = qs::test::uniqueSegmentName ("label");
    QsSharedMemorySegment segment ("before");
    EXPECT_EQ (segment.getDescriptiveName(), "before");

    // The label may change at any time before opening; the OS name asserted below comes from the
    // name passed to createOrOpen alone.
    segment.setDescriptiveName ("after");
    EXPECT_EQ (segment.getDescriptiveName(), "after");
    ASSERT_TRUE (segment.createOrOpen (name));
    EXPECT_EQ (segment.getOsName(), juce::String (name));
}

TEST (QsSharedMemorySegment, ASavedIdHeldByALiveNodeComesBackAsACloneWithItsParent)
{
    const auto name = qs::test::uniqueSegmentName ("ids");
    QsSharedMemorySegment segment;
    ASSERT_TRUE (segment.createOrOpen (name));

    constexpr std::uint32_t saved = 0x5EED;
    // No slot holds the id yet, so it comes back unchanged, with parent 0 and not marked as a
    // clone. Resolving alone reserves nothing.
    EXPECT_EQ (segment.resolveInstanceId (saved), (juce::InstanceIdGenerator::Resolution { saved, 0, false }));

    // Claiming a slot is what makes the id count as in use for the next resolve.
    const auto slot = segment.access().claimSlot (saved, 0);
    EXPECT_TRUE (segment.isInstanceIdInUse (saved));

    const auto clone = segment.resolveInstanceId (saved);
    EXPECT_TRUE (clone.cloned);
    EXPECT_EQ (clone.parentId, saved);
    EXPECT_NE (clone.id, saved);
    EXPECT_NE (clone.id, 0u);
    // The new id is merely proposed at this point; it becomes visible to others once a slot is
    // claimed with it.
    EXPECT_FALSE (segment.isInstanceIdInUse (clone.id));

    // The clone is found through its parent; once the original has gone, the saved id is kept.
    const auto cloneSlot = segment.access().claimSlot (clone.id, clone.parentId);
    EXPECT_EQ (segment.access().findSlotByParentId (saved, 0), cloneSlot);

    // Frees only the original's slot. The clone still names the saved id as its parent, but a
    // parent id does not count as in use, so the saved id is available again.
    segment.clearNodeSlot (slot);
    EXPECT_EQ (segment.resolveInstanceId (saved), (juce::InstanceIdGenerator::Resolution { saved, 0, false }));

    const auto fresh = segment.resolveInstanceId (0);
    EXPECT_FALSE (fresh.cloned);
    EXPECT_EQ (fresh.parentId, 0u);
    EXPECT_NE (fresh.id, 0u);

    for (int i = 0; i < 100; ++i)
    {
        // The ids are not claimed between rounds, so each one is checked against the clone's slot,
        // the only one this test still holds.
        const auto id = segment.generateInstanceId (clone.id);
        EXPECT_NE (id, 0u);
        EXPECT_NE (id, clone.id);
        EXPECT_FALSE (segment.isInstanceIdInUse (id));
    }
}
