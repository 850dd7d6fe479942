/*
 * Builds the callback that reports a non-parameter change to the host; it captures the processor
 * by reference rather than this, so copies depend only on the processor.
 */
#include "framework/plugin/HostStateNotifier.h"

HostStateNotifier::HostStateNotifier (juce::AudioProcessor& p)
    : processor (p)
{
    notifyStateChanged = [&target = processor]
    {
        target.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails()
                                      .withLatencyChanged (false)
                                      .withParameterInfoChanged (false)
                                      .withProgramChanged (false)
                                      .withNonParameterStateChanged (true));
    };
}
