#include "Dialwise/DwisNa.h"
#include "Dialwise/hid/HidNaPrms_ClockData.h"
#include "Dialwise/hid/HidNaPrms_Corr.h"
#include "Dialwise/hid/HidNaPrms_Dorrough.h"
#include "Dialwise/hid/HidNaPrms_Kmtr.h"
#include "Dialwise/hid/HidNaPrms_Levels.h"
#include "Dialwise/hid/HidNaPrms_LufsData.h"
#include "Dialwise/hid/HidNaPrms_Rta.h"
#include "Dialwise/hid/HidNaPrms_Vu.h"
#include "Dialwise/hid/PackedBandGroup.h"
#include "framework/metering/MeterKinds.h"
#include "tests/Dialwise/hid/BlockTestSupport.h"
#include "tests/Dialwise/hid/SimulatedUnitDisplay.h"

namespace
{

using qs::test::SimulatedUnitDisplay;

/** The unit reads what the blocks write: parameters in, what the screens show out. */
class UnitDisplay : public qs::test::BlockFixture
{
protected:
    void send (HidNaPrm& block)
    {
        block.writeAll();
        display.apply (block.getBlockId(), std::span<const std::uint8_t> (block.data(), static_cast<std::size_t> (block.size())));
    }

    SimulatedUnitDisplay display;
};

} // namespace

TEST_F (UnitDisplay, ClockAndKmeter)
{
    setNa (DwisNa::clockData, 13 * 256 + 45);
    setNa (DwisNa::clockCounter, 3725);
    setNa (DwisNa::clockAlarm, false);
    HidNaPrms_ClockData clock (params);
    send (clock);

    for (const auto& side : display.sides)
    {
        EXPECT_EQ (side.clock.hour, 13);
        EXPECT_EQ (side.clock.minute, 45);
        EXPECT_EQ (side.clock.counterMinutes, 2);
        EXPECT_EQ (side.clock.colour, 0x6FEA1Fu);
        EXPECT_TRUE (side.clock.alarm);
    }

    setNa (30, 2);
    setNa (33, false);
    HidNaPrms_KmtrCfg settings (params);
    send (settings);
    EXPECT_EQ (display.sides[1].kmtr.mode, 2);
    EXPECT_FALSE (display.sides[1].kmtr.showPeaks);
    EXPECT_TRUE (display.sides[1].kmtr.showOvers);

    setNa (36 + 16, 12);
    setNa (40 + 16 + 1, -8.5);
    setNa (44 + 16 + 1, -3.25);
    setNa (48 + 16 + 2, true);
    setNa (38 + 16, -21.0);
    HidNaPrms_KmtrData bars (params);
    send (bars);

    const auto& right = display.sides[1].kmtrBars;
    EXPECT_EQ (right[0].extra, 12);
    EXPECT_FLOAT_EQ (right[1].level, -8.5f);
    EXPECT_FLOAT_EQ (right[1].hold, -3.2f); // tenths, ties to even
    EXPECT_TRUE (right[2].clip);
    EXPECT_FLOAT_EQ (right[2].extraDecibels(), -21.0f);
    EXPECT_FLOAT_EQ (display.sides[0].kmtrBars[0].level, -120.0f);
}

