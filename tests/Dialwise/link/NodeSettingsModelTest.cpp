// The settings a node measures by for each kind are those of a screen that shows that kind of the node
// now, and every screen reads a known tone right. A seeded sequence of routings, screens letting go,
// kind switches, setting changes, the main's state or preset, a second main with other settings
// appearing and going, a node's own state load and another node's state loaded into a node, through a
// real main (and a second one), the segment and two real nodes, is checked after every step against a
// small model: which screens show which kind of each node, with which settings, and which screen
// asked last where the model can tell.

#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/DwisNodeParamsManager.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/link/LiveSecondMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using qs::test::LiveNodeRig;
using qs::test::LiveSecondMain;
namespace NodeNa = DwisNodeNa;

//==============================================================================
// The kinds a screen shows of a node, and the settings of each that the node measures by

enum ModelKind
{
    kmeter,
    levels,
    loudness,
    spectrum,
    correlation,
    vu,
    dorrough,
    numModelKinds
};

/** A setting of a screen: its parameter on each side and the node's parameter that takes it. */
struct ModelSetting
{
    const char* name;
    std::array<int, 2> param;
    int nodeNa;
    std::vector<double> values;
    bool isLevel = false;   // dB (a double), else a choice
    bool asksAFlag = false; // the main asks the node for 0 or 1: whether the choice is not 0
};

struct ModelKindInfo
{
    const char* name;
    int screenType;
    std::array<int, 2> firstEntry; // of each side
    int entries;                   // per side: level meters, VU cells
    std::vector<ModelSetting> settings;
};

const std::array<ModelKindInfo, numModelKinds> modelKinds { {
    { "K-meter", 3, { 398, 399 }, 1, { { "scale", { 24, 30 }, NodeNa::kmtrMode, { 0, 1, 2 } } } },
    // Meter m's mode: 80 + m and 100 + m - 4 on the left, 40 above on the right.
    { "levels", 4, { 400, 408 }, 8, { { "RMS mode", { 80, 120 }, NodeNa::levelRms, { 0, 1 } } } },
    { "loudness", 7, { 416, 418 }, 1,
      { { "target", { 372, 379 }, NodeNa::lufsTarget, { -23.0, -18.0, -24.0, -16.0 }, true },
        { "short-term minimum", { 373, 380 }, NodeNa::lufsShortMin, { -30.0, -31.0, -25.0, -40.0 }, true },
        { "short-term maximum", { 374, 381 }, NodeNa::lufsShortMax, { -12.0, -13.0, -16.0, -20.0 }, true } } },
    { "spectrum", 9, { 420, 421 }, 1, { { "mode", { 293, 299 }, NodeNa::rtaMode, { 0, 1, 2 }, false, true } } },
    { "correlation", 10, { 422, 423 }, 1, { { "phase shown", { 315, 328 }, NodeNa::corrShowPhase, { 0, 1 } } } },
    // One style for the VU screens of both sides.
    { "VU", 14, { 428, 432 }, 4, { { "style", { 346, 346 }, NodeNa::vuStyle, { 0, 1, 2, 3 } } } },
    { "Dorrough", 15, { 436, 437 }, 1, { { "scale type", { 359, 360 }, NodeNa::dorrType, { 0, 1, 2, 3, 4 } } } },
} };

/** The kind a screen type shows (-1: none of the model's). */
int kindOfType (int type)
{
    if (type >= 5 && type <= 8)
        return loudness;

    if (type == 13)
        return vu;

    for (int k = 0; k < numModelKinds; ++k)
        if (modelKinds[static_cast<std::size_t> (k)].screenType == type)
            return k;

    return -1;
}

const ModelKindInfo& infoOf (int kind)
{
    return modelKinds[static_cast<std::size_t> (kind)];
}

int entryOf (int kind, int side, int entry)
{
    return infoOf (kind).firstEntry[static_cast<std::size_t> (side)] + entry;
}

/** The parameter of a setting of a side's screen, for the meter `entry` (levels: one per meter). */
int paramOf (int kind, int setting, int side, int entry)
{
    const auto base = infoOf (kind).settings[static_cast<std::size_t> (setting)].param[static_cast<std::size_t> (side)];
    return kind == levels ? base + (entry < 4 ? entry : 20 + entry - 4) : base;
}

//==============================================================================
// Sources, screens and the model

enum ModelSource
{
    noSource,
    ownInput,
    nodeA,
    nodeB
};

const char* const sourceNames[] { "nothing", "its own input", "node A", "node B" };
const char* const mainNames[] { "main", "second main" };
const char* const sideNames[] { "left", "right" };

constexpr bool isNode (int source) { return source == nodeA || source == nodeB; }

/** A screen: a side of a main (0 the rig's, 1 the second). */
struct ModelScreen
{
    int main = 0;
    int side = 0;

    bool operator== (const ModelScreen&) const = default;
};

std::string nameOf (const ModelScreen& s)
{
    return std::string (mainNames[s.main]) + " " + sideNames[s.side];
}

/** What a main shows and asks: each side's kind, each entry's source and each setting's value. */
struct MainModel
{
    std::array<int, 2> shown { -1, -1 };
    std::array<std::array<std::array<int, 8>, numModelKinds>, 2> routed {}; // side, kind, entry
    std::map<int, double> values;                                            // by parameter

    int& source (int side, int kind, int entry)
    {
        return routed[static_cast<std::size_t> (side)][static_cast<std::size_t> (kind)][static_cast<std::size_t> (entry)];
    }

