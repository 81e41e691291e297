#pragma once

#include "HostApplication.h"
#include "Vst3Instance.h"
#include "Vst3Module.h"

#include <memory>
#include <string>

namespace vst3host
{
/** A small VST3 host for tests: it loads one module, gives its factory the
    host context, and creates instances of the module's audio effect class.
    Instances must be destroyed before the host. */
class Vst3TestHost
{
public:
    explicit Vst3TestHost (const std::string& bundlePath);
    ~Vst3TestHost();

    Vst3TestHost (const Vst3TestHost&) = delete;
    Vst3TestHost& operator= (const Vst3TestHost&) = delete;

    Vst3Module& module() noexcept { return loaded; }
    HostApplication& hostApplication() noexcept { return application; }

    /** A new, connected instance of the audio effect class. */
    std::unique_ptr<Vst3Instance> createInstance();

private:
    // The host application outlives the module so that the factory can
    // drop its reference to it on release.
    HostApplication application;
    Vst3Module loaded;
};
} // namespace vst3host
