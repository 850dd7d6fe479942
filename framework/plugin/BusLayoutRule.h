#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce
{

/** The layouts both plug-ins accept: a mono main input with a mono or stereo main output, or a stereo
    main input with a stereo main output. A layout without a main input is refused; the side-chain bus
    is not examined. Any thread. */
inline bool isMonoOrStereoLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts) noexcept
{
    const auto ins = layouts.inputBuses.isEmpty() ? 0 : layouts.getMainInputChannels();
    const auto outs = layouts.outputBuses.isEmpty() ? 0 : layouts.getMainOutputChannels();

    if (ins == 1)
        return outs == 1 || outs == 2;

    if (ins == 2)
        return outs == 2;

    return false;
}

} // namespace juce
