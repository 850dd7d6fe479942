#include "DialwiseNode/DwisNodeParamsManager.h"

#include "framework/state/QsNaSettingsTree.h"
#include "framework/state/QsSavedStateReader.h"
#include "framework/state/QsValueTreeReader.h"

#include "DialwiseNode/DwisNodePluginInstance.h"
#include "DialwiseNode/DwisNode_ShmWriter.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace
{

const auto& settingsType = juce::QsNaSettingsTree::settingsType;
using Reader = juce::QsSavedStateReader;
const juce::Identifier instanceIdProperty { "SHM_NODE_INSTANCE_ID" };
const juce::Identifier instanceLabelProperty { "SHM_NODE_INSTANCE_LABEL" };
const juce::Identifier instanceColourProperty { "SHM_NODE_INSTANCE_COLOUR" };

// The track's name as the node knew it when it saved (absent while it knew none, and in states of
// earlier builds): the label stands while the host reports that name again.
const juce::Identifier trackNameProperty { "SHM_NODE_TRACK_NAME" };

// The track's colour likewise (absent while the node knew none, and in states of earlier builds): the
// node's colour stands while the host reports that colour again.
const juce::Identifier trackColourProperty { "SHM_NODE_TRACK_COLOUR" };

// Whether a user set the node's loudness auto play (node NA 38). States saved before carry nothing.
const juce::Identifier autoPlaySetProperty { "SHM_NODE_LUFS_AUTO_PLAY_SET" };

constexpr const char* names[DwisNodeNa::count] {
    "IS MOUSE OVER EDITOR", "EDITOR SIZE", "AUDIO PROCESSOR SAMPLE RATE", "KMRT CFG MODE", "KMRT CFG SD COLOR",
    "KMRT CFG SHOW OVERS", "KMRT CFG SHOW PEAKS", "KMRT CFG SHOW DBFS", "KMRT CFG ITUR", "LEVEL CFG RMS",
    "LEVEL CFG STEREO", "LUFS MESSAGE A", "LUFS MESSAGE B", "LUFS NUMBERS COLOR", "LUFS WARNING COLOR",
    "LUFS INTEGRAL WARNING", "LUFS UNIT", "LUFS EBU SCALE", "LUFS SHOW RELATIVE VALUES [LU]", "LUFS TRUE PEAK WARNING",
    "LUFS SHOW LRA", "LUFS ENABLE WARN MESSAGE", "RTA CFG SCALE", "RTA CFG RGB", "RTA CFG WARN RGB",
    "RTA CFG SD COLOR", "RTA CFG SHOW PEAKS", "RTA CFG MODE", "CORR RGB", "CORR WARN RGB",
    "CORR PHASE", "CORR SHOW PHASE", "CORR SD COLOR", "VU CFG NAME", "VU CFG RGB",
    "VU CFG STYLE", "DORROUGH CFG TYPE", "LUFS PLAY", "LUFS AUTO PLAY", "LUFS PROPERTY BUTTON",
    "LUFS TARGET", "LUFS SHORT MIN", "LUFS SHORT MAX", "LUFS DBTP LIMIT", "LUFS INTEGRATION TIME",
    "LUFS HOLD ALL WARNINGS", "WINDOW K-METER PEAK HOLD TIME", "SHOW METER CONTROLS", "WINDOW METER WIDGET MODE",
    "WINDOW METER WIDGET RMS IN", "WINDOW METER WIDGET CREST FACTOR IN", "ALWAYS SHOW WIDGET", "AUDITION ID",
    "PEAK FALL RATE", "PEAK FALL TIME", "DNODE INSTANCE LABEL", "DNODE INSTANCE COLOUR", "MEASURE TYPE FLAGS",
    "NODE LABELLL", "RESET LUFS", "RESET LUFS TRUE PEAK", "RESET LUFS MOMENTARY", "IS NODE STEREO",
    "RESET LEVEL", "IS DWIS NODE PREPARED TO PLAY", "DORROUGH PEAK HOLD TIME ID", "DORROUGH REFERENCE SHIFT",
    "DORROUGH RESET PEAK HOLD"
};

/** The range a loaded number of an id is brought into. A choice's number outside it stands for the
    id's default (its nearest end would be another choice, not the nearest reading); other numbers
    are clipped. */
struct NodeNaRange
{
    int id;
    double start, end;
    bool choice;
};

// The values the node's engines take (K-meter scale, level mode, Dorrough type and hold, integration
// setting) and, for the others, those that main plug-ins' screens send with their requests.
constexpr NodeNaRange nodeNaRanges[] {
    { DwisNodeNa::editorSize, DwisNodeParamsManager::minEditorSize, DwisNodeParamsManager::maxEditorSize, false },
    { DwisNodeNa::kmtrMode, 0, 2, true },
    { DwisNodeNa::kmtrItur, 0, 1, true },              // unweighted or ITU-R weighted
    { DwisNodeNa::levelRms, 0, 1, true },              // peak or RMS
    { 16, 0, 1, true },                                // LUFS UNIT
    { 17, 0, 1, true },                                // LUFS EBU SCALE
    { DwisNodeNa::rtaMode, 0, 2, true },
    { DwisNodeNa::vuStyle, 0, 3, true },
    { DwisNodeNa::dorrType, 0, 4, true },
    { DwisNodeNa::lufsPropertyButton, 0, 5, true },
    { DwisNodeNa::lufsTarget, -33, -9, false },        // LUFS
    { DwisNodeNa::lufsShortMin, -90, -15, false },
    { DwisNodeNa::lufsShortMax, -36, -12, false },
    { DwisNodeNa::lufsDbtpLimit, -8, 0, false },       // dB TP
    { DwisNodeNa::lufsIntegrationTime, 0, 3, true },
    { DwisNodeNa::kmtrPeakHoldTime, 0, 2, true },
    { 52, 0, 7, true },                                // AUDITION ID
    { 53, 0, 2, true },                                // PEAK FALL RATE
    { 54, 0, 2, true },                                // PEAK FALL TIME
    { DwisNodeNa::dorrPeakHoldTimeId, 0, 2, true },
    { DwisNodeNa::dorrReferenceShift, -20, 20, false } // dB
};

const NodeNaRange* findNodeNaRange (int id) noexcept
{
    for (const auto& range : nodeNaRanges)
        if (range.id == id)
            return &range;

    return nullptr;
}

/** Ids whose numbers the node's engines run in whole steps: the Dorrough reference shift, whole dB
    as the main plug-ins send it. */
bool holdsWholeNodeNumbers (int id) noexcept
{
    return id == DwisNodeNa::dorrReferenceShift;
}

/** A colour is held with full alpha, as the node shows it and the writer keeps it. */
constexpr std::uint32_t opaqueAlpha = 0xFF000000u;

/** The spectrum screen's default dB grid: 0 down to -96 dB in steps of 12 (signed bytes). */
constexpr std::uint8_t defaultRtaGrid[9] { 0x00, 0xF4, 0xE8, 0xDC, 0xD0, 0xC4, 0xB8, 0xAC, 0xA0 };

/** Ids that a loaded state sets back to their defaults instead of loading. */
bool isResetOnLoad (int id) noexcept
{
    for (const auto reset : { 0, 23, 24, 30, 37, 49, 50 })
        if (id == reset)
            return true;

    return false;
}

/** The kind of each id's values, that of its default. */
Reader::ValueKind kindOfNodeNaId (int id)
{
    static const auto kinds = Reader::kindsOfDefaults (DwisNodeNa::count, DwisNodeParamsManager::getNodeNaDefault);
    return juce::isPositiveAndBelow (id, DwisNodeNa::count) ? kinds[static_cast<std::size_t> (id)] : Reader::ValueKind {};
}

/** Persisted ids that the node derives itself: their changes are no news for the host. */
bool isDerivedNodeNaId (int id) noexcept
{
    return id == DwisNodeNa::instanceLabel || id == DwisNodeNa::instanceColour || id == DwisNodeNa::measureTypeFlags;
}

} // namespace

