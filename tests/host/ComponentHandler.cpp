/*
 * Each callback packs its arguments into an Event and answers kResultOk; record() appends it under
 * the mutex that events() and clear() also take.
 */
#include "ComponentHandler.h"

namespace vst3host
{
using namespace Steinberg;

std::vector<ComponentHandler::Event> ComponentHandler::events() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Copied before the guard releases the lock, so the caller's list stays unchanged by later
    // calls.
    return recorded;
}

void ComponentHandler::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    recorded.clear();
}

tresult PLUGIN_API ComponentHandler::beginEdit (Vst::ParamID id)
{
    record ({ Call::beginEdit, id });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    record ({ Call::performEdit, id, valueNormalized });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit (Vst::ParamID id)
{
    record ({ Call::endEdit, id });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    // The two zeros fill id and value, so that flags lands in the fourth member.
    record ({ Call::restartComponent, 0, 0, flags });
    return kResultOk;
}

void ComponentHandler::record (const Event& event)
{
    const std::lock_guard<std::mutex> guard (lock);
    recorded.push_back (event);
}
} // namespace vst3host
