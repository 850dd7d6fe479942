#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/Dwis_HidDeviceManager.h"
#include "Dialwise/hid/HidManagerHolder.h"
#include "Dialwise/hid/QsdwUnitBridgeWrapper.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/hid/HidThreadStandIn.h"
#include "tests/Dialwise/hid/SimulatedHidUnit.h"
#include "tests/Dialwise/hid/StandInNodeSources.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Unit = qs::test::SimulatedHidUnit;
using Display = qs::test::SimulatedUnitDisplay;
using ScreenType = juce::qs::dsp_meter::ScreenType;
using qs::test::setNa;

constexpr double sampleRate = 48000.0;
constexpr int samplesPerFrame = 800; // one unit report per 1/60 s of audio

// Records waiting for the worker beyond this (two loudness hops of both grids) are not added to.
constexpr int backlogLimit = 4;

/** The main plug-in measuring its own input, attached to a simulated unit through the real HID
    manager and wrapper; the HID thread's passes run on a stand-in thread, the audio is pushed by the
    test as a host's audio thread would, and the meter worker runs on its own thread. */
class OwnInputOnTheUnit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HidManagerHolder::setManagerFactory ([this]
        {
            return std::make_unique<Dwis_HidDeviceManager> (bus.makeBackend(), clock, false);
        });

        QsdwHidBridgeWrapper::setFactory ([this] (Dwis_PluginInstance& p) -> std::unique_ptr<QsdwHidBridgeWrapper>
        {
            return std::make_unique<QsdwUnitBridgeWrapper> (p, clock, makeHidLinkParts (p, clock, &nodes));
        });

        unit = bus.plug ([] { Unit::Identity id; id.serial = 4242; return id; }());
        processor = std::make_unique<qs::test::QuietProcessor>();
        processor->stopTimer (Dwis_PluginInstance::hidTimer); // the test makes the attempts
        processor->prepareToPlay (sampleRate, samplesPerFrame);
        setNa (*processor, 280, false); // absolute loudness values
    }

    void TearDown() override
    {
        processor.reset();
        HidManagerHolder::setManagerFactory ({});
        QsdwHidBridgeWrapper::setFactory ({});
        EXPECT_FALSE (HidManagerHolder::exists());
    }

    static Dwis_HidDeviceManager& manager()
    {
        auto* m = dynamic_cast<Dwis_HidDeviceManager*> (HidManagerHolder::getManager());
        jassert (m != nullptr);
        return *m;
    }

    /** Shows `type` on a side, fed by this instance's own input through the kind's meter 0. */
    void showOwn (int side, int type, int entryId)
    {
        // The user's way to a screen type: the list rules set the current and the shown type.
        processor->getDwisParamsManager().selectScreenMeterType (side, type);
        setNa (*processor, entryId, qs::test::ownEntry (*processor));
        processor->setScreenMeterSource (juce::qs::dsp_meter::meterKindOfScreenType (type), side, 0, false);
        pipeline = processor->getLocalPipeline (juce::qs::dsp_meter::meterKindOfScreenType (type), side);
    }

    /** 1/60 s: a block of the input through the processor (while the worker keeps up: far faster than
        real time, the unit would show audio long before the worker took it), a status report of the
        unit and its answer, then the message thread's turn. */
    void frame()
    {
        if (pipeline == nullptr || pipeline->hopsWaiting() < backlogLimit)
            pushInput();

        clock.advance (1.0 / 60.0);
        unit->sendStatusReport();
        hidThread.run ([] { manager().runPass (0); });
        qs::test::pumpPendingMessages();

        if (++frames % 60 == 0)
            processor->timerCallback (Dwis_PluginInstance::hidTimer);
    }

    void pushInput()
    {
        const auto sine = qs::test::signals::sine (997.0, sampleRate, samplesPerFrame + static_cast<int> (phase % 48000), amplitude);
        juce::AudioBuffer<float> buffer (2, samplesPerFrame);

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, sine.data() + phase % 48000, samplesPerFrame);

        phase += samplesPerFrame;
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    /** Runs frames until the unit shows what `condition` asks for; the cap only bounds a failure. */
    bool runUntil (const std::function<bool (const Display&)>& condition)
    {
        const auto start = juce::Time::getMillisecondCounter();

        // The meter worker runs on its own thread, beside whatever else the machine runs: the bound
        // only ends a test that would never pass.
        while (juce::Time::getMillisecondCounter() - start < 180000)
        {
            if (condition (unit->getDisplay()))
                return true;

            frame();
        }

        return condition (unit->getDisplay());
    }

    void connect()
    {
        processor->timerCallback (Dwis_PluginInstance::hidTimer);
        ASSERT_TRUE (runUntil ([this] (const Display&) { return static_cast<bool> (qs::test::getNa (*processor, DwisNa::isConnected)); }));
    }

    qs::test::SimulatedHidBus bus;
    qs::platform::ManualEngineClock clock;
    qs::test::HidThreadStandIn hidThread;
    qs::test::StandInNodeSources nodes;
    std::shared_ptr<Unit> unit;
    std::unique_ptr<Dwis_PluginInstance> processor;
    juce::qs::dsp_meter::MWorkerPipeline<Dwis_PluginInstance::numChannels>* pipeline = nullptr;
    double amplitude = 0.1; // -20 dBFS
    std::int64_t phase = 0;
    int frames = 0;
};

