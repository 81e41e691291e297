/*
 * Joins a loaded module to a host context and creates instances of its first audio effect class,
 * looking the class ID up anew each time.
 */
#include "Vst3TestHost.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

namespace vst3host
{
using namespace Steinberg;

Vst3TestHost::Vst3TestHost (const std::string& bundlePath) : loaded (bundlePath)
{
    // Hosts hand the factory their context before creating anything.
    FUnknownPtr<IPluginFactory3> factory3 (&loaded.factory());

    // A factory without IPluginFactory3 is accepted and just gets no context.
    if (factory3)
        factory3->setHostContext (&application);
}

Vst3TestHost::~Vst3TestHost() = default;

std::unique_ptr<Vst3Instance> Vst3TestHost::createInstance()
{
    const auto effect = loaded.findClass (kVstAudioEffectClass);

    TUID cid {};
    std::copy (effect.cid.begin(), effect.cid.end(), reinterpret_cast<std::uint8_t*> (cid));

    return std::make_unique<Vst3Instance> (loaded.factory(), cid, application);
}
} // namespace vst3host
