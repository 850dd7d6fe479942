#include "platform/EngineClock.h"
#include "platform/ThreadId.h"
#include "platform/UserFolders.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace
{

/** Sets an environment variable for the scope of one test and restores it afterwards. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameIn, const char* value) : name (nameIn)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

} // namespace

TEST (ThreadId, IsNonZeroStablePerThreadAndDistinctAcrossLiveThreads)
{
    const auto mine = qs::platform::currentThreadId();
    EXPECT_NE (mine, 0u);
    EXPECT_EQ (qs::platform::currentThreadId(), mine);

    std::uint32_t other = 0;
    std::thread ([&] { other = qs::platform::currentThreadId(); }).join();
    EXPECT_NE (other, 0u);
    EXPECT_NE (other, mine);
}

TEST (ThreadId, AllocatesNothing)
{
    qs::platform::currentThreadId();
    const qs::test::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        qs::platform::currentThreadId();
    EXPECT_EQ (counter.count(), 0u);
}

TEST (EngineClock, SystemClockNeverGoesBackwards)
{
    const auto& clock = qs::platform::systemEngineClock();
    auto previous = clock.nowSeconds();
    for (int i = 0; i < 1000; ++i)
    {
        const auto now = clock.nowSeconds();
        ASSERT_GE (now, previous);
        previous = now;
    }
}

TEST (EngineClock, ManualClockMovesOnlyWhenTold)
{
    qs::platform::ManualEngineClock clock (10.0);
    EXPECT_EQ (clock.nowSeconds(), 10.0);
    clock.advance (0.25);
    EXPECT_EQ (clock.nowSeconds(), 10.25);
    clock.set (3.0);
    EXPECT_EQ (clock.nowSeconds(), 3.0);
}

TEST (UserFolders, EnvironmentOverridesTakeAbsolutePathsOnly)
{
    {
        const ScopedEnvironment config (qs::platform::configFolderVariable, "/tmp/qs-config-test");
        const ScopedEnvironment documents (qs::platform::documentsFolderVariable, "/tmp/qs-documents-test");
        EXPECT_EQ (qs::platform::settingsFolder().getFullPathName(), "/tmp/qs-config-test");
        EXPECT_EQ (qs::platform::documentsFolder().getFullPathName(), "/tmp/qs-documents-test");
    }
    {
        // A relative override would depend on the host's working folder: it is ignored.
        const ScopedEnvironment config (qs::platform::configFolderVariable, "relative/config");
        const ScopedEnvironment xdg ("XDG_CONFIG_HOME", "/tmp/qs-xdg-config");
        EXPECT_EQ (qs::platform::settingsFolder().getFullPathName(), "/tmp/qs-xdg-config");
    }
    {
        const ScopedEnvironment config (qs::platform::configFolderVariable, nullptr);
        const ScopedEnvironment xdg ("XDG_CONFIG_HOME", nullptr);
        const auto expected = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
        EXPECT_EQ (qs::platform::settingsFolder(), expected);
    }
}
