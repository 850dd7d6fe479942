#include "Dialwise/hid/HidManagerHolder.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace
{

// The holder is reached through this pointer; it is published and cleared under the lock.
std::atomic<HidManagerHolder*> globalHolder { nullptr };

// Guards the holder's creation and deletion, its count, the factory and the creation flag. JUCE's
// critical section is re-entrant, which is what lets the creation flag see a nested access.
juce::CriticalSection& globalLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Set while the holder or its manager is being built; under the lock.
bool creationUnderWay = false;

// Under the lock.
HidManagerHolder::ManagerFactory& managerFactory()
{
    static HidManagerHolder::ManagerFactory factory;
    return factory;
}

struct CreationScope
{
    CreationScope() noexcept { creationUnderWay = true; }
    ~CreationScope() { creationUnderWay = false; }
};

} // namespace

void HidManagerHolder::setManagerFactory (ManagerFactory factory)
{
    const juce::ScopedLock sl (globalLock());
    managerFactory() = std::move (factory);
}

HidManagerHolder* HidManagerHolder::obtainLocked()
{
    if (creationUnderWay)
        return nullptr;

    auto* holder = globalHolder.load (std::memory_order_acquire);
    const auto factory = managerFactory(); // a copy: the factory may replace itself

    if (holder != nullptr && (holder->manager != nullptr || factory == nullptr))
        return holder;

    const CreationScope creating;
    std::unique_ptr<HidManagerHolder> created;

    if (holder == nullptr)
    {
        created.reset (new HidManagerHolder());
        holder = created.get();
    }

    if (factory != nullptr)
        holder->manager = factory();

    if (created != nullptr)
        globalHolder.exchange (created.release(), std::memory_order_acq_rel);

    return holder;
}

Dwis_HidManager* HidManagerHolder::getManager()
{
    const juce::ScopedLock sl (globalLock());
    auto* holder = obtainLocked();
    return holder != nullptr ? holder->manager.get() : nullptr;
}

bool HidManagerHolder::addProcessorReference()
{
    const juce::ScopedLock sl (globalLock());
    auto* holder = obtainLocked();

    if (holder == nullptr)
        return false;

    ++holder->processorCount;
    return true;
}

void HidManagerHolder::releaseProcessorReference()
{
    const juce::ScopedLock sl (globalLock());
    auto* holder = globalHolder.load (std::memory_order_acquire);

    // Every counted processor keeps the holder alive, so it exists here; guard anyway.
    jassert (holder != nullptr && holder->processorCount > 0);

    if (holder == nullptr || --holder->processorCount > 0)
        return;

    auto* expected = holder;

    if (globalHolder.compare_exchange_strong (expected, nullptr, std::memory_order_acq_rel))
        delete holder; // with it the manager, which closes every unit
}

bool HidManagerHolder::exists()
{
    return globalHolder.load (std::memory_order_acquire) != nullptr;
}

int HidManagerHolder::getProcessorCount()
{
    const juce::ScopedLock sl (globalLock());
    const auto* holder = globalHolder.load (std::memory_order_acquire);
    return holder != nullptr ? holder->processorCount : 0;
}
