/*
 * Gives the tests a concrete processor that hands the parameter manager it is given, ownership
 * included, to the plug-in base.
 */
#pragma once

#include "framework/plugin/QsPluginInstance.h"

#include <memory>

namespace qs::test
{

/** The least processor on the plug-in base: stereo in and out, audio passes through. */
class TestProcessor final : public juce::QsPluginInstance
{
public:
    explicit TestProcessor (std::unique_ptr<juce::QsParamsManager> manager)
        : juce::QsPluginInstance (BusesProperties()
                                      .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                      .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                                  std::move (manager))
    {
    }

    const juce::String getName() const override { return "Test Processor"; }
    // Left empty on purpose: the buffer is processed in place, so untouched samples are the
    // output.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    // Null agrees with hasEditor; tests that need an editor construct one themselves.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
};

} // namespace qs::test