//==============================================================================
/** The barrier of one id: applies a loaded value on the message thread, marked as such so that the
    host is not told of a change it made itself. */
class DwisNodeParamsManager::LoadedValueBarrier final : public juce::ThreadBarierNonAutomatableParameter
{
public:
    LoadedValueBarrier (DwisNodeParamsManager& m, int id) : juce::ThreadBarierNonAutomatableParameter (m, id), owner (m) {}

    void handleAsyncUpdate() override
    {
        {
            const juce::ScopedValueSetter<bool> loading (owner.applyingLoadedValue, true);
            juce::ThreadBarierNonAutomatableParameter::handleAsyncUpdate();
        }

        owner.endLoadOnceApplied();
    }

private:
    DwisNodeParamsManager& owner;
};

//==============================================================================
DwisNodeParamsManager::DwisNodeParamsManager (DwisNodePluginInstance* owningProcessor)
    : juce::QsParamsManager (owningProcessor),
      processor (owningProcessor)
{
    for (int id = 0; id < numNaParams; ++id)
    {
        addNaParam (getNodeNaDefault (id));
        threadBarriers[static_cast<size_t> (id)] = std::make_unique<LoadedValueBarrier> (*this, id);
    }
}

DwisNodeParamsManager::~DwisNodeParamsManager()
{
    // The barriers point at this manager: they go (cancelling their updates) before the store does.
    for (auto& barrier : threadBarriers)
        barrier.reset();

    stopTimer();
}

