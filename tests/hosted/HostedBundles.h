#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace qs::test
{

/** One of the built VST3 bundles, as a host finds it. */
struct HostedBundle
{
    const char* bundlePath;
    const char* name;
    const char* shortName; // for test names
};

inline const HostedBundle mainBundle { QS_DIALWISE_VST3, "QS Dialwise", "Main" };
inline const HostedBundle nodeBundle { QS_DIALWISE_NODE_VST3, "QS Dialwise Node", "Node" };

/** Finds the bundle's one plug-in and creates an instance through JUCE's VST3 hosting; null (with a
    test failure) when that does not work. */
inline std::unique_ptr<juce::AudioPluginInstance> loadHostedBundle (juce::VST3PluginFormat& format, const HostedBundle& bundle,
                                                                    double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (bundle.bundlePath).getFullPathName());

    if (found.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << bundle.bundlePath << ", found " << found.size();
        return nullptr;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

/** The test-name suffix of a bundle parameter. */
inline std::string hostedBundleName (const ::testing::TestParamInfo<HostedBundle>& info)
{
    return info.param.shortName;
}

} // namespace qs::test
