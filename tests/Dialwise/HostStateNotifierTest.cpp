#include "Dialwise/Dwis_PluginInstance.h"
#include "framework/plugin/HostStateNotifier.h"

#include <gtest/gtest.h>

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
    Dwis_PluginInstance processor;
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
    Dwis_PluginInstance processor;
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
