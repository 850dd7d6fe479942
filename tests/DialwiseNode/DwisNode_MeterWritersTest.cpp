// The node's per-meter result writers: what they publish into the slot, and which node parameters a
// request's configuration sets.

#include "shared/link/ShmPayloadCodec.h"
#include "tests/DialwiseNode/NodeTestRig.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <cmath>
#include <functional>
#include <map>

namespace
{

using qs::test::NodeParamSpy;
using qs::test::NodeRig;
using Kinds = juce::qs::dsp_meter::MeterKindBits;
namespace Na = DwisNodeNa;

// The first and last tests loop over these. An entry has to be a single bit, because its bit
// position serves as the record index, and has to be a kind that has a pipeline, because the
// result of getPipeline is dereferenced directly.
constexpr Kinds::Mask meterWritersMeasuredKinds[] { Kinds::kMeter, Kinds::levels, Kinds::loudness, Kinds::spectrum, Kinds::correlation30,
                                        Kinds::correlation10, Kinds::correlation3, Kinds::vuNeedles, Kinds::dorrough };

// Singles out the kinds whose published word keeps their own bit in the high half whatever mask a
// request brings.
bool isCorrelation (Kinds::Mask kind)
{
    return kind == Kinds::correlation30 || kind == Kinds::correlation10 || kind == Kinds::correlation3;
}

} // namespace

// A new rig is built for each kind, so the slot starts with no record written and a publish that
// lands in another kind's record shows up as a non-zero word there.
TEST (NodeMeterWriters, EachPublishesIntoTheRecordOfItsKindUnderItsKindWord)
{
    for (const auto kind : meterWritersMeasuredKinds)
    {
        SCOPED_TRACE (kind);
        NodeRig rig ("meterWritersPublish");
        auto& node = rig.addNode();
        const auto slot = NodeRig::slotOf (node);
        // The record index is the position of the kind's bit: a kind of 0x0004 would go to record
        // 2.
        const auto record = std::countr_zero (kind);

        // Before any request the word names the kind alone.
        node.getPipeline (kind)->publish (0.01);

        // The word holds the enable mask in its upper 16 bits and the kind in its lower 16, so a
        // kind of 0x0004 alone reads 0x00040004. Going through all records also proves that the
        // others stay 0.
        for (int r = 0; r < juce::ShmLayout::numRecords; ++r)
            EXPECT_EQ (rig.main.access().recordFlags (slot, r), r == record ? ((std::uint32_t (kind) << 16) | kind) : 0u) << "record " << r;

        juce::ShmPayload payload {};
        ASSERT_TRUE (rig.main.access().readRecord (slot, kind, payload));
        EXPECT_GT (juce::ShmPayloadCodec::timeStampOf (payload), 0.0);

        // A request that enables more kinds: its mask becomes the high half (the correlation
        // variants always keep their own).
        constexpr std::uint16_t enable = Kinds::levels | Kinds::kMeter | Kinds::loudness | Kinds::spectrum | Kinds::correlation30
                                       | Kinds::correlation10 | Kinds::correlation3 | Kinds::vuNeedles | Kinds::dorrough;
        // The order matters: the tick takes the request in, and only a publish after it can write
        // a word that carries the new mask.
        rig.request (node, 101, kind, enable);
        NodeRig::tick (node);
        node.getPipeline (kind)->publish (0.01);

        // The mask is widened to 32 bits before the shift so that its top bit cannot end up in the
        // sign bit of a promoted int.
        const auto expected = isCorrelation (kind) ? ((std::uint32_t (kind) << 16) | kind) : ((std::uint32_t (enable) << 16) | kind);
        EXPECT_EQ (rig.main.access().recordFlags (slot, record), expected);
    }
}

