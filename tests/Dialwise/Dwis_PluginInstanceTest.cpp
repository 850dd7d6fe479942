/*
 * Checks the Dialwise plugin processor through the interface a host uses: which bus layouts it
 * accepts, what it reports about itself, how its saved state moves between instances, and when its
 * shared memory segment disappears. Each test builds its own QuietProcessor, so no parameter value
 * carries over from one to the next. The state tests move ENGAGE off its default of 1 first, since
 * only then can a restored or untouched value be told from a fresh one. The segment test depends
 * on lifetimes: processors and a separate mapping are opened and closed in a set order, and the
 * segment's existence is checked after each step.
 */
#include "Dialwise/Dwis_PluginInstance.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Channel counts, not channel sets: test parameters outlive JUCE's leak detector.
struct LayoutCase
{
    const char* name;
    int inputs; // 0: no input bus
    int outputs;
    bool accepted;
};

// Builds one main bus per direction and no sidechain entry. With inputs at 0 the input list stays
// empty, which differs from a bus that is present but disabled. MonoToStereo (1, 2) becomes one
// mono input bus and one stereo output bus.
juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    if (c.inputs > 0)
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (c.inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (c.outputs));
    return layout;
}

class DialwiseBusLayout : public ::testing::TestWithParam<LayoutCase>
{
};

} // namespace

TEST_P (DialwiseBusLayout, FollowsTheMonoOrStereoRule)
{
    qs::test::QuietProcessor processor;
    EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (GetParam())), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, DialwiseBusLayout,
    ::testing::Values (LayoutCase { "MonoToMono", 1, 1, true },
                       LayoutCase { "MonoToStereo", 1, 2, true },
                       LayoutCase { "StereoToStereo", 2, 2, true },
                       LayoutCase { "StereoToMono", 2, 1, false },
                       LayoutCase { "NoInput", 0, 2, false },
                       LayoutCase { "QuadToQuad", 4, 4, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (DialwiseProcessor, ShowsTheHostItsIdentity)
{
    qs::test::QuietProcessor processor;

    EXPECT_EQ (processor.getName(), "QS Dialwise");
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "QS Dialwise"); // hosts list it; an empty name shows blank
    EXPECT_TRUE (processor.hasEditor());

    // Asserted rather than expected, because the lines below dereference bus 1.
    ASSERT_EQ (processor.getBusCount (true), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (processor.isStereoProcessor());

    ASSERT_EQ (processor.getParameters().size(), 1);
    EXPECT_EQ (processor.getParameters()[0]->getName (64), "ENGAGE");
    EXPECT_EQ (processor.getParameters()[0]->getDefaultValue(), 1.0f);
}

TEST (DialwiseProcessor, StateCarriesEngageIntoAnotherInstance)
{
    qs::test::QuietProcessor first;
    first.getDwisParamsManager().setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 0.0f);

    juce::MemoryBlock state;
    first.getStateInformation (state);
    EXPECT_EQ (juce::ValueTree::readFromData (state.getData(), state.getSize()).getType().toString(),
               "QS_DIALWISE_1_0_0_BUILD");

    qs::test::QuietProcessor second;
    second.setStateInformation (state.getData(), int (state.getSize()));
    // Messages queued by the restore are delivered before the values are read.
    qs::test::pumpPendingMessages();

    EXPECT_EQ (second.getDwisParamsManager().getAutomatableValue (Dwis_ParamsManager::engageIndex), 0.0f);
    // The host's view of the parameter must agree with the manager's, not just the manager's own
    // value.
    EXPECT_EQ (second.getParameters()[0]->getValue(), 0.0f);
}

TEST (DialwiseProcessor, UnreadableOrForeignStatesChangeNothing)
{
    qs::test::QuietProcessor processor;
    processor.getDwisParamsManager().setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 0.0f);

    const char garbage[] = "not a value tree";
    // The size counts the terminating zero, so 17 bytes are passed.
    processor.setStateInformation (garbage, int (sizeof (garbage)));
    processor.setStateInformation (nullptr, 0);

    juce::MemoryBlock foreign;
    {
        // The inner scope matters: the stream trims the block to the bytes written when it is
        // destroyed, so the block's size is right only after that.
        juce::MemoryOutputStream stream (foreign, false);
        // A well-formed tree whose type differs from the one this processor saves, so parsing
        // succeeds and only the type can rule it out.
        juce::ValueTree ("QS_DIALWISE_NODE_1_0_0_BUILD").writeToStream (stream);
    }
    processor.setStateInformation (foreign.getData(), int (foreign.getSize()));

    EXPECT_EQ (processor.getDwisParamsManager().getAutomatableValue (Dwis_ParamsManager::engageIndex), 0.0f);
}

TEST (DialwiseProcessor, ItsEndRemovesTheSegmentWhenItWasTheOnlyUserAndLeavesItToAnother)
{
    // Declared first, so it outlives every processor and mapping in the test.
    const qs::test::ScopedSegmentName name ("processorSegmentEnd");

    // A whole life: mapped at construction, played, given a saved identity (which looks at the
    // segment through a second handle and connects again), then destroyed.
    const auto live = [&] (bool withState)
    {
        // Local to the lambda: its destructor has run by the time live() returns, so the callers'
        // checks see the state after its end.
        qs::test::QuietProcessor processor;
        EXPECT_TRUE (qs::test::segmentObjectsExist (name.name));
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        if (withState)
        {
            // A second live instance for the length of this block; it is gone before the outer
            // processor is destroyed.
            qs::test::QuietProcessor source;
            juce::MemoryBlock state;
            source.getStateInformation (state);
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }

        qs::test::pumpPendingMessages();
        processor.releaseResources();
    };

    for (const auto withState : { false, true })
    {
        SCOPED_TRACE (withState ? "with a saved state" : "new");
        live (withState);
        EXPECT_FALSE (qs::test::segmentObjectsExist (name.name));
    }

    // Another mapping (a node, in this process or another) keeps the segment until it closes too.
    juce::QsSharedMemorySegment other ("other");
    // The loop has just shown the segment gone, so this call creates it and the processor in
    // live() joins as the second user.
    ASSERT_TRUE (other.createOrOpen (juce::QsSharedMemorySegment::segmentName()));
    live (true);
    EXPECT_TRUE (qs::test::segmentObjectsExist (name.name));
    // Beyond the name still existing, the remaining mapping must stay usable after the processor
    // has left.
    EXPECT_TRUE (other.access().isReady());

    other.close();
    EXPECT_FALSE (qs::test::segmentObjectsExist (name.name));
}