    int sourceOf (int side, int kind, int entry) const
    {
        return routed[static_cast<std::size_t> (side)][static_cast<std::size_t> (kind)][static_cast<std::size_t> (entry)];
    }

    /** Whether an entry of any kind names the node (the main follows it). */
    bool names (int node) const
    {
        for (const auto& side : routed)
            for (const auto& kind : side)
                if (std::find (kind.begin(), kind.end(), node) != kind.end())
                    return true;

        return false;
    }
};

/** A screen that shows a kind of a node: through which entry, with which settings. */
struct Shown
{
    ModelScreen screen;
    int entry = 0;
    std::vector<double> settings;
};

using ShownMap = std::array<std::array<std::vector<Shown>, numModelKinds>, 2>; // node (A, B), kind

bool allSame (const std::vector<const Shown*>& shown)
{
    return std::all_of (shown.begin(), shown.end(), [&] (const Shown* s) { return s->settings == shown.front()->settings; });
}

std::string settingsText (int kind, const std::vector<double>& values)
{
    std::ostringstream out;

    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i > 0 ? ", " : "") << infoOf (kind).settings[i].name << " " << values[i];

    return out.str();
}

/** How an action asks the nodes that its screens come to show, or show with other settings. */
enum class Asks
{
    byTheScreen, // a routing or a setting of a screen: the screen whose settings changed asked last
    byNoScreen   // a screen shows the node again (a kind switch), a main's state changes several
                 // screens at once: the node may measure by any screen that shows it
};

//==============================================================================
// The tone and what the screens read of it

constexpr double toneDb = -12.0;                            // node A's peak level, 1 kHz on both channels
constexpr float nodeBGain = 0.5f;                           // node B is 6 dB lower
constexpr double sineRmsBelowPeak = 3.0103;                 // dB
constexpr std::array<double, 3> kScaleOffsets { 12.0, 14.0, 20.0 }; // K-12, K-14, K-20
constexpr double readingTolerance = 0.5;                    // dB

double peakOf (int node)
{
    return node == nodeA ? toneDb : toneDb + 20.0 * std::log10 (static_cast<double> (nodeBGain));
}

//==============================================================================
// The steps

enum ModelStep
{
    stepRoute,            // a side's entry of a kind to a node or the main's own input
    stepLetGo,            // a screen that shows a node lets go (entry emptied, own input, the other node)
    stepKindSwitch,       // a side shows another kind, or again the one it showed before it switched
    stepSetting,          // a setting of a side changed
    stepMainState,        // the main's state from earlier set by its host, or a preset file of it
    stepSecondMain,       // a second main with other settings appears, or goes
    stepNodeOwnState,     // a node loads a state it saved earlier
    stepOtherNodesState,  // a node that a main follows loads the other node's state
    numModelSteps
};

const char* const stepNames[] { "route", "let go", "kind switch", "setting", "main's state", "second main", "node's own state",
                                "other node's state" };

/** Rounds of the steps, each step once a round in an order of the seed's. */
constexpr int numRounds = 6;

/** Audio after each action: the bodies of every kind reach the nodes in turn, the main's one-second
    tick runs at least once, and the readings settle. */
constexpr double settleSeconds = 1.5;

struct SavedMain
{
    juce::MemoryBlock state;
    MainModel model;
};

/** One run with one seed. */
class ModelRun
{
public:
    explicit ModelRun (unsigned s) : seed (s), rig ("SettingsModel" + std::to_string (s)), random (s)
    {
        rig.addSecondNode (nodeBGain);
        nodeIds = { rig.nodeId(), rig.secondNodeId() };

        rig.everyFrame.push_back ([this] (double seconds)
        {
            rig.calls.advance (static_cast<int> (std::lround (seconds * 1000.0)));
            ++frameNumber;

            if (frameNumber % 60 == 0)
                rig.manager().timerCallback();

            if (frameNumber % 60 == 30 && second->main != nullptr)
                second->main->getNodesManager().timerCallback();
        });

        second = std::make_unique<LiveSecondMain> (rig);
        second->main.reset();

        mains[0] = modelOfNew (0);
    }

    ~ModelRun() { second.reset(); }

    bool run()
    {
        // The main starts with a kind of a node on each side.
        for (int side = 0; side < 2; ++side)
        {
            const auto kind = pick (numModelKinds);
            show (0, side, kind);
            route (0, side, kind, pick (infoOf (kind).entries), pick (2) == 0 ? nodeA : nodeB);
        }

        savedMains.push_back ({ stateOf (*rig.main), *mains[0] });

        if (! settleAndCheck ("start"))
            return false;

        // The tone's momentary loudness, as the main measures its own input.
        float ownMomentary = -200.0f;
        rig.main->getLufsPipeline (0).engine().readNewest ([&ownMomentary] (const auto& r, double) { ownMomentary = r.momentary; });
        EXPECT_NEAR (ownMomentary, toneDb, readingTolerance) << "the loudness screens' reading of the tone";

        for (int round = 0; round < numRounds; ++round)
        {
            std::array<int, numModelSteps> deck {};

            for (int i = 0; i < numModelSteps; ++i)
                deck[static_cast<std::size_t> (i)] = i;

            for (int i = numModelSteps - 1; i > 0; --i)
                std::swap (deck[static_cast<std::size_t> (i)], deck[static_cast<std::size_t> (pick (i + 1))]);

            for (const auto step : deck)
            {
                SCOPED_TRACE ("seed " + std::to_string (seed) + ", round " + std::to_string (round) + ", " + stepNames[step]);
                saveSometimes();

                if (! takeStep (step))
                    return false;
            }
        }

        return true;
    }

private:
    //==============================================================================
    // The real things

