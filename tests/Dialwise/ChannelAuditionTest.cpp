#include "Dialwise/ChannelAudition.h"
#include "Dialwise/Dwis_ParamsManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

TEST (ChannelAudition, KeepsTheAuditionIdFromItsFirstChangeOn)
{
    Dwis_ParamsManager manager (nullptr);
    manager.setNaParam (nullptr, 443, juce::var (5));

    std::optional<ChannelAudition> audition;
    audition.emplace (manager);

    // No initial call: a value set before construction is not taken.
    EXPECT_EQ (audition->getAuditionId(), 0);

    manager.setNaParam (nullptr, 443, juce::var (6));
    EXPECT_EQ (audition->getAuditionId(), 6);

    // Other kinds take the store's integer conversion: nearest, halves to even, saturated.
    manager.setNaParam (nullptr, 443, juce::var (2.5));
    EXPECT_EQ (audition->getAuditionId(), 2);
    manager.setNaParam (nullptr, 443, juce::var (2.6));
    EXPECT_EQ (audition->getAuditionId(), 3);
    manager.setNaParam (nullptr, 443, juce::var (1.0e20));
    EXPECT_EQ (audition->getAuditionId(), std::numeric_limits<int>::max());
    manager.setNaParam (nullptr, 443, juce::var ("4"));
    EXPECT_EQ (audition->getAuditionId(), 4);
    manager.setNaParam (nullptr, 443, juce::var());
    EXPECT_EQ (audition->getAuditionId(), 0);

    // Other ids are not its business.
    manager.setNaParam (nullptr, 444, juce::var (7));
    EXPECT_EQ (audition->getAuditionId(), 0);

    // Once destroyed it is no longer called (a dangling listener would be called here).
    audition.reset();
    manager.setNaParam (nullptr, 443, juce::var (1));
    EXPECT_EQ (static_cast<int> (manager.getNaValue (443)), 1);
}
