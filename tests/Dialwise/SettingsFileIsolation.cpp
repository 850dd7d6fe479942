// Every test of the main plug-in starts without machine-wide settings: the settings file that one
// test's processors wrote (a remembered unit, an editor size) must not reach the next test of the
// same process.

#include "framework/state/QsSettingsFile.h"

#include <gtest/gtest.h>

namespace
{

class ForgetSettingsAfterEachTest final : public ::testing::EmptyTestEventListener
{
    void OnTestEnd (const ::testing::TestInfo&) override
    {
        juce::QsSettingsFile::deleteInstance();
        juce::QsSettingsFile::defaultFolder().getChildFile ("Quillstrand").deleteRecursively();
    }
};

const bool registered = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new ForgetSettingsAfterEachTest);
    return true;
}();

} // namespace