    Dwis_PluginInstance& plugin (int m) { return m == 0 ? *rig.main : *second->main; }
    Dwis_ParamsManager& paramsOf (int m) { return plugin (m).getDwisParamsManager(); }
    DwisNodePluginInstance& node (int source) { return source == nodeA ? *rig.node : *rig.secondNode; }

    std::uint32_t idOf (int m, int source)
    {
        switch (source)
        {
            case ownInput: return plugin (m).getOwnInstanceId();
            case nodeA: return rig.nodeId();
            case nodeB: return rig.secondNodeId();
            default: return 0;
        }
    }

    static juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    /** A new main's model: what it shows and its settings as they are. */
    MainModel modelOfNew (int m)
    {
        MainModel model;

        for (int side = 0; side < 2; ++side)
        {
            model.shown[static_cast<std::size_t> (side)] = kindOfType (juce::QsParamsManager::naValueAsInt (qs::test::getNa (plugin (m), 510 + side)));

            for (int kind = 0; kind < numModelKinds; ++kind)
                for (int entry = 0; entry < infoOf (kind).entries; ++entry)
                {
                    const auto id = juce::NodeEntry::fromNaValue (qs::test::getNa (plugin (m), entryOf (kind, side, entry))).instanceId;
                    model.source (side, kind, entry) = id == 0 ? noSource : id == rig.nodeId() ? nodeA : id == rig.secondNodeId() ? nodeB : ownInput;

                    for (int setting = 0; setting < static_cast<int> (infoOf (kind).settings.size()); ++setting)
                    {
                        const auto param = paramOf (kind, setting, side, entry);
                        model.values[param] = static_cast<double> (qs::test::getNa (plugin (m), param));
                    }
                }
        }

        return model;
    }

    //==============================================================================
    // The model

    /** What a screen asks a node for: the values of its settings as the node takes them. */
    std::vector<double> settingsOf (int m, int side, int kind, int entry) const
    {
        std::vector<double> values;

        for (int setting = 0; setting < static_cast<int> (infoOf (kind).settings.size()); ++setting)
        {
            const auto value = mains[static_cast<std::size_t> (m)]->values.at (paramOf (kind, setting, side, entry));
            values.push_back (infoOf (kind).settings[static_cast<std::size_t> (setting)].asksAFlag && value != 0.0 ? 1.0 : value);
        }

        return values;
    }

    ShownMap shownNow() const
    {
        ShownMap map;

        for (int m = 0; m < 2; ++m)
        {
            if (! mains[static_cast<std::size_t> (m)].has_value())
                continue;

            const auto& model = *mains[static_cast<std::size_t> (m)];

            for (int side = 0; side < 2; ++side)
            {
                const auto kind = model.shown[static_cast<std::size_t> (side)];

                if (kind < 0)
                    continue;

                for (int entry = 0; entry < infoOf (kind).entries; ++entry)
                    if (const auto source = model.sourceOf (side, kind, entry); isNode (source))
                        map[static_cast<std::size_t> (source - nodeA)][static_cast<std::size_t> (kind)].push_back (
                            { { m, side }, entry, settingsOf (m, side, kind, entry) });
            }
        }

        return map;
    }

    std::optional<ModelScreen>& lastAskerOf (int n, int kind)
    {
        return lastAsker[static_cast<std::size_t> (n)][static_cast<std::size_t> (kind)];
    }

    /** A screen's entry of a kind routed to a source. */
    struct Routing
    {
        ModelScreen screen;
        int kind = 0;
        int source = noSource;
    };

    /** After an action: which screen asked each node last for each kind, where the model can tell.
        A main asks a node for a kind when the settings it asks by change or when it comes to show the
        kind: a screen that routes an entry to a kind of a node it shows asks it (unless its main
        showed that kind of the node already with the same settings), and so does one that changes a
        setting of what it shows; a screen that comes to show a node otherwise (a kind switch, a
        state) may or may not. A main asks a node by the settings of one screen of it that shows it:
        when that screen lets go, by those of its other one. */
    void noteAsks (const ShownMap& before, Asks asks, std::optional<Routing> routing = std::nullopt)
    {
        const auto after = shownNow();

        for (int n = 0; n < 2; ++n)
        {
            for (int kind = 0; kind < numModelKinds; ++kind)
            {
                const auto& was = before[static_cast<std::size_t> (n)][static_cast<std::size_t> (kind)];
                const auto& is = after[static_cast<std::size_t> (n)][static_cast<std::size_t> (kind)];
                auto& last = lastAskerOf (n, kind);
                const auto showsIn = [] (const std::vector<Shown>& shown, const ModelScreen& screen)
                { return std::any_of (shown.begin(), shown.end(), [&] (const Shown& s) { return s.screen == screen; }); };

                if (routing.has_value() && routing->source == nodeA + n && routing->kind == kind && showsIn (is, routing->screen))
                {
                    // A main asks by the settings of the screen that routes, first; but when its
                    // screens showed the node's kind already, all with those settings, what it asks
                    // is unchanged, and the node goes on measuring by whoever asked last.
                    const auto& routed = *std::find_if (is.begin(), is.end(), [&] (const Shown& s) { return s.screen == routing->screen; });
                    std::vector<const Shown*> sameMain;

                    for (const auto& w : was)
                        if (w.screen.main == routing->screen.main)
                            sameMain.push_back (&w);

                    if (sameMain.empty() || (allSame (sameMain) && sameMain.front()->settings != routed.settings))
                        last = routing->screen;
                    else if (! allSame (sameMain))
                        last.reset();

                    continue;
                }

                // Screens that came to show the node, or show it with other settings.
                std::vector<const Shown*> changed;

                for (const auto& s : is)
                    if (std::none_of (was.begin(), was.end(), [&] (const Shown& w) { return w.screen == s.screen && w.settings == s.settings; }))
                        changed.push_back (&s);

                if (! changed.empty())
                {
                    last = asks == Asks::byTheScreen && allSame (changed) ? std::optional (changed.front()->screen) : std::nullopt;
                    continue;
                }

                // Screens that let go: a main that still shows the node on its other screen asks by
                // its settings now, which are the ones asked last when that main's were, and may be
                // when they differ from the ones of the screen that let go.
                for (const auto& gone : was)
                {
                    if (showsIn (is, gone.screen))
                        continue;

                    const auto other = std::find_if (is.begin(), is.end(), [&] (const Shown& s) { return s.screen.main == gone.screen.main; });

                    if (last == gone.screen)
                        last = other != is.end() ? std::optional (other->screen) : std::nullopt;
                    else if (other != is.end() && other->settings != gone.settings)
                        last.reset();
                }
            }
        }
    }

