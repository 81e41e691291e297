// Fuzzes the built VST3 module's IComponent::setState with the bytes a host
// hands it: the plug-in's own data and the framework's private section
// behind it, as the module writes them. The module is loaded with dlopen
// by the project's VST3 test host, as a host loads it.
//
// Properties, for every input:
// - no crash, no sanitizer report, no hang (libFuzzer's -timeout), and no
//   exception out of the module;
// - whatever the restore made of the input, the state the instance then
//   saves restores to itself: saving after restoring it gives the same bytes.
//
// One instance serves every input. It is put back into the same state
// before each one, so that an input does the same thing wherever it runs.

#include "Vst3TestHost.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include "SeedFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
using namespace Steinberg;
using Bytes = std::vector<std::uint8_t>;

void require (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

struct Session
{
    vst3host::Vst3TestHost host { TARV_VST3_BUNDLE_PATH };
    std::unique_ptr<vst3host::Vst3Instance> instance = host.createInstance();
    Bytes baseline;

    Session()
    {
        require (instance->setupProcessing (48000.0, 256) == kResultTrue, "setupProcessing");
        require (instance->activate() == kResultTrue, "activate");
        baseline = stateAwayFromDefaults();
    }

    ~Session() { instance.reset(); }

    /** The state after a host automated a few parameters and the bypass. */
    Bytes stateAwayFromDefaults()
    {
        vst3host::ParameterChanges changes;
        for (Vst::ParamID id = 0; id < 4; ++id)
            changes.add (instance->parameters()[id].id, 0.3 + 0.1 * id);
        changes.add (0x62797073, 1.0); // 'byps'
        const vst3host::Channels input (2, std::vector<float> (256, 0.0f));
        vst3host::Channels output;
        require (instance->process (input, output, { nullptr, &changes }) == kResultTrue, "process");
        return instance->componentState();
    }

    Bytes restoreAndSave (const Bytes& state)
    {
        instance->setComponentState (state);
        instance->componentHandler().clear();
        return instance->componentState();
    }
};

// Made once and never destroyed: the module stays loaded until the
// process ends, as in a host.
Session& session()
{
    static auto* s = new Session;
    return *s;
}

void writeSeeds (const std::filesystem::path& dir)
{
    auto& s = session();
    const auto write = [&dir] (const char* name, const Bytes& bytes)
    {
        std::ofstream out (dir / name, std::ios::binary);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
        require (out.good(), "could not write a starting input");
    };

    write ("used-state", s.baseline);

    auto fresh = s.host.createInstance();
    write ("default-state", fresh->componentState());

    // The same state without the framework's section, and with it cut short.
    const std::string mark = "JUCEPrivateData";
    const auto& used = s.baseline;
    std::uint64_t sectionSize = 0;
    std::memcpy (&sectionSize, used.data() + used.size() - mark.size() - 8, 8);
    const auto pluginSize = used.size() - mark.size() - 16 - sectionSize;
    write ("without-section", Bytes (used.begin(), used.begin() + static_cast<std::ptrdiff_t> (pluginSize)));
    write ("section-cut", Bytes (used.begin(), used.end() - 4));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    if (const auto dir = tarv::fuzz::freshSeedFolder (*argc, *argv))
    {
        writeSeeds (*dir);
        std::exit (0);
    }

    session();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& s = session();
    s.restoreAndSave (s.baseline);

    const auto saved = s.restoreAndSave (Bytes (data, data + size));
    require (s.restoreAndSave (saved) == saved, "the state saved after a restore does not restore to itself");
    return 0;
}
