#pragma once

#include <pluginterfaces/base/funknown.h>

#include <atomic>

namespace vst3host
{
/** COM plumbing for objects that the host hands to a plug-in (host
    application, streams, parameter queues, component handler).

    The host owns these objects as ordinary C++ members; the reference count
    only tracks the plug-in's references and never deletes. That lets a test
    check that a plug-in gave back every reference it took. */
template <typename... Interfaces>
class HostObject : public Interfaces...
{
public:
    HostObject() = default;
    HostObject (const HostObject&) = delete;
    HostObject& operator= (const HostObject&) = delete;
    virtual ~HostObject() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requested, void** obj) override
    {
        if (obj == nullptr)
            return Steinberg::kInvalidArgument;

        *obj = nullptr;

        if (Steinberg::FUnknownPrivate::iidEqual (requested, Steinberg::FUnknown::iid.toTUID()))
            *obj = static_cast<Steinberg::FUnknown*> (static_cast<First<Interfaces...>*> (this));
        else
            (void) (tryInterface<Interfaces> (requested, obj) || ...);

        if (*obj == nullptr)
            return Steinberg::kNoInterface;

        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    /** References the plug-in holds right now. */
    Steinberg::uint32 referenceCount() const noexcept { return references.load(); }

private:
    template <typename T, typename...>
    struct FirstOf
    {
        using Type = T;
    };

    template <typename... Ts>
    using First = typename FirstOf<Ts...>::Type;

    template <typename Interface>
    bool tryInterface (const Steinberg::TUID requested, void** obj)
    {
        if (! Steinberg::FUnknownPrivate::iidEqual (requested, Interface::iid.toTUID()))
            return false;

        *obj = static_cast<Interface*> (this);
        return true;
    }

    std::atomic<Steinberg::uint32> references { 0 };
};
} // namespace vst3host
