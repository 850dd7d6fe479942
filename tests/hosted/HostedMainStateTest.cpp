// The main plug-in's state across a real host: the built VST3 bundle, loaded by a host of our own
// that takes the plug-in's calls from any thread as a Linux host does, saves a state with snapshots
// and non-default parameters, and a second instance restores it.
//
// A loaded state reaches the plug-in's parameters on the plug-in's own message thread; once they
// have arrived the plug-in tells the host that its state changed. The test waits for that word
// before it reads a state again, so it never reads what the plug-in is still writing.

#include "tests/hosted/HostedBundles.h"
#include "tests/hosted/Vst3TestHost.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace
{

using qs::test::HostHandlerCall;
using qs::test::Vst3TestHost;

constexpr double hostedMainStateSampleRate = 48000.0;
constexpr int hostedMainStateBlockSize = 512;

const juce::Identifier hostedMainStateValueProperty { "VALUE" };

/** How often the host has been told that the plug-in's state changed (a project to be saved). */
std::size_t stateChangesTold (const Vst3TestHost& host)
{
    const auto calls = host.getTakenCalls();
    return static_cast<std::size_t> (std::count_if (calls.begin(), calls.end(), [] (const HostHandlerCall& call)
    {
        return call.kind == HostHandlerCall::Kind::setDirty && call.value != 0.0;
    }));
}

/** The normalised value of the plug-in's first parameter (ENGAGE) as the host's controller reads it. */
double firstParameterValue (Vst3TestHost& host)
{
    Steinberg::Vst::ParameterInfo info {};
    EXPECT_EQ (host.getController().getParameterInfo (0, info), Steinberg::kResultOk);
    return host.getController().getParamNormalized (info.id);
}

/** Sets the state and waits until the plug-in has taken all of it over and told the host. */
bool restore (Vst3TestHost& host, const juce::MemoryBlock& state)
{
    const auto before = stateChangesTold (host);

    if (! host.setState (state))
        return false;

    return qs::test::pumpMessagesUntil ([&] { return stateChangesTold (host) > before; });
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

/** The plug-in's own state inside the component state a VST3 host keeps: the plug-in's state bytes
    followed by what the format wrapper adds. */
class HostedState
{
public:
    explicit HostedState (const juce::MemoryBlock& componentState) : componentBytes (componentState) {}

    /** The plug-in's state tree (the wrapper's bytes after it are not part of it). */
    juce::ValueTree tree() const { return juce::ValueTree::readFromData (componentBytes.getData(), componentBytes.getSize()); }

    /** A component state that carries `edited` in place of the plug-in's tree. */
    juce::MemoryBlock with (const juce::ValueTree& edited) const
    {
        const auto ownSize = bytesOf (tree()).getSize();
        auto bytes = bytesOf (edited);
        bytes.append (static_cast<const char*> (componentBytes.getData()) + ownSize, componentBytes.getSize() - ownSize);
        return bytes;
    }

private:
    juce::MemoryBlock componentBytes;
};

juce::ValueTree settingOf (const juce::ValueTree& state, int id)
{
    return state.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", id);
}

/** Whether the instance has routed itself to its first meters, as a new one does a second after it
    connected to the segment: the state's first node entry (48 bytes) names an instance. */
bool hasRoutedItself (Vst3TestHost& host)
{
    const auto entry = settingOf (HostedState (host.getState()).tree(), 398)[hostedMainStateValueProperty];
    const auto* block = entry.getBinaryData();

    if (block == nullptr || block->getSize() != 48)
        return false;

    const auto* bytes = static_cast<const std::uint8_t*> (block->getData());
    return (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
}

} // namespace

TEST (HostedMainState, SnapshotsAndParametersComeBackInASecondInstance)
{
    auto firstHost = std::make_unique<Vst3TestHost> (juce::File (qs::test::mainBundle.bundlePath));
    auto& first = *firstHost;
    auto secondHost = std::make_unique<Vst3TestHost> (juce::File (qs::test::mainBundle.bundlePath));
    auto& second = *secondHost;
    Vst3TestHost third (juce::File (qs::test::mainBundle.bundlePath));
    ASSERT_TRUE (first.isLoaded()) << first.error();
    ASSERT_TRUE (second.isLoaded()) << second.error();
    ASSERT_TRUE (third.isLoaded()) << third.error();
    ASSERT_TRUE (first.prepare (hostedMainStateSampleRate, hostedMainStateBlockSize));
    ASSERT_TRUE (second.prepare (hostedMainStateSampleRate, hostedMainStateBlockSize));
    ASSERT_TRUE (third.prepare (hostedMainStateSampleRate, hostedMainStateBlockSize));

    // The first instance takes a state with varied snapshots, screens, texts and an identity.
    const HostedState initial (first.getState());
    auto edited = initial.tree().createCopy();
    ASSERT_EQ (edited.getType().toString(), "QS_DIALWISE_1_0_0_BUILD");

    for (int slot = 0; slot < 32; ++slot)
        edited.getChild (slot).getChild (0).setProperty (hostedMainStateValueProperty, slot % 4 == 0 ? 0.0 : 1.0, nullptr);

    settingOf (edited, 9).setProperty (hostedMainStateValueProperty, "Hosted", nullptr);
    settingOf (edited, 18).setProperty (hostedMainStateValueProperty, 75, nullptr);
    settingOf (edited, 330).setProperty (hostedMainStateValueProperty, "Vocals", nullptr);
    settingOf (edited, 372).setProperty (hostedMainStateValueProperty, -16.0, nullptr);
    settingOf (edited, 496).setProperty (hostedMainStateValueProperty, juce::Array<juce::var> { 4, 9 }, nullptr);
    settingOf (edited, 510).setProperty (hostedMainStateValueProperty, 9, nullptr);
    settingOf (edited, 16).setProperty (hostedMainStateValueProperty, 9, nullptr);
    edited.setProperty ("THIS_INSTANCE_LABEL", "Hosted Bus", nullptr);
    edited.setProperty ("THIS_INSTANCE_COLOUR", static_cast<int> (0xff2080c0u), nullptr);

    ASSERT_TRUE (restore (first, initial.with (edited)));

    // What the first instance saves now is the edited state, ENGAGE off from slot 0.
    const auto saved = first.getState();
    EXPECT_TRUE (HostedState (saved).tree().isEquivalentTo (edited));
    EXPECT_EQ (firstParameterValue (first), 0.0);

    // The project is closed and opened again: the instance that saved it is gone (while it lives,
    // an instance from its state takes an id of its own), and the second instance restores it whole.
    first.release();
    firstHost.reset();
    ASSERT_TRUE (restore (second, saved));
    EXPECT_EQ (second.getState(), saved);
    EXPECT_EQ (firstParameterValue (second), 0.0);

    // The same project opened in an instance that has lived for more than a second (a host that loads
    // slowly, a preset loaded later): it has routed itself to its first meters and shows their
    // screens by then, and the state still comes back whole. The second instance is gone first, so
    // that the saved id is free again.
    second.release();
    secondHost.reset();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return hasRoutedItself (third); }));
    ASSERT_TRUE (restore (third, saved));
    EXPECT_EQ (third.getState(), saved);
    EXPECT_EQ (firstParameterValue (third), 0.0);

    third.release();
    qs::test::pumpPendingMessages();
}
