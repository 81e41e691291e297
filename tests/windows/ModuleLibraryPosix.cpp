/*
 * Loads a module through dlopen; a failed load leaves a null handle and the loader's message.
 */
#include "ModuleLibrary.h"

#include <dlfcn.h>

namespace tarv::test
{

// RTLD_NOW makes an unresolved symbol fail here instead of at a later call.
ModuleLibrary::ModuleLibrary (const std::string& path) : handle (dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (handle == nullptr)
        openError = dlerror();
}

ModuleLibrary::~ModuleLibrary()
{
    if (handle != nullptr)
        dlclose (handle);
}

void* ModuleLibrary::symbol (const char* name) const { return handle != nullptr ? dlsym (handle, name) : nullptr; }

std::string ModuleLibrary::binaryInBundle (const std::string& bundle)
{
    return bundle + "/Contents/x86_64-linux/Ardyx TARV.so";
}

} // namespace tarv::test
