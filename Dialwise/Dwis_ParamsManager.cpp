#include "Dialwise/Dwis_ParamsManager.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "framework/params/QsDawParameter.h"

namespace
{

const juce::Identifier snapshotType { "SNAPSHOT" };
const juce::Identifier paramType { "PARAM" };
const juce::Identifier snapNo { "SNAP_NO" };
const juce::Identifier nameProperty { "NAME" };
const juce::Identifier paramId { "PARAM_ID" };
const juce::Identifier valueProperty { "VALUE" };

constexpr const char* engageName = "ENGAGE";

bool isNodeEntryId (int id) noexcept
{
    return id >= DwisNa::firstNodeEntry && id <= DwisNa::lastNodeEntry;
}

} // namespace

Dwis_ParamsManager::Dwis_ParamsManager (Dwis_PluginInstance* owningProcessor)
    : juce::QsParamsManager (owningProcessor),
      processor (owningProcessor)
{
    addAutomatableParameter (std::make_unique<juce::QsDawParameterBool> (this, engageIndex, engageName,
                                                                         juce::StringArray { "OFF", "ON" }, 1));

    // The machine-wide ids start from their defaults here; once the settings file exists they start
    // from its values instead.
    for (int id = 0; id < numNaParams; ++id)
    {
        addNaParam (getNaDefault (id));

        // Node entries are recalled through the nodes manager when a state loads, never applied
        // directly, so they need no barrier.
        if (isPersistedNaId (id) && ! isNodeEntryId (id))
            threadBarriers.emplace (id, std::make_unique<juce::ThreadBarierNonAutomatableParameter> (*this, id));
    }
}

Dwis_ParamsManager::~Dwis_ParamsManager()
{
    stopTimer (stateChangedTimer);

    // The barriers point at this manager: they go before the store does.
    threadBarriers.clear();
}

//==============================================================================
void Dwis_ParamsManager::setNaParam (NonAutomatableParamListener* source, int id, const juce::var& value)
{
    // Only a saved value that really changes is news for the host. Storing what is already stored
    // (a play state confirming a button that is at 0, a reaction recomputing its own result) would
    // otherwise mark an untouched project as modified. The type counts: it is saved with the value.
    if (isPersistedNaId (id) && ! isTimerRunning (stateChangedTimer) && ! getNaValue (id).equalsWithSameType (value))
        startTimer (stateChangedTimer, stateChangedDelayMs);

    // Still to join here: global ids are written to the machine's settings file, and the screen-list
    // and screen-variant ids (485, 486, 489, 490, 496, 497, 509-511) keep the screen lists
    // consistent. Until then every id is stored as the base stores it.
    juce::QsParamsManager::setNaParam (source, id, value);
}

juce::ThreadBarierNonAutomatableParameter* Dwis_ParamsManager::getThreadBarrier (int id) const
{
    const auto found = threadBarriers.find (id);
    return found != threadBarriers.end() ? found->second.get() : nullptr;
}

//==============================================================================
bool Dwis_ParamsManager::handleCommand (juce::QsCommand&)
{
    return false;
}

void Dwis_ParamsManager::timerCallback (int timerId)
{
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

//==============================================================================
juce::ValueTree Dwis_ParamsManager::createState() const
{
    juce::ValueTree root { juce::Identifier (stateRootType) };

    juce::ValueTree param { paramType };
    param.setProperty (nameProperty, engageName, nullptr);
    param.setProperty (paramId, engageIndex, nullptr);
    // The host's latest value: the manager takes a host change over only on the message thread, and
    // a host that sets the parameter and saves at once must find the new value in the state.
    const auto* engage = getDawParameter (engageIndex);
    const auto engageValue = engage != nullptr ? engage->toPlainValue (engage->getValue()) : getAutomatableValue (engageIndex);
    param.setProperty (valueProperty, double (engageValue), nullptr);

    juce::ValueTree snapshot { snapshotType };
    snapshot.setProperty (snapNo, 0, nullptr);
    snapshot.appendChild (param, nullptr);
    root.appendChild (snapshot, nullptr);

    return root;
}

bool Dwis_ParamsManager::restoreState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;

    const auto root = juce::ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
    if (! root.isValid() || root.getType().toString() != stateRootType)
        return false;

    // Every value of the state is applied before this returns; listeners that react to the load
    // see the flag while it runs.
    const juce::ScopedValueSetter<bool> restoring (restoringState, true);

    for (const auto& snapshot : root)
    {
        if (snapshot.getType() != snapshotType || static_cast<int> (snapshot[snapNo]) != 0)
            continue;

        for (const auto& param : snapshot)
        {
            if (param.getType() != paramType || param[nameProperty].toString() != engageName)
                continue;

            const auto value = static_cast<float> (param.getProperty (valueProperty, 1.0));
            beginGesture (nullptr, engageIndex);
            setAutomatableValue (nullptr, engageIndex, value);
            endGesture (nullptr, engageIndex);
        }
    }

    return true;
}
