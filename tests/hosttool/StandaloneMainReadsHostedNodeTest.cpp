// The built node VST3 in a child process (qs_host_tool) plays the same signal on both channels; in
// this process a main plug-in reads it through the shared segment and shows it on its screens:
// - built as JUCE's standalone program builds it and never prepared (no audio device), the main
//   still shows the node's level and correlation, and so does the unit attached to it;
// - on the 30-band correlation screen, the node's 30th band, which its result does not carry, shows
//   as no reading, apart from a measured 0 and from the bands beside it.

#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "tests/Dialwise/hid/SimulatedUnitLink.h"
#include "tests/Dialwise/widgets/CorrelationSlotSpread.h"
#include "tests/Dialwise/widgets/ShownCorrelationScreen.h"
#include "tests/hosttool/HostToolProcess.h"
#include "tests/hosttool/ManualClockMain.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/ManualDelayedCalls.h"
#include "tests/support/ShmTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

using ScreenType = juce::qs::dsp_meter::ScreenType;

/** The main built as the wrapper of `type` builds it: JUCE names the wrapper while the processor is
    constructed. */
struct MainLoadedAs
{
    explicit MainLoadedAs (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        rig = std::make_unique<qs::test::ManualClockMain>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        rig->nodesManager().cancelDefaultRouting();
    }

    std::unique_ptr<qs::test::ManualClockMain> rig;
};

} // namespace

TEST (StandaloneMainReadsHostedNodeThreaded, NeverPreparedItShowsTheNodesLevelAndCorrelationAndSoDoesItsUnit)
{
    const qs::test::ScopedSegmentName segmentName ("standaloneMainReadsNode");
    qs::test::HostToolProcess host (juce::String (segmentName.name.substr (segmentName.name.find ('\\') + 1)));
    ASSERT_TRUE (host.start (QS_DIALWISE_NODE_VST3, { "--signal", "sine:1000:-20" }));

    MainLoadedAs loaded (juce::AudioProcessor::wrapperType_Standalone);
    auto& main = loaded.rig->main;
    ASSERT_EQ (main.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    auto& manager = main.getNodesManager();
    auto& params = main.getDwisParamsManager();

    const auto node = loaded.rig->waitForStereoNode();
    ASSERT_TRUE (node.has_value());

    // Level meter 1 of the left screen and the 3-band correlation of the right one take the node.
    params.selectScreenMeterType (0, ScreenType::levels);
    params.selectScreenMeterType (1, ScreenType::correlation3);
    params.setNaParam (nullptr, 400, juce::NodeEntry::toNaValue (*node));
    params.setNaParam (nullptr, 427, juce::NodeEntry::toNaValue (*node));
    auto& level = dynamic_cast<ShmPipeline_LVL&> (*manager.getPipeline (400)).getKindUpdater();
    auto& correlation = dynamic_cast<ShmPipeline_CORR&> (*manager.getPipeline (427)).getKindUpdater();

    qs::test::SimulatedUnitLink unit (main, qs::platform::systemEngineClock());
    ASSERT_TRUE (unit.connect());

    // The same sine on both channels: -20 dBFS, correlation +1; on the screens and on the unit.
    const auto shown = [&]
    {
        juce::qs::dsp_meter::MData_LEVEL levels;
        level.readForCallingThread (levels);
        juce::qs::dsp_meter::MData_Correl_WMB correl;
        correl.bands.resize (3);
        correlation.readForCallingThread (correl);
        return std::abs (levels.peak[0] + 20.0f) < 0.2f && std::abs (levels.peak[1] + 20.0f) < 0.2f && correl.value > 0.95f;
    };

    const auto onTheUnit = [&]
    {
        unit.statusReport();
        qs::test::pumpPendingMessages();
        const auto& side = unit.display.sides;
        const auto decibels = qs::test::SimulatedUnitDisplay::levelDecibels (side[0].levelChannels[0].level, -42.0f);
        return std::abs (decibels + 20.0f) < 0.3f && side[1].correlation.phase >= 695;
    };

    EXPECT_TRUE (qs::test::waitForCondition (shown));
    EXPECT_TRUE (qs::test::waitForCondition (onTheUnit));
    EXPECT_FALSE (static_cast<bool> (params.getNaValue (DwisNa::preparedToPlay)));

    EXPECT_TRUE (host.stop());
}

TEST (MainShowsHostedNodesBandsThreaded, TheThirtyBandScreenShowsTheNodesThirtiethBandAsNoReading)
{
    const qs::test::ScopedSegmentName segmentName ("mainShowsNodeBands");
    qs::test::HostToolProcess host (juce::String (segmentName.name.substr (segmentName.name.find ('\\') + 1)));
    ASSERT_TRUE (host.start (QS_DIALWISE_NODE_VST3, { "--signal", "noise:-12" }));

    qs::test::ManualClockMain rig;
    auto& main = rig.main;
    main.getNodesManager().cancelDefaultRouting();
    main.prepareToPlay (48000.0, 512);

    const auto node = rig.waitForStereoNode();
    ASSERT_TRUE (node.has_value());

    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator (frames, std::make_unique<qs::test::ManualDelayedCalls>());
    auto& params = main.getDwisParamsManager();
    params.selectScreenMeterType (0, ScreenType::correlation30);

    {
        qs::test::ShownCorrelationScreen<0> host30 (QSDW_MeterContext::of (main, animator), 0);
        params.setNaParam (nullptr, 422, juce::NodeEntry::toNaValue (*node));

        // The same white noise on both channels: every band the node measures reads +1.
        ASSERT_TRUE (qs::test::waitForCondition ([&]
        {
            frames.frame (16);
            const auto& bands = host30.feed.getRecord().bands;
            return std::all_of (bands.begin(), bands.begin() + 29, [] (float b) { return b > 0.9f; });
        }));

        for (int i = 0; i < 30; ++i)
            frames.frame (16);

        const auto image = qs::test::renderComponent (host30.bars);
        const auto area = host30.bars.getBarArea();
        EXPECT_NEAR (host30.bars.getBarBounds (28).getHeight(), area.getHeight() / 2.0f, 5.0f);
        EXPECT_NEAR (host30.bars.getBarBounds (29).getHeight(), 0.0f, 0.01f);
        EXPECT_LT (qs::test::correlationSlotSpread (image, area, 28), 0.02f);
        EXPECT_GT (qs::test::correlationSlotSpread (image, area, 29), 0.15f);

        // A measured 0 is an even band background.
        QSDW_MbCorrComponent<0> measuredZero (params, 0);
        measuredZero.setBounds (host30.bars.getBounds());
        measuredZero.updateBands (std::vector<float> (30, 0.0f), 1.0 / 60.0);
        EXPECT_LT (qs::test::correlationSlotSpread (qs::test::renderComponent (measuredZero), measuredZero.getBarArea(), 29), 0.02f);
    }

    main.releaseResources();
    EXPECT_TRUE (host.stop());
}
