#pragma once

#include <pluginterfaces/base/funknown.h>

#include <atomic>

namespace qs::test
{

/** Reference counting and interface lookup for the host's own objects: `Interfaces` lists the
    interfaces one object answers for, each with its identifier. An object starts with one reference,
    its creator's, and deletes itself when the last one is released. */
template <typename Self, typename... Interfaces>
class HostObject : public Interfaces...
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        *object = nullptr;

        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown_iid))
            *object = static_cast<Steinberg::FUnknown*> (static_cast<typename FirstOf<Interfaces...>::Type*> (this));
        else
            (lookUp<Interfaces> (iid, object) || ...);

        if (*object == nullptr)
            return Steinberg::kNoInterface;

        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --references;

        if (left == 0)
            delete static_cast<Self*> (this);

        return left;
    }

protected:
    virtual ~HostObject() = default;

private:
    template <typename First, typename...>
    struct FirstOf
    {
        using Type = First;
    };

    template <typename Interface>
    bool lookUp (const Steinberg::TUID iid, void** object)
    {
        if (! Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid.toTUID()))
            return false;

        *object = static_cast<Interface*> (this);
        return true;
    }

    std::atomic<Steinberg::uint32> references { 1 };
};

} // namespace qs::test
