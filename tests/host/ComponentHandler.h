#pragma once

#include "HostObject.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <mutex>
#include <vector>

namespace vst3host
{
/** The host side of the controller's edits: it records every call. The
    plug-in may call it from its own message thread, so the record is
    guarded. */
class ComponentHandler final : public HostObject<Steinberg::Vst::IComponentHandler>
{
public:
    enum class Call
    {
        beginEdit,
        performEdit,
        endEdit,
        restartComponent
    };

    struct Event
    {
        Call call;
        Steinberg::Vst::ParamID id = 0;       // the parameter (edits)
        Steinberg::Vst::ParamValue value = 0; // the normalised value (performEdit)
        Steinberg::int32 flags = 0;           // the restart flags (restartComponent)
    };

    std::vector<Event> events() const;
    void clear();

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id,
                                               Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

private:
    void record (const Event& event);

    mutable std::mutex lock;
    std::vector<Event> recorded;
};
} // namespace vst3host
