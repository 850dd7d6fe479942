// The main output of both plug-ins in every layout they accept, with the side-chain active: the built
// bundles, loaded through JUCE's VST3 hosting.

#include "tests/hosted/HostedBundles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

namespace
{

using qs::test::HostedBundle;

struct LayoutCase
{
    const char* name;
    int ins, outs;
    bool sidechain;
};

constexpr double hostedLayoutsSampleRate = 48000.0;
constexpr int hostedLayoutsBlockSize = 256;

class HostedLayouts : public ::testing::TestWithParam<std::tuple<HostedBundle, LayoutCase>>
{
};

/** A signal per buffer channel that tells the channels apart: a tone of its own frequency. */
float channelSignal (int channel, int sample)
{
    return 0.25f * std::sin (0.01f * static_cast<float> ((channel + 1) * (sample + 1)));
}

TEST_P (HostedLayouts, TheMainOutputCarriesTheMainInputOnly)
{
    const auto& [bundle, layoutCase] = GetParam();
    juce::VST3PluginFormat format;
    const auto plugin = qs::test::loadHostedBundle (format, bundle, hostedLayoutsSampleRate, hostedLayoutsBlockSize);
    ASSERT_NE (plugin, nullptr);

    const auto setOf = [] (int channels) { return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setOf (layoutCase.ins));
    layout.inputBuses.add (layoutCase.sidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (setOf (layoutCase.outs));
    ASSERT_TRUE (plugin->setBusesLayout (layout));
    ASSERT_EQ (plugin->getTotalNumInputChannels(), layoutCase.ins + (layoutCase.sidechain ? 2 : 0));

    plugin->prepareToPlay (hostedLayoutsSampleRate, hostedLayoutsBlockSize);

    // Main input channels first, then the side-chain's.
    const auto channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, hostedLayoutsBlockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < hostedLayoutsBlockSize; ++i)
                buffer.setSample (c, i, channelSignal (c, block * hostedLayoutsBlockSize + i));

        plugin->processBlock (buffer, midi);

        // Each output channel carries its own input channel; with a mono input, every one carries it.
        for (int c = 0; c < layoutCase.outs; ++c)
        {
            const auto source = layoutCase.ins == 1 ? 0 : c;

            for (int i = 0; i < hostedLayoutsBlockSize; ++i)
                ASSERT_EQ (buffer.getSample (c, i), channelSignal (source, block * hostedLayoutsBlockSize + i))
                    << "output " << c << ", block " << block << ", sample " << i;
        }
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, HostedLayouts,
    ::testing::Combine (::testing::Values (qs::test::mainBundle, qs::test::nodeBundle),
                        ::testing::Values (LayoutCase { "MonoToMonoWithSidechain", 1, 1, true },
                                           LayoutCase { "MonoToStereoWithSidechain", 1, 2, true },
                                           LayoutCase { "StereoToStereoWithSidechain", 2, 2, true },
                                           LayoutCase { "MonoToStereo", 1, 2, false })),
    [] (const auto& info)
    {
        return std::string (std::get<0> (info.param).shortName) + "_" + std::get<1> (info.param).name;
    });

} // namespace
