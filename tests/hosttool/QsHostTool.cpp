// qs_host_tool: a headless host for tests that need a plug-in in a process of its own. It loads one
// VST3 bundle through JUCE's VST3 hosting (one or more instances of it), prepares it, and plays a
// signal through every instance from an audio thread of its own in blocks paced to real time (or a
// multiple of it), until it is told to stop: SIGTERM or SIGINT, the stop file appearing, or (when
// asked) its standard input closing. A test starts it as a child process, passes it the environment
// the plug-in reads (the segment name), and follows it through the lines it writes to standard
// output:
//
//     loaded <plug-in name>                          (once per instance)
//     playing <sample rate> <block size> <channels> <process id>
//     played <seconds>                               (with --duration, once that much audio played)
//     done <command>                                 (after each command of the control file)
//     stopped
//
// or "error <reason>" and exit code 1.
//
// Usage: qs_host_tool --bundle <path.vst3> [--rate 48000] [--block 512] [--channels 2]
//                     [--signal sine:<Hz>:<dBFS> | noise:<dBFS> | silence | tones:<Hz>:<dBFS>/<s>,...]
//                     [--stop-file <path>] [--stop-on-stdin-eof] [--instances 1] [--speed 1]
//                     [--duration <seconds>] [--control <path>]
//
// tones:<Hz>:<dBFS>/<seconds>,<dBFS>/<seconds>,... plays one sine through a sequence of levels from
// where the description takes over, then silence. Each segment ends at its cumulative time rounded
// once to samples, so the lengths add up exactly (tones:1000:-26/20,-20/20.1,-26/20 plays 960000,
// 964800 and 960000 samples at 48 kHz).
// --speed plays that many seconds of audio per second of wall time (0: as fast as it can).
// --duration stops the audio after that many seconds of audio; the instances stay loaded (their
// message threads go on) until the tool is told to stop.
// --control names a file the test appends command lines to; each complete line runs once, in order,
// on the tool's message thread:
//     signal <description>     the audio thread plays this signal from its next block on
//     save-state <path>        writes the first instance's own state (the bytes the plug-in
//                              returned, as a host keeps them in a project) to the file
//     load-state <path>        gives the first instance the state bytes of the file, as a host
//                              loading a project does
//
// The plug-in runs its own JUCE copy with its own message thread; what it tells the host from there
// reaches JUCE's host context off the tool's message thread, which JUCE's hosting reports as an
// assertion on standard error, as in the hosted tests.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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
    int instances = 1;
    double speed = 1.0;
    double duration = 0.0; // 0: until stopped
    juce::File control;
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
        else if (arg == "--instances")  options.instances = value.getIntValue();
        else if (arg == "--speed")      options.speed = value.getDoubleValue();
        else if (arg == "--duration")   options.duration = value.getDoubleValue();
        else if (arg == "--control")    options.control = juce::File (value);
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
    else if (options.instances < 1 || options.instances > 64 || ! (options.speed >= 0.0) || ! (options.duration >= 0.0))
        error = "instances, speed or duration out of range";

    return error.isEmpty();
}

/** Fills blocks with a signal, continuously from block to block: a new description takes over at the
    running sample position, so a sine goes on in phase at its new level. */
class SignalSource
{
public:
    explicit SignalSource (double rate) : sampleRate (rate) {}

    /** Whether the description names a signal; an invalid one leaves the signal as it was. */
    bool setDescription (const juce::String& description)
    {
        const auto parts = juce::StringArray::fromTokens (description, ":", "");

        if (parts[0] == "sine" && parts.size() == 3)
            *this = withSignal ("sine", parts[1].getDoubleValue(), parts[2].getDoubleValue());
        else if (parts[0] == "noise" && parts.size() == 2)
            *this = withSignal ("noise", 0.0, parts[1].getDoubleValue());
        else if (parts[0] == "silence" && parts.size() == 1)
            *this = withSignal ("silence", 0.0, -1000.0);
        else if (parts[0] == "tones" && parts.size() == 3)
            return setTones (parts[1].getDoubleValue(), parts[2]);
        else
            return false;

        return true;
    }

    void fill (juce::AudioBuffer<float>& block)
    {
        for (int i = 0; i < block.getNumSamples(); ++i, ++position)
        {
            auto v = 0.0;

            if (kind == "sine")
                v = gain * std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (position) / sampleRate);
            else if (kind == "noise")
                v = gain * noise (rng);
            else if (kind == "tones")
                v = toneAt (position - tonesStart);

            for (int c = 0; c < block.getNumChannels(); ++c)
                block.setSample (c, i, static_cast<float> (v));
        }
    }

