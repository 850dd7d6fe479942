// The main plug-in's own input: a loudness screen whose metering starts, stops and starts again
// while the input plays reads the true peak of the input, never more because it (re)started; a hit
// on the first sample after a prepare is measured in full.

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
    L = -R, fading in over its first 10 ms (a start from silence without a step, which would really
    overshoot), with a loudness screen on each side. The test is the host (blocks of 512 samples at
    44.1 kHz unless told) and the meter worker (one pass per block, the worker switched off); every
    true peak the screens' reader sees is kept. */
class OwnInputRestartRig
{
public:
    static constexpr double rate = 44100.0;
    static constexpr double amplitude = 0.25118864315095796; // -12 dBFS
    static constexpr double fadeInSeconds = 0.01;

    explicit OwnInputRestartRig (int hostBlockSize = 512) : blockSize (hostBlockSize)
    {
        qs::test::showScreenType (processor, 0, 5);
        qs::test::showScreenType (processor, 1, 5);
        prepare();
    }

    ~OwnInputRestartRig() { qs::test::pumpPendingMessages(); }

    /** The host prepares the processor (again); the test runs the worker's side from then on. */
    void prepare()
    {
        processor.prepareToPlay (rate, blockSize);
        processor.releaseResources(); // the worker passes no more; the test feeds on regardless
    }

    /** The loudness screen of `side` shows the own input (or a node), as the nodes manager routes it. */
    void showOwnInput (bool own, int side = 0)
    {
        setNa (processor, lufsEntryLeft + 2 * side, own ? qs::test::ownEntry (processor) : qs::test::foreignEntry (processor));
        processor.setScreenMeterSource (Kinds::loudness, side, own ? 0 : -1, false);
    }

    /** The tone's next `samples` pass by before the processor is given any. */
    void skip (int samples) { position += samples; }

    /** The host plays the tone's next `seconds`. Returns the highest true peak of a frame in these
        seconds. */
    double play (double seconds)
    {
        return host (static_cast<int> (seconds * rate), [this] (std::int64_t n)
        {
            if (toneStart < 0)
                toneStart = n;

            const auto fade = std::min (1.0, static_cast<double> (n - toneStart) / (fadeInSeconds * rate));
            return static_cast<float> ((0.5 - 0.5 * std::cos (qs::test::signals::twoPi * 0.5 * fade))
                                       * amplitude * std::sin (qs::test::signals::twoPi * 997.0 * static_cast<double> (n) / rate));
        });
    }

    /** The host plays `numSamples` of `sampleAt (position)` (L, and -L on the right); after each
        block the worker's side runs and the screens read. Returns the highest true peak of a frame. */
    double host (int numSamples, const std::function<float (std::int64_t)>& sampleAt)
    {
        auto highest = -200.0;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto& pipeline = processor.getLufsPipeline (0);

        for (auto left = numSamples; left > 0; left -= blockSize)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, std::min (left, blockSize));

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto v = sampleAt (position + i);
                block.setSample (0, i, v);
                block.setSample (1, i, -v);
            }

            if (bypassed)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);

            position += block.getNumSamples();

            if (! processor.getMeterWorker().hasPipeline (&pipeline))
                continue;

            for (auto hops = pipeline.hopsWaiting(); hops > 0 && pipeline.frameReady(); --hops)
            {
                pipeline.processFrame();
                highest = std::max (highest, pipeline.engine().getCurrentRecord().truePeak);
            }

            pipeline.publish (block.getNumSamples() / rate);

            juce::qs::dsp_meter::MData_LUFS shown;
            pipeline.readForCallingThread (shown);
            highestRead = std::max ({ highestRead, highest, shown.truePeak, static_cast<double> (shown.truePeakMax) });
        }

        return highest;
    }

    int blockSize;
    qs::test::QuietProcessor processor;
    double highestRead = -200.0; // the highest true peak or true-peak maximum the screens saw
    bool bypassed = false;       // the host passes the input by the processor
    std::int64_t position = 0;
    std::int64_t toneStart = -1;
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
        { "the own input moved to the other side after 0.75 s", [] (OwnInputRestartRig& r)
          {
              r.showOwnInput (true, 0);
              r.play (0.5);
              r.showOwnInput (false, 0);
              r.play (0.75);
              r.showOwnInput (true, 1);
              return r.play (0.5);
          } },
        { "the host's block size changed mid-tone", [] (OwnInputRestartRig& r)
          {
              r.showOwnInput (true);
              r.play (0.5);
              r.blockSize = 1024;
              r.prepare();
              return r.play (0.5);
          } },
        { "the host bypassed it for 0.75 s", [] (OwnInputRestartRig& r)
          {
              r.showOwnInput (true);
              r.play (0.5);
              r.bypassed = true;
              r.play (0.75);
              r.bypassed = false;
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

TEST (DialwiseOwnInput, AHitOnTheFirstSampleAfterAPrepareIsMeasuredInFull)
{
    // Six samples of a quarter-rate sine at 45 degrees (sample peak -6.02 dBFS, about -2.97 dBTP
    // through the standard's filter) on the first sample the host gives after a prepare: before it
    // is silence. It reads as the same burst after twelve zeros the screen measured.
    const auto burstAt = [] (std::int64_t first)
    {
        return [first] (std::int64_t n)
        {
            const auto i = static_cast<double> (n - first);
            return i < 0.0 || i >= 6.0 ? 0.0f : static_cast<float> (std::sqrt (0.5) * std::sin (juce::MathConstants<double>::halfPi * i + juce::MathConstants<double>::pi / 4.0));
        };
    };

    constexpr int hop = 4410;

    for (const auto blockSize : { 1, 64, 4800 })
    {
        OwnInputRestartRig zeros (blockSize);
        zeros.showOwnInput (true);
        const auto afterZeros = zeros.host (hop + 12, burstAt (12));
        ASSERT_NEAR (afterZeros, -2.97, 0.01) << blockSize;

        OwnInputRestartRig shown (blockSize);
        shown.showOwnInput (true);
        EXPECT_NEAR (shown.host (hop, burstAt (0)), afterZeros, 0.001) << "shown straight after the prepare, blocks of " << blockSize;

        // The host prepares the processor again after a louder input for an offline render after
        // playback (it says so before the prepare): the render does not follow the input.
        OwnInputRestartRig again (blockSize);
        again.showOwnInput (true);
        again.host (hop, [] (std::int64_t n) { return static_cast<float> (0.9 * std::sin (0.13 * static_cast<double> (n))); });
        again.processor.setNonRealtime (true);
        again.prepare();
        EXPECT_NEAR (again.host (hop, burstAt (hop)), afterZeros, 0.001) << "prepared again, blocks of " << blockSize;
    }
}
