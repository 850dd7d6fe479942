#include "Dialwise/Dwis_ParamsManager.h"
#include "framework/commands/QsCommand.h"
#include "tests/framework/params/TestParamsManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr int engage = Dwis_ParamsManager::engageIndex;

/** A manager with its undo history on a clock the test moves. */
class UndoHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        undo().setClock ([this] { return now; });
        manager.addAutomatableListener (&host, engage);
    }

    void TearDown() override { manager.removeAutomatableListener (&host, engage); }

    Dwis_UndoManager& undo() { return manager.getUndoManager(); }

    /** A user gesture `afterMs` after the previous event that sets ENGAGE. */
    void gesture (juce::uint32 afterMs, float value)
    {
        now += afterMs;
        manager.beginGesture (nullptr, engage);
        manager.setAutomatableValue (nullptr, engage, value);
        manager.endGesture (nullptr, engage);
    }

    bool command (const char* id)
    {
        juce::QsCommand c { juce::Identifier (id) };
        return manager.handleCommand (c);
    }

    float engageValue() const { return manager.getAutomatableValue (engage); }
    bool canUndo() const { return static_cast<bool> (manager.getNaValue (3)); }
    bool canRedo() const { return static_cast<bool> (manager.getNaValue (4)); }

    std::vector<float> entries()
    {
        std::vector<float> values;
        for (int i = 0; i < undo().getNumEntries(); ++i)
            values.push_back (undo().getEntryValue (i, engage));
        return values;
    }

    juce::uint32 now = 1000;
    Dwis_ParamsManager manager { nullptr };
    qs::test::RecordingAutomatableListener host;
};

} // namespace

TEST_F (UndoHistory, StartsWithTheDefaultAndNothingToUndo)
{
    EXPECT_EQ (entries(), (std::vector<float> { 1.0f }));
    EXPECT_EQ (undo().getPosition(), 0);
    EXPECT_FALSE (canUndo());
    EXPECT_FALSE (canRedo());
}

TEST_F (UndoHistory, UndoAndRedoMoveThroughTheHistoryWithTheirOwnUnrecordedGestures)
{
    gesture (600, 0.0f);
    EXPECT_EQ (entries(), (std::vector<float> { 1.0f, 0.0f }));
    EXPECT_EQ (undo().getPosition(), 1);
    EXPECT_TRUE (canUndo());
    EXPECT_FALSE (canRedo());

    host.gestures.clear();
    host.values.clear();
    now += 10; // undo gestures never count as user gestures, however close

    EXPECT_TRUE (command ("undo"));
    EXPECT_EQ (engageValue(), 1.0f);
    EXPECT_EQ (undo().getPosition(), 0);
    EXPECT_FALSE (canUndo());
    EXPECT_TRUE (canRedo());
    EXPECT_EQ (host.gestures, (std::vector<std::pair<int, bool>> { { engage, true }, { engage, false } }));
    EXPECT_EQ (host.values, (std::vector<std::pair<int, float>> { { engage, 1.0f } }));

    EXPECT_TRUE (command ("redo"));
    EXPECT_EQ (engageValue(), 0.0f);
    EXPECT_EQ (entries(), (std::vector<float> { 1.0f, 0.0f }));
    EXPECT_TRUE (canUndo());
    EXPECT_FALSE (canRedo());

    // At either end both are still consumed and change nothing.
    EXPECT_TRUE (command ("redo"));
    EXPECT_EQ (engageValue(), 0.0f);
    EXPECT_TRUE (command ("undo"));
    EXPECT_TRUE (command ("undo"));
    EXPECT_EQ (engageValue(), 1.0f);
    EXPECT_EQ (undo().getPosition(), 0);
}

TEST_F (UndoHistory, GesturesWithinHalfASecondShareOneEntry)
{
    gesture (600, 0.0f);
    gesture (200, 1.0f);

    EXPECT_EQ (entries(), (std::vector<float> { 1.0f, 1.0f }));

    // The entry before holds the same value: undo applies nothing.
    host.gestures.clear();
    EXPECT_TRUE (command ("undo"));
    EXPECT_EQ (engageValue(), 1.0f);
    EXPECT_TRUE (host.gestures.empty());

    // Exactly 500 ms still merges; 501 ms opens a new entry.
    gesture (600, 0.0f);
    gesture (500, 1.0f);
    gesture (501, 0.0f);
    EXPECT_EQ (entries(), (std::vector<float> { 1.0f, 1.0f, 0.0f }));
}

TEST_F (UndoHistory, ANewGestureAfterUndoDropsTheRedoEntries)
{
    gesture (600, 0.0f);
    gesture (600, 1.0f);
    command ("undo");
    command ("undo");
    ASSERT_TRUE (canRedo());

    gesture (600, 0.0f);
    EXPECT_EQ (entries(), (std::vector<float> { 1.0f, 0.0f }));
    EXPECT_FALSE (canRedo());
    EXPECT_TRUE (command ("redo"));
    EXPECT_EQ (engageValue(), 0.0f);
}

TEST_F (UndoHistory, KeepsTheNewestThirtyThreeEntries)
{
    for (int i = 0; i < 40; ++i)
        gesture (600, i % 2 == 0 ? 0.0f : 1.0f);

    EXPECT_EQ (undo().getNumEntries(), 33);
    EXPECT_EQ (undo().getPosition(), 32);

    // The newest entries are kept: the last two gestures set 0 and then 1.
    EXPECT_EQ (undo().getEntryValue (31, engage), 0.0f);
    EXPECT_EQ (undo().getEntryValue (32, engage), 1.0f);
}

TEST_F (UndoHistory, TheClockMayWrap)
{
    now = 0xfffffe00u;
    undo().setClock ([this] { return now; });

    gesture (0x100, 0.0f); // 256 ms after the clock was set: merged into the first entry
    EXPECT_EQ (undo().getNumEntries(), 1);

    gesture (0x1ff, 1.0f); // 511 ms later, the counter having wrapped meanwhile
    EXPECT_EQ (undo().getNumEntries(), 2);
}

TEST_F (UndoHistory, ChangesOutsideGesturesGoIntoTheCurrentEntry)
{
    gesture (600, 0.0f);
    manager.setAutomatableValue (nullptr, engage, 1.0f); // host automation, no gesture
    EXPECT_EQ (entries(), (std::vector<float> { 1.0f, 1.0f }));
}
