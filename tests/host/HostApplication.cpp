#include "HostApplication.h"

#include "Vst3Strings.h"

namespace vst3host
{
using namespace Steinberg;

tresult PLUGIN_API HostApplication::getName (Vst::String128 result)
{
    copyToString128 (name, result);
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** obj)
{
    // Messages and attribute lists are only needed by plug-ins that talk
    // through a connection proxy; this host connects the two halves directly.
    if (obj != nullptr)
        *obj = nullptr;

    return kNotImplemented;
}
} // namespace vst3host