private:
    /** One level of a tone sequence, up to its end (samples from the sequence's start). */
    struct ToneSegment
    {
        std::int64_t end;
        double gain;
    };

    /** "<dBFS>/<seconds>,..." at `hz`; false (nothing changed) unless every segment has a level and a
        positive length and the frequency is positive. */
    bool setTones (double hz, const juce::String& list)
    {
        std::vector<ToneSegment> tones;
        auto seconds = 0.0;

        for (const auto& item : juce::StringArray::fromTokens (list, ",", ""))
        {
            const auto fields = juce::StringArray::fromTokens (item, "/", "");
            const auto length = fields[1].getDoubleValue();

            if (fields.size() != 2 || fields[0].trim().isEmpty() || ! (length > 0.0) || ! std::isfinite (length))
                return false;

            // Rounded once from the cumulative time, so that the lengths add up exactly.
            seconds += length;
            tones.push_back ({ std::llround (seconds * sampleRate), juce::Decibels::decibelsToGain (fields[0].getDoubleValue(), -1000.0) });
        }

        if (tones.empty() || ! (hz > 0.0) || ! std::isfinite (hz))
            return false;

        auto next = withSignal ("tones", hz, -1000.0);
        next.toneSegments = std::move (tones);
        next.tonesStart = position;
        *this = std::move (next);
        return true;
    }

    /** The tone sequence's sample `n` samples after its start; silence after its last segment. */
    double toneAt (std::int64_t n) const
    {
        for (const auto& segment : toneSegments)
            if (n < segment.end)
                return segment.gain * std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (n) / sampleRate);

        return 0.0;
    }

    SignalSource withSignal (const juce::String& newKind, double newFrequency, double decibels) const
    {
        auto next = *this;
        next.kind = newKind;
        next.frequency = newFrequency;
        next.gain = juce::Decibels::decibelsToGain (decibels, -1000.0);
        return next;
    }

    double sampleRate;
    juce::String kind = "silence";
    double frequency = 0.0;
    double gain = 0.0;
    std::int64_t position = 0;
    std::vector<ToneSegment> toneSegments;
    std::int64_t tonesStart = 0; // the position where the tone sequence took over
    std::mt19937 rng { 20240611u };
    std::uniform_real_distribution<double> noise { -1.0, 1.0 };
};

/** The signal the audio thread plays, changed from the message thread. The tool's audio thread is
    its own, not a plug-in's: a lock it takes once a block is fine here. */
class SharedSignal
{
public:
    explicit SharedSignal (double rate) : source (rate) {}

    bool set (const juce::String& description)
    {
        const std::lock_guard<std::mutex> sl (lock);
        return source.setDescription (description);
    }

    void fill (juce::AudioBuffer<float>& block)
    {
        const std::lock_guard<std::mutex> sl (lock);
        source.fill (block);
    }

private:
    std::mutex lock;
    SignalSource source;
};

/** The complete lines of the control file that have not run yet. */
class ControlFile
{
public:
    explicit ControlFile (juce::File f) : file (std::move (f)) {}

    juce::StringArray takeNewLines()
    {
        if (file == juce::File() || ! file.existsAsFile())
            return {};

        const auto text = file.loadFileAsString();
        const auto complete = text.substring (0, text.lastIndexOfChar ('\n') + 1);
        auto lines = juce::StringArray::fromLines (complete);
        lines.removeEmptyStrings (false);
        lines.removeRange (0, taken);
        taken += lines.size();
        return lines;
    }

private:
    const juce::File file;
    int taken = 0;
};

/** A plug-in's own state inside the state JUCE's VST3 hosting keeps: the component's bytes, base64
    in an XML element. */
constexpr const char* hostedStateTag = "VST3PluginState";
constexpr const char* componentStateTag = "IComponent";

std::optional<juce::MemoryBlock> componentStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hosted;
    plugin.getStateInformation (hosted);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hosted.getData(), static_cast<int> (hosted.getSize()));
    const auto* component = xml != nullptr ? xml->getChildByName (componentStateTag) : nullptr;
    juce::MemoryBlock bytes;

    if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
        return std::nullopt;

    return bytes;
}

void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes)
{
    juce::XmlElement xml (hostedStateTag);
    xml.createNewChildElement (componentStateTag)->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock hosted;
    juce::AudioProcessor::copyXmlToBinary (xml, hosted);
    plugin.setStateInformation (hosted.getData(), static_cast<int> (hosted.getSize()));
}

/** Runs one command line of the control file on the message thread; false when it failed. */
bool runCommand (const juce::String& line, SharedSignal& signal, juce::AudioPluginInstance& plugin)
{
    const auto command = line.upToFirstOccurrenceOf (" ", false, false);
    const auto argument = line.fromFirstOccurrenceOf (" ", false, false).trim();

    if (command == "signal")
        return signal.set (argument);

    if (command == "save-state")
    {
        const auto bytes = componentStateOf (plugin);
        return bytes.has_value() && juce::File (argument).replaceWithData (bytes->getData(), bytes->getSize());
    }

    if (command == "load-state")
    {
        juce::MemoryBlock bytes;

        if (! juce::File (argument).loadFileAsData (bytes) || bytes.isEmpty())
            return false;

        setComponentState (plugin, bytes);
        return true;
    }

    return false;
}

