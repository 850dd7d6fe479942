// Each loudness source (the main plug-in's own input of either side, and each node) owns its
// measurement and its settings, and a screen only shows them. A seeded sequence of routings, clicks
// on whatever a screen shows, hosts' transports, prepares, a main made again, node state loads and
// audio, through a real main plug-in with its loudness screens, the segment and two real nodes, is
// checked after every step against a small model of what each source is and what each screen shows.

#include "DialwiseNode/DwisNodeNa.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/link/ClickMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using qs::test::ClickMain;
using qs::test::clickButton;
using qs::test::LiveNodeRig;
using RuleLufsPipeline = Dwis_PluginInstance::LufsPipeline;

constexpr int ruleReady = 0, ruleStopped = 1, rulePlaying = 2, rulePaused = 3;
constexpr int ruleLoudnessType = 7, ruleOtherType = 4; // loudness A, levels

enum RuleSource
{
    ownLeft,
    ownRight,
    nodeA,
    nodeB,
    numRuleSources
};

const char* const ruleSourceNames[] { "own input L", "own input R", "node A", "node B" };
const char* const rulePlayStateNames[] { "READY", "STOPPED", "PLAYING", "PAUSED" };

/** The hosts: the main plug-in's (both own inputs), node A's and node B's. */
constexpr int ruleHostOf (int source) { return source <= ownRight ? 0 : source - 1; }

/** The kinds of step the sequence takes. */
enum RuleStepKind
{
    stepRouteOwnInput,  // a side's loudness screen to its own input
    stepRouteNodes,     // a side's loudness screen to either node
    stepOtherKind,      // a side shows another kind of meter, or loudness again
    stepClicks,         // PLAY, PAUSE, END, RESET, AUTO, integration time on what a screen shows
    stepMainTransport,  // the main's host starts or stops
    stepNodeTransport,  // a node's host starts or stops
    stepPrepareMain,    // the main prepared again (another block size, now and then another rate)
    stepPrepareNode,    // a node prepared again (the same)
    stepMainMadeAgain,  // the main goes and is made again from its state
    stepNodeStateLoad,  // a node saves its state, or loads one it saved
    stepMoreAudio,      // a longer stretch of audio
    numRuleStepKinds
};

struct RuleConfiguration
{
    const char* name;
    bool bothSides;          // the right side routes too (else it shows levels of nothing throughout)
    bool nodesAlwaysShown;   // a second main shows each node's loudness throughout
    std::vector<unsigned> seeds;
    int numSteps = 300;
};

/** A configuration reads as its name in gtest's messages. */
void PrintTo (const RuleConfiguration& c, std::ostream* out)
{
    *out << c.name;
}

/** Milliseconds of an integration-time choice. */
int ruleTimeMs (int choice)
{
    return QSDW_LufsScr::integrationTimeMsFor (choice);
}

/** A source as the rule says it is. */
struct RuleSourceModel
{
    int state = ruleReady;
    bool autoPlay = false;
    int time = 0;            // integration-time choice
    double ms = 0.0;         // audio taken while PLAYING
    bool autoSetByUser = false;
    bool autoGiven = false;  // a node: a screen gave it its AUTO already (or its user set it)
    bool timeChosen = false; // a node: its user chose its integration time
};

/** What a node's saved state holds of its loudness settings. */
struct RuleSavedNode
{
    juce::MemoryBlock bytes;
    bool autoPlay = false, autoSetByUser = false, timeChosen = false;
    int time = 0;
};

/** The sources as they are: play state, AUTO, integration time and measured time. */
struct RuleSourceReading
{
    int state = -1;
    bool autoPlay = false;
    bool controlAutoPlay = false; // a node's: its measurement's control word (the own input's AUTO is its side's setting)
    int time = -1;
    int engineTimerMs = 0;
    juce::qs::dsp_meter::MData_LUFS data;
    bool run = false; // its worker runs it (it publishes)
};

