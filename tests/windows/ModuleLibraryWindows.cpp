/*
 * Loads a module through LoadLibraryW from a UTF-8 path; a failed load leaves a null handle and
 * the system's error number as text.
 */
#include "ModuleLibrary.h"

#include <windows.h>

namespace tarv::test
{

namespace
{
std::wstring widened (const std::string& utf8)
{
    // The length -1 makes both calls include the terminating zero, which resize then drops: "abc"
    // gives 4 and a result of three characters. A failed conversion gives 0 and an empty string.
    const auto length = MultiByteToWideChar (CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide (static_cast<std::size_t> (length), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, utf8.c_str(), -1, wide.data(), length);
    wide.resize (static_cast<std::size_t> (length > 0 ? length - 1 : 0));
    return wide;
}
} // namespace

ModuleLibrary::ModuleLibrary (const std::string& path) : handle (LoadLibraryW (widened (path).c_str()))
{
    if (handle == nullptr)
        openError = "LoadLibraryW failed with error " + std::to_string (GetLastError());
}

ModuleLibrary::~ModuleLibrary()
{
    if (handle != nullptr)
        FreeLibrary (static_cast<HMODULE> (handle));
}

void* ModuleLibrary::symbol (const char* name) const
{
    return handle != nullptr ? reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name)) : nullptr;
}

std::string ModuleLibrary::binaryInBundle (const std::string& bundle)
{
    return bundle + "/Contents/x86_64-win/Ardyx TARV.vst3";
}

} // namespace tarv::test
