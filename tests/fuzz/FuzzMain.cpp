#include "FuzzSupport.h"
#include "SeedFolder.h"

#include "processor/TarvProcessor.h"

#include <cstdio>
#include <cstdlib>

namespace tarv::fuzz
{

void writeSeed (const juce::File& dir, const juce::String& name, const void* data, std::size_t size)
{
    require (dir.getChildFile (name).replaceWithData (data, size), "could not write a starting input");
}

void require (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

} // namespace tarv::fuzz

// The processor runs inside a JUCE message-manager session, as in a host.
// libFuzzer owns main(), so JUCE is started here and shut down at exit.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    juce::initialiseJuce_GUI();

    // JUCE keeps its shutdown list, string pool and timer thread in
    // function-local statics made on first use. A processor made and dropped
    // now makes them, so that the exit handler below runs before they are
    // destroyed.
    {
        TarvProcessor warmUp;
    }
    std::atexit ([] { juce::shutdownJuce_GUI(); });

    if (const auto dir = tarv::fuzz::freshSeedFolder (*argc, *argv))
    {
        tarv::fuzz::writeSeeds (juce::File (dir->string()));
        std::exit (0);
    }

    return 0;
}