juce::qs::dsp_meter::MData_LUFS ruleNewest (RuleLufsPipeline& pipeline)
{
    juce::qs::dsp_meter::MData_LUFS r;
    pipeline.engine().readNewest ([&r] (const auto& newest, double) { r = newest; });
    return r;
}

/** The main's pipeline that measures the own input of a side. */
RuleLufsPipeline& ruleOwnPipeline (Dwis_PluginInstance& main, int side)
{
    return main.getLufsPipeline (side);
}

class LoudnessSourcesRule : public ::testing::TestWithParam<RuleConfiguration>
{
};

/** One run of a configuration with one seed. */
class RuleRun
{
public:
    RuleRun (const RuleConfiguration& c, unsigned s)
        : config (c), seed (s), rig (std::string ("LoudnessRule") + c.name + std::to_string (s)), random (s)
    {
        rig.ownInputThroughProcessor = true;

        rig.addSecondNode (0.25f); // node B: -24 dBFS
        rig.nodeGain = 0.5f;       // node A: -18 dBFS; the own input -12 dBFS
        rig.node->setPlayHead (&hosts[1]);
        rig.secondNode->setPlayHead (&hosts[2]);

        main = std::make_unique<ClickMain> (rig, animator);
        prepareTheMain();

        ownHook = rig.everyFrame.size();
        rig.everyFrame.push_back ([this] (double)
        {
            main->plugin().takeOverPlayStates();

            for (auto* n : { rig.node.get(), rig.secondNode.get() })
                n->takeOverPlayState();
        });

        // The watcher: the rig's own main shows node A on its left and node B on its right.
        if (config.nodesAlwaysShown)
        {
            rig.show (0, ruleLoudnessType);
            rig.show (1, ruleLoudnessType);
            rig.route (416, rig.nodeId());
            rig.route (418, rig.secondNodeId());
            deliver();
        }

        // Every source starts as made: READY, nothing measured, its settings as they came (a node
        // shown by the second main took the AUTO it gave).
        for (int source = 0; source < numRuleSources; ++source)
        {
            auto& m = of (source);
            const auto r = read (source);
            m.state = ruleReady;
            m.autoPlay = r.autoPlay;
            m.time = r.time;
            m.autoGiven = source >= nodeA && config.nodesAlwaysShown;
        }

        main->show (0, ruleLoudnessType);
        main->show (1, config.bothSides ? ruleLoudnessType : ruleOtherType);

        routeSide (0, ownLeft);

        if (config.bothSides)
            routeSide (1, ownRight);

        settle();
    }

    ~RuleRun()
    {
        rig.everyFrame[ownHook] = [] (double) {};
        main.reset();

        for (auto* n : { rig.node.get(), rig.secondNode.get() })
            n->setPlayHead (nullptr);
    }

    /** Runs the steps; false after the first step whose sources or screens differ from the model. */
    bool run()
    {
        if (! check ("start"))
            return false;

        for (int step = 0; step < config.numSteps; ++step)
        {
            SCOPED_TRACE ("seed " + std::to_string (seed) + ", step " + std::to_string (step));
            const auto what = takeStep();
            history.push_back (std::to_string (step) + ": " + what);
            settle();

            if (! check (what))
                return false;
        }

        return true;
    }

private:
    //==============================================================================
    // The model

    RuleSourceModel& of (int source) { return model[static_cast<std::size_t> (source)]; }

    /** A block of `samples` comes: with AUTO a source follows its host's transport from this block on
        (PLAYING while it plays, a new measurement after READY or STOPPED; PAUSED from PLAYING when it
        stops); a PLAYING source takes the block. */
    void modelBlock (int samples)
    {
        for (int source = 0; source < numRuleSources; ++source)
        {
            auto& m = of (source);
            const auto host = ruleHostOf (source);

            if (m.autoPlay && hosts[static_cast<std::size_t> (host)].hasPosition)
            {
                if (hosts[static_cast<std::size_t> (host)].isPlaying && m.state != rulePlaying)
                {
                    if (m.state == ruleReady || m.state == ruleStopped)
                        m.ms = 0.0;

                    m.state = rulePlaying;
                }
                else if (! hosts[static_cast<std::size_t> (host)].isPlaying && m.state == rulePlaying)
                {
                    m.state = rulePaused;
                }
            }

            if (m.state == rulePlaying)
                m.ms += samples * 1000.0 / rates[static_cast<std::size_t> (host)];
        }
    }

