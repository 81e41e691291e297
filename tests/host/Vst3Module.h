#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vst3host
{
/** What the factory says about itself (PFactoryInfo). */
struct FactoryInfo
{
    std::string vendor;
    std::string url;
    std::string email;
    Steinberg::int32 flags = 0;
};

/** One class that the factory lists (PClassInfo2 or PClassInfoW). */
struct ClassInfo
{
    std::array<std::uint8_t, 16> cid {}; // the class ID in memory order
    std::string classId;                 // the same ID in the VST3 string form
    Steinberg::int32 cardinality = 0;
    std::string category;
    std::string name;
    Steinberg::uint32 classFlags = 0;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
};

/** A VST3 module loaded the way a Linux host loads it: dlopen the library
    inside the bundle, call ModuleEntry with its handle, then ask
    GetPluginFactory for the factory. Destruction releases the factory, calls
    ModuleExit and closes the library. Throws std::runtime_error when a step
    fails. */
class Vst3Module
{
public:
    explicit Vst3Module (const std::string& bundlePath);
    ~Vst3Module();

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    /** "<bundle>/Contents/<machine>-linux/<bundle name without .vst3>.so". */
    static std::string libraryPathInBundle (const std::string& bundlePath);

    const std::string& libraryPath() const noexcept { return path; }

    /** A symbol that the library exports, or nullptr. */
    void* symbol (const char* name) const;

    Steinberg::IPluginFactory& factory() const noexcept { return *pluginFactory; }

    FactoryInfo factoryInfo() const;

    /** The classes through IPluginFactory2::getClassInfo2, in factory order. */
    std::vector<ClassInfo> classes() const;

    /** The classes through IPluginFactory3::getClassInfoUnicode. */
    std::vector<ClassInfo> unicodeClasses() const;

    /** The first class of a category (e.g. kVstAudioEffectClass); throws if
        there is none. */
    ClassInfo findClass (const std::string& category) const;

private:
    std::string path;
    void* handle = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
};
} // namespace vst3host
