#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace juce
{

class QsPluginInstance;
class QsDawParameter;

/** The parameter store of a plug-in: the non-automatable (NA) parameters, each a `juce::var`
    addressed by a small integer id with its own listener list, and the records of the host-automatable
    (DAW) parameters with their listeners and change gestures.

    A derived manager appends its NA records in id order and then its DAW parameters while it is
    constructed; the counts never change afterwards.

    Threads: only the message thread changes the store; `setNaParam` calls the listeners there before
    it returns. Values produced on the audio thread or a device thread reach the store only through a
    `juce::ThreadBarierNonAutomatableParameter`. A host may save from a thread of its own: the save
    copies the values under the save lock (`copyNaValues`), which the message thread holds while it
    replaces a stored value, so that a save never reads a value that is being replaced. The audio
    thread never takes that lock.

    Ownership of the DAW parameters: the manager owns each `juce::QsDawParameter` from
    `addAutomatableParameter` until `QsPluginInstance` takes it with `releaseDawParameterToHost` and
    hands it to JUCE's `AudioProcessor::addParameter`; from then on the processor owns it and the
    manager's record only points at it. The processor owns the manager and deletes it before JUCE
    deletes the parameters, and the manager's destructor detaches every parameter first, so a
    parameter never reaches a deleted manager. */
class QsParamsManager
{
public:
    //==============================================================================
    /** A list of listener pointers in registration order without duplicates, that tolerates
        listeners registering and unregistering while it is being walked: a listener removed during
        a walk is never called afterwards, one added during a walk is called in that walk, and
        removing one never makes the walk skip another. Not thread-safe; its owner guards it. */
    template <typename Listener>
    class ListenerArray
    {
    public:
        /** Appends the listener unless it is null or already in the list; returns whether it was
            appended. */
        bool add (Listener* listener)
        {
            if (listener == nullptr || contains (listener))
                return false;

            items.push_back (listener);
            return true;
        }

        /** Removes every occurrence of the listener. */
        void remove (Listener* listener)
        {
            if (listener == nullptr)
                return;

            // During a walk the slot is only cleared, so that the walk's position stays valid.
            std::replace (items.begin(), items.end(), listener, static_cast<Listener*> (nullptr));

            if (walkDepth == 0)
                compact();
        }

        bool contains (const Listener* listener) const noexcept
        {
            return listener != nullptr && std::find (items.begin(), items.end(), listener) != items.end();
        }

        /** Calls fn (listener&) for every listener in list order. The length is read again before
            every step; walks may nest (a listener may trigger another walk of the same list). */
        template <typename Fn>
        void forEach (Fn&& fn)
        {
            const WalkScope scope { *this };

            for (std::size_t i = 0; i < items.size(); ++i)
                if (auto* listener = items[i])
                    fn (*listener);
        }

    private:
        struct WalkScope
        {
            explicit WalkScope (ListenerArray& a) noexcept : array (a) { ++array.walkDepth; }
            ~WalkScope()
            {
                if (--array.walkDepth == 0)
                    array.compact();
            }

            ListenerArray& array;
        };

        void compact()
        {
            items.erase (std::remove (items.begin(), items.end(), nullptr), items.end());
        }

        std::vector<Listener*> items;
        int walkDepth = 0;
    };

    //==============================================================================
    /** Listens to one or more NA ids. Every listener removes itself (`removeNaListener`) before it is
        destroyed; the store never removes listeners itself. */
    class NonAutomatableParamListener
    {
    public:
        virtual ~NonAutomatableParamListener() = default;

        /** Called on the thread that set the value. The value is this call's own copy, which the
            listener may keep; for an array it shares the elements with the store, so a listener must
            not change an array value in place. */
        virtual void paramChanged (int id, juce::var value) = 0;
    };

    /** One NA parameter: its value and its listeners. Also used for the editor-local parameters of
        `juce::QsPluginEditor`. */
    struct NaParamRecord
    {
        juce::var value;
        ListenerArray<NonAutomatableParamListener> listeners;

        /** Calls paramChanged (id, copy of the value as stored at that moment) on every listener in
            list order but the source; a null source skips nobody. A listener that sets the value
            again changes what the later listeners receive. */
        void notifyListeners (NonAutomatableParamListener* source, int id);
    };

    //==============================================================================
    /** Listens to the DAW parameters of the manager (by index). */
    class AutomatableParamListener
    {
    public:
        virtual ~AutomatableParamListener() = default;

        /** The value of DAW parameter `index` changed; value is in the units of the parameter's range. */
        virtual void valueChanged (int index, float value) = 0;

        /** Calls valueChanged (index, value) unless this listener is the source. */
        void forwardValueUnlessSource (const AutomatableParamListener* source, int index, float value)
        {
            if (source != this)
                valueChanged (index, value);
        }

        /** A change gesture on DAW parameter `index` starts (true) or ends (false). */
        virtual void gestureChanged (int index, bool starting) = 0;

        /** Calls gestureChanged (index, starting) unless this listener is the source. */
        void forwardGestureUnlessSource (const AutomatableParamListener* source, int index, bool starting)
        {
            if (source != this)
                gestureChanged (index, starting);
        }
    };

    /** The manager's record of one DAW parameter. */
    struct AutomatableParameter
    {
        AutomatableParameter (QsParamsManager& owningManager, int parameterIndex,
                              std::unique_ptr<QsDawParameter> dawParameter);
        ~AutomatableParameter();

        /** The DAW parameter this record mirrors; owned by the host processor once released to it,
            null once the manager has detached it. */
        QsDawParameter* parameter = nullptr;

        /** The parameter while the manager still owns it (before `releaseDawParameterToHost`). */
        std::unique_ptr<QsDawParameter> ownedUntilReleased;

        ListenerArray<AutomatableParamListener> listeners;
        QsParamsManager& manager;
        int index = 0;

        /** Current value in the units of the parameter's range (not normalised). */
        float value = 0.0f;

        /** Number of open change gestures; 0 when none is open. */
        int gestureDepth = 0;
    };

    //==============================================================================
    /** owner: the processor that creates the manager (may be null, e.g. in tests); not owned. The
        processor may still be under construction: the pointer is only kept. */
    explicit QsParamsManager (QsPluginInstance* owner) noexcept;

    /** Detaches every DAW parameter (which may outlive the manager inside the host processor), then
        deletes the NA records and then the automatable records. Message thread. */
    virtual ~QsParamsManager();

    QsPluginInstance* getOwner() const noexcept { return owner; }

    //==============================================================================
    // NA parameters. Message thread, except where a method says otherwise.

    /** Number of NA ids (fixed once the derived manager is constructed). Any thread. */
    int getNaCount() const noexcept { return naRecords.size(); }

    /** A deep copy of the stored value; an int var -1 for an id outside 0..count-1. */
    juce::var getNaValue (int id) const;

    /** Deep copies of the values of every id that `isWanted` keeps, ascending, taken as one copy
        under the save lock: the store as it stood at one moment between two of the message thread's
        replacements. Any thread but the audio thread. */
    std::vector<std::pair<int, juce::var>> copyNaValues (const std::function<bool (int)>& isWanted) const;

    /** The lock a save holds while it copies what it saves. The message thread holds it while it
        replaces an NA value, and so does every other message-thread writer of something a save
        copies (an identity, snapshots), only for the assignment itself: nothing calls out while
        holding it, so a thread that holds it never waits for another lock but short ones of the
        saved objects. Reentrant. Never the audio thread. */
    juce::CriticalSection& getSaveLock() const noexcept { return saveLock; }

    /** The value's double conversion rounded to the nearest integer, halves to the even neighbour
        (2.5 gives 2, 3.5 gives 4, -1.5 gives -2). A string converts by its numeric text, void gives 0;
        NaN gives 0 and values beyond the int range saturate. Any thread. */
    static int naValueAsInt (const juce::var& value) noexcept;

    /** Stores a deep copy of value without comparing it with the old one (the replacement under the
        save lock), then notifies every listener of the id except the source (see
        `NaParamRecord::notifyListeners`). An id outside the table is ignored. Derived managers
        override this to add their own rules. */
    virtual void setNaParam (NonAutomatableParamListener* source, int id, const juce::var& value);

    /** Appends the listener to the id's list unless it is already there; then, unless
        skipInitialCall, calls it once with the current value (also when it was registered already).
        An id outside the table or a null listener is ignored. */
    void addNaListener (NonAutomatableParamListener* listener, int id, bool skipInitialCall);

    /** Removes every occurrence of the listener from the id's list; an id outside is ignored. */
    void removeNaListener (NonAutomatableParamListener* listener, int id);

    //==============================================================================
    // DAW parameters. Message thread.

    int getNumAutomatableParameters() const noexcept { return automatableRecords.size(); }

    /** The current value of DAW parameter `index` in its range's units; 0.0 outside. */
    float getAutomatableValue (int index) const noexcept;

    /** The DAW parameter of `index`; null outside or once detached. Valid while the manager lives. */
    QsDawParameter* getDawParameter (int index) const noexcept;

    /** Appends the listener to the record's list unless present; an index outside is ignored. */
    void addAutomatableListener (AutomatableParamListener* listener, int index);

    /** Removes every occurrence of the listener; an index outside is ignored. */
    void removeAutomatableListener (AutomatableParamListener* listener, int index);

    /** Stores the value and forwards it to every listener of the record but the source, in list
        order. An index outside is ignored. */
    virtual void setAutomatableValue (AutomatableParamListener* source, int index, float value);

    /** Opens a change gesture; the listeners (but the source) hear the start only when no gesture was
        open. An index outside is ignored. */
    virtual void beginGesture (AutomatableParamListener* source, int index);

    /** Closes a change gesture; the listeners (but the source) hear the end only when the last open
        gesture closes. An index outside, or one without an open gesture, is ignored. */
    virtual void endGesture (AutomatableParamListener* source, int index);

    /** Hands the ownership of DAW parameter `index` to the caller: `QsPluginInstance` calls it once
        per index, in index order, and passes the parameter to `AudioProcessor::addParameter`. The
        record keeps pointing at the parameter. Null when the index is outside or the parameter was
        released already. Message thread. */
    std::unique_ptr<QsDawParameter> releaseDawParameterToHost (int index);

protected:
    /** Appends an NA record holding a copy of the default and no listeners; returns the new id (the
        previous count). Only while a derived manager is constructed. */
    int addNaParam (const juce::var& defaultValue);

    /** Appends the record of a DAW parameter; its index is the previous count (the parameter must have
        been built with that index). The parameter becomes the record's first listener and the record's
        value its default. Null is ignored. Only while a derived manager is constructed. */
    void addAutomatableParameter (std::unique_ptr<QsDawParameter> parameter);

private:
    QsPluginInstance* const owner;
    juce::OwnedArray<AutomatableParameter> automatableRecords;

    // The records are built in the constructor; their values are replaced on the message thread under
    // saveLock and read there without it, and on other threads under it (copyNaValues).
    juce::OwnedArray<NaParamRecord> naRecords;
    mutable juce::CriticalSection saveLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsParamsManager)
};

} // namespace juce
