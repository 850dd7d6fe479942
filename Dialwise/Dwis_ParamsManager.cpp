#include "Dialwise/Dwis_ParamsManager.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "framework/params/QsDawParameter.h"

namespace
{

const juce::Identifier copyCommand { "copy" };
const juce::Identifier undoCommand { "undo" };
const juce::Identifier redoCommand { "redo" };

constexpr int canPasteId = 5;

bool isNodeEntryId (int id) noexcept
{
    return id >= DwisNa::firstNodeEntry && id <= DwisNa::lastNodeEntry;
}

} // namespace

//==============================================================================
class Dwis_ParamsManager::LoadedValueBarrier final : public juce::ThreadBarierNonAutomatableParameter
{
public:
    LoadedValueBarrier (Dwis_ParamsManager& m, int id) : juce::ThreadBarierNonAutomatableParameter (m, id), owner (m) {}

    void handleAsyncUpdate() override
    {
        const juce::ScopedValueSetter<int> loading (owner.loadingId, getId());
        juce::ThreadBarierNonAutomatableParameter::handleAsyncUpdate();
    }

private:
    Dwis_ParamsManager& owner;
};

//==============================================================================
Dwis_ParamsManager::Dwis_ParamsManager (Dwis_PluginInstance* owningProcessor)
    : juce::QsParamsManager (owningProcessor),
      processor (owningProcessor)
{
    // Every new instance reads the machine-wide settings again.
    settingsFile = juce::QsSettingsFile::getInstance();

    if (settingsFile != nullptr)
        settingsFile->open (settingsName);

    addAutomatableParameter (std::make_unique<juce::QsDawParameterBool> (this, engageIndex, "ENGAGE",
                                                                         juce::StringArray { "OFF", "ON" }, 1));

    for (auto& slot : snapshots)
        for (int index = 0; index < numDawParameters; ++index)
            slot[static_cast<std::size_t> (index)] = getAutomatableValue (index);

    for (int index = 0; index < getNumAutomatableParameters(); ++index)
    {
        undoHistory.valueChanged (index, getAutomatableValue (index));
        addAutomatableListener (&undoHistory, index);
    }

    for (int id = 0; id < numNaParams; ++id)
    {
        auto value = getNaDefault (id);

        if (settingsFile != nullptr && isGlobalNaId (id))
        {
            const auto& settings = settingsFile->getTree();
            const auto key = juce::QsSettingsFile::keyFor (getNaName (id));

            if (settings.isValid() && settings.hasProperty (key))
                if (const auto loaded = loadedNaValue (id, settings[key]))
                    value = *loaded;
        }

        addNaParam (value);

        // Node entries are recalled through the processor when a state loads, never applied
        // directly, so they need no barrier.
        if (isPersistedNaId (id) && ! isNodeEntryId (id))
            threadBarriers.emplace (id, std::make_unique<LoadedValueBarrier> (*this, id));
    }
}

Dwis_ParamsManager::~Dwis_ParamsManager()
{
    for (int index = 0; index < getNumAutomatableParameters(); ++index)
        removeAutomatableListener (&undoHistory, index);

    settingsFile = nullptr;

    stopTimer (stateChangedTimer);
    stopTimer (restoreEndTimer);

    // The barriers point at this manager: they go before the store does.
    threadBarriers.clear();
    undoHistory.clearUndoHistory();
}

//==============================================================================
juce::QsSavedStateReader::ValueKind Dwis_ParamsManager::kindOfNaId (int id)
{
    // The kind of each id's default, worked out once.
    static const auto kinds = juce::QsSavedStateReader::kindsOfDefaults (numNaParams, getNaDefault);
    return juce::isPositiveAndBelow (id, numNaParams) ? kinds[static_cast<std::size_t> (id)] : juce::QsSavedStateReader::ValueKind {};
}

bool Dwis_ParamsManager::isValueOfItsKind (int id, const juce::var& value)
{
    return juce::isPositiveAndBelow (id, numNaParams) && juce::QsSavedStateReader::isOfKind (value, kindOfNaId (id));
}

juce::QsSavedStateReader::Table Dwis_ParamsManager::readerTable (std::function<bool (int id)> isLoaded)
{
    return { findNaId,
             [] (int id) { return kindOfNaId (id); },
             isResetOnLoad,
             std::move (isLoaded),
             getLoadRange,
             [] (int id) { return isChoiceNaId (id) ? std::optional<juce::var> (getNaDefault (id)) : std::nullopt; },
             {} };
}

