#include "platform/ProcessId.h"
#include "platform/SegmentClock.h"
#include "platform/SharedMemory.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace
{

using qs::platform::SharedMemoryOpenMode;

constexpr std::size_t size = 331840;

qs::platform::SharedMemory& memory()
{
    return qs::platform::systemSharedMemory();
}

/** Opens `name`, noting whether the object was fresh. */
std::unique_ptr<qs::platform::SharedMemoryView> open (const std::string& name, SharedMemoryOpenMode mode,
                                                      bool* fresh = nullptr, std::size_t bytes = size)
{
    return memory().open (name, bytes, mode, [fresh] (std::uint8_t*, bool isFresh)
    {
        if (fresh != nullptr)
            *fresh = isFresh;
        return true;
    });
}

juce::File fileOf (const std::string& objectName)
{
    return juce::File (qs::platform::sharedMemoryFolder()).getChildFile (objectName.substr (1));
}

} // namespace

TEST (SharedMemory, NamesCarryTheUserForLocalObjectsOnly)
{
    struct Case
    {
        const char* name;
        const char* memory; // nullptr: refused
        bool perUser;
    };

    const Case cases[] = {
        { "Local\\Quillstrand_Dialwise_SHM_v1", "/Quillstrand_Dialwise_SHM_v1.u1000", true },
        { "Global\\Quillstrand_Dialwise_SHM_v1", "/Quillstrand_Dialwise_SHM_v1.global", false },
        { "Local\\a\\b c", "/a\\b c.u1000", true },
        { "Local\\", nullptr, false },
        { "Global\\", nullptr, false },
        { "Local\\x/y", nullptr, false },
        { "local\\Quillstrand_X", nullptr, false },
        { "Quillstrand_X", nullptr, false },
        { "", nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto names = qs::platform::sharedMemoryObjectNames (c.name, 1000);

        if (c.memory == nullptr)
        {
            EXPECT_FALSE (names.has_value());
            continue;
        }

        ASSERT_TRUE (names.has_value());
        EXPECT_EQ (names->memory, c.memory);
        EXPECT_EQ (names->holder, std::string (c.memory) + ".holder");
        EXPECT_EQ (names->perUser, c.perUser);
    }

    EXPECT_FALSE (qs::platform::sharedMemoryObjectNames ("Local\\" + std::string (201, 'x'), 1).has_value());
    EXPECT_TRUE (qs::platform::sharedMemoryObjectNames ("Local\\" + std::string (200, 'x'), 1).has_value());
    EXPECT_NE (qs::platform::sharedMemoryObjectNames ("Local\\X", 1)->memory,
               qs::platform::sharedMemoryObjectNames ("Local\\X", 2)->memory);
}

TEST (SharedMemory, MappingsShareBytesAndTheLastCloseRemovesEverything)
{
    const auto name = qs::test::uniqueSegmentName ("share");
    bool firstFresh = false;
    bool secondFresh = true;

    auto first = open (name, SharedMemoryOpenMode::createOrOpen, &firstFresh);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (firstFresh);
    EXPECT_EQ (first->size(), size);
    EXPECT_TRUE (std::all_of (first->bytes(), first->bytes() + size, [] (auto b) { return b == 0; }));

    auto second = open (name, SharedMemoryOpenMode::openExisting, &secondFresh);
    ASSERT_NE (second, nullptr);
    EXPECT_FALSE (secondFresh);

    first->bytes()[size - 1] = 0x5A;
    EXPECT_EQ (second->bytes()[size - 1], 0x5A);

    first.reset();
    EXPECT_TRUE (qs::test::segmentObjectsExist (name));

    second.reset();
    EXPECT_FALSE (qs::test::segmentObjectsExist (name));

    // The next opener starts from nothing.
    bool fresh = false;
    auto again = open (name, SharedMemoryOpenMode::createOrOpen, &fresh);
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (fresh);
    EXPECT_EQ (again->bytes()[size - 1], 0);
}

TEST (SharedMemory, OpenExistingNeitherFindsNorLeavesAMissingObject)
{
    const auto name = qs::test::uniqueSegmentName ("missing");
    EXPECT_EQ (open (name, SharedMemoryOpenMode::openExisting), nullptr);
    EXPECT_FALSE (qs::test::segmentObjectsExist (name));
}

TEST (SharedMemory, LocalObjectsAreReadableAndWritableByTheirUserAlone)
{
    const auto name = qs::test::uniqueSegmentName ("mode");
    const auto view = open (name, SharedMemoryOpenMode::createOrOpen);
    ASSERT_NE (view, nullptr);

    const auto names = qs::platform::sharedMemoryObjectNames (name, qs::platform::currentUserId());

    for (const auto& object : { names->memory, names->holder })
    {
        SCOPED_TRACE (object);
        const auto perms = std::filesystem::status (fileOf (object).getFullPathName().toStdString()).permissions();
        EXPECT_EQ (perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

TEST (SharedMemory, AnObjectOfAnotherSizeIsNeverMapped)
{
    const auto name = qs::test::uniqueSegmentName ("size");

    for (const std::size_t other : { std::size_t { 4096 }, size + 8 })
    {
        SCOPED_TRACE (other);
        const auto holder = open (name, SharedMemoryOpenMode::createOrOpen, nullptr, other);
        ASSERT_NE (holder, nullptr);

        EXPECT_EQ (open (name, SharedMemoryOpenMode::createOrOpen), nullptr);
        EXPECT_EQ (open (name, SharedMemoryOpenMode::openExisting), nullptr);
    }

    EXPECT_FALSE (qs::test::segmentObjectsExist (name));
}

TEST (SharedMemory, WhatDeadProcessesLeftIsReplacedByAFreshObject)
{
    const auto name = qs::test::uniqueSegmentName ("leftover");
    const auto names = qs::platform::sharedMemoryObjectNames (name, qs::platform::currentUserId());

    // Objects as a crashed process leaves them: a filled memory object, a holder nobody locks.
    std::vector<std::uint8_t> garbage (size, 0xAB);
    ASSERT_TRUE (fileOf (names->memory).replaceWithData (garbage.data(), garbage.size()));
    ASSERT_TRUE (fileOf (names->holder).create().wasOk());

    EXPECT_EQ (open (name, SharedMemoryOpenMode::openExisting), nullptr);
    EXPECT_FALSE (qs::test::segmentObjectsExist (name));

    ASSERT_TRUE (fileOf (names->memory).replaceWithData (garbage.data(), garbage.size()));

    bool fresh = false;
    auto view = open (name, SharedMemoryOpenMode::createOrOpen, &fresh);
    ASSERT_NE (view, nullptr);
    EXPECT_TRUE (fresh);
    EXPECT_TRUE (std::all_of (view->bytes(), view->bytes() + size, [] (auto b) { return b == 0; }));

    view.reset();
    EXPECT_FALSE (qs::test::segmentObjectsExist (name));
}

TEST (SharedMemory, ARefusedSetupLeavesNothingMapped)
{
    const auto name = qs::test::uniqueSegmentName ("refused");
    int calls = 0;

    const auto refused = memory().open (name, size, SharedMemoryOpenMode::createOrOpen, [&calls] (std::uint8_t* bytes, bool fresh)
    {
        ++calls;
        EXPECT_TRUE (fresh);
        bytes[0] = 1;
        return false;
    });

    EXPECT_EQ (refused, nullptr);
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (qs::test::segmentObjectsExist (name));

    // While another mapping holds the object, a refusal leaves that mapping and the object alone.
    const auto holder = open (name, SharedMemoryOpenMode::createOrOpen);
    ASSERT_NE (holder, nullptr);
    EXPECT_EQ (memory().open (name, size, SharedMemoryOpenMode::openExisting, [] (std::uint8_t*, bool) { return false; }), nullptr);
    holder->bytes()[7] = 7;
    EXPECT_NE (open (name, SharedMemoryOpenMode::openExisting), nullptr);
    EXPECT_TRUE (qs::test::segmentObjectsExist (name));
}

TEST (SharedMemory, RefusesBadNamesAndSizes)
{
    EXPECT_EQ (open ("Quillstrand_NoPrefix", SharedMemoryOpenMode::createOrOpen), nullptr);
    EXPECT_EQ (open ("Local\\", SharedMemoryOpenMode::createOrOpen), nullptr);
    EXPECT_EQ (open (qs::test::uniqueSegmentName ("zero"), SharedMemoryOpenMode::createOrOpen, nullptr, 0), nullptr);
}

TEST (SegmentClock, TheSystemClockIsTheMonotonicMillisecondCounter)
{
    // Every process reads the same counter; two readings here never go backwards (short of the
    // wrap, which lies 49.7 days apart).
    const auto& clock = qs::platform::systemSegmentClock();
    const auto first = clock.milliseconds();
    const auto second = clock.milliseconds();
    EXPECT_LT (static_cast<std::uint32_t> (second - first), 60'000u);

    qs::platform::ManualSegmentClock manual (0xFFFFFF00u);
    manual.advanceMilliseconds (0x200u);
    EXPECT_EQ (manual.milliseconds(), 0x100u);
}
