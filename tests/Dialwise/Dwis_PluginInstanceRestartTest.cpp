// The main plug-in's own input: a loudness screen whose metering starts, stops and starts again
// while the input plays reads the true peak of the input, never more because it (re)started.

#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;
using qs::test::setNa;

constexpr int lufsEntryLeft = 416;

/** A main processor whose input plays one endless -12 dBFS 997 Hz tone (true peak -12 dBTP),
    L = -R, with a loudness screen on the left. The test is the host (blocks of 512 samples at
    44.1 kHz) and the meter worker (one pass per block, the worker switched off); every true peak
    the screen's reader sees is kept. */
class OwnInputRestartRig
{
public:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;
    static constexpr double amplitude = 0.25118864315095796; // -12 dBFS

    OwnInputRestartRig()
    {
        qs::test::showScreenType (processor, 0, 5);
        prepare();
    }

    ~OwnInputRestartRig() { qs::test::pumpPendingMessages(); }

    /** The host prepares the processor (again); the test runs the worker's side from then on. */
    void prepare()
    {
        processor.prepareToPlay (rate, blockSize);
        processor.releaseResources(); // the worker passes no more; the test feeds on regardless
    }

    /** The left loudness screen shows the own input (or a node), as the nodes manager routes it. */
    void showOwnInput (bool own)
    {
        setNa (processor, lufsEntryLeft, own ? qs::test::ownEntry (processor) : qs::test::foreignEntry (processor));
        processor.setScreenMeterSource (Kinds::loudness, 0, own ? 0 : -1, false);
    }

    /** The tone's next `samples` pass by before the processor is given any. */
    void skip (int samples) { position += samples; }

    /** The host plays the tone's next `seconds`; after each block the worker's side runs and the
        screen reads. Returns the highest true peak of a frame in these seconds. */
    double play (double seconds)
    {
        auto highest = -200.0;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        auto& pipeline = processor.getLufsPipeline();

        for (auto left = static_cast<int> (seconds * rate); left > 0; left -= blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = static_cast<float> (amplitude * std::sin (qs::test::signals::twoPi * 997.0 * static_cast<double> (position + i) / rate));
                block.setSample (0, i, v);
                block.setSample (1, i, -v);
            }

            processor.processBlock (block, midi);
            position += blockSize;

            if (! processor.getMeterWorker().hasPipeline (&pipeline))
                continue;

            for (auto hops = pipeline.hopsWaiting(); hops > 0 && pipeline.frameReady(); --hops)
            {
                pipeline.processFrame();
                highest = std::max (highest, pipeline.engine().getCurrentRecord().truePeak);
            }

            pipeline.publish (blockSize / rate);

            juce::qs::dsp_meter::MData_LUFS shown;
            pipeline.readForCallingThread (shown);
            highestRead = std::max ({ highestRead, highest, shown.truePeak, static_cast<double> (shown.truePeakMax) });
        }

        return highest;
    }

    qs::test::QuietProcessor processor;
    double highestRead = -200.0; // the highest true peak or true-peak maximum the screen saw
    std::int64_t position = 0;
};

} // namespace

TEST (DialwiseOwnInput, ATruePeakNeverReadsAboveTheInputsWhenLoudnessMeteringStartsAgainMidTone)
{
    struct Case
    {
        const char* what;
        std::function<double (OwnInputRestartRig&)> run; // returns the highest true peak after the last (re)start
    };

    const Case cases[] {
        { "own input chosen while it plays", [] (OwnInputRestartRig& r)
          {
              r.showOwnInput (false);
              r.play (0.5);
              r.showOwnInput (true);
              return r.play (0.5);
          } },
        { "a node shown for 0.75 s", [] (OwnInputRestartRig& r)
          {
              r.showOwnInput (true);
              r.play (0.5);
              r.showOwnInput (false);
              r.play (0.75);
              r.showOwnInput (true);
              return r.play (0.5);
          } },
        { "the host prepared it again", [] (OwnInputRestartRig& r)
          {
              r.showOwnInput (true);
              r.play (0.5);
              r.prepare();
              return r.play (0.5);
          } },
    };

    // The tone passes the restart at eight points of its cycle, its crests among them.
    constexpr int phases = 8;
    const auto samplesPerCycle = OwnInputRestartRig::rate / 997.0;

    for (const auto& c : cases)
    {
        for (int p = 0; p < phases; ++p)
        {
            OwnInputRestartRig rig;
            rig.skip (static_cast<int> (p * samplesPerCycle / phases));
            const auto afterRestart = c.run (rig);

            EXPECT_LE (rig.highestRead, -11.95) << c.what << ", phase " << p;
            EXPECT_GE (afterRestart, -12.1) << c.what << ", phase " << p; // it does measure the tone
        }
    }
}