//==============================================================================
juce::String DwisNodeParamsManager::getNodeNaName (int id)
{
    return id >= 0 && id < numNaParams ? juce::String (names[id]) : juce::String();
}

int DwisNodeParamsManager::findNodeNaId (const juce::String& name)
{
    for (int id = 0; id < numNaParams; ++id)
        if (name == names[id])
            return id;

    return -1;
}

juce::var DwisNodeParamsManager::getNodeNaDefault (int id)
{
    namespace Na = DwisNodeNa;

    switch (id)
    {
        case Na::editorSize:          return 1.0;
        case Na::sampleRate:          return 44100.0;
        case Na::lufsMessageA:        return "00:00:00:0";
        case Na::lufsMessageB:        return "READY";
        case Na::lufsNumbersColour:   return 0xFFFFFF;
        case Na::lufsWarningColour:   return 0xFF0000;
        case 17:                      return 1;      // LUFS EBU SCALE
        case Na::rtaScale:            return juce::var (defaultRtaGrid, sizeof (defaultRtaGrid));
        case Na::rtaRgb:              return 0x6600;
        case Na::rtaWarnRgb:          return 0xAA0000;
        case Na::corrRgb:             return 0x3D5A6C;
        case Na::corrWarnRgb:         return 0xBB0000;
        case Na::corrPhase:           return 0.5;
        case Na::vuName:              return "UNLINKED";
        case Na::vuRgb:               return 0x5500;
        case Na::lufsTarget:          return -23.0;
        case Na::lufsShortMin:        return -30.0;
        case Na::lufsShortMax:        return -12.0;
        case Na::lufsDbtpLimit:       return 0.0;
        case 48:                      return 2;      // WINDOW METER WIDGET MODE
        case Na::widgetRmsIn:         return -100.0;
        case Na::widgetCrestFactorIn: return 1.0;
        case 53:                      return 1;      // PEAK FALL RATE
        case Na::instanceLabel:       return "---";
        case Na::instanceColour:      return static_cast<int> (0xFFE3A018u);
        case 58:                      return juce::String(); // NODE LABELLL
        case Na::isPreparedToPlay:    return -1;

        // Flags that start set.
        case Na::kmtrSdColour: case Na::kmtrShowOvers: case Na::kmtrShowPeaks: case Na::kmtrShowDbfs:
        case Na::levelStereo: case 18: case Na::rtaSdColour: case Na::rtaShowPeaks: case Na::corrShowPhase:
        case 47:
            return true;

        // Flags that start clear.
        case Na::isMouseOverEditor: case Na::lufsIntegralWarning: case 19: case 20: case Na::lufsEnableWarnMessage:
        case Na::corrSdColour: case Na::lufsAutoPlay: case Na::lufsHoldAllWarnings: case 51: case Na::resetLufs:
        case Na::resetLufsTruePeak: case Na::resetLufsMomentary: case Na::isNodeStereo: case Na::resetLevel:
        case Na::dorrResetPeakHold:
            return false;

        default:
            // Every other id in the table is an integer that starts at 0.
            return id >= 0 && id < numNaParams ? 0 : -1;
    }
}

