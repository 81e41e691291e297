/*
 * Collects one block's automation: a list of queues, one per parameter, each holding points sorted
 * by sample offset. add() is addParameterData() followed by addPoint(), the same two calls a
 * plug-in makes through the interfaces. Both look for an existing entry before they create one, so
 * a parameter has one queue and an offset one point.
 */
#include "ParameterChanges.h"

#include <algorithm>

namespace vst3host
{
using namespace Steinberg;

int32 PLUGIN_API ParamValueQueue::getPointCount() { return static_cast<int32> (points.size()); }

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kResultFalse;

    sampleOffset = points[static_cast<size_t> (index)].first;
    value = points[static_cast<size_t> (index)].second;
    return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // A second point at the same offset replaces the first.
    auto at = std::lower_bound (points.begin(), points.end(), sampleOffset,
                                [] (const auto& point, int32 offset) { return point.first < offset; });

    // With points at 0 and 100, offset 50 goes in at index 1 and moves 100 to index 2, so an index
    // returned earlier can go stale. Offset 100 again only changes the value.
    if (at != points.end() && at->first == sampleOffset)
        at->second = value;
    else
        at = points.insert (at, { sampleOffset, value });

    index = static_cast<int32> (std::distance (points.begin(), at));
    return kResultTrue;
}

std::optional<Vst::ParamValue> ParamValueQueue::lastValue() const
{
    if (points.empty())
        return std::nullopt;

    return points.back().second;
}

void ParameterChanges::add (Vst::ParamID id, Vst::ParamValue value, int32 sampleOffset)
{
    // Both calls insist on returning an index. addParameterData() finds or creates a queue, so its
    // result needs no null check.
    int32 ignored = 0;
    addParameterData (id, ignored)->addPoint (sampleOffset, value, ignored);
}

ParamValueQueue* ParameterChanges::find (Vst::ParamID id)
{
    for (auto& queue : queues)
        if (queue.getParameterId() == id)
            return &queue;

    return nullptr;
}

int32 PLUGIN_API ParameterChanges::getParameterCount() { return static_cast<int32> (queues.size()); }

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;

    return &queues[static_cast<size_t> (index)];
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i].getParameterId() == id)
        {
            index = static_cast<int32> (i);
            return &queues[i];
        }
    }

    index = static_cast<int32> (queues.size());
    return &queues.emplace_back (id);
}
} // namespace vst3host
