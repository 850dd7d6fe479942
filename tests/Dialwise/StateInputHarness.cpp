/*
 * Feeds arbitrary bytes to the plug-in's state and preset loading and returns a text for the first
 * rule that broke, empty when all held. `exerciseFuzzInput` turns an input into raw bytes, a
 * patched state or an edited tree, and `tryStateBlock` or `tryPresetFile` hands it to the
 * processor. `judge` decides separately whether it had to be accepted: if so, `checkAccepted`
 * finishes the load and checks the values, else the saved state must equal `current`. One
 * processor serves all inputs, so an accepted one is the starting point of the next, while `valid`
 * stays the base for patches and edits.
 */
#include "tests/Dialwise/StateInputHarness.h"

#include "framework/state/QsValueTreeReader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qs::test
{

namespace
{

const juce::Identifier settingsType { "SETTINGS" };
const juce::Identifier valueProperty { "VALUE" };

/** Reads decisions from fuzz bytes; past the end every read gives 0. */
class ByteSource
{
public:
    ByteSource (const std::uint8_t* d, std::size_t n) noexcept : data (d), size (n) {}

    bool empty() const noexcept { return position >= size; }

    std::uint8_t byte() noexcept { return position < size ? data[position++] : 0; }

    // Lowest byte first: 01 02 and then the end of the input give 0x201, as the missing bytes read
    // as 0.
    std::uint32_t u32() noexcept
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t> (byte()) << (8 * i);
        return v;
    }

    std::uint64_t u64() noexcept { return static_cast<std::uint64_t> (u32()) | (static_cast<std::uint64_t> (u32()) << 32); }

    // Gives 0 to n - 1 and takes four bytes however small n is; an n of 0 or less gives 0 and
    // takes none.
    int below (int n) noexcept { return n <= 0 ? 0 : static_cast<int> (u32() % static_cast<std::uint32_t> (n)); }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

juce::String textFrom (ByteSource& source)
{
    static const char* const samples[] = { "", "ENGAGE", "Mix Bus", "SCREEN METER TYPE LEFT", "-13", "1e400", "nan",
                                           "\xc3\xa9t\xc3\xa9", "\xf0\x9f\x8e\xb5" };
    // Read as UTF-8 explicitly, since the last two samples hold bytes above ASCII and JUCE takes a
    // plain char pointer as ASCII.
    auto text = juce::String (juce::CharPointer_UTF8 { samples[source.below (9)] });

    for (int i = source.below (4); --i >= 0;)
        text << juce::String::charToString (static_cast<juce::juce_wchar> (0x20 + source.below (0x5f)));

    return text;
}

// The first byte picks the kind. 7 and 8 both fall to the default, which makes binary blocks about
// twice as frequent as another kind, and an exhausted source gives an empty var.
juce::var valueFrom (ByteSource& source, int depth = 0)
{
    switch (source.byte() % 9)
    {
        case 0: return {};
        case 1:
        {
            static const int ints[] = { 0, 1, -1, 4, 13, 14, 17, 18, -13, 255, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max() };
            return source.byte() < 128 ? juce::var (ints[source.below (12)]) : juce::var (static_cast<int> (source.u32()));
        }
        case 2: return juce::var (static_cast<juce::int64> (source.u64()));
        case 3: return juce::var (source.byte() % 2 == 0);
        case 4:
        {
            static const double doubles[] = { 0.0, 0.5, -1.0, 1.0e300, -1.0e300, 3.0e9,
                                              std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity() };
            if (source.byte() < 128)
                return doubles[source.below (9)];

            double d = 0;
            const auto bits = source.u64();
            std::memcpy (&d, &bits, sizeof (d));
            return d;
        }
        case 5: return textFrom (source);
        case 6:
        {
            // Elements nest until depth 3, where an array holds plain ints from -20 to 19, so at
            // most four arrays lie inside each other however long the input is.
            juce::Array<juce::var> array;
            for (int i = source.below (6); --i >= 0;)
                array.add (depth < 3 ? valueFrom (source, depth + 1) : juce::var (source.below (40) - 20));
            return array;
        }
        default:
        {
            // Blocks of the sizes readers look for (48-byte node entries, 9-byte scales) and others.
            static const int sizes[] = { 0, 1, 8, 9, 10, 47, 48, 49, 64 };
            juce::MemoryBlock block (static_cast<std::size_t> (sizes[source.below (9)]));
            // A new MemoryBlock is not cleared, so each byte is written; the same input then gives
            // the same block.
            for (std::size_t i = 0; i < block.getSize(); ++i)
                block[i] = static_cast<char> (source.byte());
            return block;
        }
    }
}

/** Sets a property of a tree. JUCE compares the new value with the old one first, and that
    comparison is undefined for the hostile values the harness writes (two empty blocks pass a null
    pointer to memcmp, a NaN compared with a text becomes an int): the old value goes first. */
void setPropertyOfHarness (juce::ValueTree tree, const juce::Identifier& name, const juce::var& value)
{
    tree.removeProperty (name, nullptr);
    tree.setProperty (name, value, nullptr);
}

/** Edits a valid state tree by the decisions of the source. */
void editTree (juce::ValueTree& root, ByteSource& source)
{
    static const char* const types[] = { "SNAPSHOT", "PARAM", "SETTINGS", "NA_PARAM", "OTHER" };
    static const char* const properties[] = { "VALUE", "NAME", "PARAM_ID", "SNAP_NO", "SHM_INSTANCE_ID",
                                              "THIS_INSTANCE_LABEL", "THIS_INSTANCE_COLOUR" };

    for (int edits = 0; edits < 64 && ! source.empty(); ++edits)
    {
        // Looked up in each round, because an earlier edit may have removed the settings or added
        // a second one; without them the tree is invalid and has no children.
        auto settings = root.getChildWithName (settingsType);

        switch (source.byte() % 8)
        {
            case 0: case 1: case 2:
                if (settings.getNumChildren() > 0)
                    setPropertyOfHarness (settings.getChild (source.below (settings.getNumChildren())), valueProperty, valueFrom (source));
                break;

            case 3:
                if (root.getNumChildren() > 0)
                {
                    auto snapshot = root.getChild (source.below (root.getNumChildren()));
                    if (source.byte() % 2 == 0)
                        setPropertyOfHarness (snapshot, "SNAP_NO", valueFrom (source));
                    else if (snapshot.getNumChildren() > 0)
                        setPropertyOfHarness (snapshot.getChild (0), valueProperty, valueFrom (source));
                }
                break;

            case 4:
                setPropertyOfHarness (root, properties[4 + source.below (3)], valueFrom (source));
                break;

            case 5:
            {
                // Another child somewhere, of a known or unknown type, with a property or two.
                juce::ValueTree child (types[source.below (5)]);
                for (int i = source.below (3); --i >= 0;)
                    setPropertyOfHarness (child, properties[source.below (7)], valueFrom (source));
                auto parent = source.byte() % 2 == 0 ? root : settings;
                if (parent.isValid())
                    parent.addChild (child, source.below (parent.getNumChildren() + 1), nullptr);
                break;
            }

            case 6:
            {
                auto parent = source.byte() % 2 == 0 ? root : settings;
                if (parent.isValid() && parent.getNumChildren() > 0)
                    parent.removeChild (source.below (parent.getNumChildren()), nullptr);
                break;
            }

            default:
                // A setting under another setting's name.
                if (settings.getNumChildren() > 1)
                    settings.getChild (source.below (settings.getNumChildren()))
                        .setProperty ("NAME", Dwis_ParamsManager::getNaName (source.below (520)), nullptr);
                break;
        }
    }
}

/** Whether the bytes hold a tree (by the checked reader's rules) and whether it is a state of
    this plug-in: the root's type is the first text of the stream form. */
struct Verdict
{
    // `ownState` is set only along with `tree`, which leaves three cases: no tree, a foreign tree
    // and a state of the plug-in.
    bool tree = false;
    bool ownState = false;
};

Verdict judge (const void* data, std::size_t size)
{
    Verdict verdict;
    verdict.tree = juce::QsValueTreeReader::isWellFormed (data, size);

    const std::string rootType (Dwis_ParamsManager::stateRootType);
    // The compare takes in the text's ending zero, so a type that merely starts with the expected
    // name does not pass. That needs size() + 1 bytes, and the size test before it keeps the read
    // inside the data.
    verdict.ownState = verdict.tree && size > rootType.size()
                    && std::memcmp (data, rootType.c_str(), rootType.size() + 1) == 0;
    return verdict;
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

} // namespace

//==============================================================================
StateInputHarness::StateInputHarness()
    : processor (std::make_unique<QuietProcessor>()),
      presetFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("qs-state-input-" + juce::Uuid().toDashedString()))
{
    presetFolder.createDirectory();

    Dwis_PluginInstance::PresetDialogs dialogs;
    // Alerts are counted rather than shown; `tryPresetFile` compares the count before and after a
    // load.
    dialogs.showAlert = [this] (const juce::String&, const juce::String&) { ++alerts; };
    processor->setPresetDialogs (dialogs);

    // A varied starting state: screens, lists, labels, a node entry, snapshots, ENGAGE off.
    auto& manager = processor->getDwisParamsManager();
    manager.addScreenMeterType (0, 6);
    manager.addScreenMeterType (1, 14);
    manager.setNaParam (nullptr, 486, 2);
    manager.setNaParam (nullptr, 18, 70);
    manager.setNaParam (nullptr, 9, "Start");
    manager.setNaParam (nullptr, 330, "Vocals");

    juce::NodeEntry entry;
    entry.instanceId = processor->getOwnInstanceId();
    entry.setName ("Dialwise");
    manager.setNaParam (nullptr, 416, juce::NodeEntry::toNaValue (entry));
    manager.setAutomatableValue (nullptr, Dwis_ParamsManager::engageIndex, 0.0f);

    const auto start = savedState();
    auto tree = juce::ValueTree::readFromData (start.getData(), start.getSize());
    // Sets every third slot, from 0 on, to the value 0. Slot numbers serve as child indices here,
    // so the snapshots have to be the root's first children, in slot order.
    for (int slot = 0; slot < Dwis_ParamsManager::numSnapshots; slot += 3)
        tree.getChild (slot).getChild (0).setProperty (valueProperty, 0.0, nullptr);

    valid = bytesOf (tree);
    // `current` has to hold the state before the load, as a rejection is compared with it. An
    // accepted load replaces it with what the processor saves afterwards, and that form becomes
    // `valid`.
    current = savedState();
    tryStateBlock (valid.getData(), valid.getSize());
    valid = current;
}

StateInputHarness::~StateInputHarness()
{
    processor.reset();
    presetFolder.deleteRecursively();
}

juce::MemoryBlock StateInputHarness::savedState()
{
    juce::MemoryBlock bytes;
    processor->getStateInformation (bytes);
    return bytes;
}

// Runs the waiting updates on the calling thread and returns whether there was one. After a
// rejection, `tryStateBlock` and `tryPresetFile` take true as proof that values slipped through.
// An id may have no barrier.
bool StateInputHarness::applyPendingValues()
{
    // What the message thread would do with the barriers' updates, without waiting for it.
    auto& manager = processor->getDwisParamsManager();
    bool applied = false;

    for (int id = 0; id < Dwis_ParamsManager::numNaParams; ++id)
    {
        if (auto* barrier = manager.getThreadBarrier (id); barrier != nullptr && barrier->isUpdatePending())
        {
            barrier->handleUpdateNowIfNeeded();
            applied = true;
        }
    }

    return applied;
}

// Returns false if the load is still running after four rounds, which `checkAccepted` reports;
// with no load running it does nothing and returns true.
bool StateInputHarness::finishLoad()
{
    auto& manager = processor->getDwisParamsManager();

    // The barriers' updates, then the timer that ends the load; a few rounds, as the updates of
    // one round may set off more.
    for (int round = 0; round < 4 && manager.isRestoringState(); ++round)
    {
        applyPendingValues();
        processor->manualTime().delayedCalls.advance (0); // the calls posted for now (a recall's end), not later ones
        manager.timerCallback (Dwis_ParamsManager::restoreEndTimer);
    }

    return ! manager.isRestoringState();
}

void StateInputHarness::drainMessagesNowAndThen()
{
    // The updates applied early still have their messages queued; the queue is emptied every so
    // often rather than after every input, as a dispatch that finds nothing waits a millisecond.
    if (++inputs % 8 == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

// The load is finished before anything is checked, since the values it hands over reach the
// parameters only with the barriers' updates.
std::string StateInputHarness::checkAccepted()
{
    if (! finishLoad())
        return "an accepted state's load never ends";

    auto& manager = processor->getDwisParamsManager();

    for (int id = 0; id < Dwis_ParamsManager::numNaParams; ++id)
        if (Dwis_ParamsManager::isPersistedNaId (id) && ! Dwis_ParamsManager::isValueOfItsKind (id, manager.getNaValue (id)))
            return "persisted id " + std::to_string (id) + " holds a value of another kind";

    for (int slot = 0; slot < Dwis_ParamsManager::numSnapshots; ++slot)
    {
        const auto v = manager.getSnapshotValue (slot);
        // Written as a negated range so that NaN fails as well: both comparisons are false for it,
        // while v < 0 || v > 1 would let it pass.
        if (! (v >= 0.0f && v <= 1.0f))
            return "snapshot " + std::to_string (slot) + " outside the parameter's range";
    }

    if (! (manager.getAutomatableValue (0) >= 0.0f && manager.getAutomatableValue (0) <= 1.0f))
        return "ENGAGE outside its range";

    // What is saved now loads again to itself.
    const auto saved = savedState();
    // Calls the processor directly, as `tryStateBlock` would come back here and never end.
    processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    if (! finishLoad())
        return "the saved state's load never ends";

    if (savedState() != saved)
        return "the saved state does not load back to itself";

    current = saved;
    return {};
}

std::string StateInputHarness::tryStateBlock (const void* data, std::size_t size)
{
    drainMessagesNowAndThen();

    processor->setStateInformation (data, static_cast<int> (std::min<std::size_t> (size, std::numeric_limits<int>::max())));

    if (judge (data, size).ownState)
        return checkAccepted();

    if (processor->getDwisParamsManager().isRestoringState())
        return "a rejected state left a load pending";

    // A waiting update could change the state after the comparison below, so it is looked for
    // first.
    if (applyPendingValues())
        return "a rejected state handed values to the message thread";

    if (savedState() != current)
        return "a rejected state changed the saved state";

    return {};
}

std::string StateInputHarness::tryPresetFile (const void* data, std::size_t size)
{
    drainMessagesNowAndThen();
    const auto file = presetFolder.getChildFile ("input.qsrp");
    // A FileOutputStream on an existing file appends to it, so the last input has to go first.
    file.deleteFile();

    {
        // The block closes the stream, which flushes the bytes to the file before it is loaded.
        juce::FileOutputStream stream (file);
        if (! stream.openedOk() || (size > 0 && ! stream.write (data, size)))
            return "the preset file could not be written for the test";
    }

    const auto alertsBefore = alerts;
    const auto verdict = judge (data, size);
    const auto accepted = verdict.ownState;
    const auto foreign = verdict.tree && ! verdict.ownState;

    processor->loadPresetFile (file);

    // Only a well-formed tree of another root type may raise an alert, and it must; for an own
    // state or bytes that are no tree the count has to stay the same.
    if ((alerts != alertsBefore) != foreign)
        return foreign ? "a value tree of another kind raised no alert" : "an alert for a file that is no value tree";

    if (accepted)
        return checkAccepted();

    if (processor->getDwisParamsManager().isRestoringState() || applyPendingValues() || savedState() != current)
        return "a rejected preset changed the state";

    return {};
}

std::string StateInputHarness::exerciseFuzzInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return tryStateBlock (data, 0);

    // The first byte is the mode and the rest its payload: 6 % 4 = 2 means patches over `valid`.
    const auto mode = data[0] % 4;
    ByteSource source (data + 1, size - 1);

    switch (mode)
    {
        case 0: return tryStateBlock (data + 1, size - 1);
        case 1: return tryPresetFile (data + 1, size - 1);

        case 2:
        {
            // Patches of bytes over a valid state, and perhaps a cut.
            std::vector<std::uint8_t> bytes (static_cast<const std::uint8_t*> (valid.getData()),
                                             static_cast<const std::uint8_t*> (valid.getData()) + valid.getSize());
            // Taken before the patches, which may use up the input. Bit 0 asks for a cut and bit 1
            // for the preset route, so 3 does both.
            const auto flags = source.byte();

            for (int patch = 0; patch < 16 && ! source.empty(); ++patch)
            {
                const auto offset = static_cast<std::size_t> (source.u32() % bytes.size());
                // Writes 1 to 8 bytes from the back to the front; the modulo wraps a run at the
                // end of the state round to its start.
                for (int n = 1 + source.below (8); --n >= 0 && ! source.empty();)
                    bytes[(offset + static_cast<std::size_t> (n)) % bytes.size()] = source.byte();
            }

            // The new length is 0 to size - 1, so a cut takes at least one byte; with the input
            // used up it is 0 and leaves nothing.
            if ((flags & 1) != 0)
                bytes.resize (static_cast<std::size_t> (source.u32()) % bytes.size());

            return (flags & 2) != 0 ? tryPresetFile (bytes.data(), bytes.size()) : tryStateBlock (bytes.data(), bytes.size());
        }

        default:
        {
            // Read anew from `valid` for each input, so edits do not pile up. They work on the
            // tree and not on its bytes, and so change values and structure rather than the stream
            // form.
            auto tree = juce::ValueTree::readFromData (valid.getData(), valid.getSize());
            editTree (tree, source);
            const auto bytes = bytesOf (tree);
            return tryStateBlock (bytes.getData(), bytes.getSize());
        }
    }
}

} // namespace qs::test
