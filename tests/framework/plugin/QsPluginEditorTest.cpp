/*
 * Exercises the editor's local parameter table and the way an editor in a standalone window wins
 * back its size. The fixture tests share one processor, one editor with five parameters and two
 * recording listeners, and check the listeners right after a set, without pumping messages. The
 * window tests build their own processor for a chosen wrapper type, put the editor in a plain
 * component that plays the window's content, resize that component and pump the message loop
 * before looking at the result.
 */
#include "framework/plugin/QsPluginEditor.h"

#include "tests/framework/params/TestParamsManager.h"
#include "tests/framework/plugin/TestProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using qs::test::RecordingNaListener;
using qs::test::TestParamsManager;
using qs::test::TestProcessor;

/** An editor with the node editor's five editor-local parameters. */
class TestEditor final : public juce::QsPluginEditor
{
public:
    explicit TestEditor (juce::AudioProcessor& p) : juce::QsPluginEditor (p)
    {
        // Ids follow the order of these calls from 0: id 0 holds false, id 1 holds 1.0, id 2 holds
        // 10.0 and id 4 a void value. The tests rely on these positions and defaults.
        addEditorParam (false);
        addEditorParam (1.0);
        addEditorParam (10.0);
        addEditorParam (1.0);
        addEditorParam (juce::var());
    }
};

class QsPluginEditorTest : public ::testing::Test
{
protected:
    // The order of these members matters: the editor takes a reference to the processor, so the
    // processor is built first, and the listeners, declared last, are destroyed before the editor.
    TestProcessor processor { std::make_unique<TestParamsManager>() };
    TestEditor editor { processor };
    RecordingNaListener a, b;
};

TEST_F (QsPluginEditorTest, IdsOutsideTheTableChangeNothingAndNotifyNobody)
{
    for (int id = 0; id < editor.getNumEditorParams(); ++id)
    {
        editor.addEditorParamListener (&a, id);
        editor.addEditorParamListener (&b, id);
    }

    for (const int id : { editor.getNumEditorParams(), -1 })
    {
        editor.setEditorParam (nullptr, id, 3.0);
        editor.addEditorParamListener (&a, id);
        editor.removeEditorParamListener (&a, id);
        EXPECT_TRUE (editor.getEditorParam (id).isVoid());
    }

    EXPECT_EQ (a.count(), 0);
    EXPECT_EQ (b.count(), 0);
    EXPECT_EQ (editor.getEditorParam (0), juce::var (false));
    EXPECT_EQ (editor.getEditorParam (2), juce::var (10.0));
    EXPECT_TRUE (editor.getEditorParam (4).isVoid());

    // Both listeners are destroyed before the editor, so they are taken off while all three still
    // exist.
    for (int id = 0; id < editor.getNumEditorParams(); ++id)
    {
        editor.removeEditorParamListener (&a, id);
        editor.removeEditorParamListener (&b, id);
    }
}

TEST_F (QsPluginEditorTest, SetSkipsTheSourceAndNotifiesUnchangedValues)
{
    editor.addEditorParamListener (&a, 0);
    editor.addEditorParamListener (&b, 0);
    // The second registration of b must not count: the set below is expected to reach it once, not
    // twice.
    editor.addEditorParamListener (&b, 0);
    EXPECT_EQ (a.count(), 0) << "registration must not call";

    editor.setEditorParam (&a, 0, true);
    EXPECT_EQ (a.count(), 0);
    ASSERT_EQ (b.count(), 1);
    EXPECT_EQ (b.calls[0], std::make_pair (0, juce::var (true)));
    EXPECT_EQ (editor.getEditorParam (0), juce::var (true));

    // Setting true over true still notifies, and with no source given a is not skipped: a goes
    // from 0 to 1, b from 1 to 2.
    editor.setEditorParam (nullptr, 0, true);
    EXPECT_EQ (a.count(), 1);
    EXPECT_EQ (b.count(), 2);

    editor.removeEditorParamListener (&a, 0);
    editor.removeEditorParamListener (&b, 0);
    editor.setEditorParam (nullptr, 0, false);
    EXPECT_EQ (a.count(), 1);
    EXPECT_EQ (b.count(), 2);
}

