/*
 * Checks how a host-facing parameter turns normalised 0..1 values into plain values and display
 * texts, and how changes travel between host and manager. A host write goes through setValue,
 * which stores the snapped or clamped value without calling the manager. takeOverHostChange,
 * called by the test or by the message thread's poll, then passes the plain value on and returns
 * whether there was a change to pass. In the other direction setAutomatableValue updates the
 * parameter and its host listeners. The tests also cover writes from a second thread and a
 * parameter that outlives its manager.
 */
#include "framework/params/QsDawParameter.h"

#include "tests/framework/params/TestParamsManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{

using qs::test::RecordingAutomatableListener;
using qs::test::TestParamsManager;

float decibelsToNormalised (float dB)
{
    return (dB + 60.0f) / 60.0f;
}

/** Host-side view of one parameter: the values JUCE reports to the host's listeners. */
class HostListener : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}

    // Kept in order of arrival, so a test can check the sequence and number of notifications as
    // well as the last value.
    std::vector<float> values;
};

//==============================================================================
TEST (QsDawParameterBool, EngageTextsAndKind)
{
    TestParamsManager manager;
    auto& engage = *manager.getDawParameter (manager.addEngage());

    EXPECT_EQ (engage.getText (0.0f, 16), "OFF");
    EXPECT_EQ (engage.getText (1.0f, 16), "ON");
    EXPECT_EQ (engage.getText (0.7f, 16), "ON");
    EXPECT_FLOAT_EQ (engage.getValueForText ("ON"), 1.0f);
    EXPECT_FLOAT_EQ (engage.getValueForText ("OFF"), 0.0f);
    // A text that matches neither state reads as 0, the same result as OFF, so the caller cannot
    // tell the two apart by the value.
    EXPECT_FLOAT_EQ (engage.getValueForText ("on"), 0.0f) << "the match must be case-sensitive";
    EXPECT_FLOAT_EQ (engage.getValueForText ("MAYBE"), 0.0f);

    EXPECT_FLOAT_EQ (engage.getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ (engage.getValue(), 1.0f);
    EXPECT_EQ (engage.getName (2), "ENGAGE") << "the length limit is ignored";
    EXPECT_TRUE (engage.getLabel().isEmpty());
    EXPECT_TRUE (engage.isBoolean());
    EXPECT_TRUE (engage.isDiscrete());
    EXPECT_EQ (engage.getNumSteps(), 2);
    EXPECT_TRUE (engage.isAutomatable());
    EXPECT_FALSE (engage.isMetaParameter());
    EXPECT_FALSE (engage.isOrientationInverted());
    EXPECT_EQ (engage.getCategory(), juce::AudioProcessorParameter::genericParameter);
}

TEST (QsDawParameterChoice, TextsIndexesAndKind)
{
    TestParamsManager manager;
    // The last argument is the default as a plain index: index 2 of three choices normalises to 2
    // / (3 - 1) = 1.0, which getDefaultValue must return below.
    juce::QsDawParameterChoice choice (&manager, 0, "MODE", { "A", "B", "C" }, 2);

    EXPECT_FALSE (choice.isBoolean());
    EXPECT_TRUE (choice.isDiscrete());
    EXPECT_EQ (choice.getNumSteps(), 3);
    EXPECT_FLOAT_EQ (choice.getDefaultValue(), 1.0f);
    EXPECT_EQ (choice.getText (0.0f, 8), "A");
    // With three choices the plain value is the normalised one times 2: 0.49 gives 0.98, which
    // rounds to index 1, "B".
    EXPECT_EQ (choice.getText (0.49f, 8), "B") << "the plain value snaps to the nearest choice";
    EXPECT_EQ (choice.getText (1.0f, 8), "C");
    EXPECT_FLOAT_EQ (choice.getValueForText ("B"), 0.5f);
    EXPECT_FLOAT_EQ (choice.getValueForText ("C"), 1.0f);
}

TEST (QsDawParameter, ContinuousKind)
{
    TestParamsManager manager;
    auto& level = *manager.getDawParameter (manager.addDecibels());

    EXPECT_FALSE (level.isBoolean());
    EXPECT_FALSE (level.isDiscrete());
    EXPECT_EQ (level.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    EXPECT_EQ (level.getLabel(), "dB");
    EXPECT_FLOAT_EQ (level.getDefaultValue(), decibelsToNormalised (-18.0f));
    // Halfway through the 60 dB range is -60 + 30 = -30 dB, and the text carries two decimals but
    // no unit, since the unit comes from getLabel.
    EXPECT_EQ (level.getText (0.5f, 16), "-30.00");
    EXPECT_EQ (level.getText (decibelsToNormalised (-12.5f), 16), "-12.50");
}

//==============================================================================
struct TextCase
{
    const char* text;
    float expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TextCase. It makes a failing case show its text instead of the raw bytes of the struct.
void PrintTo (const TextCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class QsDawParameterValueForText : public ::testing::TestWithParam<TextCase>
{
};

// Parsing and normalising are tested together: the text gives a number in dB, which is clamped to
// the range and then mapped to 0..1.
TEST_P (QsDawParameterValueForText, ReadsTheNumberOutOfADisplayText)
{
    TestParamsManager manager;
    auto& level = *manager.getDawParameter (manager.addDecibels());

    EXPECT_NEAR (level.getValueForText (GetParam().text), GetParam().expected, 1.0e-6f)
        << "text \"" << GetParam().text << "\"";
}

// The cases cover a decimal comma, stray plus signs and words around the number. "-100 dB" and
// "+6" lie outside the range and end at 0 and 1. "dB" holds no number and reads as 0 dB, which is
// the top of the range and hence 1.0.
INSTANTIATE_TEST_SUITE_P (Texts, QsDawParameterValueForText,
    ::testing::Values (TextCase { "+ -12,5 dB", decibelsToNormalised (-12.5f) },
                       TextCase { "  -12.5dB", decibelsToNormalised (-12.5f) },
                       TextCase { "+ + -30", 0.5f },
                       TextCase { "level -24.0 x", decibelsToNormalised (-24.0f) },
                       TextCase { "-100 dB", 0.0f },
                       TextCase { "+6", 1.0f },
                       TextCase { "dB", 1.0f },
                       TextCase { "", 1.0f }));

//==============================================================================
TEST (QsDawParameter, HostSettingTheSameValueTwiceHandsOneChangeOver)
{
    TestParamsManager manager;
    const auto index = manager.addDecibels();
    auto& level = *manager.getDawParameter (index);
    RecordingAutomatableListener observer;
    manager.addAutomatableListener (&observer, index);

    // Both writes come before any hand-over, so they leave one pending change: the first
    // takeOverHostChange passes on -60 + 0.25 * 60 = -45 dB and the second finds nothing.
    level.setValue (0.25f);
    level.setValue (0.25f);
    EXPECT_TRUE (manager.automatableSets.empty()) << "the host's call must not reach the manager itself";
    EXPECT_TRUE (level.takeOverHostChange());
    EXPECT_FALSE (level.takeOverHostChange());

    ASSERT_EQ (manager.automatableSets.size(), 1u);
    EXPECT_EQ (manager.automatableSets[0].index, index);
    EXPECT_EQ (manager.automatableSets[0].source, &level) << "the parameter must be the source";
    EXPECT_FLOAT_EQ (manager.automatableSets[0].value, -45.0f);
    EXPECT_FLOAT_EQ (manager.getAutomatableValue (index), -45.0f);
    EXPECT_EQ (observer.values.size(), 1u);

    level.setValue (0.5f);
    EXPECT_TRUE (level.takeOverHostChange());
    ASSERT_EQ (manager.automatableSets.size(), 2u);
    EXPECT_FLOAT_EQ (manager.automatableSets[1].value, -30.0f);
    // The observer is declared after the manager and so is destroyed first; it must be
    // unregistered before that, or the manager would hold a dangling pointer.
    manager.removeAutomatableListener (&observer, index);
}

TEST (QsDawParameter, AHostsNaNChangesNothingAndInfinitiesAreClamped)
{
    TestParamsManager manager;
    const auto index = manager.addDecibels();
    auto& level = *manager.getDawParameter (index);

    level.setValue (0.25f);
    // Takes the 0.25 out of the pending state first, so that the result after the NaN write
    // depends on that write alone.
    ASSERT_TRUE (level.takeOverHostChange());

    level.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (level.getValue(), 0.25f);
    EXPECT_FALSE (level.takeOverHostChange());
    EXPECT_FLOAT_EQ (manager.getAutomatableValue (index), -45.0f);

    // Unlike NaN, infinity has a place in the ordering, so it clamps to 1.0 and arrives at the
    // manager as 0 dB.
    level.setValue (std::numeric_limits<float>::infinity());
    ASSERT_TRUE (level.takeOverHostChange());
    EXPECT_FLOAT_EQ (manager.getAutomatableValue (index), 0.0f);
}

TEST (QsDawParameterThreaded, AHostChangeOnAnotherThreadReachesTheManagerOnTheMessageThread)
{
    TestParamsManager manager;
    const auto index = manager.addDecibels();
    auto* level = manager.getDawParameter (index);

    std::thread host ([level] { level->setValue (0.5f); });
    // Joining first means the write is complete before the message loop is pumped, so the wait
    // below covers the hand-over only.
    host.join();

    // The message thread's poll hands it over; nothing else is needed.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! manager.automatableSets.empty(); }));
    EXPECT_FLOAT_EQ (manager.automatableSets[0].value, -30.0f);
    // The poll has already consumed the change, so a direct call finds nothing left.
    EXPECT_FALSE (level->takeOverHostChange());
}

//==============================================================================
/** A value a host sets on a parameter, and the normalised value the parameter then holds. */
struct HostValueCase
{
    const char* what;
    // Pointer to the manager method that adds the parameter, so one table can hold cases for
    // several kinds of parameter.
    int (TestParamsManager::*add) (const juce::String&);
    float hostValue;
    float expected;
};

void PrintTo (const HostValueCase& c, std::ostream* os)
{
    *os << c.what;
}

class QsDawParameterHostValueThreaded : public ::testing::TestWithParam<HostValueCase>
{
};

// Runs each case through a write on a second thread, a read-back, a hand-over and a repeated
// write. The comparisons are exact, because a snapped or clamped value must equal the legal step
// itself and not merely lie near it.
TEST_P (QsDawParameterHostValueThreaded, IsStoredAndGivenBackAsTheLegalValueItStandsFor)
{
    const auto& c = GetParam();
    TestParamsManager manager;
    const auto index = (manager.*c.add) ("HOSTED");
    auto* parameter = manager.getDawParameter (index);
    const auto before = parameter->getValue();

    // Automation reaches a parameter on the host's own thread.
    std::thread host ([parameter, &c] { parameter->setValue (c.hostValue); });
    host.join();

    // The host reads back a normalised value on a legal step...
    EXPECT_EQ (parameter->getValue(), c.expected);

    // ...the manager gets its plain value, and only when it is another value than before...
    EXPECT_EQ (parameter->takeOverHostChange(), c.expected != before);
    // Holds for both outcomes: when the write lands on the default step nothing is handed over,
    // and the manager's value already equals that step. For example, engage starts at 1, so
    // writing 0.7 snaps to 1 and reports no change.
    EXPECT_EQ (manager.getAutomatableValue (index), parameter->toPlainValue (c.expected));

    // ...and a second setting of the same step changes nothing.
    parameter->setValue (c.hostValue);
    // The comparison has to use the snapped value: a raw 0.7 differs from the stored 1.0 of a
    // two-state parameter, yet it stands for the same step.
    EXPECT_FALSE (parameter->takeOverHostChange());
}

constexpr auto engage = &TestParamsManager::addEngage;
constexpr auto threeChoices = &TestParamsManager::addThreeChoices;
constexpr auto decibels = &TestParamsManager::addDecibels;
constexpr auto infinity = std::numeric_limits<float>::infinity();
constexpr auto largest = std::numeric_limits<float>::max();

// Snapping rounds the normalised value times the number of steps minus one, with halves going up.
// For three choices 0.25 gives 0.5, rounds to 1 and is stored as 0.5, while 0.8 gives 1.6, rounds
// to 2 and is stored as 1.0. The tiny 1e-45 is a subnormal float: a switch rounds it to 0, but the
// continuous parameter must keep it unchanged.
INSTANTIATE_TEST_SUITE_P (Values, QsDawParameterHostValueThreaded,
    ::testing::Values (
        // Two states (default ON): the nearest step; halfway is ON, as the snap rounds and as JUCE's
        // bool parameter reads it (>= 0.5).
        HostValueCase { "engage 0.3", engage, 0.3f, 0.0f },
        HostValueCase { "engage 0.499", engage, 0.499f, 0.0f },
        HostValueCase { "engage 0.5", engage, 0.5f, 1.0f },
        HostValueCase { "engage 0.7", engage, 0.7f, 1.0f },
        HostValueCase { "engage 1e-45", engage, 1.0e-45f, 0.0f },
        HostValueCase { "engage 0", engage, 0.0f, 0.0f },
        HostValueCase { "engage 1", engage, 1.0f, 1.0f },
        HostValueCase { "engage +inf", engage, infinity, 1.0f },
        HostValueCase { "engage -inf", engage, -infinity, 0.0f },
        HostValueCase { "engage 2", engage, 2.0f, 1.0f },
        HostValueCase { "engage -1", engage, -1.0f, 0.0f },
        HostValueCase { "engage FLT_MAX", engage, largest, 1.0f },
        HostValueCase { "engage -FLT_MAX", engage, -largest, 0.0f },
        // Three choices (default A): steps at 0, 0.5 and 1.
        HostValueCase { "choice 0.2", threeChoices, 0.2f, 0.0f },
        HostValueCase { "choice 0.25", threeChoices, 0.25f, 0.5f },
        HostValueCase { "choice 0.7", threeChoices, 0.7f, 0.5f },
        HostValueCase { "choice 0.8", threeChoices, 0.8f, 1.0f },
        HostValueCase { "choice +inf", threeChoices, infinity, 1.0f },
        HostValueCase { "choice -1", threeChoices, -1.0f, 0.0f },
        // Continuous: any value within 0..1 as it is, the rest clamped.
        HostValueCase { "level 0.3", decibels, 0.3f, 0.3f },
        HostValueCase { "level 1e-45", decibels, 1.0e-45f, 1.0e-45f },
        HostValueCase { "level 2", decibels, 2.0f, 1.0f },
        HostValueCase { "level -inf", decibels, -infinity, 0.0f },
        HostValueCase { "level FLT_MAX", decibels, largest, 1.0f }));

TEST (QsDawParameter, ManagerChangeReachesGetValueAndTheHostWithoutEchoing)
{
    TestParamsManager manager;
    const auto index = manager.addEngage();
    // This local reference hides the namespace constant of the same name used in the table above.
    auto& engage = *manager.getDawParameter (index);
    HostListener host;
    engage.addListener (&host);

    // 0.7 is no legal plain value of a two-choice parameter: it snaps to 1, then 0.
    manager.setAutomatableValue (nullptr, index, 0.0f);
    EXPECT_FLOAT_EQ (engage.getValue(), 0.0f);
    manager.setAutomatableValue (nullptr, index, 0.7f);
    EXPECT_FLOAT_EQ (engage.getValue(), 1.0f);
    EXPECT_EQ (host.values, (std::vector<float> { 0.0f, 1.0f }));

    // Nothing may be pending after a change made by the manager, and the count of two below
    // matches the two calls made by this test. An echo would show up as a third set.
    EXPECT_FALSE (engage.takeOverHostChange()) << "the manager's change came back from the parameter";
    EXPECT_EQ (manager.automatableSets.size(), 2u);
    engage.removeListener (&host);
}

TEST (QsDawParameter, OutlivesItsManagerSafely)
{
    // The host processor keeps the parameter after the manager is gone: a pending update and later
    // host writes must not reach the deleted manager.
    std::unique_ptr<juce::QsDawParameter> parameter;
    {
        TestParamsManager manager;
        // Ownership moves to the test here, while the manager keeps a plain pointer for lookups; a
        // second release of the same index therefore yields null.
        parameter = manager.releaseDawParameterToHost (manager.addDecibels());
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (manager.releaseDawParameterToHost (0), nullptr) << "released twice";
        EXPECT_EQ (manager.getDawParameter (0), parameter.get()) << "the record must keep pointing at it";

        // Left pending on purpose: the manager is destroyed at the end of this scope before the
        // change has been handed over.
        parameter->setValue (0.1f);
    }

    EXPECT_FALSE (parameter->takeOverHostChange());
    parameter->setValue (0.9f);
    EXPECT_FALSE (parameter->takeOverHostChange());
    // Runs whatever is still queued on the message thread, so that a leftover callback would act
    // now, within the test, and not after it.
    qs::test::pumpPendingMessages();

    // Without a manager the parameter still stores what the host writes and gives it back.
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.9f);
}

} // namespace
