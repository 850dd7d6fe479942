#include "Dialwise/hid/HidNaPrms_Vu.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/hid/SimulatedUnitDisplay.h"
#include "tests/Dialwise/hid/StandInNodeSources.h"
#include "tests/Dialwise/hid/UnitLinkFixture.h"

#include <functional>

namespace
{

using ScreenType = juce::qs::dsp_meter::ScreenType;
using Display = qs::test::SimulatedUnitDisplay;

/** The link core with every real block and bridge, its meters fed by stand-in node readers, and a
    unit that shows what it receives. The test thread plays the HID thread too. */
class UnitScreens : public qs::test::UnitLinkFixture
{
protected:
    void connect()
    {
        makeWrapper (makeHidLinkParts (processor, clock, &nodes));
        adoptHostState();
        run (12); // the refresh pass and its empty answer
        ASSERT_TRUE (wrapper->getCore().isRefreshPassComplete());
    }

    /** Status reports matching the host's state; the unit shows every block it gets. */
    void run (int reports)
    {
        for (int i = 0; i < reports; ++i)
        {
            clock.advance (1.0 / 60.0);

            if (const auto reply = sendMatching(); ! reply.empty())
                display.apply (reply[0], std::span<const std::uint8_t> (reply.data() + 1, reply.size() - 1));

            qs::test::pumpPendingMessages();
        }
    }

    juce::var nodeEntry (std::int32_t mode = juce::NodeEntry::stereo, std::uint32_t id = 7u) const
    {
        juce::NodeEntry entry;
        entry.instanceId = processor.getOwnInstanceId() == id ? id + 100u : id;
        entry.channelMode = mode;
        return juce::NodeEntry::toNaValue (entry);
    }

    qs::test::StandInNodeSources nodes;
    Display display;
};

} // namespace

