// A preset of another track's node loaded into a node that a main shows. Two nodes of the built node
// VST3 play tones of their own in child processes (qs_host_tool), track 1's louder than track 2's;
// in this process a main shows track 1's node on its left loudness screen and track 2's on its right.
// Track 2's host loads the state that track 1's host saved, as a host loads a preset, while track 1's
// node lives on or after it is gone. The preset brings its settings; track 2's node stays in its slot
// under its id and name, the right screen goes on reading its tone, the left screen never reads it,
// and both stay listed. Loading track 2's own state back keeps all of that.
//
// The nodes take a state on their own message thread, after the host's call has returned; until
// then a save returns the bytes they were given. Every state the test loads carries a property that
// no node writes, so that the test knows the node has taken a load once a save lacks it.

#include "Dialwise/DwisNa.h"
#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/NodeEntry.h"
#include "tests/hosttool/HostToolProcess.h"
#include "tests/hosttool/ManualClockMain.h"
#include "tests/shared/kit/ManualFrameSource.h"
#include "tests/support/ManualDelayedCalls.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace
{

using qs::test::HostToolProcess;
using qs::test::waitForCondition;

const juce::Identifier nodePresetIdProperty { "SHM_NODE_INSTANCE_ID" };
const juce::Identifier nodePresetLabelProperty { "SHM_NODE_INSTANCE_LABEL" };
const juce::Identifier nodePresetLoadMark { "QS_TEST_LOAD_MARK" };

/** A setting that no loudness screen asks for, so that a load gives it to a node that mains follow. */
const juce::String nodePresetSettingName { "VU CFG STYLE" };

/** The loudness entries of the two sides (entry A). */
constexpr std::array<int, 2> nodePresetEntries { DwisNa::lufsEntryALeft, DwisNa::lufsEntryALeft + 2 };

/** A main of this process whose two screens show loudness, each as the editor builds it; the test
    steps its time: its one-second tick at each second of the machine's segment time, its delayed
    calls and the screens' frames. */
struct NodePresetMain
{
    NodePresetMain()
    {
        manager().cancelDefaultRouting();
        rig.main.prepareToPlay (48000.0, 512);

        for (int side = 0; side < 2; ++side)
        {
            rig.main.getDwisParamsManager().selectScreenMeterType (side, juce::qs::dsp_meter::ScreenType::loudnessA);
            auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
            screenCalls[static_cast<std::size_t> (side)] = calls.get();
            auto& screen = screens[static_cast<std::size_t> (side)];
            screen = std::make_unique<QSDW_LufsScr> (rig.main, animator, juce::qs::dsp_meter::ScreenType::loudnessA, side, std::move (calls));
            screen->setBounds (0, 0, 800, 480);
            screen->setVisible (true);
        }
    }

    ~NodePresetMain()
    {
        for (auto& screen : screens)
            screen.reset();

        rig.main.releaseResources();
    }

    Dwis_NodesManager& manager() { return rig.main.getNodesManager(); }

    /** The machine's time so far: the tick once a new second began, the delayed calls due, a frame. */
    void step()
    {
        rig.catchUp();
        const auto now = juce::Time::getMillisecondCounter();
        rig.calls.advance (static_cast<int> (now - lastStep));
        lastStep = now;

        if (const auto second = rig.clock.milliseconds() / 1000; second != lastTick)
        {
            lastTick = second;
            manager().timerCallback();
        }

        frames.frame (17);

        for (auto* calls : screenCalls)
            calls->advance (17);
    }

    /** Steps until `condition` holds (false once the failure bound has passed). */
    template <typename Condition>
    bool stepUntil (Condition&& condition)
    {
        return waitForCondition ([&] { step(); return condition(); });
    }

    /** The side's loudness entry names the node. */
    void show (int side, std::uint32_t id)
    {
        juce::NodeEntry entry;
        entry.instanceId = id;
        entry.channelMode = juce::NodeEntry::stereo;
        rig.main.getDwisParamsManager().setNaParam (nullptr, nodePresetEntries[static_cast<std::size_t> (side)], juce::NodeEntry::toNaValue (entry));
    }

    /** The node the side's loudness entry names. */
    std::uint32_t entryOf (int side)
    {
        return juce::NodeEntry::fromNaValue (rig.main.getDwisParamsManager().getNaValue (nodePresetEntries[static_cast<std::size_t> (side)])).instanceId;
    }

    QSDW_LufsComponent& display (int side) { return screens[static_cast<std::size_t> (side)]->getDisplay(); }

    /** The momentary loudness the side's screen shows. */
    float momentary (int side) { return display (side).getShownData().momentary; }

    /** Whether the side's screen shows the node's readings and a momentary loudness of `lufs`. */
    bool reads (int side, std::uint32_t id, float lufs)
    {
        return display (side).reportOf (id).has_value() && std::abs (momentary (side) - lufs) < 0.5f;
    }

    /** The name the main's node list gives the node (empty when it lists none of that id). */
    std::string listedName (std::uint32_t id)
    {
        for (const auto& entry : manager().getNodeList())
            if (entry.instanceId == id)
                return entry.getName().toStdString();

        return {};
    }

    /** Whether the main asks the node of `slot` for loudness: an active entry of its id whose body
        names the kind. */
    bool asksLoudness (const juce::ShmSegmentAccess& segment, int slot)
    {
        for (int j = 0; j < juce::ShmLayout::numEntries; ++j)
        {
            if (segment.subscriberId (slot, j) != manager().getOwnInstanceId() || ! segment.isEntryActive (slot, j))
                continue;

            const auto body = segment.readRequestBody (slot, j);
            return body.has_value() && (body->enableMask() & juce::qs::dsp_meter::MeterKindBits::loudness) != 0;
        }

        return false;
    }

    qs::test::ManualClockMain rig;
    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator { frames, std::make_unique<qs::test::ManualDelayedCalls>() };
    std::array<std::unique_ptr<QSDW_LufsScr>, 2> screens;
    std::array<qs::test::ManualDelayedCalls*, 2> screenCalls {};
    juce::uint32 lastStep = juce::Time::getMillisecondCounter();
    std::optional<std::uint32_t> lastTick;
};

/** One node's host: a child process playing a sine, and a file for the states it saves and loads. */
struct NodePresetTrack
{
    explicit NodePresetTrack (const juce::String& name)
        : host (name), file (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".state"))
    {
    }

    ~NodePresetTrack() { file.deleteFile(); }

    bool start (float dB) { return host.start (QS_DIALWISE_NODE_VST3, { "--signal", signalOf (dB) }); }
    bool play (float dB) { return host.command ("signal " + signalOf (dB)); }
    static juce::String signalOf (float dB) { return "sine:1000:" + juce::String (dB); }

    /** The state the host saves now (its tree; an invalid one when it could not). */
    juce::ValueTree saved()
    {
        juce::MemoryBlock bytes;

        if (! host.command ("save-state " + file.getFullPathName()) || ! file.loadFileAsData (bytes))
            return {};

        // The component state may carry the format wrapper's bytes after the plug-in's tree.
        return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    }

    /** The host loads `state` into the node, as it loads a preset; true once the node has taken it. */
    bool load (const juce::ValueTree& state)
    {
        auto marked = state.createCopy();
        marked.setProperty (nodePresetLoadMark, ++loads, nullptr);
        juce::MemoryOutputStream stream;
        marked.writeToStream (stream);

        if (! file.replaceWithData (stream.getData(), stream.getDataSize()) || ! host.command ("load-state " + file.getFullPathName()))
            return false;

        return waitForCondition ([this]
        {
            const auto now = saved();
            return now.isValid() && ! now.hasProperty (nodePresetLoadMark);
        });
    }

    HostToolProcess host;
    const juce::File file;
    int loads = 0;
};

