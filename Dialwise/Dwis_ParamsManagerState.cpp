// The saved state of the main plug-in: its identity, the snapshots and every persisted NA parameter.

#include "Dialwise/Dwis_ParamsManager.h"

#include "framework/state/QsNaSettingsTree.h"
#include "framework/state/QsSavedStateReader.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "framework/params/QsDawParameter.h"
#include "framework/state/QsValueTreeReader.h"
#include "shared/link/NodeEntry.h"

#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace
{

const juce::Identifier instanceIdProperty { "SHM_INSTANCE_ID" };
const juce::Identifier instanceLabelProperty { "THIS_INSTANCE_LABEL" };
const juce::Identifier instanceColourProperty { "THIS_INSTANCE_COLOUR" };
const juce::Identifier snapshotType { "SNAPSHOT" };
const juce::Identifier snapNoProperty { "SNAP_NO" };
const juce::Identifier paramType { "PARAM" };
const auto& settingsType = juce::QsNaSettingsTree::settingsType;
const auto& nameProperty = juce::QsNaSettingsTree::nameProperty;
const auto& paramIdProperty = juce::QsNaSettingsTree::paramIdProperty;
const auto& valueProperty = juce::QsNaSettingsTree::valueProperty;
using Reader = juce::QsSavedStateReader;

constexpr std::uint32_t opaque = 0xff000000u;

} // namespace

bool Dwis_ParamsManager::isResetOnLoad (int id) noexcept
{
    switch (id)
    {
        case 6: case 11: case 12: case 13: case 40: case 44: case 48: case 289: case 290: case 295: case 296:
        case 314: case 327: case 376: case 439: case 440: case 442: case 503:
            return true;
        default:
            break;
    }

    return (id >= 148 && id <= 243) || (id >= 300 && id <= 311) || (id >= 317 && id <= 324)
        || (id >= 347 && id <= 354) || (id >= 361 && id <= 369);
}

namespace
{

/** A snapshot value read from outside: a finite number, else the given default. */
double snapshotValueFrom (const juce::var& value, double fallback)
{
    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
    {
        const auto v = static_cast<double> (value);
        return std::isfinite (v) ? v : fallback;
    }

    return fallback;
}

} // namespace

//==============================================================================
juce::ValueTree Dwis_ParamsManager::createState() const
{
    // One copy of everything saved, which the message thread does not change meanwhile.
    const juce::ScopedLock guard (getSaveLock());
    juce::ValueTree root { juce::Identifier (stateRootType) };

    std::uint32_t id = 0, colour = 0;
    juce::String label;

    if (processor != nullptr)
    {
        id = processor->getInstanceIdToSave();
        label = processor->getInstanceLabel();
        colour = processor->getInstanceColour() | opaque;
    }

    root.setProperty (instanceIdProperty, static_cast<int> (id), nullptr);
    root.setProperty (instanceLabelProperty, label, nullptr);
    root.setProperty (instanceColourProperty, static_cast<int> (colour), nullptr);

    // The host's latest value of each DAW parameter: the manager takes a host change over only on the
    // message thread, and a host that sets a parameter and saves at once must find the new value.
    std::array<float, numDawParameters> current {};

    for (int index = 0; index < numDawParameters; ++index)
    {
        const auto* parameter = getDawParameter (index);
        current[static_cast<std::size_t> (index)] = parameter != nullptr ? parameter->toPlainValue (parameter->getValue())
                                                                         : getAutomatableValue (index);
    }

    for (int slot = 0; slot < numSnapshots; ++slot)
    {
        juce::ValueTree snapshot { snapshotType };
        snapshot.setProperty (snapNoProperty, slot, nullptr);

        for (int index = 0; index < numDawParameters; ++index)
        {
            // Slot 0, the one a load applies, carries what the parameter holds now, so that a value
            // the user or the host set comes back; the other slots are saved as they are.
            const auto value = slot == 0 ? current[static_cast<std::size_t> (index)]
                                         : snapshots[static_cast<std::size_t> (slot)][static_cast<std::size_t> (index)];

            juce::ValueTree param { paramType };
            const auto* parameter = getDawParameter (index);
            param.setProperty (nameProperty, parameter != nullptr ? parameter->getName (1024) : juce::String(), nullptr);
            param.setProperty (paramIdProperty, index, nullptr);
            param.setProperty (valueProperty, static_cast<double> (value), nullptr);
            snapshot.appendChild (param, nullptr);
        }

        root.appendChild (snapshot, nullptr);
    }

    auto settings = juce::QsNaSettingsTree::make (*this, isPersistedNaId, getNaName);

    // A routing that a recall still waits to bring back is this instance's routing: a save before
    // its node runs (a project opened and saved at once) keeps it.
    for (const auto& [id, entry] : recalledEntries)
        settings.getChildWithProperty (paramIdProperty, id).setProperty (valueProperty, entry, nullptr);

    root.appendChild (settings, nullptr);
    return root;
}