TEST_F (QsPluginEditorTest, ScaleFactorFollowsTheScaleParameter)
{
    EXPECT_EQ (editor.getScaleParamId(), -1);
    editor.setEditorParam (nullptr, 1, 1.75);
    EXPECT_FLOAT_EQ (editor.getScaleFactor(), 1.0f) << "no scale parameter chosen yet";

    editor.setScaleParamId (1);
    EXPECT_FLOAT_EQ (editor.getScaleFactor(), 1.75f);

    editor.setEditorParam (nullptr, 1, "1.5");
    EXPECT_FLOAT_EQ (editor.getScaleFactor(), 1.5f);

    // Id 5 is outside the table, where a read gives a void value; as a number that is 0, unlike
    // the 1.0 expected while the id is -1.
    editor.setScaleParamId (editor.getNumEditorParams());
    EXPECT_FLOAT_EQ (editor.getScaleFactor(), 0.0f);
}

TEST (QsPluginEditorWindow, InTheStandaloneProgramTheWindowIsAskedAgainForTheEditorsSizeWhenItTookAnother)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool followsTheEditor;
    };

    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_Standalone, true }, Case { juce::AudioProcessor::wrapperType_VST3, false } })
    {
        // JUCE names the wrapper while the processor is constructed.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        TestProcessor wrapped { std::make_unique<TestParamsManager>() };
        // The type stays set for later constructions on this thread, so it is put back once the
        // processor exists.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (wrapped.wrapperType, c.wrapper);
        TestEditor editor { wrapped };

        // The window's content below a strip of its own, holding the editor.
        juce::Component content;
        content.addAndMakeVisible (editor);
        editor.setBounds (0, 30, 400, 300);
        content.setSize (400, 330);

        // The window lays its content out to sizes a slow window manager reported from its earlier
        // requests, smaller and larger: once the message loop runs, the standalone editor has its
        // parent hold it again, the hosted one leaves its host's window alone.
        for (const auto stale : { juce::Rectangle<int> (128, 128), juce::Rectangle<int> (900, 700) })
        {
            content.setSize (stale.getWidth(), stale.getHeight());
            qs::test::pumpPendingMessages();
            // For the standalone case 128 x 128 must grow back to 400 x 330, the editor's height
            // of 300 plus the strip's 30; in the hosted case the content stays 128 x 128.
            EXPECT_EQ (content.getLocalBounds(), c.followsTheEditor ? juce::Rectangle<int> (400, 330) : stale) << stale.toString();
            EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 30, 400, 300));
            content.setSize (400, 330);
        }

        wrapped.editorBeingDeleted (&editor);
    }
}

TEST (QsPluginEditorWindow, AWindowManagerThatKeepsAnotherSizeIsLeftToItAfterAFewRequests)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    TestProcessor wrapped { std::make_unique<TestParamsManager>() };
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    TestEditor editor { wrapped };
    juce::Component content;
    content.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 400, 300);
    content.setSize (400, 300);

    // The window manager puts the window back at its own size after every request: the editor asks
    // again a few times, then leaves the window there.
    const auto keepsItsOwn = [&]
    {
        int requests = 0;

        for (int layout = 0; layout < 10; ++layout)
        {
            content.setSize (380, 280);
            qs::test::pumpPendingMessages();

            // A width of 400 after the pump means the editor had its size restored in this round;
            // 380 means it left the content alone.
            if (content.getWidth() == 400)
                ++requests;
        }

        return requests;
    };

    const auto requests = keepsItsOwn();
    // The limits leave the exact number of tries open: at least one round must be answered and at
    // least one of the ten must not.
    EXPECT_GE (requests, 1);
    EXPECT_LT (requests, 10);
    EXPECT_EQ (content.getLocalBounds(), juce::Rectangle<int> (380, 280));

    // Once the window held the editor again, a later old size is answered anew.
    content.setSize (400, 300);
    content.setSize (380, 280);
    qs::test::pumpPendingMessages();
    EXPECT_EQ (content.getLocalBounds(), juce::Rectangle<int> (400, 300));

    wrapped.editorBeingDeleted (&editor);
}

} // namespace
