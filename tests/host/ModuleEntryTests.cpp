#include "FrameworkVersion.h"
#include "TarvBundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

using namespace Steinberg;

namespace
{
using GetFactoryFunction = IPluginFactory*(PLUGIN_API*) ();
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();

bool isRegularFile (const std::string& path)
{
    struct stat status
    {
    };
    return stat (path.c_str(), &status) == 0 && S_ISREG (status.st_mode);
}
} // namespace

TEST (TarvModuleFile, LibrarySitsInsideTheBundleWhereLinuxHostsLookForIt)
{
    const auto bundle = tarvBundlePath();
    EXPECT_EQ (bundle.substr (bundle.find_last_of ('/') + 1), "Ardyx TARV.vst3");

    const auto library = vst3host::Vst3Module::libraryPathInBundle (bundle);
    EXPECT_EQ (library.substr (library.find_last_of ('/') + 1), "Ardyx TARV.so");
    EXPECT_TRUE (isRegularFile (library)) << library;
}

TEST_F (TarvBundle, ExportsTheLinuxEntryPoints)
{
    auto& module = host.module();

    // What a Linux host calls: ModuleEntry (handle), GetPluginFactory, ModuleExit.
    EXPECT_NE (module.symbol ("ModuleEntry"), nullptr);
    EXPECT_NE (module.symbol ("ModuleExit"), nullptr);
    EXPECT_NE (module.symbol ("GetPluginFactory"), nullptr);

    // The Windows and macOS entry points are not built on Linux.
    for (const auto* other : { "InitDll", "ExitDll", "bundleEntry", "bundleExit" })
        EXPECT_EQ (module.symbol (other), nullptr) << other;
}

TEST_F (TarvBundle, ModuleEntryAndExitNest)
{
    auto& module = host.module();
    const auto entry = reinterpret_cast<ModuleEntryFunction> (module.symbol ("ModuleEntry"));
    const auto exit = reinterpret_cast<ModuleExitFunction> (module.symbol ("ModuleExit"));
    ASSERT_NE (entry, nullptr);
    ASSERT_NE (exit, nullptr);

    // A second host component entering the already entered module.
    void* handle = dlopen (module.libraryPath().c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE (handle, nullptr);
    EXPECT_TRUE (entry (handle));
    EXPECT_TRUE (exit());
    dlclose (handle);

    // The module is still entered once and serves instances.
    EXPECT_NE (host.createInstance(), nullptr);
}

#if TARV_JUCE_VERSION >= TARV_JUCE_7_0_12
TEST_F (TarvBundle, GetPluginFactoryHandsOutANewFactoryOnEveryCall)
{
    const auto getFactory = reinterpret_cast<GetFactoryFunction> (host.module().symbol ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);

    // JUCE 7.0.12 makes a factory per call, owned by the caller alone: one
    // reference, so that the caller's release frees it.
    auto* second = getFactory();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, &host.module().factory());
    EXPECT_EQ (second->countClasses(), host.module().factory().countClasses());
    EXPECT_EQ (second->addRef(), 2u);
    EXPECT_EQ (second->release(), 1u);
    EXPECT_EQ (second->release(), 0u);

    // The host's own factory lives on.
    EXPECT_NE (host.createInstance(), nullptr);
}
#else
TEST_F (TarvBundle, GetPluginFactoryHandsOutOneSharedFactory)
{
    const auto getFactory = reinterpret_cast<GetFactoryFunction> (host.module().symbol ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);

    // JUCE 7.0.5 keeps one factory per module and adds a reference on
    // every further call, so the second call returns the same object with
    // two references: the host's first one and this one.
    auto* second = getFactory();
    EXPECT_EQ (second, &host.module().factory());
    EXPECT_EQ (second->release(), 1u);
}
#endif