    //==============================================================================
    // Actions: each on the real main and in the model

    void show (int m, int side, int kind)
    {
        const auto before = shownNow();
        paramsOf (m).selectScreenMeterType (side, infoOf (kind).screenType);
        mains[static_cast<std::size_t> (m)]->shown[static_cast<std::size_t> (side)] = kind;
        noteAsks (before, Asks::byNoScreen);
    }

    void route (int m, int side, int kind, int entry, int source)
    {
        const auto before = shownNow();
        auto& model = *mains[static_cast<std::size_t> (m)];

        // A node shows in one K-meter of a main, and in one level meter or VU cell of a side.
        if (isNode (source))
        {
            if (kind == kmeter && model.source (1 - side, kind, 0) == source)
                model.source (1 - side, kind, 0) = noSource;

            if (kind == levels || kind == vu)
                for (int other = 0; other < infoOf (kind).entries; ++other)
                    if (other != entry && model.source (side, kind, other) == source)
                        model.source (side, kind, other) = noSource;
        }

        // An entry routed again to the source it names changes nothing.
        const auto routedAgain = model.source (side, kind, entry) == source;
        model.source (side, kind, entry) = source;

        const auto value = source == noSource ? qs::test::noEntry() : qs::test::NodesManagerRig::entryFor (idOf (m, source));
        paramsOf (m).setNaParam (nullptr, entryOf (kind, side, entry), value);
        noteAsks (before, Asks::byTheScreen, routedAgain ? std::nullopt : std::optional (Routing { { m, side }, kind, source }));
    }

    void setSetting (int m, int side, int kind, int setting, int entry, double value)
    {
        const auto before = shownNow();
        const auto param = paramOf (kind, setting, side, entry);
        mains[static_cast<std::size_t> (m)]->values[param] = value;

        const auto& info = infoOf (kind).settings[static_cast<std::size_t> (setting)];
        paramsOf (m).setNaParam (nullptr, param, info.isLevel ? juce::var (value) : juce::var (static_cast<int> (value)));
        noteAsks (before, Asks::byTheScreen);
    }

    //==============================================================================
    // The steps

    int pick (int n) { return static_cast<int> (random() % static_cast<unsigned> (n)); }

    int pickMain() { return second->main != nullptr && pick (3) == 0 ? 1 : 0; }

    /** Every screen that shows a node now. */
    std::vector<Shown> allShown() const
    {
        std::vector<Shown> all;

        for (const auto& byKind : shownNow())
            for (const auto& shown : byKind)
                all.insert (all.end(), shown.begin(), shown.end());

        return all;
    }

    /** The nodes whose `kind` a screen other than `screen` shows. */
    std::vector<int> shownElsewhere (int kind, const ModelScreen& screen) const
    {
        std::vector<int> nodes;

        for (const auto& s : allShown())
            if (! (s.screen == screen) && kindShownBy (s.screen) == kind)
                nodes.push_back (mains[static_cast<std::size_t> (s.screen.main)]->sourceOf (s.screen.side, kind, s.entry));

        return nodes;
    }

    int kindShownBy (const ModelScreen& s) const { return mains[static_cast<std::size_t> (s.main)]->shown[static_cast<std::size_t> (s.side)]; }

    /** States to load later: the main's with its model, each node's. */
    void saveSometimes()
    {
        if (pick (3) == 0)
        {
            savedMains.push_back ({ stateOf (*rig.main), *mains[0] });

            if (savedMains.size() > 3)
                savedMains.erase (savedMains.begin());
        }

        for (const auto n : { nodeA, nodeB })
        {
            auto& saved = savedNodes[static_cast<std::size_t> (n - nodeA)];

            if (saved.empty() || pick (3) == 0)
                saved.push_back (stateOf (node (n)));

            if (saved.size() > 3)
                saved.erase (saved.begin());
        }
    }

