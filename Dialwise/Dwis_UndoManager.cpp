/*
 * Records parameter values as a list of snapshots and replays one of them on undo or redo. Value
 * changes overwrite the snapshot at the current position, while a gesture start decides whether
 * that snapshot is first copied into a new one. A replay goes through the manager as gestures of
 * its own, and a flag keeps these from opening further snapshots.
 */
#include "Dialwise/Dwis_UndoManager.h"

#include <cmath>

Dwis_UndoManager::Dwis_UndoManager (juce::QsParamsManager& owningManager, Clock millisecondClock)
    : manager (owningManager),
      clock (std::move (millisecondClock)),
      history (1)
{
    lastEventTime = now();
}

void Dwis_UndoManager::setClock (Clock millisecondClock)
{
    clock = std::move (millisecondClock);
    lastEventTime = now();
}

juce::uint32 Dwis_UndoManager::now() const
{
    return clock != nullptr ? clock() : juce::Time::getApproximateMillisecondCounter();
}

float Dwis_UndoManager::getEntryValue (int entry, int index) const noexcept
{
    if (entry < 0 || entry >= getNumEntries() || index < 0)
        return 0.0f;

    const auto& values = history[static_cast<std::size_t> (entry)];
    return static_cast<std::size_t> (index) < values.size() ? values[static_cast<std::size_t> (index)] : 0.0f;
}

void Dwis_UndoManager::valueChanged (int index, float value)
{
    if (index < 0 || history.empty())
        return;

    auto& entry = history[static_cast<std::size_t> (position)];

    // Entries grow on demand, so a parameter not yet reported reads as 0.
    if (entry.size() <= static_cast<std::size_t> (index))
        entry.resize (static_cast<std::size_t> (index) + 1, 0.0f);

    entry[static_cast<std::size_t> (index)] = value;
}

void Dwis_UndoManager::gestureChanged (int, bool starting)
{
    if (applying)
        return;

    // With the last event at 0xFFFFFF00 and now at 0x00000100 the difference is 512 ms, enough for
    // a new entry.
    const auto time = now();

    // Unsigned difference: right across the counter's wrap.
    if (gestureDepth == 0 && time - lastEventTime > mergeTimeMs && ! history.empty())
    {
        // Entries ahead of the position are dropped, which ends redo: with 5 entries at position
        // 2, 3 stay and the copy becomes entry 3.
        history.resize (static_cast<std::size_t> (position) + 1);
        auto copy = history.back();
        history.push_back (std::move (copy));
        ++position;

        if (getNumEntries() > maxEntries)
        {
            history.erase (history.begin());
            --position;
        }
    }

    lastEventTime = time;
    // With balanced events, nested starts and ends find a depth above zero, so only an outermost
    // start can open an entry.
    gestureDepth += starting ? 1 : -1;
    publish();
}

void Dwis_UndoManager::undo()
{
    if (position > 0)
    {
        applying = true;
        --position;
        applyEntry();
    }
}

void Dwis_UndoManager::redo()
{
    if (position + 1 < getNumEntries())
    {
        ++position;
        applying = true;
        applyEntry();
    }
}

void Dwis_UndoManager::applyEntry()
{
    for (int index = 0; index < manager.getNumAutomatableParameters(); ++index)
    {
        const auto target = getEntryValue (position, index);
        const auto current = manager.getAutomatableValue (index);

        // Parameters already at the target are skipped and get no gesture.
        if (current != target || std::isnan (current) || std::isnan (target))
        {
            manager.beginGesture (nullptr, index);
            manager.setAutomatableValue (nullptr, index, target);
            manager.endGesture (nullptr, index);
        }
    }

    applying = false;
    publish();
}

void Dwis_UndoManager::clearUndoHistory()
{
    history.clear();
    position = 0;
}

void Dwis_UndoManager::publish()
{
    manager.setNaParam (nullptr, canUndoId, position > 0);
    manager.setNaParam (nullptr, canRedoId, position + 1 < getNumEntries());
}