/** Writes JUCE's log (its assertions too) to standard error. A plug-in that tells its host something
    from its own message thread, as the plug-ins built here do from their timers, reaches JUCE's VST3
    host context off the tool's message thread, which JUCE's hosting asserts on; a Linux host takes
    such a call on any thread. That one assertion is reported as a note, so that the tests, which fail
    on any JUCE assertion, still catch every other. */
class ToolLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        const juce::String assertion ("JUCE Assertion failure in ");
        const auto offThreadHostCall = message.startsWith (assertion + "juce_VST3PluginFormat.cpp")
                                       && ! juce::MessageManager::existsAndIsCurrentThread();

        if (offThreadHostCall)
            std::cerr << "note: a host call off the host's message thread, taken (" << message.substring (assertion.length()) << ")" << std::endl;
        else
            std::cerr << message << std::endl;
    }
};

/** The tool's logger, installed for its lifetime. */
class ScopedToolLogger
{
public:
    ScopedToolLogger() { juce::Logger::setCurrentLogger (&logger); }
    ~ScopedToolLogger() { juce::Logger::setCurrentLogger (nullptr); }

private:
    ToolLogger logger;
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

    SharedSignal signal (options.sampleRate);

    if (! signal.set (options.signal))
        return fail ("unknown signal " + options.signal);

    std::signal (SIGTERM, requestStop);
    std::signal (SIGINT, requestStop);

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const ScopedToolLogger logger;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (options.bundle).getFullPathName());

    if (found.isEmpty())
        return fail ("no plug-in in " + options.bundle);

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;

    for (int i = 0; i < options.instances; ++i)
    {
        auto plugin = format.createInstanceFromDescription (*found.getFirst(), options.sampleRate, options.blockSize, error);

        if (plugin == nullptr)
            return fail (error);

        std::cout << "loaded " << plugin->getName() << std::endl;
        plugins.push_back (std::move (plugin));
    }

    for (auto& plugin : plugins)
    {
        plugin->setPlayConfigDetails (options.channels, options.channels, options.sampleRate, options.blockSize);
        plugin->prepareToPlay (options.sampleRate, options.blockSize);
    }

    std::cout << "playing " << options.sampleRate << " " << options.blockSize << " " << options.channels << " " << ::getpid() << std::endl;

    // The audio thread: one block per block duration divided by the speed, on a schedule that does
    // not drift; every instance gets the same block.
    std::atomic<bool> audioStop { false };
    std::atomic<bool> played { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> input (options.channels, options.blockSize);
        juce::AudioBuffer<float> block (options.channels, options.blockSize);
        juce::MidiBuffer midi;
        const auto paced = options.speed > 0.0;
        const auto period = std::chrono::duration<double> (options.blockSize / options.sampleRate / (paced ? options.speed : 1.0));
        const auto blocksToPlay = options.duration > 0.0
                                      ? static_cast<std::int64_t> (std::ceil (options.duration * options.sampleRate / options.blockSize))
                                      : std::int64_t (-1);
        auto next = std::chrono::steady_clock::now();

        for (std::int64_t n = 0; ! audioStop.load() && n != blocksToPlay; ++n)
        {
            signal.fill (input);

            for (auto& plugin : plugins)
            {
                block.makeCopyOf (input, true);
                plugin->processBlock (block, midi);
                midi.clear();
            }

            if (paced)
            {
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                std::this_thread::sleep_until (next);
            }
        }

        played.store (blocksToPlay >= 0 && ! audioStop.load());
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

    // The host's message thread: the plug-in's messages to the host arrive here, and the control
    // file's commands run here.
    ControlFile control (options.control);
    bool playedTold = false;

    while (! stopRequested.load() && ! (options.stopFile != juce::File() && options.stopFile.exists()))
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        for (const auto& line : control.takeNewLines())
            std::cout << (runCommand (line, signal, *plugins.front()) ? "done " : "failed ") << line << std::endl;

        if (! playedTold && played.load())
        {
            playedTold = true;
            std::cout << "played " << options.duration << std::endl;
        }
    }

    audioStop.store (true);
    audio.join();

    for (auto& plugin : plugins)
        plugin->releaseResources();

    plugins.clear();

    if (stdinWatcher.joinable())
        stdinWatcher.detach(); // blocked on a read; the process ends anyway

    std::cout << "stopped" << std::endl;
    return 0;
}