    /** What a screen that shows a node gives it. A node whose AUTO no user set takes the AUTO of the
        screen that shows it: the AUTO its side has for its own input; shown by screens that disagree,
        the rule does not say which one wins, and the model takes what the node took. A node's
        integration time changes only by its user's choice: a screen gives it none. */
    void giveUnsetSettings()
    {
        for (const auto source : { nodeA, nodeB })
        {
            auto& m = of (source);
            if (m.autoGiven)
                continue;

            std::vector<bool> offered;

            if (config.nodesAlwaysShown)
                offered.push_back (static_cast<bool> (rig.params().getNaValue (source == nodeA ? 370 : 377)));

            for (int side = 0; side < 2; ++side)
                if (showsLoudness (side) && routed[static_cast<std::size_t> (side)] == source)
                    offered.push_back (of (side == 0 ? ownLeft : ownRight).autoPlay);

            if (offered.empty())
                continue;

            m.autoGiven = true;
            m.autoPlay = std::all_of (offered.begin(), offered.end(), [&] (bool b) { return b == offered.front(); })
                           ? offered.front()
                           : read (source).autoPlay;
        }
    }

    /** The user's PAUSE or END also ends AUTO, wherever the host stands: otherwise the host's
        transport would undo it at its next start. A new integration time starts the measurement
        again: one that runs or waits in a pause ends (STOPPED), since its figures so far belong to
        the old time, and the user starts the next; its AUTO stays, and with the host playing that
        starts the next at once. RESET starts the measurement again in whatever state it is. */
    void modelClick (int source, const std::string& click, int time)
    {
        auto& m = of (source);

        if (click == "PLAY")
        {
            m.state = rulePlaying;
            m.ms = 0.0;
        }
        else if (click == "END" || click == "PAUSE")
        {
            m.state = click == "END" ? ruleStopped : rulePaused;
            m.autoPlay = false;
            m.autoSetByUser = m.autoGiven = true;
        }
        else if (click == "PAUSE off")
        {
            m.state = rulePlaying;
        }
        else if (click == "RESET")
        {
            m.ms = 0.0;
        }
        else if (click == "AUTO")
        {
            m.autoPlay = ! m.autoPlay;
            m.autoSetByUser = m.autoGiven = true;
        }
        else if (click == "integration time")
        {
            m.time = time;
            m.timeChosen = true;
            m.ms = 0.0;

            if (m.state == rulePlaying || m.state == rulePaused)
                m.state = ruleStopped;
        }
    }

    //==============================================================================
    // The real thing

    Dwis_PluginInstance& plugin() { return main->plugin(); }

    bool showsLoudness (int side) { return main->loudness (side) != nullptr; }

    RuleSourceReading read (int source)
    {
        RuleSourceReading r;

        if (source <= ownRight)
        {
            auto& p = plugin();
            auto& pipeline = ruleOwnPipeline (p, source);
            r.state = static_cast<int> (pipeline.engine().getRequestedPlayState());
            r.autoPlay = static_cast<bool> (qs::test::getNa (p, 370 + 7 * source));
            r.controlAutoPlay = pipeline.control().snapshot().autoPlay;
            r.time = juce::QsParamsManager::naValueAsInt (qs::test::getNa (p, 383 + 2 * source));
            r.engineTimerMs = pipeline.engine().getTimer();
            r.data = ruleNewest (pipeline);
            r.run = p.getMeterWorker().hasPipeline (&pipeline);
            return r;
        }

        auto& n = source == nodeA ? *rig.node : *rig.secondNode;
        const auto na = [&n] (int id) { return n.getNodeParamsManager().getNaValue (id); };
        r.state = n.getLufsPlayState();
        r.autoPlay = static_cast<bool> (na (DwisNodeNa::lufsAutoPlay));
        r.controlAutoPlay = n.getLufsPipeline().control().snapshot().autoPlay;
        r.time = juce::QsParamsManager::naValueAsInt (na (DwisNodeNa::lufsIntegrationTime));
        r.engineTimerMs = n.getLufsPipeline().engine().getTimer();
        r.data = ruleNewest (n.getLufsPipeline());
        r.run = n.getMeterWorker().hasPipeline (&n.getLufsPipeline());
        return r;
    }