std::optional<juce::Range<double>> DwisNodeParamsManager::getNodeNaRange (int id)
{
    if (const auto* range = findNodeNaRange (id))
        return juce::Range<double> (range->start, range->end);

    return std::nullopt;
}

bool DwisNodeParamsManager::isChoiceNodeNaId (int id)
{
    const auto* range = findNodeNaRange (id);
    return range != nullptr && range->choice;
}

bool DwisNodeParamsManager::isPersistedNodeNaId (int id) noexcept
{
    return (id >= 1 && id <= 10) || (id >= 13 && id <= 22) || (id >= 25 && id <= 29) || (id >= 31 && id <= 36)
        || (id >= 38 && id <= 58) || id == 65 || id == 66;
}

//==============================================================================
void DwisNodeParamsManager::setNaParam (NonAutomatableParamListener* source, int id, const juce::var& value)
{
    if (isPersistedNodeNaId (id) && ! isDerivedNodeNaId (id) && ! applyingLoadedValue
        && ! getNaValue (id).equalsWithSameType (value))
        noteStateChanged();

    juce::QsParamsManager::setNaParam (source, id, value);
}

void DwisNodeParamsManager::noteStateChanged()
{
    if (! isTimerRunning())
        startTimer (stateChangedDelayMs);
}

juce::ThreadBarierNonAutomatableParameter* DwisNodeParamsManager::getThreadBarrier (int id) const
{
    return id >= 0 && id < numNaParams ? threadBarriers[static_cast<size_t> (id)].get() : nullptr;
}

bool DwisNodeParamsManager::handleCommand (juce::QsCommand&)
{
    return false;
}

void DwisNodeParamsManager::timerCallback()
{
    stopTimer();

    if (processor == nullptr)
        return;

    auto& notify = processor->getHostNotifier().notifyStateChanged;
    jassert (notify != nullptr); // the processor installs it when it is built

    if (notify != nullptr)
        notify();
}

//==============================================================================
juce::ValueTree DwisNodeParamsManager::saveNodeState() const
{
    // One copy of the identity and the values, which the message thread does not change meanwhile.
    const juce::ScopedLock guard (getSaveLock());
    juce::ValueTree root { juce::Identifier (stateRootType) };

    const auto* writer = processor != nullptr ? &processor->getShmWriter() : nullptr;
    root.setProperty (instanceIdProperty, writer != nullptr ? static_cast<int> (writer->getIdToSave()) : 0, nullptr);
    root.setProperty (instanceLabelProperty, writer != nullptr ? writer->getLabel() : juce::String(), nullptr);
    root.setProperty (instanceColourProperty,
                      static_cast<int> (writer != nullptr ? writer->getColour() : DwisNode_ShmWriter::defaultColour), nullptr);

    if (writer != nullptr && writer->getKnownTrackName().has_value())
        root.setProperty (trackNameProperty, *writer->getKnownTrackName(), nullptr);

    if (writer != nullptr && writer->getKnownTrackColour().has_value())
        root.setProperty (trackColourProperty, static_cast<int> (*writer->getKnownTrackColour()), nullptr);

    root.setProperty (autoPlaySetProperty, writer != nullptr && writer->isAutoPlaySetByUser(), nullptr);

    root.appendChild (juce::QsNaSettingsTree::make (*this, isPersistedNodeNaId, getNodeNaName), nullptr);
    return root;
}