std::uint32_t nodePresetIdOf (const juce::ValueTree& state)
{
    return static_cast<std::uint32_t> (static_cast<int> (state[nodePresetIdProperty]));
}

juce::ValueTree nodePresetSetting (const juce::ValueTree& state)
{
    return state.getChildWithName ("SETTINGS").getChildWithProperty ("NAME", nodePresetSettingName);
}

/** The state with another label and setting value: what the node's user gives it. */
juce::ValueTree nodePresetEdited (const juce::ValueTree& state, const juce::String& label, int setting)
{
    auto edited = state.createCopy();
    edited.setProperty (nodePresetLabelProperty, label, nullptr);
    nodePresetSetting (edited).setProperty ("VALUE", setting, nullptr);
    return edited;
}

/** What a save of a node says of it. */
std::string nodePresetDescribe (const juce::ValueTree& state)
{
    return "id " + std::to_string (nodePresetIdOf (state)) + ", label \"" + state[nodePresetLabelProperty].toString().toStdString()
         + "\", setting " + nodePresetSetting (state)["VALUE"].toString().toStdString();
}

/** Whether track 1's node lives on while its preset is loaded into track 2's. */
struct NodePresetCase
{
    const char* name;
    bool firstNodeLives;
};

void PrintTo (const NodePresetCase& c, std::ostream* os)
{
    *os << c.name;
}

class NodePresetAcrossProcesses : public ::testing::TestWithParam<NodePresetCase>
{
};

} // namespace