//==============================================================================
juce::ValueTree Dwis_ParamsManager::readState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    auto root = juce::QsValueTreeReader::read (data, static_cast<std::size_t> (sizeInBytes));

    // Bytes without a tree, and a tree of another plug-in or product, are no state of this plug-in.
    if (! root.isValid() || root.getType().toString() != stateRootType)
        return {};

    return root;
}

void Dwis_ParamsManager::readSnapshot (const juce::ValueTree& snapshot, const std::function<void (int, int, float)>& take) const
{
    const auto slot = Reader::intFrom (snapshot[snapNoProperty]);

    if (! slot.has_value() || *slot < 0 || *slot >= numSnapshots)
        return;

    for (int i = 0; i < snapshot.getNumChildren(); ++i)
    {
        const auto param = snapshot.getChild (i);
        const auto value = snapshotValueFrom (param[valueProperty], i == 0 ? 1.0 : 0.0);

        if (param.getType() != paramType)
            continue;

        // The parameter is found by its name; its index in the state is not used.
        for (int index = 0; index < numDawParameters; ++index)
        {
            const auto* parameter = getDawParameter (index);

            if (parameter == nullptr || Reader::textFrom (param[nameProperty]) != parameter->getName (1024))
                continue;

            take (*slot, index, parameter->getRange().snapToLegalValue (static_cast<float> (juce::jlimit (-1.0e6, 1.0e6, value))));
        }
    }
}

void Dwis_ParamsManager::announceWaitingState (const juce::ValueTree& root)
{
    waitingStates.fetch_add (1, std::memory_order_acq_rel);
    restoreQuietOnce.store (false);
    restoringState.store (true, std::memory_order_release);

    // The host reads its parameters back as soon as it set the state: they hold the values the
    // state applies, as if the host had set them. The message thread takes them over as it takes
    // every host change over.
    for (const auto& child : root)
    {
        if (child.getType() != snapshotType)
            continue;

        readSnapshot (child, [this] (int slot, int index, float value)
                      {
                          if (auto* parameter = getDawParameter (index); parameter != nullptr && slot == 0)
                              parameter->setValue (parameter->toNormalisedValue (value));
                      });
    }
}

void Dwis_ParamsManager::applyWaitingState (const juce::ValueTree& root)
{
    applyState (root, DawValues::alreadyWithHost);
    waitingStates.fetch_sub (1, std::memory_order_acq_rel);
}

void Dwis_ParamsManager::applyState (const juce::ValueTree& root)
{
    applyState (root, DawValues::apply);
}

