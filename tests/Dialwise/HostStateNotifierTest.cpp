#include "framework/plugin/HostStateNotifier.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

/** Records what the processor tells its host. */
class HostListener final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        changes.push_back (details);
    }

    std::vector<ChangeDetails> changes;
};

} // namespace

TEST (HostStateNotifier, TellsTheHostOnlyThatTheNonParameterStateChanged)
{
    qs::test::QuietProcessor processor;
    HostListener host;
    processor.addListener (&host);

    HostStateNotifier notifier (processor);
    ASSERT_NE (notifier.notifyStateChanged, nullptr);
    notifier.notifyStateChanged();

    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_TRUE (host.changes[0].nonParameterStateChanged);
    EXPECT_FALSE (host.changes[0].latencyChanged);
    EXPECT_FALSE (host.changes[0].parameterInfoChanged);
    EXPECT_FALSE (host.changes[0].programChanged);

    processor.removeListener (&host);
}

TEST (HostStateNotifier, SeveralPersistedChangesWithinTheDelayGiveOneNotification)
{
    qs::test::QuietProcessor processor;
    HostListener host;
    processor.addListener (&host);
    auto& manager = processor.getDwisParamsManager();

    // Three changes of persisted ids before the timer fires (it is driven by hand: no waiting).
    manager.setNaParam (nullptr, 9, juce::var ("A"));
    manager.setNaParam (nullptr, 9, juce::var ("B"));
    manager.setNaParam (nullptr, 443, juce::var (3));
    EXPECT_TRUE (host.changes.empty());
    ASSERT_TRUE (manager.isTimerRunning (Dwis_ParamsManager::stateChangedTimer));

    manager.timerCallback (Dwis_ParamsManager::stateChangedTimer);
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_TRUE (host.changes[0].nonParameterStateChanged);
    EXPECT_FALSE (manager.isTimerRunning (Dwis_ParamsManager::stateChangedTimer));

    // A runtime id changes no saved state.
    manager.setNaParam (nullptr, 0, juce::var (true));
    EXPECT_FALSE (manager.isTimerRunning (Dwis_ParamsManager::stateChangedTimer));

    // The next persisted change starts a new round.
    manager.setNaParam (nullptr, 9, juce::var ("C"));
    EXPECT_TRUE (manager.isTimerRunning (Dwis_ParamsManager::stateChangedTimer));
    manager.timerCallback (Dwis_ParamsManager::stateChangedTimer);
    EXPECT_EQ (host.changes.size(), 2u);

    processor.removeListener (&host);
}

TEST (HostStateNotifier, CreatingPreparingAndPlayingAnInstanceTellsTheHostNothing)
{
    using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;
    using qs::test::getNa;

    qs::test::QuietProcessor processor;
    auto& manager = processor.getDwisParamsManager();
    const auto notificationPending = [&] { return manager.isTimerRunning (Dwis_ParamsManager::stateChangedTimer); };

    // A host that has just created or loaded an instance must not see its project marked as modified.
    EXPECT_FALSE (notificationPending());

    HostListener host;
    processor.addListener (&host);
    qs::test::FakePlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return static_cast<bool> (getNa (processor, 503)); }));
    EXPECT_FALSE (notificationPending());

    // The host names the new instance after its track; a second later the instance routes itself to
    // the first meters, which show its name and colour, and the nodes manager's scans find them so:
    // still its set-up, no news for the host.
    auto& nodes = processor.getNodesManager();
    ASSERT_TRUE (nodes.isConnected());
    processor.setInstanceLabel ("Bus 3");
    processor.setInstanceColour (0xff00ff00u);
    nodes.updateOwnInstanceEntry();
    ASSERT_TRUE (processor.isOwnNodeEntry (400));
    EXPECT_EQ (getNa (processor, 330).toString(), "Bus 3"); // the first VU meter's name
    nodes.scanNodes();
    nodes.timerCallback();
    EXPECT_FALSE (notificationPending());

    // The track is renamed later: the names the meters show, which the state saves, follow at the
    // next scan, and the host hears of it.
    processor.setInstanceLabel ("Bus 4");
    nodes.scanNodes();
    EXPECT_EQ (getNa (processor, 330).toString(), "Bus 4");
    ASSERT_TRUE (notificationPending());
    manager.timerCallback (Dwis_ParamsManager::stateChangedTimer);
    ASSERT_EQ (host.changes.size(), 1u);

    // A node on the left loudness screen is a real change: the host hears of it once.
    qs::test::setNa (processor, 416, qs::test::foreignEntry (processor));
    ASSERT_TRUE (notificationPending());
    manager.timerCallback (Dwis_ParamsManager::stateChangedTimer);
    ASSERT_EQ (host.changes.size(), 2u);

    // The host plays and stops; the screen follows (auto play is on by default) and stores saved
    // values that it holds already.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;

    for (const auto& [isPlaying, state] : { std::pair { true, PlayState::PLAYING }, std::pair { false, PlayState::PAUSED } })
    {
        playHead.isPlaying = isPlaying;

        for (int i = 0; i < 8; ++i)
            processor.processBlock (buffer, midi);

        const auto expected = static_cast<int> (state); // (clang 14 captures no structured binding)
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return static_cast<int> (getNa (processor, 369)) == expected; }));
        EXPECT_FALSE (notificationPending()) << static_cast<int> (state);
    }

    processor.releaseResources();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! static_cast<bool> (getNa (processor, 503)); }));
    EXPECT_FALSE (notificationPending());
    EXPECT_EQ (host.changes.size(), 2u);

    processor.setPlayHead (nullptr);
    processor.removeListener (&host);
}
