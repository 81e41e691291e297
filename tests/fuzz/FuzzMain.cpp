#include "FuzzSupport.h"

#include "processor/TarvProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
// libFuzzer calls this before it reads its own flags, so "--write-seeds"
// never reaches it.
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

    for (int i = 1; i + 1 < *argc; ++i)
    {
        if (std::strcmp ((*argv)[i], "--write-seeds") == 0)
        {
            const juce::File dir ((*argv)[i + 1]);
            dir.deleteRecursively();
            tarv::fuzz::require (dir.createDirectory().wasOk(), "could not create the corpus folder");
            tarv::fuzz::writeSeeds (dir);
            std::exit (0);
        }
    }

    return 0;
}