    bool takeStep (int step)
    {
        switch (step)
        {
            case stepRoute:
            {
                // Mostly the kind the side shows, and mostly a node that another screen shows that
                // kind of (with settings of its own).
                const auto m = pickMain();
                const auto side = pick (2);
                const auto shown = kindShownBy ({ m, side });
                const auto kind = shown >= 0 && pick (3) > 0 ? shown : pick (numModelKinds);
                const auto entry = pick (infoOf (kind).entries);
                int source = pick (5) == 0 ? ownInput : pick (2) == 0 ? nodeA : nodeB;

                if (const auto others = shownElsewhere (kind, { m, side }); ! others.empty() && source != ownInput && pick (3) > 0)
                    source = others[static_cast<std::size_t> (pick (static_cast<int> (others.size())))];

                route (m, side, kind, entry, source);
                return settleAndCheck (nameOf ({ m, side }) + "'s " + infoOf (kind).name + " " + std::to_string (entry) + " to "
                                       + sourceNames[source]);
            }

            case stepLetGo:
            {
                auto shown = allShown();

                if (shown.empty())
                {
                    const auto kind = pick (numModelKinds);
                    show (0, 0, kind);
                    route (0, 0, kind, 0, nodeA);

                    if (! settleAndCheck ("the main left shows node A's " + std::string (infoOf (kind).name)))
                        return false;

                    shown = allShown();
                }

                const auto& s = shown[static_cast<std::size_t> (pick (static_cast<int> (shown.size())))];
                const auto kind = kindShownBy (s.screen);
                const auto was = mains[static_cast<std::size_t> (s.screen.main)]->sourceOf (s.screen.side, kind, s.entry);
                const auto way = pick (3);
                const auto to = way == 0 ? noSource : way == 1 ? ownInput : (was == nodeA ? nodeB : nodeA);
                route (s.screen.main, s.screen.side, kind, s.entry, to);
                return settleAndCheck (nameOf (s.screen) + " lets go of " + sourceNames[was] + "'s " + infoOf (kind).name + ": "
                                       + sourceNames[to]);
            }

            case stepKindSwitch:
            {
                // A side that showed another kind before mostly shows it again; else a side shows
                // another kind, mostly the one the main's other side shows.
                std::vector<ModelScreen> switched;

                for (int m = 0; m < 2; ++m)
                    for (int side = 0; side < 2; ++side)
                        if (mains[static_cast<std::size_t> (m)].has_value() && previousKind[static_cast<std::size_t> (m)][static_cast<std::size_t> (side)] >= 0)
                            switched.push_back ({ m, side });

                if (! switched.empty() && pick (3) > 0)
                {
                    const auto screen = switched[static_cast<std::size_t> (pick (static_cast<int> (switched.size())))];
                    auto& previous = previousKind[static_cast<std::size_t> (screen.main)][static_cast<std::size_t> (screen.side)];
                    const auto back = std::exchange (previous, -1);
                    show (screen.main, screen.side, back);
                    return settleAndCheck (nameOf (screen) + " shows " + infoOf (back).name + " again");
                }

                const auto shown = allShown();
                const auto screen = ! shown.empty() && pick (3) > 0 ? shown[static_cast<std::size_t> (pick (static_cast<int> (shown.size())))].screen
                                                                      : ModelScreen { pickMain(), pick (2) };
                const auto was = kindShownBy (screen);
                const auto beside = kindShownBy ({ screen.main, 1 - screen.side });
                const auto other = beside >= 0 && beside != was && pick (2) == 0 ? beside
                                                                                 : (std::max (was, 0) + 1 + pick (numModelKinds - 1)) % numModelKinds;
                show (screen.main, screen.side, other);
                previousKind[static_cast<std::size_t> (screen.main)][static_cast<std::size_t> (screen.side)] = was;
                return settleAndCheck (nameOf (screen) + " shows " + infoOf (other).name);
            }

            case stepSetting:
            {
                const auto shown = allShown();
                auto screen = ModelScreen { pickMain(), pick (2) };
                auto kind = pick (numModelKinds);
                auto entry = pick (infoOf (kind).entries);

                if (! shown.empty() && pick (4) > 0)
                {
                    const auto& s = shown[static_cast<std::size_t> (pick (static_cast<int> (shown.size())))];
                    screen = s.screen;
                    kind = kindShownBy (screen);
                    entry = s.entry;
                }

                const auto setting = pick (static_cast<int> (infoOf (kind).settings.size()));
                const auto& info = infoOf (kind).settings[static_cast<std::size_t> (setting)];
                const auto now = mains[static_cast<std::size_t> (screen.main)]->values.at (paramOf (kind, setting, screen.side, entry));
                std::vector<double> others;

                for (const auto v : info.values)
                    if (v != now)
                        others.push_back (v);

                const auto value = others[static_cast<std::size_t> (pick (static_cast<int> (others.size())))];
                setSetting (screen.main, screen.side, kind, setting, entry, value);

                std::ostringstream what;
                what << nameOf (screen) << "'s " << infoOf (kind).name << " " << entry << " " << info.name << " " << value;
                return settleAndCheck (what.str());
            }

            case stepMainState:
                return mainState();

            case stepSecondMain:
                return secondMain();

            case stepNodeOwnState:
            {
                const auto n = pick (2) == 0 ? nodeA : nodeB;
                const auto& saved = savedNodes[static_cast<std::size_t> (n - nodeA)];
                const auto which = pick (static_cast<int> (saved.size()));
                loadNodeState (n, saved[static_cast<std::size_t> (which)]);
                return settleAndCheck (std::string (sourceNames[n]) + " loads its state saved "
                                       + std::to_string (saved.size() - static_cast<std::size_t> (which)) + " saves ago");
            }

            case stepOtherNodesState:
            {
                // Into a node that a main follows: its preset brings settings, not another node.
                std::vector<int> followed;

                for (const auto n : { nodeA, nodeB })
                    if (std::any_of (mains.begin(), mains.end(), [n] (const auto& model) { return model.has_value() && model->names (n); }))
                        followed.push_back (n);

                if (followed.empty())
                {
                    route (0, 0, kmeter, 0, nodeB);
                    followed.push_back (nodeB);
                }

                const auto n = followed[static_cast<std::size_t> (pick (static_cast<int> (followed.size())))];
                const auto from = n == nodeA ? nodeB : nodeA;
                const auto& saved = savedNodes[static_cast<std::size_t> (from - nodeA)];
                const auto state = pick (2) == 0 ? stateOf (node (from)) : saved[static_cast<std::size_t> (pick (static_cast<int> (saved.size())))];
                loadNodeState (n, state);
                return settleAndCheck (std::string (sourceNames[n]) + " loads a state of " + sourceNames[from]);
            }

            default:
                return true;
        }
    }