juce::ValueTree DwisNodeParamsManager::readNodeState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    auto root = juce::QsValueTreeReader::read (data, static_cast<std::size_t> (sizeInBytes));

    if (! root.isValid() || root.getType().toString() != stateRootType)
        return {};

    return root;
}

void DwisNodeParamsManager::applyNodeState (const juce::ValueTree& root)
{
    // Missing (or unreadable) numbers read as 0, a missing label as empty text. The colour takes the
    // form the node holds it in at once, so that the state saved after this load loads as itself.
    const auto colour = Reader::bitsOf (root, instanceColourProperty).value_or (0) | opaqueAlpha;
    const auto label = Reader::textFrom (root[instanceLabelProperty]);
    const auto id = Reader::bitsOf (root, instanceIdProperty).value_or (0);
    const auto trackName = root[trackNameProperty].isString() ? std::optional<juce::String> (root[trackNameProperty].toString())
                                                              : std::nullopt;
    auto trackColour = Reader::bitsOf (root, trackColourProperty);

    if (trackColour.has_value())
        *trackColour |= opaqueAlpha;

    // A node that keeps its slot measures what its subscribers ask for now (the writer reads it from
    // their entries at every tick): the set saved in the state would stop pipelines they read.
    const auto keptSlot = processor != nullptr
                       && processor->getShmWriter().adoptSavedIdentity (id, label, colour, trackName, trackColour)
                              == DwisNode_ShmWriter::LoadedIdentity::kept;

    // Taken by the writer once the state's auto play is applied. A value of another kind says
    // nothing, as the states saved before.
    const auto& autoPlaySet = root[autoPlaySetProperty];
    loadedAutoPlaySet = autoPlaySet.isBool() || autoPlaySet.isInt() ? std::optional<bool> (static_cast<bool> (autoPlaySet))
                                                                    : std::nullopt;

    // The label and colour come back through the identity above, not from the settings. A node that
    // keeps its slot also measures by the settings its subscribers ask for (the settings of the
    // screens that show it): a loaded value of one would have it measure by settings no screen shows.
    const auto* writer = keptSlot ? &processor->getShmWriter() : nullptr;
    const Reader reader ({ findNodeNaId, kindOfNodeNaId, isResetOnLoad,
                           [keptSlot, writer] (int paramId)
                           {
                               return isPersistedNodeNaId (paramId) && paramId != DwisNodeNa::instanceLabel
                                   && paramId != DwisNodeNa::instanceColour
                                   && ! (keptSlot && paramId == DwisNodeNa::measureTypeFlags)
                                   && ! (writer != nullptr && writer->isAskedSetting (paramId));
                           },
                           getNodeNaRange,
                           [] (int paramId)
                           {
                               return isChoiceNodeNaId (paramId) ? std::optional<juce::var> (getNodeNaDefault (paramId))
                                                                 : std::nullopt;
                           },
                           holdsWholeNodeNumbers });

    for (const auto& settings : root)
    {
        if (settings.getType() != settingsType)
            continue;

        reader.readSettings (settings,
                             [this] (int paramId) { threadBarriers[static_cast<size_t> (paramId)]->setValueFromAnyThread (getNodeNaDefault (paramId)); },
                             [this] (int paramId, const juce::var& value) { threadBarriers[static_cast<size_t> (paramId)]->setValueFromAnyThread (value); });
    }

    // The load ends once its barriers have applied every value (at once when it handed none over).
    loadingState = true;
    endLoadOnceApplied();
}

void DwisNodeParamsManager::endLoadOnceApplied()
{
    if (! loadingState)
        return;

    for (const auto& barrier : threadBarriers)
        if (barrier->isUpdatePending())
            return;

    loadingState = false;

    if (processor != nullptr)
    {
        processor->getShmWriter().takeLoadedAutoPlay (loadedAutoPlaySet);
        processor->stateLoadEnded();
    }
}
