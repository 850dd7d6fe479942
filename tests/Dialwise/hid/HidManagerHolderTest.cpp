/*
 * Checks the lifetime of the HID manager that processors share through static calls on the holder.
 * A processor's reference or a plain access builds it with the installed factory, and releasing
 * the last reference deletes it. The fixture's factory counts the builds and hands the fake
 * manager a flag for its deletion, so a test can follow both ends of its life.
 */
#include "Dialwise/hid/HidManagerHolder.h"
#include "tests/Dialwise/hid/FakeHidLink.h"

#include <gtest/gtest.h>

namespace
{

class HidManagerHolderTest : public ::testing::Test
{
protected:
    // The holder's state is static and the factory captures the fixture, so a factory left behind
    // would point at a dead fixture in the next test. Each test must also have released its
    // references by now.
    void TearDown() override
    {
        HidManagerHolder::setManagerFactory ({});
        EXPECT_FALSE (HidManagerHolder::exists());
    }

    void installCountingFactory()
    {
        HidManagerHolder::setManagerFactory ([this]
        {
            ++built;
            // Cleared on every build, so that the deletion of a second manager can be told from
            // that of the first.
            deleted = false;
            return std::make_unique<qs::test::FakeHidManager> (std::vector<qs::test::FakeHidManager::Unit> {}, &deleted);
        });
    }

    int built = 0;
    bool deleted = false;
};

} // namespace

TEST_F (HidManagerHolderTest, TheLastProcessorDeletesTheSharedManager)
{
    installCountingFactory();

    ASSERT_TRUE (HidManagerHolder::addProcessorReference());
    ASSERT_TRUE (HidManagerHolder::addProcessorReference());
    auto* manager = HidManagerHolder::getManager();

    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (HidManagerHolder::getManager(), manager);
    EXPECT_EQ (built, 1);
    EXPECT_EQ (HidManagerHolder::getProcessorCount(), 2);

    HidManagerHolder::releaseProcessorReference();
    EXPECT_FALSE (deleted);
    EXPECT_TRUE (HidManagerHolder::exists());

    HidManagerHolder::releaseProcessorReference();
    EXPECT_TRUE (deleted);
    EXPECT_FALSE (HidManagerHolder::exists());

    // An access afterwards (an editor) creates them anew; a processor's lifetime ends them again.
    EXPECT_NE (HidManagerHolder::getManager(), nullptr);
    EXPECT_EQ (built, 2);
    // getManager() adds no reference, so it takes an add and a release to end a manager made by
    // access alone.
    ASSERT_TRUE (HidManagerHolder::addProcessorReference());
    HidManagerHolder::releaseProcessorReference();
    EXPECT_TRUE (deleted);
}

TEST_F (HidManagerHolderTest, WithoutAFactoryProcessorsAreCountedButNoManagerExists)
{
    ASSERT_TRUE (HidManagerHolder::addProcessorReference());
    // exists() speaks of the holder, not of the manager, which is still null here.
    EXPECT_TRUE (HidManagerHolder::exists());
    EXPECT_EQ (HidManagerHolder::getManager(), nullptr);
    EXPECT_EQ (HidManagerHolder::getProcessorCount(), 1);

    // The next access after a factory arrives builds the manager in the existing holder.
    installCountingFactory();
    EXPECT_NE (HidManagerHolder::getManager(), nullptr);
    EXPECT_EQ (HidManagerHolder::getProcessorCount(), 1);

    HidManagerHolder::releaseProcessorReference();
    EXPECT_TRUE (deleted);
}

TEST_F (HidManagerHolderTest, AnAccessDuringTheManagersCreationGetsNothing)
{
    // Starting values opposite to the expected ones prove that the factory ran inside
    // addProcessorReference() and that both nested calls were refused.
    Dwis_HidManager* nestedManager = reinterpret_cast<Dwis_HidManager*> (1);
    auto nestedCounted = true;

    HidManagerHolder::setManagerFactory ([&]
    {
        nestedManager = HidManagerHolder::getManager();
        nestedCounted = HidManagerHolder::addProcessorReference();
        return std::make_unique<qs::test::FakeHidManager> (std::vector<qs::test::FakeHidManager::Unit> {}, &deleted);
    });

    ASSERT_TRUE (HidManagerHolder::addProcessorReference());
    EXPECT_EQ (nestedManager, nullptr);
    EXPECT_FALSE (nestedCounted);
    EXPECT_NE (HidManagerHolder::getManager(), nullptr);
    EXPECT_EQ (HidManagerHolder::getProcessorCount(), 1);

    HidManagerHolder::releaseProcessorReference();
    EXPECT_TRUE (deleted);
}