    void loadNodeState (int n, const juce::MemoryBlock& state)
    {
        node (n).setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        qs::test::pumpPendingMessages();
    }

    bool mainState()
    {
        const auto which = pick (static_cast<int> (savedMains.size()));
        const auto& saved = savedMains[static_cast<std::size_t> (which)];
        const auto before = shownNow();
        const auto asPreset = pick (2) == 0;

        if (asPreset)
        {
            const juce::TemporaryFile preset (Dwis_PluginInstance::presetExtension);
            EXPECT_TRUE (preset.getFile().replaceWithData (saved.state.getData(), saved.state.getSize()));
            rig.main->loadPresetFile (preset.getFile());
        }
        else
        {
            rig.main->setStateInformation (saved.state.getData(), static_cast<int> (saved.state.getSize()));
        }

        // The loaded values arrive through the message queue, and the load ends on the params
        // manager's timer: here at once.
        auto& params = rig.params();

        for (int tick = 0; tick < 8 && params.isRestoringState(); ++tick)
        {
            qs::test::pumpPendingMessages();
            params.timerCallback (Dwis_ParamsManager::restoreEndTimer);
        }

        EXPECT_FALSE (params.isRestoringState());

        // The load asks again by the screens of the main (whatever of them it changed), in an order
        // the model does not know.
        mains[0] = saved.model;
        noteAsks (before, Asks::byNoScreen);
        const auto after = shownNow();

        for (int n = 0; n < 2; ++n)
            for (int kind = 0; kind < numModelKinds; ++kind)
                if (const auto& is = after[static_cast<std::size_t> (n)][static_cast<std::size_t> (kind)];
                    std::any_of (is.begin(), is.end(), [] (const Shown& s) { return s.screen.main == 0; }))
                    lastAskerOf (n, kind).reset();

        return settleAndCheck (std::string (asPreset ? "a preset file" : "the host's state") + " of the main from "
                               + std::to_string (savedMains.size() - static_cast<std::size_t> (which)) + " saves ago");
    }

    bool secondMain()
    {
        auto& model = mains[1];
        const auto showsANode = model.has_value() && (model->names (nodeA) || model->names (nodeB));

        if (showsANode)
        {
            const auto before = shownNow();

            if (pick (2) == 0)
            {
                second->main.reset();
                model.reset();
                previousKind[1] = { -1, -1 };
                noteAsks (before, Asks::byNoScreen);
                return settleAndCheck ("the second main is closed");
            }

            // Every entry of it that names a node reads its own input.
            for (int side = 0; side < 2; ++side)
                for (int kind = 0; kind < numModelKinds; ++kind)
                    for (int entry = 0; entry < infoOf (kind).entries; ++entry)
                        if (isNode (model->sourceOf (side, kind, entry)))
                            route (1, side, kind, entry, ownInput);

            return settleAndCheck ("the second main's entries read its own input");
        }

        // A second main (again), with settings of its own, shows a node on one side or both.
        if (second->main != nullptr)
        {
            const auto before = shownNow();
            second->main.reset();
            model.reset();
            noteAsks (before, Asks::byNoScreen);
        }

        second->make();
        model = modelOfNew (1);
        previousKind[1] = { -1, -1 };

        for (int kind = 0; kind < numModelKinds; ++kind)
            for (int setting = 0; setting < static_cast<int> (infoOf (kind).settings.size()); ++setting)
                for (int side = 0; side < 2; ++side)
                    for (int entry = 0; entry < infoOf (kind).entries; ++entry)
                    {
                        const auto& values = infoOf (kind).settings[static_cast<std::size_t> (setting)].values;
                        const auto value = values[static_cast<std::size_t> (pick (static_cast<int> (values.size())))];

                        if (model->values.at (paramOf (kind, setting, side, entry)) != value)
                            setSetting (1, side, kind, setting, entry, value);
                    }

        std::ostringstream what;
        what << "a second main appears:";

        for (int side = 0, sides = 1 + pick (2); side < sides; ++side)
        {
            // Mostly a kind of a node that the main shows too.
            auto kind = pick (numModelKinds);
            int source = pick (2) == 0 ? nodeA : nodeB;

            if (const auto shown = allShown(); ! shown.empty() && pick (3) > 0)
            {
                const auto& s = shown[static_cast<std::size_t> (pick (static_cast<int> (shown.size())))];
                kind = kindShownBy (s.screen);
                source = mains[static_cast<std::size_t> (s.screen.main)]->sourceOf (s.screen.side, kind, s.entry);
            }

            const auto entry = pick (infoOf (kind).entries);
            show (1, side, kind);
            route (1, side, kind, entry, source);
            what << " " << sideNames[side] << " " << infoOf (kind).name << " " << entry << " of " << sourceNames[source];
        }

        return settleAndCheck (what.str());
    }