void Dwis_ParamsManager::applyState (const juce::ValueTree& root, DawValues dawValues)
{
    restoreQuietOnce.store (false);
    restoringState.store (true, std::memory_order_release);

    if (processor != nullptr)
    {
        // The routing this state holds replaces whatever an earlier state still waits to bring back,
        // and a new instance's own routing that has not run yet.
        processor->dropPendingRouting();

        // States of earlier builds carry no identity: what they lack (or hold as no text) stays as it is.
        std::optional<juce::String> label;

        if (root[instanceLabelProperty].isString())
            label = root[instanceLabelProperty].toString();

        processor->restoreInstanceIdentity (Reader::bitsOf (root, instanceIdProperty), label,
                                            Reader::bitsOf (root, instanceColourProperty));
    }

    // Machine-wide values come from the settings file while there is one.
    const Reader reader (readerTable ([this] (int id) { return isPersistedNaId (id) && ! (isGlobalNaId (id) && settingsFile != nullptr); }));

    // The settings are handed on in the order the state holds them, once all of them are read: some
    // are only sound together with others.
    struct LoadedSetting
    {
        int id;
        juce::var value;
        bool reset; // back to the default instead of loaded
    };

    std::vector<LoadedSetting> settings;

    // The current and shown types as saved: a value that is no screen type gives way to its partner,
    // which the checked value (the id's default) would hide.
    std::unordered_map<int, juce::var> savedTypes;

    for (const auto& child : root)
    {
        if (child.getType() == snapshotType)
        {
            readSnapshot (child, [this] (int slot, int index, float value)
                          {
                              const juce::ScopedLock guard (getSaveLock());
                              snapshots[static_cast<std::size_t> (slot)][static_cast<std::size_t> (index)] = value;
                          });
        }
        else if (child.getType() == settingsType)
        {
            reader.readSettings (child,
                                 [&settings] (int id) { settings.push_back ({ id, getNaDefault (id), true }); },
                                 [&settings] (int id, const juce::var& value) { settings.push_back ({ id, value, false }); });

            for (const auto& setting : child)
            {
                const auto id = findNaId (Reader::textFrom (setting[nameProperty]));
                const auto isType = id == DwisNa::screenTypeLeft || id == DwisNa::screenTypeLeft + 1
                                 || id == DwisNa::savedMeterTypeLeft || id == DwisNa::savedMeterTypeRight;

                if (isType && setting.hasProperty (valueProperty))
                    savedTypes[id] = setting[valueProperty];
            }
        }
    }

    std::unordered_map<int, juce::var> loadedById;

    for (const auto& setting : settings)
        if (! setting.reset)
            loadedById[setting.id] = setting.value;

    // The screen settings are only sound together: they are made to agree once all of them are read,
    // and handed on after the others.
    const auto screens = screenSettingsOfLoadedState (loadedById, savedTypes);

    for (const auto& setting : settings)
    {
        if (setting.reset)
        {
            if (auto* barrier = getThreadBarrier (setting.id))
                barrier->setValueFromAnyThread (setting.value);
        }
        else if (screens.count (setting.id) == 0)
        {
            loadSetting (setting.id, setting.value);
        }
    }

    for (const auto& [id, value] : screens)
        if (auto* barrier = getThreadBarrier (id))
            barrier->setValueFromAnyThread (value);

    // Only slot 0 is ever applied.
    for (int index = 0; index < numDawParameters; ++index)
    {
        if (auto* parameter = getDawParameter (index); parameter != nullptr && dawValues == DawValues::alreadyWithHost)
        {
            // Told again from here, the host would hear the values it set as the user's edit (and
            // mark an untouched project as changed).
            parameter->takeOverHostChange();
            continue;
        }

        beginGesture (nullptr, index);
        setAutomatableValue (nullptr, index, snapshots[0][static_cast<std::size_t> (index)]);
        endGesture (nullptr, index);
    }

    startTimer (restoreEndTimer, restoreEndCheckMs);
}

void Dwis_ParamsManager::setRecalledEntry (int naId, const juce::var& entryValue)
{
    if (naId < DwisNa::firstNodeEntry || naId > DwisNa::lastNodeEntry)
        return;

    auto copy = entryValue.clone();
    const juce::ScopedLock guard (getSaveLock());
    recalledEntries[naId] = std::move (copy);
}

void Dwis_ParamsManager::clearRecalledEntry (int naId)
{
    const juce::ScopedLock guard (getSaveLock());
    recalledEntries.erase (naId);
}

void Dwis_ParamsManager::clearRecalledEntries()
{
    const juce::ScopedLock guard (getSaveLock());
    recalledEntries.clear();
}

void Dwis_ParamsManager::loadSetting (int id, const juce::var& value)
{
    if (id >= DwisNa::firstNodeEntry && id <= DwisNa::lastNodeEntry)
    {
        const auto entry = juce::NodeEntry::fromNaValue (value);

        if (entry.isAssigned())
        {
            if (processor != nullptr)
                processor->recallSavedConnection (id, entry);

            return;
        }

        // An entry the state holds unassigned routes nothing once the state is loaded, whatever routed
        // it before (a new instance's own routing, an earlier state): it is emptied at once, which
        // releases the node or the own meter it fed.
        if (! (juce::NodeEntry::fromNaValue (getNaValue (id)) == entry))
            setNaParam (nullptr, id, juce::NodeEntry::toNaValue (entry));

        return;
    }

    if (auto* barrier = getThreadBarrier (id))
        barrier->setValueFromAnyThread (value);
}