std::optional<juce::var> Dwis_ParamsManager::loadedNaValue (int id, const juce::var& value)
{
    if (! juce::isPositiveAndBelow (id, numNaParams))
        return std::nullopt;

    static const juce::QsSavedStateReader reader (readerTable ([] (int) { return true; }));
    return reader.checked (id, value);
}

//==============================================================================
void Dwis_ParamsManager::setNaParam (NonAutomatableParamListener* source, int id, const juce::var& value)
{
    if (id < 0 || id >= numNaParams)
        return;

    // Only a saved value that really changes is news for the host. Storing what is already stored
    // (a play state confirming a button that is at 0, a reaction recomputing its own result) would
    // otherwise mark an untouched project as modified. The type counts: it is saved with the value.
    if (setUpDepth == 0 && isPersistedNaId (id) && ! isTimerRunning (stateChangedTimer) && ! getNaValue (id).equalsWithSameType (value))
        startTimer (stateChangedTimer, stateChangedDelayMs);

    if (settingsFile != nullptr && isGlobalNaId (id) && settingsFile->getFile() != juce::File())
        settingsFile->setValue (juce::QsSettingsFile::keyFor (getNaName (id)), value);

    switch (id)
    {
        case 485: case 486: case 489: case 490: case 496: case 497: case 509: case 510: case 511:
            applyScreenRule (source, id, value);
            break;

        default:
            juce::QsParamsManager::setNaParam (source, id, value);
            break;
    }
}

void Dwis_ParamsManager::setInternally (int id, const juce::var& value)
{
    juce::QsParamsManager::setNaParam (nullptr, id, value);
}

void Dwis_ParamsManager::setThroughManager (int id, const juce::var& value)
{
    setNaParam (nullptr, id, value);
}

juce::ThreadBarierNonAutomatableParameter* Dwis_ParamsManager::getThreadBarrier (int id) const
{
    const auto found = threadBarriers.find (id);
    return found != threadBarriers.end() ? found->second.get() : nullptr;
}

bool Dwis_ParamsManager::anyBarrierPending() const
{
    for (const auto& [id, barrier] : threadBarriers)
        if (barrier->isUpdatePending())
            return true;

    return false;
}

//==============================================================================
float Dwis_ParamsManager::getSnapshotValue (int slot, int index) const noexcept
{
    if (slot < 0 || slot >= numSnapshots || index < 0 || index >= numDawParameters)
        return 0.0f;

    return snapshots[static_cast<std::size_t> (slot)][static_cast<std::size_t> (index)];
}

void Dwis_ParamsManager::setSnapshotValueOfAllSlots (int index, float value) noexcept
{
    if (index < 0 || index >= numDawParameters)
        return;

    const juce::ScopedLock guard (getSaveLock());

    for (auto& slot : snapshots)
        slot[static_cast<std::size_t> (index)] = value;
}

//==============================================================================
bool Dwis_ParamsManager::handleCommand (juce::QsCommand& command)
{
    const auto& id = command.getId();

    if (id == copyCommand)
    {
        clipboard = getNumAutomatableParameters() > 0 ? getAutomatableValue (engageIndex) : 0.0f;
        clipboardFilled = true;
        setNaParam (nullptr, canPasteId, true);
        return true;
    }

    if (id == undoCommand)
    {
        undoHistory.undo();
        return true;
    }

    if (id == redoCommand)
    {
        undoHistory.redo();
        return true;
    }

    return false;
}

void Dwis_ParamsManager::timerCallback (int timerId)
{
    if (timerId == restoreEndTimer)
    {
        // The load ends only once every loaded value has arrived and no state set on another thread
        // waits for this one; until then 509-511 still take them.
        if (anyBarrierPending() || waitingStates.load (std::memory_order_acquire) > 0)
        {
            restoreQuietOnce.store (false);
            return;
        }

        // Listeners of the last values may have posted reactions of their own (a screen switch, a
        // selection); those still belong to the load. They were queued before this check's next
        // round is, so the load ends at the second check in a row that finds every value applied.
        if (! restoreQuietOnce.exchange (true))
            return;

        stopTimer (restoreEndTimer);
        restoreQuietOnce.store (false);
        restoringState.store (false, std::memory_order_release);

        if (processor != nullptr)
            processor->stateLoadEnded();

        return;
    }

    if (timerId != stateChangedTimer)
        return;

    stopTimer (stateChangedTimer);

    if (processor != nullptr)
    {
        auto& notify = processor->getHostNotifier().notifyStateChanged;
        jassert (notify != nullptr); // the processor installs it when it is built

        if (notify != nullptr)
            notify();
    }
}