    //==============================================================================
    // The checks

    bool settleAndCheck (const std::string& what)
    {
        history.push_back (what);
        rig.tones ({ { toneDb, settleSeconds } });
        return check (what);
    }

    /** What a screen reads of its node (dB; -200 while it read nothing). */
    static float readingOf (Dwis_PluginInstance& main, int kind, int naId)
    {
        auto* pipeline = main.getNodesManager().getPipeline (naId);
        float value = -200.0f;

        if (kind == kmeter)
            if (auto* p = dynamic_cast<ShmPipeline_KMTR*> (pipeline))
                p->getKindUpdater().readNewest ([&value] (const auto& r, double) { value = r.rms[0]; });

        if (kind == levels)
            if (auto* p = dynamic_cast<ShmPipeline_LVL*> (pipeline))
                p->getKindUpdater().readNewest ([&value] (const auto& r, double) { value = r.level[0]; });

        if (kind == loudness)
            if (auto* p = dynamic_cast<ShmPipeline_LUFS*> (pipeline))
                p->getKindUpdater().readNewest ([&value] (const auto& r, double) { value = r.momentary; });

        return value;
    }

    std::vector<double> nodeSettings (int n, int kind)
    {
        std::vector<double> values;

        for (const auto& setting : infoOf (kind).settings)
            values.push_back (static_cast<double> (node (n).getNodeParamsManager().getNaValue (setting.nodeNa)));

        return values;
    }

    /** The model now: each main's screens, the nodes its entries name, and who asked last. */
    std::string describeModel() const
    {
        std::ostringstream out;
        out << "the model now:\n";

        for (int m = 0; m < 2; ++m)
        {
            if (! mains[static_cast<std::size_t> (m)].has_value())
                continue;

            const auto& model = *mains[static_cast<std::size_t> (m)];

            for (int side = 0; side < 2; ++side)
            {
                const auto shown = model.shown[static_cast<std::size_t> (side)];
                out << "  " << nameOf ({ m, side }) << " shows " << (shown >= 0 ? infoOf (shown).name : "another kind") << "; names";

                for (int kind = 0; kind < numModelKinds; ++kind)
                    for (int entry = 0; entry < infoOf (kind).entries; ++entry)
                        if (const auto source = model.sourceOf (side, kind, entry); isNode (source))
                            out << " " << sourceNames[source] << " for " << infoOf (kind).name << " " << entry << " ("
                                << settingsText (kind, settingsOf (m, side, kind, entry)) << ")";

                out << "\n";
            }
        }

        for (int n = 0; n < 2; ++n)
            for (int kind = 0; kind < numModelKinds; ++kind)
                if (const auto& last = lastAsker[static_cast<std::size_t> (n)][static_cast<std::size_t> (kind)])
                    out << "  " << sourceNames[nodeA + n] << "'s " << infoOf (kind).name << " asked last by " << nameOf (*last) << "\n";

        return out.str();
    }

