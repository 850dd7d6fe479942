// qs_host_tool: a headless host for tests that need a plug-in in a process of its own. It loads one
// VST3 bundle through JUCE's VST3 hosting, prepares it, and plays a signal through it from an audio
// thread of its own in blocks paced to real time, until it is told to stop: SIGTERM or SIGINT, the
// stop file appearing, or (when asked) its standard input closing. A test starts it as a child
// process, passes it the environment the plug-in reads (the segment name), and follows it through
// the lines it writes to standard output:
//
//     loaded <plug-in name>
//     playing <sample rate> <block size> <channels>
//     stopped
//
// or "error <reason>" and exit code 1.
//
// Usage: qs_host_tool --bundle <path.vst3> [--rate 48000] [--block 512] [--channels 2]
//                     [--signal sine:<Hz>:<dBFS> | noise:<dBFS> | silence] [--stop-file <path>]
//                     [--stop-on-stdin-eof]
//
// The plug-in runs its own JUCE copy with its own message thread; what it tells the host from there
// reaches JUCE's host context off the tool's message thread, which JUCE's hosting reports as an
// assertion on standard error, as in the hosted tests.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace
{

std::atomic<bool> stopRequested { false };

extern "C" void requestStop (int)
{
    stopRequested.store (true);
}

struct Options
{
    juce::String bundle;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;
    juce::String signal = "sine:1000:-20";
    juce::File stopFile;
    bool stopOnStdinEof = false;
};

bool parse (int argc, char** argv, Options& options, juce::String& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto hasValue = i + 1 < argc;
        const auto value = hasValue ? juce::String (argv[i + 1]) : juce::String();

        if (arg == "--stop-on-stdin-eof")
        {
            options.stopOnStdinEof = true;
            continue;
        }

        if (! hasValue)
        {
            error = "missing value of " + arg;
            return false;
        }

        ++i;

        if (arg == "--bundle")          options.bundle = value;
        else if (arg == "--rate")       options.sampleRate = value.getDoubleValue();
        else if (arg == "--block")      options.blockSize = value.getIntValue();
        else if (arg == "--channels")   options.channels = value.getIntValue();
        else if (arg == "--signal")     options.signal = value;
        else if (arg == "--stop-file")  options.stopFile = juce::File (value);
        else
        {
            error = "unknown option " + arg;
            return false;
        }
    }

    if (options.bundle.isEmpty())
        error = "no --bundle";
    else if (! (options.sampleRate > 0.0) || options.blockSize < 1 || options.channels < 1 || options.channels > 2)
        error = "rate, block size or channels out of range";

    return error.isEmpty();
}

/** Fills blocks with the signal of the options, continuously from block to block. */
class SignalSource
{
public:
    SignalSource (const juce::String& description, double rate) : sampleRate (rate)
    {
        const auto parts = juce::StringArray::fromTokens (description, ":", "");
        kind = parts[0];

        if (kind == "sine" && parts.size() == 3)
        {
            frequency = parts[1].getDoubleValue();
            gain = juce::Decibels::decibelsToGain (parts[2].getDoubleValue(), -1000.0);
        }
        else if (kind == "noise" && parts.size() == 2)
        {
            gain = juce::Decibels::decibelsToGain (parts[1].getDoubleValue(), -1000.0);
        }
        else if (kind != "silence")
        {
            kind = {};
        }
    }

    bool isValid() const { return kind.isNotEmpty(); }

    void fill (juce::AudioBuffer<float>& block)
    {
        for (int i = 0; i < block.getNumSamples(); ++i, ++position)
        {
            auto v = 0.0;

            if (kind == "sine")
                v = gain * std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (position) / sampleRate);
            else if (kind == "noise")
                v = gain * noise (rng);

            for (int c = 0; c < block.getNumChannels(); ++c)
                block.setSample (c, i, static_cast<float> (v));
        }
    }

private:
    double sampleRate;
    juce::String kind;
    double frequency = 0.0;
    double gain = 0.0;
    std::int64_t position = 0;
    std::mt19937 rng { 20240611u };
    std::uniform_real_distribution<double> noise { -1.0, 1.0 };
};

int fail (const juce::String& reason)
{
    std::cout << "error " << reason << std::endl;
    return 1;
}

} // namespace

int main (int argc, char** argv)
{
    Options options;
    juce::String error;

    if (! parse (argc, argv, options, error))
        return fail (error);

    SignalSource source (options.signal, options.sampleRate);

    if (! source.isValid())
        return fail ("unknown signal " + options.signal);

    std::signal (SIGTERM, requestStop);
    std::signal (SIGINT, requestStop);

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (options.bundle).getFullPathName());

    if (found.isEmpty())
        return fail ("no plug-in in " + options.bundle);

    auto plugin = format.createInstanceFromDescription (*found.getFirst(), options.sampleRate, options.blockSize, error);

    if (plugin == nullptr)
        return fail (error);

    std::cout << "loaded " << plugin->getName() << std::endl;

    plugin->setPlayConfigDetails (options.channels, options.channels, options.sampleRate, options.blockSize);
    plugin->prepareToPlay (options.sampleRate, options.blockSize);

    std::cout << "playing " << options.sampleRate << " " << options.blockSize << " " << options.channels << std::endl;

    // The audio thread: one block per block duration, on a schedule that does not drift.
    std::atomic<bool> audioStop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (options.channels, options.blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (options.blockSize / options.sampleRate);
        auto next = std::chrono::steady_clock::now();

        while (! audioStop.load())
        {
            source.fill (block);
            plugin->processBlock (block, midi);
            midi.clear();
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    });

    std::thread stdinWatcher;

    if (options.stopOnStdinEof)
        stdinWatcher = std::thread ([]
        {
            while (std::getchar() != EOF)
            {
            }

            stopRequested.store (true);
        });

    // The host's message thread: the plug-in's messages to the host arrive here.
    while (! stopRequested.load() && ! (options.stopFile != juce::File() && options.stopFile.exists()))
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    audioStop.store (true);
    audio.join();
    plugin->releaseResources();
    plugin.reset();

    if (stdinWatcher.joinable())
        stdinWatcher.detach(); // blocked on a read; the process ends anyway

    std::cout << "stopped" << std::endl;
    return 0;
}