TEST_F (UnitDisplay, LevelsAndLoudness)
{
    setNa (110, "Bass");
    setNa (114, static_cast<int> (0xFF0BAFECu));
    setNa (126, true); // stereo of meter 2 of the right side (index 2, k = 2)
    HidNaPrms_LevelsCfg config (params, 2);
    send (config);
    EXPECT_EQ (display.sides[1].levelMeters[2].name, "Bass");
    EXPECT_EQ (display.sides[1].levelMeters[2].colour, 0x0BAFECu);
    EXPECT_EQ (display.sides[1].levelMeters[2].scaleLabel, -12);

    HidNaPrms_LevelsData data (params, 0);
    data.setScale (static_cast<std::uint8_t> (-42));
    setNa (150, -21.0);
    setNa (166, -42.0);
    setNa (182, true);
    send (data);
    const auto& channel = display.sides[0].levelChannels[2];
    EXPECT_EQ (channel.level, 200);
    EXPECT_EQ (channel.peak, 399);
    EXPECT_TRUE (channel.clip);
    EXPECT_NEAR (SimulatedUnitDisplay::levelDecibels (channel.level, -42.0f), -21.0f, 0.1f);

    setNa (251, -18.0);
    setNa (267, "00:01:15.4");
    setNa (269, "PLAYING");
    setNa (285, true);
    HidNaPrms_LufsData loudness (params, 1);
    send (loudness);
    const auto& l = display.sides[1].loudness;
    EXPECT_FLOAT_EQ (l.shortTerm, -18.0f);
    EXPECT_EQ (l.messageA, "00:01:15.4");
    EXPECT_EQ (l.messageB, "PLAYING");
    EXPECT_TRUE (l.showLra);
    EXPECT_TRUE (l.ebuScale);
    EXPECT_EQ (l.warningColour, 0xEF4206u);
}

TEST_F (UnitDisplay, SpectrumCorrelationVuAndDorrough)
{
    HidNaPrms_RtaCfg settings (params);
    send (settings);
    EXPECT_EQ (display.sides[0].spectrum.colour, 0x26E853u);
    EXPECT_TRUE (display.sides[1].spectrum.showPeaks);

    qs::test::Bytes cells;
    for (int i = 0; i < 15; ++i)
        cells.insert (cells.end(), { 0xC8, 0xA0, 0x08 });
    setNa (303, qs::test::blockValue (cells));
    HidNaPrms_RtaData half (params, 3);
    send (half);
    EXPECT_EQ (display.sides[1].spectrumBands[29].level, 200);
    EXPECT_EQ (display.sides[1].spectrumBands[15].hold, 80);
    EXPECT_TRUE (display.sides[1].spectrumBands[20].warning);
    EXPECT_EQ (display.sides[1].spectrumBands[0].level, 0); // the other half has not come yet

    auto group = PackedBandGroup::uniform (150);
    setPackedBandValue (group, 2, 299);
    setNa (306, juce::var (static_cast<juce::int64> (group.toInt64())));
    setNa (314, 0.25);
    HidNaPrms_Corr correlation (params, 0);
    send (correlation);
    EXPECT_EQ (display.sides[0].correlation.bands[10], 299);
    EXPECT_EQ (display.sides[0].correlation.bands[11], 150);
    EXPECT_EQ (display.sides[0].correlation.phase, 175);
    EXPECT_TRUE (display.sides[0].correlation.showPhase);

    setNa (332, "Snare");
    HidNaPrms_VuCfg vuConfig (params, 0);
    send (vuConfig);
    EXPECT_EQ (display.sides[0].vu.meters[1].label, "Snare");
    EXPECT_EQ (display.sides[0].vu.style, 2);

    HidNaPrms_VuData needles (params);
    needles.updateSideLayout (1, juce::qs::dsp_meter::ScreenType::vuQuad, 3);
    setNa (354, -40.0);
    send (needles);
    EXPECT_EQ (display.sides[1].needles[3], (SimulatedUnitDisplay::Tip { 460, 359 }));

    setNa (360, 4);
    HidNaPrms_DorroughCfg dorroughConfig (params);
    send (dorroughConfig);
    EXPECT_EQ (display.sides[1].dorrough.name, "Dorrough R");
    EXPECT_EQ (display.sides[1].dorrough.scaleType, 4);

    setNa (366, 0x00F00);
    HidNaPrms_DorroughData masks (params);
    send (masks);
    EXPECT_EQ (display.sides[1].dorrough.higherA, 0x00F00u);
    EXPECT_EQ (display.received[0xD8], 1);
}
