#include "tests/Dialwise/hid/UnitLinkFixture.h"

#include "shared/link/NodeEntry.h"

namespace
{

using qs::test::UnitLinkFixture;
using UnitBridgeWrapper = UnitLinkFixture;

/** Counts the notifications of one NA id. */
class NaRecorder final : public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    void paramChanged (int, juce::var value) override { values.push_back (value); }
    std::vector<juce::var> values;
};

} // namespace

TEST_F (UnitBridgeWrapper, AStateReplyGoesOutOnceASecondAndWheneverTheUnitDiffers)
{
    setNa (DwisNa::screenTypeLeft, 3);
    setNa (DwisNa::screenTypeLeft + 1, 9);
    setNa (DwisNa::systemExtIo, 0x1234);
    makeWrapperWithTestParts();

    // A unit that shows something else is told the host's state at once.
    const auto reply = send ({ 0, 0, 0, 0 });
    ASSERT_EQ (reply.size(), 64u);
    EXPECT_EQ (reply[0], 0xC0);
    EXPECT_EQ (reply[1], 3);
    EXPECT_EQ (reply[2], 9);
    EXPECT_EQ (reply[4], 0x34);
    EXPECT_TRUE (std::all_of (reply.begin() + 5, reply.end(), [] (std::uint8_t b) { return b == 0; }));
    adoptHostState();

    // Matching: blocks. One second after construction still blocks, a moment later a timed reply.
    clock.advance (1.0);
    EXPECT_EQ (blockOf (sendMatching()), 0xC5);
    clock.advance (0.001);
    EXPECT_EQ (blockOf (sendMatching()), 0xC0);
    EXPECT_EQ (blockOf (sendMatching()), 0xC6);

    // Only bytes 1..4 count.
    auto other = unitState;
    other[3] = static_cast<std::uint8_t> (other[3] + 1);
    EXPECT_EQ (blockOf (send (other)), 0xC0);

    // A report of another kind, or too short to hold the state and the power bit, is ignored.
    std::array<std::uint8_t, 64> notStatus {};
    notStatus[0] = 0xC4;
    std::array<std::uint8_t, 64> buffer {};
    juce::HidDevice::Reply r { buffer.data(), 64, -1 };
    wrapper->reportReceived (notStatus.data(), 64, r);
    std::array<std::uint8_t, 20> shortStatus { 0xC0 };
    wrapper->reportReceived (shortStatus.data(), 20, r);
    EXPECT_EQ (r.length, -1);
}

TEST_F (UnitBridgeWrapper, BlocksWaitForPreparationAndPauseWithThePlugIn)
{
    setNa (DwisNa::preparedToPlay, false);
    makeWrapperWithTestParts();
    adoptHostState();

    EXPECT_TRUE (sendMatching().empty());

    setNa (DwisNa::preparedToPlay, true);
    EXPECT_EQ (blockOf (sendMatching()), 0xC5);

    wrapper->setBlocksPaused (true);
    EXPECT_TRUE (sendMatching().empty());
    clock.advance (1.5);
    EXPECT_EQ (blockOf (sendMatching()), 0xC0); // state replies go on
    EXPECT_TRUE (sendMatching().empty());

    wrapper->setBlocksPaused (false);
    EXPECT_EQ (blockOf (sendMatching()), 0xC6);
}

TEST_F (UnitBridgeWrapper, BrightnessFollowsItsParameterAndIsCappedOnBusPower)
{
    struct Case
    {
        bool connected, poweredByDc;
        double brightness;
        int expected;
    };

    const std::vector<Case> cases {
        { true, false, 100.0, 51 },  // bus power allows 40 of 100
        { true, true, 100.0, 127 },
        { false, false, 100.0, 127 }, // the cap needs a connection
        { true, false, 30.0, 39 },
        { false, false, 50.0, 64 },
        { false, false, 0.2, 1 },    // the lowest steps are the dimmest level
        { false, false, 0.4, 2 },
        { false, false, -5.0, 1 },
        { false, false, 500.0, 127 },
    };

    makeWrapperWithTestParts();

    for (const auto& c : cases)
    {
        setNa (DwisNa::isConnected, c.connected);
        setNa (DwisNa::poweredByDc, c.poweredByDc);
        setNa (DwisNa::screenBrightness, c.brightness);
        EXPECT_EQ (adoptHostState()[2], c.expected) << c.connected << " " << c.poweredByDc << " " << c.brightness;
    }
}

TEST_F (UnitBridgeWrapper, ThePowerBitSetsItsParameterOnlyWhenItChanges)
{
    makeWrapperWithTestParts();
    adoptHostState();

    NaRecorder recorder;
    processor.getDwisParamsManager().addNaListener (&recorder, DwisNa::poweredByDc, true);

    for (const auto powered : { false, true, true, true, false, false, true })
    {
        send (unitState, powered);
        qs::test::pumpPendingMessages();
    }

    processor.getDwisParamsManager().removeNaListener (&recorder, DwisNa::poweredByDc);

    ASSERT_EQ (recorder.values.size(), 3u);
    EXPECT_TRUE (static_cast<bool> (recorder.values[0]));
    EXPECT_FALSE (static_cast<bool> (recorder.values[1]));
    EXPECT_TRUE (static_cast<bool> (recorder.values[2]));
}

TEST_F (UnitBridgeWrapper, AStereoSingleVuSpansBothScreensUntilTheOtherSideReturnsToQuad)
{
    using ScreenType = juce::qs::dsp_meter::ScreenType;
    setNa (DwisNa::screenTypeLeft, ScreenType::vuQuad);
    setNa (DwisNa::screenTypeLeft + 1, ScreenType::levels);

    juce::NodeEntry stereoSource;
    stereoSource.instanceId = 7;
    stereoSource.channelMode = juce::NodeEntry::stereo;
    setNa (DwisNa::singleVuEntryLeft, juce::NodeEntry::toNaValue (stereoSource));

    makeWrapperWithTestParts();
    auto& core = wrapper->getCore();

    setNa (DwisNa::vuScreenVariantLeft, 1);
    auto state = adoptHostState();
    EXPECT_EQ (state[0], ScreenType::vuSingle);
    EXPECT_EQ (state[1], ScreenType::vuSingle);
    EXPECT_TRUE (core.isVuSpanned (1));
    EXPECT_EQ (core.getVuVariant (1), 1);

    // The right screen follows the left one: its own variant is ignored meanwhile.
    setNa (DwisNa::vuScreenVariantLeft + 1, 3);
    EXPECT_EQ (core.getVuVariant (1), 1);

    // Back to quad: both screens return to what they showed; the right one leaves the span at its
    // next VU set-up.
    setNa (DwisNa::vuScreenVariantLeft, 4);
    state = adoptHostState();
    EXPECT_EQ (state[0], ScreenType::vuQuad);
    EXPECT_EQ (state[1], ScreenType::levels);
    EXPECT_TRUE (core.isVuSpanned (1));

    core.setupVuScreenLabels (1, core.getVuVariant (1), true);
    EXPECT_FALSE (core.isVuSpanned (1));

    setNa (DwisNa::vuScreenVariantLeft + 1, 3);
    EXPECT_EQ (core.getVuVariant (1), 3);
    EXPECT_EQ (adoptHostState()[1], ScreenType::vuSingle);

    // A mono source does not span.
    setNa (DwisNa::singleVuEntryLeft, juce::NodeEntry::toNaValue (juce::NodeEntry {}));
    setNa (DwisNa::vuScreenVariantLeft, 2);
    EXPECT_FALSE (core.isVuSpanned (1));
}