TEST_P (NodePresetAcrossProcesses, TheShownNodeKeepsItsIdAndTheScreensTheirTracks)
{
    const auto firstNodeLives = GetParam().firstNodeLives;
    const qs::test::ScopedSegmentName segmentName (std::string ("nodePreset") + GetParam().name);
    const juce::String name (segmentName.name.substr (segmentName.name.find ('\\') + 1));

    NodePresetMain main;
    const auto segment = main.manager().getReader().getSegment().access();

    // The tracks' nodes, one after the other so that the test knows whose slot is whose.
    NodePresetTrack first (name + ".1"), second (name + ".2");
    std::array<int, 2> slots { -1, -1 };
    std::array<std::uint32_t, 2> ids {};

    for (auto* track : { &first, &second })
    {
        const auto t = track == &first ? 0u : 1u;
        ASSERT_TRUE (track->start (t == 0 ? -12.0f : -30.0f));
        ASSERT_TRUE (main.stepUntil ([&]
        {
            for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
                if (segment.isInUse (k) && segment.isStereo (k) && segment.instanceId (k) != 0 && k != slots[0])
                    slots[t] = k;

            return slots[t] >= 0;
        }));

        ids[t] = segment.instanceId (slots[t]);
    }

    // Their users name them and give track 1's node a setting of its own; no main follows them yet.
    const auto ownSecond = nodePresetEdited (second.saved(), "Track 2", 0);
    ASSERT_TRUE (first.load (nodePresetEdited (first.saved(), "Track 1", 2)));
    ASSERT_TRUE (second.load (ownSecond));
    ASSERT_TRUE (main.stepUntil ([&] { return main.listedName (ids[0]) == "Track 1" && main.listedName (ids[1]) == "Track 2"; }));

    // The left screen shows track 1's node, the right one track 2's; both read their tones.
    main.show (0, ids[0]);
    main.show (1, ids[1]);
    ASSERT_TRUE (main.stepUntil ([&]
    {
        return main.asksLoudness (segment, slots[0]) && main.asksLoudness (segment, slots[1])
            && main.reads (0, ids[0], -12.0f) && main.reads (1, ids[1], -30.0f);
    })) << main.momentary (0) << " " << main.momentary (1);

    const auto preset = first.saved();
    ASSERT_EQ (nodePresetIdOf (preset), ids[0]);

    if (! firstNodeLives)
    {
        ASSERT_TRUE (first.host.stop());
        ASSERT_TRUE (main.stepUntil ([&] { return segment.findSlotById (ids[0]) < 0 && main.listedName (ids[0]).empty(); }));
    }

    // What holds after each load into track 2's node: the tones change, so that a screen reads what
    // its node plays from then on.
    const auto expectScreensKeepTheirTracks = [&] (float firstTone, float secondTone, int setting, const char* load)
    {
        SCOPED_TRACE (load);

        // Track 2's node stays in its slot under its id and name, with the preset's setting.
        const auto state = second.saved();
        EXPECT_EQ (nodePresetIdOf (state), ids[1]) << nodePresetDescribe (state);
        EXPECT_EQ (state[nodePresetLabelProperty].toString().toStdString(), "Track 2") << nodePresetDescribe (state);
        EXPECT_EQ (static_cast<int> (nodePresetSetting (state)["VALUE"]), setting) << nodePresetDescribe (state);
        EXPECT_EQ (segment.findSlotById (ids[1]), slots[1]);
        EXPECT_EQ (segment.label (slots[1]), "Track 2");
        EXPECT_EQ (segment.findSlotById (ids[0]), firstNodeLives ? slots[0] : -1) << "track 1's id";

        if (firstNodeLives)
        {
            ASSERT_TRUE (first.play (firstTone));
        }

        ASSERT_TRUE (second.play (secondTone));

        // The right screen reads track 2's node; the left one track 1's, or nothing once that node is
        // gone (no node under track 1's id).
        ASSERT_TRUE (main.stepUntil ([&]
        {
            return main.asksLoudness (segment, slots[1]) && main.reads (1, ids[1], secondTone)
                && (! firstNodeLives || (main.asksLoudness (segment, slots[0]) && main.reads (0, ids[0], firstTone)));
        })) << "left " << main.momentary (0) << ", right " << main.momentary (1);

        EXPECT_EQ (main.display (0).reportOf (ids[0]).has_value(), firstNodeLives);
        EXPECT_EQ (main.entryOf (0), ids[0]);
        EXPECT_EQ (main.entryOf (1), ids[1]);
        EXPECT_EQ (main.manager().getPipeline (nodePresetEntries[1])->getNodeId(), ids[1]);
        EXPECT_EQ (main.manager().getPipeline (nodePresetEntries[1])->getSlot(), slots[1]);

        if (firstNodeLives)
        {
            EXPECT_EQ (main.manager().getPipeline (nodePresetEntries[0])->getNodeId(), ids[0]);
            EXPECT_EQ (main.manager().getPipeline (nodePresetEntries[0])->getSlot(), slots[0]);
        }

        EXPECT_EQ (main.listedName (ids[1]), "Track 2");
        EXPECT_EQ (main.listedName (ids[0]), firstNodeLives ? "Track 1" : "");
    };

    // Track 2's host loads the preset of track 1's node, then track 2's own state again.
    ASSERT_TRUE (second.load (preset));
    expectScreensKeepTheirTracks (-18.0f, -24.0f, 2, "track 1's preset");

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (second.load (ownSecond));
    expectScreensKeepTheirTracks (-6.0f, -36.0f, 0, "track 2's own state");

    if (firstNodeLives)
    {
        EXPECT_TRUE (first.host.stop());
    }

    EXPECT_TRUE (second.host.stop());
}

INSTANTIATE_TEST_SUITE_P (Loads, NodePresetAcrossProcesses,
                          ::testing::Values (NodePresetCase { "OfALiveNode", true }, NodePresetCase { "OfANodeThatIsGone", false }),
                          [] (const auto& info) { return std::string (info.param.name); });