bool near (float value, float expected, float tolerance) { return std::abs (value - expected) <= tolerance; }

} // namespace

TEST_F (OwnInputOnTheUnit, KmeterBarsFollowTheInputAndTheSourceSwitchesToANodeAndBack)
{
    showOwn (0, ScreenType::kMeter, DwisNa::kMeterEntryLeft);
    connect();

    // K-12: a -20 dBFS sine peaks at -8 dB on the scale, its RMS at -11 dB.
    const auto showsInput = [] (float peakDb, float rmsDb)
    {
        return [=] (const Display& d)
        {
            const auto& bars = d.sides[0].kmtrBars;
            return near (bars[0].level, peakDb, 0.3f) && near (bars[3].level, peakDb, 0.3f)
                && near (bars[1].level, rmsDb, 0.3f) && near (bars[2].level, rmsDb, 0.3f);
        };
    };

    ASSERT_TRUE (runUntil (showsInput (-8.0f, -11.0f)));
    EXPECT_EQ (unit->getDisplay().state[0], ScreenType::kMeter);

    amplitude = 0.5; // -6 dBFS: the bars rise with it
    ASSERT_TRUE (runUntil (showsInput (6.0f, 3.0f)));

    // A node takes the screen over: the bars show its values; back to the own input, they follow it again.
    auto& node = nodes.kmtrSources[0];
    node.record.peak = { -30.0f, -30.0f };
    node.record.rms = { -40.0f, -40.0f };
    juce::NodeEntry entry;
    entry.instanceId = processor->getOwnInstanceId() + 1;
    setNa (*processor, DwisNa::kMeterEntryLeft, juce::NodeEntry::toNaValue (entry));
    ASSERT_TRUE (runUntil (showsInput (-30.0f, -40.0f)));

    setNa (*processor, DwisNa::kMeterEntryLeft, qs::test::ownEntry (*processor));
    ASSERT_TRUE (runUntil (showsInput (6.0f, 3.0f)));
}

TEST_F (OwnInputOnTheUnit, LevelCodesFollowTheInputOnTheScreensScale)
{
    showOwn (1, ScreenType::levels, DwisNa::levelsEntryLeft + 8);
    connect();

    // The right screen's floor is its last meter's label, -42 dB by default: -20 dB is code 190.
    const auto showsCode = [] (int code)
    {
        return [=] (const Display& d)
        {
            const auto& channels = d.sides[1].levelChannels;
            return std::abs (channels[0].level - code) <= 2 && std::abs (channels[1].level - code) <= 2
                && std::abs (channels[0].peak - code) <= 2;
        };
    };

    ASSERT_TRUE (runUntil (showsCode (190)));
    EXPECT_EQ (unit->getDisplay().sides[1].levelMeters[7].scaleLabel, -42);
    EXPECT_EQ (unit->getDisplay().sides[1].levelChannels[2].level, 399); // meter 2 has no source

    // A finer scale: labels of 3 dB steps put the floor at -21 dB, where -20 dB is code 380.
    for (int k = 0; k < 8; ++k)
        setNa (*processor, (k < 4 ? 116 : 136) + k % 4, -3 * k);

    ASSERT_TRUE (runUntil (showsCode (380)));
    EXPECT_EQ (unit->getDisplay().sides[1].levelMeters[7].scaleLabel, -21);
}

TEST_F (OwnInputOnTheUnit, TheLoudnessScreenShowsTheInputsLoudness)
{
    showOwn (0, ScreenType::loudnessS, DwisNa::lufsEntryALeft);
    connect();

    // A -20 dBFS sine on both channels near 1 kHz measures about -20 LUFS.
    ASSERT_TRUE (runUntil ([] (const Display& d)
    {
        const auto& l = d.sides[0].loudness;
        return near (l.momentary, -20.0f, 0.5f) && near (l.truePeak, -20.0f, 0.5f) && l.messageB == "READY";
    }));

    amplitude = 0.01;
    ASSERT_TRUE (runUntil ([] (const Display& d) { return near (d.sides[0].loudness.momentary, -40.0f, 0.5f); }));
}
