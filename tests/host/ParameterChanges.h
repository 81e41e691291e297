#pragma once

#include "HostObject.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace vst3host
{
/** The automation points of one parameter within one block, kept in
    sample-offset order. */
class ParamValueQueue final : public HostObject<Steinberg::Vst::IParamValueQueue>
{
public:
    explicit ParamValueQueue (Steinberg::Vst::ParamID id) : parameterId (id) {}

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return parameterId; }
    Steinberg::int32 PLUGIN_API getPointCount() override;
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override;

    /** The value of the last point, the one a block-based plug-in applies. */
    std::optional<Steinberg::Vst::ParamValue> lastValue() const;

private:
    Steinberg::Vst::ParamID parameterId;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
};

/** The parameter changes of one block: the host fills one as the input of
    process(), and hands an empty one as the output for the plug-in to fill. */
class ParameterChanges final : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    /** Adds a point for a parameter, creating its queue on first use. */
    void add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 sampleOffset = 0);

    /** The queue of a parameter, or nullptr if it has none. */
    ParamValueQueue* find (Steinberg::Vst::ParamID id);

    void clear() { queues.clear(); }

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

private:
    // A deque keeps the queues' addresses stable while new ones are added.
    std::deque<ParamValueQueue> queues;
};
} // namespace vst3host
