// Both plug-ins, loaded from their built VST3 bundles by JUCE's VST3 hosting, prepared at 8 kHz and
// 384 kHz (the lowest and highest rates hosts commonly give) and at 1234.5678 Hz (an odd rate plug-in
// validators use): no assertion, and the audio passes unchanged in blocks of any size.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

namespace
{

constexpr int maxBlockSize = 512;

class HostedAtRate : public ::testing::TestWithParam<std::tuple<const char*, double>>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, juce::File (std::get<0> (GetParam())).getFullPathName());

        if (found.size() != 1)
        {
            ADD_FAILURE() << "expected one plug-in in " << std::get<0> (GetParam()) << ", found " << found.size();
            return {};
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, maxBlockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
};

TEST_P (HostedAtRate, PassesAudioThroughUnchanged)
{
    const auto sampleRate = std::get<1> (GetParam());
    auto plugin = load (sampleRate);
    ASSERT_NE (plugin, nullptr);

    plugin->setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
    plugin->prepareToPlay (sampleRate, maxBlockSize);
    EXPECT_EQ (plugin->getSampleRate(), sampleRate);

    juce::MidiBuffer midi;
    int position = 0;

    for (const int samples : { maxBlockSize, 1, 7, 441, 2, maxBlockSize, 129 })
    {
        // A 1 kHz tone at -6 dBFS, the right channel inverted.
        juce::AudioBuffer<float> input (2, samples);

        for (int i = 0; i < samples; ++i)
        {
            const auto v = 0.5f * static_cast<float> (std::sin (6.283185307179586 * 1000.0 * (position + i) / sampleRate));
            input.setSample (0, i, v);
            input.setSample (1, i, -v);
        }

        auto buffer = input;
        plugin->processBlock (buffer, midi);
        position += samples;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (BundlesAndRates, HostedAtRate,
                          ::testing::Combine (::testing::Values (QS_DIALWISE_VST3, QS_DIALWISE_NODE_VST3), ::testing::Values (1234.5678, 8000.0, 384000.0)),
                          [] (const auto& info)
                          {
                              const auto* bundle = std::get<0> (info.param);
                              return std::string (bundle == std::string (QS_DIALWISE_VST3) ? "Main" : "Node") + "At"
                                   + std::to_string (static_cast<int> (std::get<1> (info.param))) + "Hz";
                          });

} // namespace
