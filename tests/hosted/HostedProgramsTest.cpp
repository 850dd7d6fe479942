// What a host lists of the plug-ins' programs: the built bundles, loaded through JUCE's VST3 hosting,
// and their program list read through the plug-in's unit information, as hosts read it.

#include "tests/hosted/HostedBundles.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

namespace
{

using qs::test::HostedBundle;

/** The UTF-16 name a plug-in returns. */
juce::String toString (const Steinberg::Vst::String128 name)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)));
}

/** The plug-in's VST3 component, as JUCE's hosting holds it. */
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

class HostedPrograms : public ::testing::TestWithParam<HostedBundle>
{
};

TEST_P (HostedPrograms, EveryProgramOfEveryListHasTheNameOfThePlugIn)
{
    juce::VST3PluginFormat format;
    const auto plugin = qs::test::loadHostedBundle (format, GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**> (&units)), Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    auto programs = 0;

    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};
        ASSERT_EQ (units->getProgramListInfo (list, info), Steinberg::kResultOk);

        for (Steinberg::int32 program = 0; program < info.programCount; ++program, ++programs)
        {
            Steinberg::Vst::String128 name {};
            ASSERT_EQ (units->getProgramName (info.id, program, name), Steinberg::kResultOk);
            EXPECT_EQ (toString (name), juce::String (GetParam().name)) << "list " << list << ", program " << program;
        }
    }

    units->release();
    EXPECT_EQ (programs, 1);
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedPrograms, ::testing::Values (qs::test::mainBundle, qs::test::nodeBundle),
                          qs::test::hostedBundleName);

} // namespace
