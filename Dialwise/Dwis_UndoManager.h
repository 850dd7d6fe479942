#pragma once

#include "framework/params/QsParamsManager.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** The undo history of the main plug-in's DAW parameters (one: "ENGAGE").

    Each entry holds the values of all DAW parameters. A gesture that starts more than 500 ms after
    the previous gesture event (start or end) opens a new entry; gestures closer together write into
    the same entry and undo together. At most 33 entries are kept. Whether undo and redo are possible
    is published in NA 3 "CAN UNDO" and NA 4 "CAN REDO" at every gesture event and every move.

    The entry at the position always holds the current values: changes outside gestures (host
    automation) go into it too. The gestures that undo and redo open themselves are not recorded.

    Message thread: it hears the manager's DAW parameter events there, and the commands "undo" and
    "redo" arrive there. */
class Dwis_UndoManager : public juce::QsParamsManager::AutomatableParamListener
{
public:
    /** A millisecond counter that wraps at 2^32 (JUCE's approximate millisecond counter by default). */
    using Clock = std::function<juce::uint32()>;

    static constexpr juce::uint32 mergeTimeMs = 500;
    static constexpr int maxEntries = 33;

    /** NA ids it publishes to. */
    static constexpr int canUndoId = 3;
    static constexpr int canRedoId = 4;

    /** manager: the owning parameter manager, whose DAW parameters are recorded and whose NA 3 and 4
        are set. The history starts with one empty entry; the manager fills it with the parameters'
        defaults through valueChanged when it registers them. */
    explicit Dwis_UndoManager (juce::QsParamsManager& manager, Clock clock = {});

    /** Replaces the clock (tests inject one); the last gesture event counts as now on the new clock. */
    void setClock (Clock clock);

    void valueChanged (int index, float value) override;
    void gestureChanged (int index, bool starting) override;

    /** Moves one entry back and applies it; nothing at the first entry. */
    void undo();

    /** Moves one entry forward and applies it; nothing at the last entry. */
    void redo();

    /** Deletes every entry. */
    void clearUndoHistory();

    int getNumEntries() const noexcept { return static_cast<int> (history.size()); }
    int getPosition() const noexcept { return position; }

    /** Value of DAW parameter `index` in entry `entry`; 0 outside. */
    float getEntryValue (int entry, int index) const noexcept;

private:
    using Entry = std::vector<float>;

    juce::uint32 now() const;
    void applyEntry();
    void publish();

    juce::QsParamsManager& manager;
    Clock clock;
    int gestureDepth = 0;
    bool applying = false;
    int position = 0;
    juce::uint32 lastEventTime = 0;
    std::vector<Entry> history;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_UndoManager)
};
