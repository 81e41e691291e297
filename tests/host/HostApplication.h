#pragma once

#include "HostObject.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

namespace vst3host
{
/** The minimal IHostApplication every VST3 host passes to initialize():
    a name and no host-created objects. */
class HostApplication final : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    static constexpr const char* name = "TARV test host";

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 result) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
};
} // namespace vst3host