// Each scenario runs on its own node, but its steps share that node, so what a step is expected to
// set depends on what the steps before it left behind.
TEST (NodeMeterWriters, SetOnlyTheParametersThatDifferFromTheAskedSettings)
{
    using juce::ShmConfigCodec;

    struct Step
    {
        Kinds::Mask kind;
        juce::ShmConfiguration configuration;
        // Compared as a sequence, so order and repeats count. An empty list means the tick may set
        // nothing apart from measureTypeFlags.
        std::vector<int> expectedIds; // node parameters set
    };

    struct Scenario
    {
        const char* what;
        // Runs once, before the first tick and before a spy exists, so the parameters it sets are
        // not counted in a step.
        std::function<void (DwisNodePluginInstance&)> before;
        std::vector<Step> steps;
    };

    const auto kmeter = [] (std::uint8_t mode) { return ShmConfigCodec::encodeKmeter ({ mode, 1, 1, 1, 1, 0, 0 }); };
    const auto lufs = [] (const char* messageB)
    {
        // Starting from the node's own defaults leaves message B as the only field that varies
        // between two calls; a second request with another text should therefore set that one
        // parameter.
        auto s = juce::ShmLufsSettings::nodeDefaults();
        juce::ShmLufsSettings::setMessage (s.messageB, messageB);
        return ShmConfigCodec::encodeLufs (s);
    };
    const auto spectrum = [] (std::uint8_t gridByte3, std::uint8_t gridByte8)
    {
        // Only grid bytes 3 and 8 vary, 8 being the last of the nine, so a step can change an
        // inner byte and the last one independently.
        return ShmConfigCodec::encodeSpectrum ({ 0, 1, 1, { 0x00, 0xF4, 0xE8, gridByte3, 0xD0, 0xC4, 0xB8, 0xAC, gridByte8 } });
    };

    const std::vector<Scenario> scenarios {
        { "K-meter: the first request asks what the copies hold; then only the mode; then the same bytes again",
          [] (DwisNodePluginInstance&) {},
          { { Kinds::kMeter, kmeter (0), {} }, { Kinds::kMeter, kmeter (2), { Na::kmtrMode } }, { Kinds::kMeter, kmeter (2), {} } } },
        { "K-meter bytes equal to the last ones change nothing, even after the parameter moved",
          [] (DwisNodePluginInstance&) {},
          { { Kinds::kMeter, kmeter (1), { Na::kmtrMode } }, { Kinds::kMeter, kmeter (1), {} } } },
        { "loudness: message B, and the settings whose node defaults differ from the main's (message A, EBU scale, relative)",
          [] (DwisNodePluginInstance&) {},
          { { Kinds::loudness, lufs ("PLAYING"), { Na::lufsMessageA, Na::lufsMessageB, Na::lufsIntegralWarning + 2, Na::lufsIntegralWarning + 3 } },
            { Kinds::loudness, lufs ("PAUSED"), { Na::lufsMessageB } } } },
        { "spectrum: a grid byte other than the last is kept, and goes with the last",
          [] (DwisNodePluginInstance&) {},
          { { Kinds::spectrum, spectrum (0xDC, 0xA0), {} }, { Kinds::spectrum, spectrum (0x11, 0xA0), {} },
            { Kinds::spectrum, spectrum (0x11, 0xD0), { Na::rtaScale } } } },
        { "Dorrough: the values the node holds",
          [] (DwisNodePluginInstance& node)
          {
              // These match the first Dorrough request (type 2, hold 1, shift -3), which is why it
              // sets nothing. The second request changes the type to 3 and the last field to 1,
              // and so sets exactly two parameters.
              NodeRig::setNa (node, Na::dorrType, 2);
              NodeRig::setNa (node, Na::dorrPeakHoldTimeId, 1);
              NodeRig::setNa (node, Na::dorrReferenceShift, -3.0);
          },
          { { Kinds::dorrough, ShmConfigCodec::encodeDorrough ({ 2, 1, -3.0f, 0 }), {} },
            { Kinds::dorrough, ShmConfigCodec::encodeDorrough ({ 3, 1, -3.0f, 1 }), { Na::dorrResetPeakHold, Na::dorrType } } } },
        { "VU: style 0 first (all zero bytes), then style 2",
          [] (DwisNodePluginInstance&) {},
          { { Kinds::vuNeedles, ShmConfigCodec::encodeVu (0), {} }, { Kinds::vuNeedles, ShmConfigCodec::encodeVu (2), { Na::vuStyle } } } },
        { "levels", [] (DwisNodePluginInstance&) {}, { { Kinds::levels, ShmConfigCodec::encodeLevel ({ 1, 1, 0 }, 0), { Na::levelRms } } } },
        { "correlation", [] (DwisNodePluginInstance&) {},
          { { Kinds::correlation10, ShmConfigCodec::encodeCorrelation ({ 0, 1 }), { Na::corrShowPhase, Na::corrSdColour } },
            { Kinds::correlation10, ShmConfigCodec::encodeCorrelation ({ 1, 1 }), { Na::corrShowPhase } } } },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.what);
        NodeRig rig ("meterWritersApply");
        auto& node = rig.addNode();
        scenario.before (node);
        NodeRig::tick (node);

        for (size_t i = 0; i < scenario.steps.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& step = scenario.steps[i];

            // Between the requests the K-meter's mode moves by another path: the writer does not care.
            NodeRig::setNa (node, Na::kmtrMode, 0);

            rig.request (node, 101, step.kind, step.kind, step.configuration);
            // Created after the K-meter mode is moved and just before the tick, so that it sees
            // what the tick sets and not the test's own change.
            NodeParamSpy spy (node.getNodeParamsManager());
            NodeRig::tick (node);

            auto ids = spy.ids();
            // The expected lists name settings only, so the kind flags are dropped wherever they
            // occur before comparing.
            ids.erase (std::remove (ids.begin(), ids.end(), Na::measureTypeFlags), ids.end());
            EXPECT_EQ (ids, step.expectedIds);
        }
    }
}