    std::uint32_t idOf (int source)
    {
        return source <= ownRight ? plugin().getOwnInstanceId() : source == nodeA ? rig.nodeId() : rig.secondNodeId();
    }

    void routeSide (int side, int source)
    {
        routed[static_cast<std::size_t> (side)] = source;
        main->route (416 + 2 * side, idOf (source));
        deliver();
    }

    /** What the main plug-ins asked reaches the nodes now (their readers' passes, the nodes' writers'
        ticks), so that a click acts before the next block, as the model has it. */
    void deliver()
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            plugin().getNodesManager().getWorker().runPass (0.0);
            rig.manager().getWorker().runPass (0.0);
            rig.tickNode();
        }
    }

    /** Audio for `seconds`: the own input a -12 dBFS tone of 250 Hz at 48 kHz (the nodes below it by
        their gains). */
    void play (double seconds) { rig.play (seconds, tone()); }

    LiveNodeRig::Fill tone()
    {
        return [this] (juce::AudioBuffer<float>& b, std::int64_t)
        {
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const auto v = static_cast<float> (toneAmplitude * std::sin (phase));
                phase = std::fmod (phase + 2.0 * juce::MathConstants<double>::pi * 250.0 / LiveNodeRig::sampleRate,
                                   2.0 * juce::MathConstants<double>::pi);

                for (int c = 0; c < b.getNumChannels(); ++c)
                    b.setSample (c, i, v);
            }

            modelBlock (b.getNumSamples());
        };
    }

    /** Between the user's steps: the managers' timers and delayed calls, and audio; then audio on
        until every screen that shows a node has the node's answer. */
    void settle()
    {
        play (0.2);
        rig.calls.advance (400);
        plugin().getNodesManager().timerCallback();
        rig.manager().timerCallback();
        play (0.1);

        // What a screen shows of a node is checked once the node has answered: its loudness record
        // carries this main's request, and the screen's reader reports that node. Checked too early,
        // a screen would show the node's defaults, or another source's values. The frames after it
        // take the report to the buttons (the display hands it over in a posted call). A node that
        // never answers is found by the check after the cap.
        if (! nodesAnswered())
        {
            rig.playUntil ([this] { return nodesAnswered(); }, tone());
            play (2.0 / 60.0);
        }
    }

    bool nodesAnswered()
    {
        for (int side = 0; side < 2; ++side)
        {
            const auto source = routed[static_cast<std::size_t> (side)];

            if (showsLoudness (side) && source >= nodeA
                && (plugin().getNodesManager().getPipeline (416 + 2 * side)->getNodeId() != idOf (source)
                    || ! LiveNodeRig::nodeAnswered (plugin(), 416 + 2 * side, 0x0010)))
                return false;
        }

        return true;
    }

    int pick (int n) { return static_cast<int> (random() % static_cast<std::uint32_t> (n)); }

    void prepareTheMain()
    {
        auto& p = plugin();
        const auto rate = rates[0];
        p.setRateAndBufferSizeDetails (rate, maxBlocks[0]);
        p.prepareToPlay (rate, maxBlocks[0]);
        // The test runs the worker and the reader itself, frame by frame.
        p.getMeterWorker().setEnabled (false);
        p.getNodesManager().setReaderEnabled (false);
        p.setPlayHead (&hosts[0]);
        rig.ownInputMain = &p;
        qs::test::pumpPendingMessages();
        takeBlockSize();
    }

    void prepareTheNode (int which)
    {
        auto& n = which == 1 ? *rig.node : *rig.secondNode;
        const auto rate = rates[static_cast<std::size_t> (which)];
        const auto block = maxBlocks[static_cast<std::size_t> (which)];
        n.setPlayConfigDetails (2, 2, rate, block);
        n.prepareToPlay (rate, block);
        n.getMeterWorker().setEnabled (false);
        n.getShmWriter().stopTimer();
        qs::test::pumpPendingMessages();
        takeBlockSize();
    }

    /** The rig's blocks fit whatever every plug-in was prepared for. */
    void takeBlockSize()
    {
        rig.blockSamples = *std::min_element (maxBlocks.begin(), maxBlocks.end());
        largestBlock = std::max (largestBlock, rig.blockSamples);
    }

    /** A new block size, and now and then a new rate, for host `which`. */
    std::string newHostSettings (int which)
    {
        static constexpr int blocks[] { 256, 441, 512, 800, 1024 };
        static constexpr double otherRates[] { 44100.0, 96000.0 };
        maxBlocks[static_cast<std::size_t> (which)] = blocks[pick (5)];

        if (pick (3) == 0)
            rates[static_cast<std::size_t> (which)] = otherRates[pick (2)];

        return std::to_string (maxBlocks[static_cast<std::size_t> (which)]) + " samples at "
             + std::to_string (static_cast<int> (rates[static_cast<std::size_t> (which)])) + " Hz";
    }

    //==============================================================================
    // The steps

    std::string takeStep()
    {
        // Clicks (every kind of them) as often as all the other steps together.
        const auto kind = pick (2) == 0 ? stepClicks : static_cast<RuleStepKind> (pick (numRuleStepKinds));
        const auto side = config.bothSides ? pick (2) : 0;
        const auto sideName = std::string (side == 0 ? " left" : " right");

        switch (kind)
        {
            case stepRouteOwnInput:
            case stepRouteNodes:
            {
                const auto source = kind == stepRouteOwnInput ? (side == 0 ? ownLeft : ownRight) : (pick (2) == 0 ? nodeA : nodeB);

                if (! showsLoudness (side))
                    main->show (side, ruleLoudnessType);

                routeSide (side, source);
                giveUnsetSettings();
                return std::string ("route") + sideName + " to " + ruleSourceNames[source];
            }

            case stepOtherKind:
            {
                const auto back = ! showsLoudness (side);
                main->show (side, back ? ruleLoudnessType : ruleOtherType);
                deliver();
                giveUnsetSettings();
                return std::string (back ? "loudness again" : "levels") + sideName;
            }

            case stepClicks:
                return click (side, sideName);

            case stepMainTransport:
                hosts[0].isPlaying = ! hosts[0].isPlaying;
                return hosts[0].isPlaying ? "the main's host plays" : "the main's host stops";

            case stepNodeTransport:
            {
                const auto which = 1 + pick (2);
                auto& host = hosts[static_cast<std::size_t> (which)];
                host.isPlaying = ! host.isPlaying;
                return std::string (which == 1 ? "node A's" : "node B's") + (host.isPlaying ? " host plays" : " host stops");
            }

            case stepPrepareMain:
            {
                const auto settings = newHostSettings (0);
                prepareTheMain();
                return "the main prepared for " + settings;
            }

            case stepPrepareNode:
            {
                const auto which = 1 + pick (2);
                const auto settings = newHostSettings (which);
                prepareTheNode (which);
                return std::string (which == 1 ? "node A" : "node B") + " prepared for " + settings;
            }

            case stepMainMadeAgain:
            {
                main->madeAgain();

                // The load ends on the manager's timer (in real time): here at once, so that a save
                // after it holds what the user changed since, whatever the machine's speed.
                auto& params = plugin().getDwisParamsManager();

                for (int tick = 0; tick < 4 && params.isRestoringState(); ++tick)
                    params.timerCallback (Dwis_ParamsManager::restoreEndTimer);

                EXPECT_FALSE (params.isRestoringState());
                prepareTheMain();
                deliver();

                // A new instance: its own inputs start READY with nothing measured (a saved state
                // holds no measurement), and with the settings their users left.
                for (const auto source : { ownLeft, ownRight })
                {
                    of (source).state = ruleReady;
                    of (source).ms = 0.0;
                }


                giveUnsetSettings();
                return "the main made again";
            }

            case stepNodeStateLoad:
                return nodeState (pick (2) == 0 ? nodeA : nodeB);

            case stepMoreAudio:
            {
                const auto seconds = 0.5 + pick (6) * 0.5;
                play (seconds);
                return "audio for " + std::to_string (seconds) + " s";
            }

            default:
                return "nothing";
        }
    }

    std::string click (int side, const std::string& sideName)
    {
        auto* screen = main->loudness (side);

        if (screen == nullptr)
            return "no click (levels" + sideName + ")";

        const auto source = routed[static_cast<std::size_t> (side)];
        const auto& m = of (source);
        std::vector<std::string> offered { "RESET", "AUTO", "integration time" };

        if (m.state == ruleReady || m.state == ruleStopped)
            offered.push_back ("PLAY");
        else
            offered.insert (offered.end(), { "END", m.state == rulePlaying ? "PAUSE" : "PAUSE off" });

        const auto what = offered[static_cast<std::size_t> (pick (static_cast<int> (offered.size())))];
        const auto time = (m.time + 1 + pick (3)) % 4;

        if (what == "PLAY" || what == "END")
            clickButton (screen->getPlayButton());
        else if (what == "PAUSE" || what == "PAUSE off")
            clickButton (screen->getPauseButton());
        else if (what == "RESET")
            clickButton (screen->getResetButton());
        else if (what == "AUTO")
            clickButton (screen->getAutoButton());
        else
        {
            screen->getPanel().integrationTime.setSelectedIndex (time, true);
            qs::test::pumpPendingMessages();
        }

        deliver();
        modelClick (source, what, time);

        return what + (what == "integration time" ? " " + std::to_string (time) : std::string()) + sideName + " on "
             + ruleSourceNames[source];
    }

    /** The node saves its state, or loads the one it saved last (saved now when it has none): the
        loaded AUTO, its user's mark and integration time are the node's again; the measurement runs
        on, unless the loaded time is another one, which starts it again as a new time does. */
    std::string nodeState (int source)
    {
        auto& n = source == nodeA ? *rig.node : *rig.secondNode;
        auto& saved = savedNodes[source == nodeA ? 0u : 1u];
        auto& m = of (source);
        const auto save = ! saved.has_value() || pick (2) == 0;

        if (save)
        {
            saved = RuleSavedNode {};
            n.getStateInformation (saved->bytes);
            saved->autoPlay = m.autoPlay;
            saved->autoSetByUser = m.autoSetByUser;
            saved->time = m.time;
            saved->timeChosen = m.timeChosen;
        }

        n.setStateInformation (saved->bytes.getData(), static_cast<int> (saved->bytes.getSize()));
        qs::test::pumpPendingMessages();
        deliver();

        if (saved->time != m.time)
            modelClick (source, "integration time", saved->time);

        m.timeChosen = saved->timeChosen;
        m.autoPlay = saved->autoPlay;
        m.autoSetByUser = m.autoGiven = saved->autoSetByUser;
        giveUnsetSettings();
        return std::string (ruleSourceNames[source]) + (save ? " saves its state and loads it" : " loads the state it saved before");
    }

    //==============================================================================
    // The checks

    bool checkedSource (int source) const
    {
        return config.bothSides || source != ownRight;
    }

    /** The loudness a source's tone reads (LUFS): a sine on both channels, low enough that a host's
        rate (which moves it between 230 and 545 Hz) hardly changes its weighting, reads about
        0.6 LU below its peak level. */
    static double toneLoudness (int source)
    {
        return (source == nodeA ? -18.0 : source == nodeB ? -24.0 : -12.0) - 0.6;
    }

    bool check (const std::string& what)
    {
        std::vector<std::string> differences;
        const auto differs = [&differences] (const std::string& where, const std::string& value, const std::string& model,
                                             const std::string& real)
        {
            differences.push_back (where + " " + value + ": model " + model + ", real " + real);
        };
        const auto stateName = [] (int s) { return s >= 0 && s <= 3 ? std::string (rulePlayStateNames[s]) : std::to_string (s); };
        const auto yesNo = [] (bool b) { return std::string (b ? "on" : "off"); };

        for (int source = 0; source < numRuleSources; ++source)
        {
            if (! checkedSource (source))
                continue;

            const auto& m = of (source);
            const auto r = read (source);
            const std::string name = ruleSourceNames[source];

            if (r.state != m.state)
                differs (name, "play state", stateName (m.state), stateName (r.state));

            if (r.autoPlay != m.autoPlay)
                differs (name, "AUTO", yesNo (m.autoPlay), yesNo (r.autoPlay));

            if (r.controlAutoPlay != r.autoPlay)
                differs (name, "AUTO of the measurement's control word", yesNo (r.autoPlay), yesNo (r.controlAutoPlay));

            if (r.time != m.time)
                differs (name, "integration time", std::to_string (m.time), std::to_string (r.time));

            if ((m.state == rulePlaying || m.state == rulePaused) && r.engineTimerMs != ruleTimeMs (m.time))
                differs (name, "engine's timer (ms)", std::to_string (ruleTimeMs (m.time)), std::to_string (r.engineTimerMs));

            // A measurement that no worker runs (nobody shows it, and it neither plays nor follows its
            // host) publishes nothing: its last figures stand, seen by nobody, until a screen shows it,
            // which registers it and publishes at once; they are checked then. One that plays or
            // follows its host always runs.
            if (! r.run)
            {
                if (m.state == rulePlaying || m.autoPlay)
                    differs (name, "run by its worker", "yes", "no");

                continue;
            }

            // To the block: the figures are published after every block. A click lands between two
            // blocks, whichever the message thread reaches first: one block (the largest played) either way.
            const auto host = static_cast<std::size_t> (ruleHostOf (source));
            const auto oneBlockMs = largestBlock * 1000.0 / rates[host] + 0.01;

            if (std::abs (r.data.measuredTime - m.ms) > oneBlockMs)
                differs (name, "measured time (ms)", std::to_string (m.ms), std::to_string (r.data.measuredTime));

            // Its own tone, not another source's: a wrong feed shows here.
            if (m.ms >= 1000.0 && std::abs (r.data.measuredTime - m.ms) <= oneBlockMs
                && std::abs (r.data.integrated - toneLoudness (source)) > 1.0)
                differs (name, "integrated loudness (LUFS)", std::to_string (toneLoudness (source)), std::to_string (r.data.integrated));
        }

        for (int side = 0; side < 2; ++side)
        {
            auto* screen = main->loudness (side);

            if (screen == nullptr || ! checkedSource (routed[static_cast<std::size_t> (side)]))
                continue;

            const auto source = routed[static_cast<std::size_t> (side)];
            const auto& m = of (source);
            const auto where = std::string (side == 0 ? "left" : "right") + " screen (" + ruleSourceNames[source] + ")";

            if (screen->getAppliedPlayState() != m.state)
                differs (where, "play state", stateName (m.state), stateName (screen->getAppliedPlayState()));

            if (screen->getAutoButton().getToggleState() != m.autoPlay)
                differs (where, "AUTO", yesNo (m.autoPlay), yesNo (screen->getAutoButton().getToggleState()));

            if (screen->getPanel().integrationTime.getValue() != m.time)
                differs (where, "integration time", std::to_string (m.time), std::to_string (screen->getPanel().integrationTime.getValue()));

            // What this main asks of a node holds: the node serves the loudness its screen shows.
            if (source >= nodeA)
            {
                auto& n = source == nodeA ? *rig.node : *rig.secondNode;
                const auto mask = juce::QsParamsManager::naValueAsInt (n.getNodeParamsManager().getNaValue (DwisNodeNa::measureTypeFlags));

                if ((mask & (0x0010 << 16)) == 0)
                    differs (where, "node's loudness served", "yes", "no");
            }

            if (screen->getDisplay().integrationTimeMs != ruleTimeMs (m.time))
                differs (where, "display's integration time (ms)", std::to_string (ruleTimeMs (m.time)),
                         std::to_string (screen->getDisplay().integrationTimeMs));
        }

        if (differences.empty())
            return true;

        std::ostringstream out;
        out << "configuration " << config.name << ", seed " << seed << ", after \"" << what << "\""
            << (nodesAnswered() ? "" : " (a node shown has not answered this main's request)") << ":\n";

        for (const auto& d : differences)
            out << "  " << d << "\n";

        out << "steps so far:\n";

        for (const auto& h : history)
            out << "  " << h << "\n";

        ADD_FAILURE() << out.str();
        return false;
    }

    //==============================================================================
    const RuleConfiguration& config;
    const unsigned seed;
    LiveNodeRig rig;
    Dwis_ScreenAnimator animator { rig.frames, std::make_unique<qs::test::ManualDelayedCalls>() };
    std::unique_ptr<ClickMain> main;
    std::mt19937 random;
    std::array<qs::test::FakePlayHead, 3> hosts;             // the main's, node A's, node B's
    std::array<double, 3> rates { LiveNodeRig::sampleRate, LiveNodeRig::sampleRate, LiveNodeRig::sampleRate };
    std::array<int, 3> maxBlocks { LiveNodeRig::samplesPerFrame, LiveNodeRig::samplesPerFrame, LiveNodeRig::samplesPerFrame };
    int largestBlock = LiveNodeRig::samplesPerFrame; // the largest block played so far
    std::array<RuleSourceModel, numRuleSources> model;
    std::array<int, 2> routed { ownLeft, ownRight };         // the source of each side's loudness entry
    std::array<std::optional<RuleSavedNode>, 2> savedNodes;
    std::vector<std::string> history;
    std::size_t ownHook = 0;
    double phase = 0.0;
    static constexpr double toneAmplitude = 0.25118864315095801; // -12 dBFS
};

