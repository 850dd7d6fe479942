#include "shared/link/ShmShownKinds.h"
#include "shared/link/ShmUserRequests.h"

#include <gtest/gtest.h>

#include <memory>

// A body tells the kinds its owner shows only in a tail word of its own session: one left by an earlier
// owner of the entry, or by a main plug-in built before the word, tells nothing. The word travels with
// the body through the segment.
TEST (ShmShownKinds, ABodyTellsTheShownKindsOnlyInATailOfItsOwnSession)
{
    juce::ShmRequestBody body { 7, 0x00120002u, {}, 0, {} };
    juce::ShmUserRequestCodec::stamp (body, {}, 0x1234);
    juce::ShmShownKinds::stamp (body, 0x0012);
    ASSERT_EQ (juce::ShmShownKinds::read (body), std::optional<std::uint16_t> (0x0012));

    auto fromAnotherSession = body;
    juce::ShmUserRequestCodec::stamp (fromAnotherSession, {}, 0x4321);
    EXPECT_FALSE (juce::ShmShownKinds::read (fromAnotherSession).has_value());

    auto fromAnOlderMain = body;
    fromAnOlderMain.last = 0;
    EXPECT_FALSE (juce::ShmShownKinds::read (fromAnOlderMain).has_value());

    auto layout = std::make_unique<juce::ShmSegmentLayout>();
    qs::platform::ManualSegmentClock clock { 1'000'000 };
    juce::ShmSegmentAccess segment { layout.get(), clock };
    ASSERT_TRUE (segment.initialiseIfNotReady());
    const auto slot = segment.claimSlot (5, 0);
    const auto entry = segment.registerSubscriber (slot, 7);
    ASSERT_TRUE (segment.writeRequestBody (slot, entry, 7, body));
    EXPECT_EQ (segment.readRequestBody (slot, entry), body);

    // Leaving clears it with the body.
    ASSERT_TRUE (segment.leaveEntry (slot, entry, 7));
    EXPECT_EQ (layout->slots[static_cast<std::size_t> (slot)].entries[static_cast<std::size_t> (entry)].tail, 0u);
}