TEST (NodeMeterWriters, TheSpectrumGridGoesOverWhole)
{
    NodeRig rig ("meterWritersGrid");
    auto& node = rig.addNode();
    // Differs from the usual grid at byte 3 as well as at the last byte, so the comparison below
    // fails if only the last byte is passed on.
    const std::array<std::uint8_t, 9> grid { 0x00, 0xF4, 0xE8, 0x11, 0xD0, 0xC4, 0xB8, 0xAC, 0xD0 };
    rig.request (node, 101, Kinds::spectrum, Kinds::spectrum, juce::ShmConfigCodec::encodeSpectrum ({ 0, 1, 1, grid }));
    NodeRig::tick (node);

    const auto value = NodeRig::na (node, Na::rtaScale);
    // Has to stop the test on failure: getBinaryData returns null for a var that holds no binary
    // data, and the next line dereferences it.
    ASSERT_TRUE (value.isBinaryData());
    EXPECT_EQ (*value.getBinaryData(), juce::MemoryBlock (grid.data(), grid.size()));
    EXPECT_EQ (node.getFftPipeline().engine().getSpectrumResponse().getFallRate(), 16.0f) << "a grid down to -48 dB";
}

// All requests are queued before a single tick. The checks then follow the values inward: first
// the node parameters, then the engines' settings, and finally real measurements on a tone.
TEST (NodeMeterWriters, HostileRequestsAreClampedOrIgnored)
{
    NodeRig rig ("meterWritersHostile");
    auto& node = rig.addNode();
    // All set bits lie in the upper half, so a kind can be OR-ed into the lower half without
    // disturbing the mask 0x07F6.
    constexpr std::uint32_t everything = 0x07F60000;

    // Unterminated message texts, a K-meter mode, VU style, Dorrough type and level mode out of every
    // range, a reference shift that is no number, all at once from several subscribers.
    juce::ShmConfiguration texts {};
    // No byte is zero, so a text field has no terminator and reading it has to stop at the field's
    // length; message A is expected to come out as 15 characters.
    texts.fill ('A');
    juce::ShmConfiguration outOfRange {};
    // With all bits set, a 32-bit signed integer reads as -1, a byte as 255 and a float as NaN.
    outOfRange.fill (0xFF);
    juce::ShmConfiguration dorrough {};
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The explicit length is needed because the literal contains zero bytes. The integers are laid
    // out low byte first, so 0x63 followed by three zeros is 99.
    std::memcpy (dorrough.data(), "\x63\x00\x00\x00\x07\x00\x00\x00", 8); // type 99, hold id 7
    std::memcpy (dorrough.data() + 8, &nan, 4);

    rig.requestRaw (node, 1, everything | Kinds::loudness, texts);
    rig.requestRaw (node, 2, everything | Kinds::kMeter, outOfRange);
    rig.requestRaw (node, 3, everything | Kinds::vuNeedles, outOfRange);
    rig.requestRaw (node, 4, everything | Kinds::dorrough, dorrough);
    rig.requestRaw (node, 5, everything | Kinds::levels, outOfRange);
    rig.requestRaw (node, 6, everything | Kinds::spectrum, outOfRange);
    rig.requestRaw (node, 7, everything | 0x8000u, outOfRange);
    NodeRig::tick (node);

    EXPECT_EQ (NodeRig::na (node, Na::lufsMessageA).toString(), juce::String::repeatedString ("A", 15));
    // NaN fails every ordered comparison, so a plain range check could let it through; finiteness
    // is tested directly.
    EXPECT_TRUE (std::isfinite (static_cast<double> (NodeRig::na (node, Na::dorrReferenceShift))));

    // The engines keep what they can measure with.
    auto& kmtr = node.getKmtrPipeline().engine();
    // These engine references are used again after prepareToPlay and the processing loop, so the
    // pipelines must keep the same engine objects throughout.
    auto& dorr = node.getDorrPipeline().engine();
    auto& levels = node.getLevelPipeline().engine();

    for (const auto kind : meterWritersMeasuredKinds)
        node.getPipeline (kind)->publish (0.01);

    EXPECT_EQ (kmtr.getOffset(), 12.0f);
    EXPECT_EQ (dorr.getScaleType(), 0);
    EXPECT_EQ (levels.getMode(), 0);
    EXPECT_TRUE (std::isfinite (dorr.getReferenceShift()));

    // And the node goes on measuring: its records read back finite.
    node.setPlayConfigDetails (2, 2, 48000.0, 512);
    node.prepareToPlay (48000.0, 512);
    // With the worker off, waiting hops are taken only by runPass on this thread, which keeps the
    // result independent of thread timing.
    node.getMeterWorker().setEnabled (false);
    const auto tone = qs::test::signals::toBuffer (qs::test::signals::sine (997.0, 48000.0, 512, 0.5), 2);
    juce::MidiBuffer midi;

    // The worker's passes, run here so that the test decides when.
    const auto runPass = [&node]
    {
        for (const auto kind : meterWritersMeasuredKinds)
        {
            auto* pipeline = node.getPipeline (kind);

            // The count is read once, which bounds the loop, and it ends early when no full frame
            // is ready.
            for (auto hops = pipeline->hopsWaiting(); hops > 0 && pipeline->frameReady(); --hops)
                pipeline->processFrame();

            // The time step is the length of one block, 512 / 48000, or about 10.7 ms, matching
            // one pass per block.
            pipeline->publish (512.0 / 48000.0);
        }
    };

    // 200 blocks of 512 samples are about 2.1 seconds of signal.
    for (int block = 0; block < 200; ++block)
    {
        // A fresh copy each time, since processBlock takes the buffer by non-const reference and
        // may write into it.
        auto buffer = tone;
        node.processBlock (buffer, midi);
        runPass();
    }

    // A sine of amplitude 0.5 peaks at 20 log10(0.5), about -6.02 dB. The K-meter adds its offset
    // of 12, giving about +5.98, hence the +6 below.
    EXPECT_NEAR (dorr.getCurrentRecord().peak[0], -6.0f, 0.1f);
    EXPECT_NEAR (levels.getCurrentRecord().peak[1], -6.0f, 0.1f);
    EXPECT_NEAR (kmtr.getCurrentRecord().peak[0], 6.0f, 0.1f); // K-12
    // Record 10 belongs to the kind with bit 10 set, 0x0400. A record never published reads 0, as
    // the first test shows, so any other word means it was written.
    EXPECT_NE (rig.main.access().recordFlags (NodeRig::slotOf (node), 10), 0u);
    node.releaseResources();
}
