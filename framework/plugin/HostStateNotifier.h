#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Tells the host that the plug-in state changed although no host parameter moved, so that the host
    marks its project as modified and saves the new state. The parameter manager calls it a short
    while after a persisted NA parameter changed. Message thread. */
class HostStateNotifier
{
public:
    /** Installs as notifyStateChanged a function that calls processor.updateHostDisplay with only the
        flag for a changed non-parameter state set. The processor must outlive the notifier. */
    explicit HostStateNotifier (juce::AudioProcessor& processor);

    juce::AudioProcessor& getProcessor() const noexcept { return processor; }

    /** The notification; never empty once constructed (tests may replace it). Message thread. */
    std::function<void()> notifyStateChanged;

private:
    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostStateNotifier)
};
