#include "DialwiseNode/DwisNodePluginInstance.h"

#include <gtest/gtest.h>

TEST (NodeProcessor, ShowsTheHostItsIdentityAndNoParameter)
{
    DwisNodePluginInstance processor;

    EXPECT_EQ (processor.getName(), "QS Dialwise Node");
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "QS Dialwise Node");
    ASSERT_EQ (processor.getBusCount (true), 2);
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());

    juce::AudioProcessor::BusesLayout stereoToMono;
    stereoToMono.inputBuses.add (juce::AudioChannelSet::stereo());
    stereoToMono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (processor.isBusesLayoutSupported (stereoToMono));

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.isBusesLayoutSupported (monoToStereo));
}

TEST (NodeProcessor, WritesAStateOfItsOwnRootType)
{
    DwisNodePluginInstance processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    EXPECT_EQ (juce::ValueTree::readFromData (state.getData(), state.getSize()).getType().toString(),
               "QS_DIALWISE_NODE_1_0_0_BUILD");
}
