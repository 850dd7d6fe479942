#include "framework/plugin/QsPluginEditor.h"

#include "tests/framework/params/TestParamsManager.h"
#include "tests/framework/plugin/TestProcessor.h"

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
    editor.addEditorParamListener (&b, 0);
    EXPECT_EQ (a.count(), 0) << "registration must not call";

    editor.setEditorParam (&a, 0, true);
    EXPECT_EQ (a.count(), 0);
    ASSERT_EQ (b.count(), 1);
    EXPECT_EQ (b.calls[0], std::make_pair (0, juce::var (true)));
    EXPECT_EQ (editor.getEditorParam (0), juce::var (true));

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

    editor.setScaleParamId (editor.getNumEditorParams());
    EXPECT_FLOAT_EQ (editor.getScaleFactor(), 0.0f);
}

} // namespace