// Every kind of step in each: both sides routed, or the right side on levels of nothing throughout,
// or a second main that shows each node's loudness throughout.
const RuleConfiguration ruleConfigurations[] {
    { "BothSides", true, false, { 6301, 6302, 6303 } },
    { "OneSide", false, false, { 6321, 6322, 6323 } },
    { "OneSideNodesShown", false, true, { 6311, 6312, 6313 } },
};

/** A configuration's seeds and, for a longer search, QS_RULE_EXTRA_SEEDS more of its own (a count:
    seeds 100 * its first seed + 1, + 2, ..., at most 99); the suite runs without it. */
std::vector<unsigned> ruleSeeds (const RuleConfiguration& c)
{
    auto seeds = c.seeds;
    const auto* extra = std::getenv ("QS_RULE_EXTRA_SEEDS");
    const auto count = extra != nullptr ? std::strtoul (extra, nullptr, 10) : 0ul;

    for (unsigned long k = 1; k <= count && k < 100; ++k)
        seeds.push_back (100u * c.seeds.front() + static_cast<unsigned> (k));

    return seeds;
}

} // namespace

// After every step each source's play state, AUTO, integration time and measured time are the
// model's, and each loudness screen shows those of the source it is routed to.
TEST_P (LoudnessSourcesRule, EachSourceOwnsItsMeasurementAndAScreenOnlyShowsIt)
{
    for (const auto seed : ruleSeeds (GetParam()))
    {
        RuleRun run (GetParam(), seed);

        if (! run.run())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (Configurations, LoudnessSourcesRule, ::testing::ValuesIn (ruleConfigurations),
                          [] (const auto& info) { return std::string (info.param.name); });
