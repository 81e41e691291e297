/*
 * Loads a VST3 plug-in library on Linux and turns what its factory reports into plain structs. The
 * constructor finds the library in the bundle, runs the module's entry function and keeps the one
 * factory pointer that the later queries go through; the destructor undoes those steps. The class
 * queries ask that factory for a newer interface, copy each fixed-size record into owned strings
 * and throw when a call fails. Nothing is cached, so classes() and findClass() walk the factory
 * again on every call.
 */
#include "Vst3Module.h"

#include "Vst3Strings.h"

#include <pluginterfaces/base/smartpointer.h>

#include <cstring>
#include <dlfcn.h>
#include <stdexcept>
#include <sys/utsname.h>

namespace vst3host
{
using namespace Steinberg;

namespace
{
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = IPluginFactory*(PLUGIN_API*) ();

// dlerror() hands out the latest error once and then clears it, so this has to run straight after
// the call that failed. The fallback text matters because a std::string cannot be built from a
// null pointer.
std::string lastDlError()
{
    const char* message = dlerror();
    return message != nullptr ? message : "unknown error";
}

/** A fixed-size char field that may fill its array without a terminator. */
template <size_t size>
std::string fromField (const char8 (&field)[size])
{
    // strnlen stops at the end of the array, so a field filled to its last char gives exactly size
    // characters and the read does not run on into the next field.
    return std::string (field, strnlen (field, size));
}

// TUID is an array type, so cid arrives as a bare pointer without a length; the 16-byte result
// decides how much is copied.
std::array<std::uint8_t, 16> toBytes (const TUID cid)
{
    std::array<std::uint8_t, 16> bytes {};
    std::memcpy (bytes.data(), cid, bytes.size());
    return bytes;
}

ClassInfo fromClassInfo2 (const PClassInfo2& info)
{
    ClassInfo result;
    result.cid = toBytes (info.cid);
    result.classId = classIdString (info.cid);
    result.cardinality = info.cardinality;
    result.category = fromField (info.category);
    result.name = fromField (info.name);
    result.classFlags = info.classFlags;
    result.subCategories = fromField (info.subCategories);
    result.vendor = fromField (info.vendor);
    result.version = fromField (info.version);
    result.sdkVersion = fromField (info.sdkVersion);
    return result;
}

ClassInfo fromClassInfoW (const PClassInfoW& info)
{
    ClassInfo result;
    result.cid = toBytes (info.cid);
    result.classId = classIdString (info.cid);
    result.cardinality = info.cardinality;
    result.category = fromField (info.category);
    // In this record the name, vendor and version fields are UTF-16, while the two category fields
    // are still 8-bit. The limits count UTF-16 units, not bytes.
    result.name = toUtf8 (info.name, PClassInfo::kNameSize);
    result.classFlags = info.classFlags;
    result.subCategories = fromField (info.subCategories);
    result.vendor = toUtf8 (info.vendor, PClassInfo2::kVendorSize);
    result.version = toUtf8 (info.version, PClassInfo2::kVersionSize);
    result.sdkVersion = toUtf8 (info.sdkVersion, PClassInfo2::kVersionSize);
    return result;
}
} // namespace

// A constructor that throws never reaches the destructor, so the failure paths after dlopen close
// the library themselves.
Vst3Module::Vst3Module (const std::string& bundlePath) : path (libraryPathInBundle (bundlePath))
{
    // Steinberg's Linux module loader opens plug-ins lazily and locally.
    handle = dlopen (path.c_str(), RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
        throw std::runtime_error ("dlopen failed: " + lastDlError());

    const auto entry = reinterpret_cast<ModuleEntryFunction> (symbol ("ModuleEntry"));
    const auto getFactory = reinterpret_cast<GetFactoryFunction> (symbol ("GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr)
    {
        dlclose (handle);
        throw std::runtime_error ("the module lacks ModuleEntry or GetPluginFactory: " + path);
    }

    // The entry function receives the dlopen handle. When it returns false the module did not
    // start, so this path closes the library without calling ModuleExit.
    if (! entry (handle))
    {
        dlclose (handle);
        throw std::runtime_error ("ModuleEntry returned false: " + path);
    }

    pluginFactory = getFactory();

    // ModuleEntry has already succeeded here, so ModuleExit balances it before the library goes. A
    // module that does not export ModuleExit is simply closed.
    if (pluginFactory == nullptr)
    {
        if (const auto exit = reinterpret_cast<ModuleExitFunction> (symbol ("ModuleExit")))
            exit();

        dlclose (handle);
        throw std::runtime_error ("GetPluginFactory returned no factory: " + path);
    }
}

Vst3Module::~Vst3Module()
{
    // The factory's code lives inside the library, so the release must come before ModuleExit and
    // dlclose; after dlclose the call would jump into unmapped memory.
    pluginFactory->release();

    if (const auto exit = reinterpret_cast<ModuleExitFunction> (symbol ("ModuleExit")))
        exit();

    dlclose (handle);
}

std::string Vst3Module::libraryPathInBundle (const std::string& bundlePath)
{
    auto bundle = bundlePath;

    // A trailing slash would leave an empty name after the last slash. The size check keeps a lone
    // "/" from being emptied.
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();

    const auto slash = bundle.find_last_of ('/');
    auto name = bundle.substr (slash == std::string::npos ? 0 : slash + 1);

    // Removes the extension only at the very end. In "Foo.vst3" it starts at 3, and 3 + 5 equals
    // the size 8, so "Foo" is left; "Foo.vst3.old" has size 12 and stays whole.
    if (const auto dot = name.rfind (".vst3"); dot != std::string::npos && dot + 5 == name.size())
        name.erase (dot);

    utsname machine {};
    uname (&machine);

    // On an x86_64 machine "/a/Foo.vst3" gives "/a/Foo.vst3/Contents/x86_64-linux/Foo.so".
    return bundle + "/Contents/" + machine.machine + "-linux/" + name + ".so";
}

void* Vst3Module::symbol (const char* name) const { return dlsym (handle, name); }

FactoryInfo Vst3Module::factoryInfo() const
{
    PFactoryInfo info {};

    if (pluginFactory->getFactoryInfo (&info) != kResultOk)
        throw std::runtime_error ("getFactoryInfo failed");

    return { fromField (info.vendor), fromField (info.url), fromField (info.email), info.flags };
}

std::vector<ClassInfo> Vst3Module::classes() const
{
    // FUnknownPtr queries the factory for the newer interface and holds its own reference until
    // the function returns; it tests false when the factory does not support it.
    FUnknownPtr<IPluginFactory2> factory2 (pluginFactory);

    if (! factory2)
        throw std::runtime_error ("the factory has no IPluginFactory2");

    std::vector<ClassInfo> result;

    for (int32 i = 0; i < factory2->countClasses(); ++i)
    {
        PClassInfo2 info {};

        if (factory2->getClassInfo2 (i, &info) != kResultOk)
            throw std::runtime_error ("getClassInfo2 failed for class " + std::to_string (i));

        result.push_back (fromClassInfo2 (info));
    }

    return result;
}

std::vector<ClassInfo> Vst3Module::unicodeClasses() const
{
    FUnknownPtr<IPluginFactory3> factory3 (pluginFactory);

    if (! factory3)
        throw std::runtime_error ("the factory has no IPluginFactory3");

    std::vector<ClassInfo> result;

    for (int32 i = 0; i < factory3->countClasses(); ++i)
    {
        PClassInfoW info {};

        if (factory3->getClassInfoUnicode (i, &info) != kResultOk)
            throw std::runtime_error ("getClassInfoUnicode failed for class " + std::to_string (i));

        result.push_back (fromClassInfoW (info));
    }

    return result;
}

// Compares the category exactly, including case, and returns a copy because the list from
// classes() is a temporary. It also throws whatever classes() throws.
ClassInfo Vst3Module::findClass (const std::string& category) const
{
    for (const auto& info : classes())
        if (info.category == category)
            return info;

    throw std::runtime_error ("the factory lists no class of category " + category);
}
} // namespace vst3host
