#pragma once

#include <string>

namespace tarv::test
{

/** A VST3 module's library, loaded as a host loads it (LoadLibrary on
    Windows, dlopen elsewhere) and unloaded with the object. */
class ModuleLibrary
{
public:
    explicit ModuleLibrary (const std::string& path);
    ~ModuleLibrary();

    ModuleLibrary (const ModuleLibrary&) = delete;
    ModuleLibrary& operator= (const ModuleLibrary&) = delete;

    bool isOpen() const noexcept { return handle != nullptr; }

    /** The exported function of that name, or nullptr. */
    void* symbol (const char* name) const;

    /** Why the library did not open (empty when it did). */
    const std::string& error() const noexcept { return openError; }

    /** The path of the library file inside a bundle folder. */
    static std::string binaryInBundle (const std::string& bundle);

private:
    void* handle = nullptr;
    std::string openError;
};

} // namespace tarv::test
