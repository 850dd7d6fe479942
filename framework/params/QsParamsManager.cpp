/*
 * Stores a plug-in's parameter values and spreads changes to the listeners registered for them. A
 * set call stores the new value first, then walks the record's listener list and leaves out the
 * source, so a change is not sent back to where it came from. NA values are deep-copied and
 * swapped under saveLock because a save may copy them on another thread; automatable values are
 * plain floats handled without that lock. Ids and indexes are positions in the record arrays,
 * which is why records are only appended.
 */
#include "framework/params/QsParamsManager.h"

#include "framework/params/QsDawParameter.h"

#include <cmath>
#include <limits>

namespace juce
{

//==============================================================================
void QsParamsManager::NaParamRecord::notifyListeners (NonAutomatableParamListener* source, int id)
{
    // `value` is read at every call, so a listener that sets the id again changes what the later
    // listeners receive.
    listeners.forEach ([&] (NonAutomatableParamListener& listener)
    {
        // paramChanged takes its var by value, so a nested set of the same id replaces the
        // record's value without touching the copy the running listener holds.
        if (&listener != source)
            listener.paramChanged (id, value);
    });
}

//==============================================================================
QsParamsManager::AutomatableParameter::AutomatableParameter (QsParamsManager& owningManager,
                                                             int parameterIndex,
                                                             std::unique_ptr<QsDawParameter> dawParameter)
    : parameter (dawParameter.get()),
      ownedUntilReleased (std::move (dawParameter)),
      manager (owningManager),
      index (parameterIndex),
      value (parameter->toPlainValue (parameter->getDefaultValue()))
{
    // Being a listener of its own record is how the parameter hears changes made here. The
    // initialisers above run in the header's declaration order: the raw pointer is taken before
    // the unique_ptr is moved from, and value is then read through it.
    listeners.add (parameter);
}

// Defined here because the header only forward-declares QsDawParameter, and the unique_ptr member
// needs the complete type to delete it.
QsParamsManager::AutomatableParameter::~AutomatableParameter() = default;

//==============================================================================
QsParamsManager::QsParamsManager (QsPluginInstance* ownerProcessor) noexcept
    : owner (ownerProcessor)
{
}

QsParamsManager::~QsParamsManager()
{
    // The host processor deletes the parameters it took only after this manager is gone: cut their
    // way back here first.
    for (auto* record : automatableRecords)
    {
        if (record->parameter != nullptr)
        {
            // Needed whether or not the parameter was released: a released one lives on in the
            // processor, an unreleased one is deleted with its record below.
            record->parameter->detachFromManager();
            record->listeners.remove (record->parameter);
            record->parameter = nullptr;
        }
    }

    naRecords.clear();
    automatableRecords.clear();
}

//==============================================================================
int QsParamsManager::addNaParam (const juce::var& defaultValue)
{
    auto* record = naRecords.add (new NaParamRecord());
    // A plain var copy would share an array's elements with the caller; the clone keeps later
    // changes there out of the store.
    record->value = defaultValue.clone();
    return naRecords.size() - 1;
}

juce::var QsParamsManager::getNaValue (int id) const
{
    if (! isPositiveAndBelow (id, naRecords.size()))
        return juce::var (-1);

    return naRecords.getUnchecked (id)->value.clone();
}

std::vector<std::pair<int, juce::var>> QsParamsManager::copyNaValues (const std::function<bool (int)>& isWanted) const
{
    std::vector<std::pair<int, juce::var>> values;
    // Held across the whole loop, not per id: if id 3 and then id 5 are set, the copy can never
    // pair the old 3 with the new 5. isWanted runs under the lock too, so it must be quick.
    const juce::ScopedLock guard (saveLock);

    for (int id = 0; id < naRecords.size(); ++id)
        if (isWanted (id))
            values.emplace_back (id, naRecords.getUnchecked (id)->value.clone());

    return values;
}

int QsParamsManager::naValueAsInt (const juce::var& value) noexcept
{
    const auto d = static_cast<double> (value);

    // A NaN would pass through jlimit unchanged, and casting it to int is undefined.
    if (std::isnan (d))
        return 0;

    // For 2.5 this gives 3; the tie step below then halves to 1.25, rounds to 1 and doubles to 2.
    // For 3.5 it goes 1.75, 2, 4. Half of a tie ends in .25 or .75, so the second rounding never
    // meets a tie itself.
    auto rounded = std::round (d);

    // std::round takes halves away from zero; a half goes to the even neighbour instead.
    if (std::abs (d - std::trunc (d)) == 0.5)
        rounded = 2.0 * std::round (d * 0.5);

    constexpr auto lowest = static_cast<double> (std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<double> (std::numeric_limits<int>::max());
    // Limited before the cast, since converting an out-of-range double to int is undefined; 1e12
    // becomes 2147483647.
    return static_cast<int> (juce::jlimit (lowest, highest, rounded));
}

void QsParamsManager::setNaParam (NonAutomatableParamListener* source, int id, const juce::var& value)
{
    if (! isPositiveAndBelow (id, naRecords.size()))
        return;

    auto& record = *naRecords.getUnchecked (id);

    // Copied before and released after the lock: a save waits only for the swap.
    auto replaced = value.clone();

    {
        const juce::ScopedLock guard (saveLock);
        record.value.swapWith (replaced);
    }

    replaced = juce::var();
    // Runs after the lock is released, so slow listeners don't hold up a save. If the first
    // listener answers 1 by setting 2 with itself as source, the second hears 2 from the nested
    // walk and 2 again from this one.
    record.notifyListeners (source, id);
}

void QsParamsManager::addNaListener (NonAutomatableParamListener* listener, int id, bool skipInitialCall)
{
    if (listener == nullptr || ! isPositiveAndBelow (id, naRecords.size()))
        return;

    auto& record = *naRecords.getUnchecked (id);
    // Added before the initial call, so a listener that unregisters itself inside paramChanged
    // stays removed.
    record.listeners.add (listener);

    if (! skipInitialCall)
        listener->paramChanged (id, record.value);
}

void QsParamsManager::removeNaListener (NonAutomatableParamListener* listener, int id)
{
    if (isPositiveAndBelow (id, naRecords.size()))
        naRecords.getUnchecked (id)->listeners.remove (listener);
}

//==============================================================================
void QsParamsManager::addAutomatableParameter (std::unique_ptr<QsDawParameter> parameter)
{
    if (parameter == nullptr)
        return;

    // Taken before the add, so it equals the slot the new record gets.
    const auto index = automatableRecords.size();
    automatableRecords.add (new AutomatableParameter (*this, index, std::move (parameter)));
}

float QsParamsManager::getAutomatableValue (int index) const noexcept
{
    if (! isPositiveAndBelow (index, automatableRecords.size()))
        return 0.0f;

    return automatableRecords.getUnchecked (index)->value;
}

QsDawParameter* QsParamsManager::getDawParameter (int index) const noexcept
{
    if (! isPositiveAndBelow (index, automatableRecords.size()))
        return nullptr;

    return automatableRecords.getUnchecked (index)->parameter;
}

std::unique_ptr<QsDawParameter> QsParamsManager::releaseDawParameterToHost (int index)
{
    if (! isPositiveAndBelow (index, automatableRecords.size()))
        return {};

    // Only the ownership moves; the raw pointer stays for getDawParameter and the destructor's
    // detach. A second call finds the unique_ptr empty and returns null.
    return std::move (automatableRecords.getUnchecked (index)->ownedUntilReleased);
}

void QsParamsManager::addAutomatableListener (AutomatableParamListener* listener, int index)
{
    // Unlike addNaListener this makes no initial call; a new listener reads the starting value
    // with getAutomatableValue.
    if (isPositiveAndBelow (index, automatableRecords.size()))
        automatableRecords.getUnchecked (index)->listeners.add (listener);
}

void QsParamsManager::removeAutomatableListener (AutomatableParamListener* listener, int index)
{
    if (isPositiveAndBelow (index, automatableRecords.size()))
        automatableRecords.getUnchecked (index)->listeners.remove (listener);
}

void QsParamsManager::setAutomatableValue (AutomatableParamListener* source, int index, float value)
{
    if (! isPositiveAndBelow (index, automatableRecords.size()))
        return;

    auto& record = *automatableRecords.getUnchecked (index);
    // Stored as given, without clamping or snapping, and before the walk, so a listener calling
    // getAutomatableValue already gets the new value.
    record.value = value;
    record.listeners.forEach ([&] (AutomatableParamListener& listener)
    {
        // When the DAW parameter is the source, as for a change taken over from the host, it is
        // skipped and the host gets no echo.
        listener.forwardValueUnlessSource (source, index, value);
    });
}

void QsParamsManager::beginGesture (AutomatableParamListener* source, int index)
{
    if (! isPositiveAndBelow (index, automatableRecords.size()))
        return;

    auto& record = *automatableRecords.getUnchecked (index);

    // The depth rises before the walk, so a listener that begins the same gesture again from its
    // callback only adds to the count.
    if (record.gestureDepth++ != 0)
        return;

    record.listeners.forEach ([&] (AutomatableParamListener& listener)
    {
        listener.forwardGestureUnlessSource (source, index, true);
    });
}

void QsParamsManager::endGesture (AutomatableParamListener* source, int index)
{
    if (! isPositiveAndBelow (index, automatableRecords.size()))
        return;

    auto& record = *automatableRecords.getUnchecked (index);

    // An end without an open gesture would leave the depth negative and swallow the next start.
    if (record.gestureDepth == 0)
        return;

    // With two overlapping gestures the depth goes from 2 to 1 silently, and only the step from 1
    // to 0 reports the end. The source skipped is the one passed to this last call, whoever began
    // the gesture.
    if (--record.gestureDepth != 0)
        return;

    record.listeners.forEach ([&] (AutomatableParamListener& listener)
    {
        listener.forwardGestureUnlessSource (source, index, false);
    });
}

} // namespace juce