    bool check (const std::string& what)
    {
        std::vector<std::string> differences;
        const auto differs = [&differences] (const std::string& where, const std::string& inModel, const std::string& inReal)
        { differences.push_back (where + ": model " + inModel + ", real " + inReal); };

        // The nodes stay the nodes the mains show, under their ids.
        if (rig.nodeId() != nodeIds[0] || rig.secondNodeId() != nodeIds[1])
            differs ("the nodes' ids", std::to_string (nodeIds[0]) + ", " + std::to_string (nodeIds[1]),
                     std::to_string (rig.nodeId()) + ", " + std::to_string (rig.secondNodeId()));

        // The mains show and route what the model says.
        for (int m = 0; m < 2; ++m)
        {
            if (! mains[static_cast<std::size_t> (m)].has_value())
                continue;

            const auto& model = *mains[static_cast<std::size_t> (m)];

            for (int side = 0; side < 2; ++side)
            {
                const ModelScreen screen { m, side };
                const auto shown = kindOfType (juce::QsParamsManager::naValueAsInt (qs::test::getNa (plugin (m), 510 + side)));

                if (shown != model.shown[static_cast<std::size_t> (side)])
                    differs (nameOf (screen) + " shows kind", std::to_string (model.shown[static_cast<std::size_t> (side)]), std::to_string (shown));

                for (int kind = 0; kind < numModelKinds; ++kind)
                    for (int entry = 0; entry < infoOf (kind).entries; ++entry)
                    {
                        const auto id = juce::NodeEntry::fromNaValue (qs::test::getNa (plugin (m), entryOf (kind, side, entry))).instanceId;
                        const auto source = model.sourceOf (side, kind, entry);

                        if (id != idOf (m, source))
                            differs (nameOf (screen) + " " + infoOf (kind).name + " " + std::to_string (entry) + " names",
                                     sourceNames[source], std::to_string (id));

                        for (int setting = 0; setting < static_cast<int> (infoOf (kind).settings.size()); ++setting)
                        {
                            const auto param = paramOf (kind, setting, side, entry);
                            const auto value = static_cast<double> (qs::test::getNa (plugin (m), param));

                            if (std::abs (value - model.values.at (param)) > 1.0e-4)
                                differs (nameOf (screen) + " parameter " + std::to_string (param), std::to_string (model.values.at (param)),
                                         std::to_string (value));
                        }
                    }
            }
        }

        const auto shown = shownNow();

        for (int n = 0; n < 2; ++n)
        {
            const auto source = nodeA + n;

            for (int kind = 0; kind < numModelKinds; ++kind)
            {
                const auto& screens = shown[static_cast<std::size_t> (n)][static_cast<std::size_t> (kind)];

                if (screens.empty())
                    continue;

                const auto where = std::string (sourceNames[source]) + "'s " + infoOf (kind).name;
                const auto real = nodeSettings (source, kind);
                const auto last = lastAskerOf (n, kind);
                const auto asker = std::find_if (screens.begin(), screens.end(), [&] (const Shown& s) { return last.has_value() && s.screen == *last; });
                std::vector<const Shown*> all;

                for (const auto& s : screens)
                    all.push_back (&s);

                const auto matches = [&real] (const std::vector<double>& values)
                {
                    for (std::size_t i = 0; i < values.size(); ++i)
                        if (std::abs (values[i] - real[i]) > 1.0e-4)
                            return false;

                    return true;
                };

                std::ostringstream model;

                if (allSame (all) || asker != screens.end())
                {
                    const auto& expected = allSame (all) ? screens.front() : *asker;
                    model << settingsText (kind, expected.settings) << " ("
                          << (allSame (all) ? "every screen that shows it" : "of " + nameOf (expected.screen) + ", which asked last") << ")";

                    if (! matches (expected.settings))
                        differs (where, model.str(), settingsText (kind, real));
                }
                else if (std::none_of (screens.begin(), screens.end(), [&] (const Shown& s) { return matches (s.settings); }))
                {
                    model << "those of one of";

                    for (const auto& s : screens)
                        model << " " << nameOf (s.screen) << " (" << settingsText (kind, s.settings) << ")";

                    differs (where, model.str(), settingsText (kind, real));
                }

                // What each screen reads of the tone.
                for (const auto& s : screens)
                {
                    if (kind != kmeter && kind != levels && kind != loudness)
                        continue;

                    const auto peak = peakOf (source);
                    const auto mode = static_cast<int> (s.settings.front());
                    auto expected = peak;

                    if (kind == kmeter)
                        expected = peak - sineRmsBelowPeak + kScaleOffsets[static_cast<std::size_t> (mode)];
                    else if (kind == levels)
                    {
                        // A level meter reads its own mode while the node measures by it.
                        if (static_cast<int> (real.front()) != mode)
                            continue;

                        expected = mode == 1 ? peak - sineRmsBelowPeak : peak;
                    }

                    const auto reading = readingOf (plugin (s.screen.main), kind, entryOf (kind, s.screen.side, s.entry));

                    if (std::abs (reading - expected) > readingTolerance)
                        differs (nameOf (s.screen) + " reads " + where, std::to_string (expected), std::to_string (reading));
                }
            }
        }

        if (differences.empty())
            return true;

        std::ostringstream out;
        out << "seed " << seed << ", after \"" << what << "\":\n";

        for (const auto& d : differences)
            out << "  " << d << "\n";

        out << describeModel() << "steps so far:\n";

        for (std::size_t i = 0; i < history.size(); ++i)
            out << "  " << i << ": " << history[i] << "\n";

        ADD_FAILURE() << out.str();
        return false;
    }

    //==============================================================================
    const unsigned seed;
    LiveNodeRig rig;
    std::mt19937 random;
    std::unique_ptr<LiveSecondMain> second;
    int frameNumber = 0;
    std::array<std::uint32_t, 2> nodeIds {};

    std::array<std::optional<MainModel>, 2> mains;
    std::array<std::array<int, 2>, 2> previousKind { { { -1, -1 }, { -1, -1 } } }; // what a switched side showed before
    std::array<std::array<std::optional<ModelScreen>, numModelKinds>, 2> lastAsker; // node, kind
    std::vector<SavedMain> savedMains;
    std::array<std::vector<juce::MemoryBlock>, 2> savedNodes;
    std::vector<std::string> history;
};

/** The seeds CI runs, and QS_SETTINGS_MODEL_EXTRA_SEEDS more (a local run's). */
std::vector<unsigned> modelSeeds()
{
    std::vector<unsigned> seeds { 7201, 7202, 7203, 7204 };
    const auto* extra = std::getenv ("QS_SETTINGS_MODEL_EXTRA_SEEDS");
    const auto count = extra != nullptr ? std::max (0, std::atoi (extra)) : 0;

    for (int i = 0; i < count; ++i)
        seeds.push_back (7300u + static_cast<unsigned> (i));

    return seeds;
}

class NodeSettingsModel : public ::testing::TestWithParam<unsigned>
{
};

} // namespace

// After every step each node measures every kind a screen shows of it by the settings of such a
// screen (of the one that asked last, where the model knows it), and every screen reads the tone on
// its own settings.
TEST_P (NodeSettingsModel, EveryKindIsMeasuredByTheSettingsOfAScreenThatShowsIt)
{
    ModelRun run (GetParam());
    run.run();
}

INSTANTIATE_TEST_SUITE_P (Seeds, NodeSettingsModel, ::testing::ValuesIn (modelSeeds()),
                          [] (const auto& info) { return "seed" + std::to_string (info.param); });