TEST_F (UnitScreens, EveryScreenTypeGetsItsBlocksWithTheValuesOfItsMeters)
{
    struct Case
    {
        std::int32_t screenType;
        std::function<void()> setUp;
        std::vector<int> blocks; // block ids the unit must have received
        std::function<void (const Display::Side&)> check;
    };

    const std::vector<Case> cases {
        { ScreenType::clock, [this] { setNa (DwisNa::clockCounter, 3725); }, { 0xC1 },
          [] (const Display::Side& s)
          {
              EXPECT_EQ (s.clock.colour, 0x6FEA1Fu);
              EXPECT_EQ (s.clock.counterHours, 1);
              EXPECT_EQ (s.clock.counterSeconds, 5);
          } },

        { ScreenType::kMeter,
          [this]
          {
              auto& r = nodes.kmtrSources[0].record;
              r.peak = { -6.0f, -9.0f };
              r.rms = { -12.0f, -15.0f };
              r.peakMax = { -3.0f, -6.0f };
              r.rmsMax = { -10.0f, -14.0f };
              r.overCount = { 2, 0 };
              setNa (398, nodeEntry());
          },
          { 0xC3, 0xC4 },
          [] (const Display::Side& s)
          {
              // Bars: peak 1, RMS 2, RMS 1, peak 2, each with its hold; the readouts in bars 2 and 3.
              const std::vector<std::pair<float, float>> bars { { -6.0f, -3.0f }, { -15.0f, -14.0f }, { -12.0f, -10.0f }, { -9.0f, -6.0f } };

              for (std::size_t b = 0; b < bars.size(); ++b)
              {
                  EXPECT_FLOAT_EQ (s.kmtrBars[b].level, bars[b].first) << b;
                  EXPECT_FLOAT_EQ (s.kmtrBars[b].hold, bars[b].second) << b;
              }

              EXPECT_EQ (s.kmtrBars[0].extra, 2);
              EXPECT_FLOAT_EQ (s.kmtrBars[2].extraDecibels(), -22.0f); // K-12 RMS of the louder hold
              EXPECT_FLOAT_EQ (s.kmtrBars[3].extraDecibels(), 7.0f);   // crest factor
              EXPECT_EQ (s.kmtr.mode, 0);
          } },

        { ScreenType::levels,
          [this]
          {
              auto& r = nodes.levelSources[0][1].record;
              r.level = { -21.0f, -42.0f };
              r.peak = { -10.5f, -3.0f };
              r.clip = { 0, 1 };
              setNa (401, nodeEntry());
          },
          { 0xC5, 0xC6, 0xC9 },
          [] (const Display::Side& s)
          {
              // Meter 2 of the screen is channels 3 and 4; the floor is the last meter's -42 dB label.
              EXPECT_EQ (s.levelMeters[7].scaleLabel, -42);
              EXPECT_EQ (s.levelMeters[0].name, "---");
              EXPECT_EQ (s.levelChannels[2].level, 200);
              EXPECT_EQ (s.levelChannels[3].level, 399);
              EXPECT_EQ (s.levelChannels[2].peak, 100);
              EXPECT_TRUE (s.levelChannels[3].clip);
              EXPECT_EQ (s.levelChannels[0].level, 399); // meters without a node rest at the floor
          } },

        { ScreenType::loudnessS,
          [this]
          {
              auto& r = nodes.loudnessSources[0].record;
              r.momentary = -20.0f;
              r.truePeak = -1.5;
              r.measuredTime = 4200.0;
              setNa (416, nodeEntry());
          },
          { 0xCB },
          [] (const Display::Side& s)
          {
              EXPECT_FLOAT_EQ (s.loudness.momentary, 3.0f); // relative values: -20 LUFS is +3 LU
              EXPECT_FLOAT_EQ (s.loudness.truePeak, -1.5f);
              EXPECT_EQ (s.loudness.messageA, "00:00:04.2");
              EXPECT_EQ (s.loudness.messageB, "READY");
              EXPECT_TRUE (s.loudness.relative);
          } },

        { ScreenType::spectrum,
          [this]
          {
              auto& bands = nodes.spectrumSources[0].record.bands;
              bands.assign (30, -240.0f);
              bands[0] = -30.0f;
              bands[29] = -6.0f;
              setNa (420, nodeEntry());
          },
          { 0xCD, 0xCE, 0xCF },
          [] (const Display::Side& s)
          {
              EXPECT_EQ (s.spectrumBands[0].level, 200);
              EXPECT_FALSE (s.spectrumBands[0].warning);
              EXPECT_EQ (s.spectrumBands[29].level, 40);
              EXPECT_TRUE (s.spectrumBands[29].warning);
              EXPECT_EQ (s.spectrumBands[10].level, 399);
              EXPECT_EQ (s.spectrum.scale[1], 0xF4);
          } },

        { ScreenType::correlation10,
          [this]
          {
              auto& r = nodes.correlationSources[1][0].record;
              r.value = 1.0f;
              r.bands.assign (10, 1.0f);
              r.bands[9] = -1.0f;
              setNa (424, nodeEntry());
          },
          { 0xD2 },
          [] (const Display::Side& s)
          {
              EXPECT_EQ (s.correlation.bands[0], 0);
              EXPECT_EQ (s.correlation.bands[9], 299);
              EXPECT_EQ (s.correlation.bands[10], 50);  // beyond the ten bands: the starting groups
              EXPECT_EQ (s.correlation.phase, 699);
          } },

        { ScreenType::vuQuad,
          [this]
          {
              nodes.vuSources[0][2].record.peakNeedle = { -20.0f, -20.0f };
              setNa (430, nodeEntry (juce::NodeEntry::leftChannel));
              setNa (334, "Piano");
          },
          { 0xD4, 0xD6 },
          [] (const Display::Side& s)
          {
              // VU 2 (the default style), meter 2 of four: the needle at -20 dB.
              const auto tip = HidNaPrms_VuData::computeVuNeedleTip (HidNaPrms_VuData::vuNeedleGeometry (349, ScreenType::vuQuad, 2), -20.0f);
              EXPECT_EQ (s.needles[2], (Display::Tip { static_cast<int> (tip & 0x3FF), static_cast<int> (tip >> 10) }));
              EXPECT_EQ (s.vu.meters[2].label, "L-Piano");
              EXPECT_EQ (s.vu.style, 2);
          } },

        { ScreenType::dorrough,
          [this]
          {
              auto& r = nodes.dorroughSources[0].record;
              r.rms = { 0.0f, -100.0f };
              r.peak = { -100.0f, -100.0f };
              r.heldPeak = { -100.0f, -100.0f };
              setNa (436, nodeEntry());
          },
          { 0xD7, 0xD8 },
          [] (const Display::Side& s)
          {
              EXPECT_EQ (s.dorrough.name, "Dorrough L");
              EXPECT_EQ (s.dorrough.lowerA, 0xFFFFFu);
              EXPECT_EQ (s.dorrough.higherA, 0xFC000u);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screenType);
        wrapper.reset();
        display = {};
        setNa (DwisNa::screenTypeLeft, c.screenType);
        setNa (DwisNa::screenTypeLeft + 1, ScreenType::intro);
        c.setUp();

        connect();
        run (80);

        for (const auto id : c.blocks)
            EXPECT_GT (display.received[static_cast<std::size_t> (id)], 0) << std::hex << id;

        c.check (display.sides[0]);
    }
}

TEST_F (UnitScreens, TheTwoScreensShowTheirOwnMeters)
{
    setNa (DwisNa::screenTypeLeft, ScreenType::kMeter);
    setNa (DwisNa::screenTypeLeft + 1, ScreenType::kMeter);
    nodes.kmtrSources[0].record.peak = { -6.0f, -6.0f };
    nodes.kmtrSources[1].record.peak = { -30.0f, -30.0f };
    // One node feeds one K-meter only, so each screen gets a node of its own.
    setNa (398, nodeEntry());
    setNa (399, nodeEntry (juce::NodeEntry::stereo, 9u));

    connect();
    run (40);

    // One data block carries both screens' bars.
    EXPECT_FLOAT_EQ (display.sides[0].kmtrBars[0].level, -6.0f);
    EXPECT_FLOAT_EQ (display.sides[1].kmtrBars[0].level, -30.0f);

    // The node goes away from the right screen: its bars fall at 20 dB/s of frame time.
    setNa (399, qs::test::noEntry());
    run (60);
    EXPECT_LT (display.sides[1].kmtrBars[0].level, -35.0f);
    EXPECT_FLOAT_EQ (display.sides[0].kmtrBars[0].level, -6.0f);
}
