// What a Windows host reads from the module: its entry points, its factory
// and classes, and its version record.
#include "ModuleLibrary.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using tarv::test::ModuleLibrary;

using EntryFunction = bool (PLUGIN_API*)();
using FactoryFunction = IPluginFactory*(PLUGIN_API*) ();

const std::string bundlePath = TARV_VST3_BUNDLE_PATH;

/** The class ID's string form: the first 32-bit word as 8 hex digits, the
    next two 16-bit words as 4 each (the COM layout), then 8 bytes as 2 each. */
std::string vst3String (const TUID id)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (id);
    char text[33];
    // The first three fields lie in memory with their low byte first, so their bytes are printed
    // in reverse: 01 EF CD AB becomes ABCDEF01, then 82 91 becomes 9182 and EB FA becomes FAEB.
    std::snprintf (text, sizeof text, "%02X%02X%02X%02X%02X%02X%02X%02X", bytes[3], bytes[2], bytes[1], bytes[0],
                   bytes[5], bytes[4], bytes[7], bytes[6]);
    // Each call writes two digits and a terminator that the next call overwrites: i = 8 starts at
    // text + 16, where the first call ended, and i = 15 puts the last zero at text[32].
    for (int i = 8; i < 16; ++i)
        std::snprintf (text + 2 * i, 3, "%02X", bytes[i]);
    return text;
}

// The 16 bytes of an ID in a vector, so that EXPECT_EQ compares contents; a TUID is a plain array
// and would compare by address.
std::vector<unsigned char> memoryBytes (const TUID id)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (id);
    return { bytes, bytes + 16 };
}

// Keeps the low byte of each UTF-16 unit up to the terminating zero, which is enough for the ASCII
// texts expected here.
std::string narrowed (const char16* text)
{
    std::string result;
    for (; *text != 0; ++text)
        result += static_cast<char> (*text);
    return result;
}

struct ExpectedClass
{
    const char* category;
    std::vector<unsigned char> bytes;
    const char* string;
    const char* subCategories;
};

// A row's position is the class index the factory must use: the class test walks the rows with i,
// and the controller test takes row 1 for the controller. Each ID stands here twice, as memory
// bytes and as text, so the two must be changed together.
const std::array<ExpectedClass, 3> expectedClasses { {
    { "Audio Module Class",
      { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 0x41, 0x72, 0x64, 0x78, 0x41, 0x72, 0x74, 0x76 },
      "ABCDEF019182FAEB4172647841727476",
      "Fx|Delay" },
    { "Component Controller Class",
      { 0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB, 0x41, 0x72, 0x64, 0x78, 0x41, 0x72, 0x74, 0x76 },
      "ABCDEF011234ABCD4172647841727476",
      "Fx|Delay" },
    { "Plugin Compatibility Class",
      { 0x01, 0xEF, 0xCD, 0xAB, 0xDE, 0xC0, 0x0D, 0xF0, 0x41, 0x72, 0x64, 0x78, 0x41, 0x72, 0x74, 0x76 },
      "ABCDEF01C0DEF00D4172647841727476",
      "" },
} };

// The library member loads the module while the fixture is constructed, SetUp fetches the three
// exports and calls InitDll, and TearDown calls ExitDll. The member is destroyed after TearDown,
// so the module is still loaded when ExitDll runs.
class WindowsModule : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (library.isOpen()) << library.error();
        initDll = reinterpret_cast<EntryFunction> (library.symbol ("InitDll"));
        exitDll = reinterpret_cast<EntryFunction> (library.symbol ("ExitDll"));
        getFactory = reinterpret_cast<FactoryFunction> (library.symbol ("GetPluginFactory"));
        ASSERT_NE (initDll, nullptr);
        ASSERT_NE (exitDll, nullptr);
        ASSERT_NE (getFactory, nullptr);
        ASSERT_TRUE (initDll());
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when an ASSERT in SetUp failed, so exitDll may still be
        // null here, for instance when the library did not open.
        if (exitDll != nullptr)
            EXPECT_TRUE (exitDll());
    }

    ModuleLibrary library { ModuleLibrary::binaryInBundle (bundlePath) };
    EntryFunction initDll = nullptr, exitDll = nullptr;
    FactoryFunction getFactory = nullptr;
};

TEST_F (WindowsModule, FactoryInformation)
{
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Ardyx");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16); // Unicode class information
    factory->release();
}

TEST_F (WindowsModule, EveryCallHandsOutANewFactoryWithOneReference)
{
    auto* first = getFactory();
    auto* second = getFactory();
    ASSERT_NE (first, nullptr);
    EXPECT_NE (first, second);
    // addRef and release return the new count: 2 then 1 means it was 1.
    EXPECT_EQ (first->addRef(), 2u);
    EXPECT_EQ (first->release(), 1u);
    EXPECT_EQ (first->release(), 0u);
    // Still at one reference, so the calls on first did not touch this count.
    EXPECT_EQ (second->release(), 0u);
}

TEST_F (WindowsModule, ThreeClassesInOrderWithTheirIdsNamesAndVersions)
{
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    // Each FUnknownPtr queries for the newer interface and holds its own reference until the test
    // body ends. The release() below therefore gives back only the one from getFactory, and these
    // two go before TearDown calls ExitDll.
    FUnknownPtr<IPluginFactory2> factory2 (factory);
    FUnknownPtr<IPluginFactory3> factory3 (factory);
    ASSERT_TRUE (factory2 && factory3);
    ASSERT_EQ (factory->countClasses(), 3);

    for (int32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (expectedClasses[static_cast<std::size_t> (i)].category);
        const auto& expected = expectedClasses[static_cast<std::size_t> (i)];
        PClassInfo info {};
        PClassInfo2 info2 {};
        PClassInfoW infoW {};
        ASSERT_EQ (factory->getClassInfo (i, &info), kResultOk);
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), kResultOk);
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);

        EXPECT_EQ (memoryBytes (info.cid), expected.bytes);
        EXPECT_EQ (vst3String (info.cid), expected.string);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "Ardyx TARV");
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);

        EXPECT_EQ (memoryBytes (info2.cid), expected.bytes);
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.name, "Ardyx TARV");
        EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, expected.subCategories);
        EXPECT_STREQ (info2.vendor, "Ardyx");
        EXPECT_STREQ (info2.version, "0.5.0");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.8");

        EXPECT_EQ (memoryBytes (infoW.cid), expected.bytes);
        EXPECT_STREQ (infoW.category, expected.category);
        EXPECT_EQ (narrowed (infoW.name), "Ardyx TARV");
        EXPECT_EQ (infoW.cardinality, 0x7FFFFFFF);
        EXPECT_EQ (infoW.classFlags, 0u);
        EXPECT_STREQ (infoW.subCategories, expected.subCategories);
        EXPECT_EQ (narrowed (infoW.vendor), "Ardyx");
        EXPECT_EQ (narrowed (infoW.version), "0.5.0");
        EXPECT_EQ (narrowed (infoW.sdkVersion), "VST 3.7.8");
    }
    factory->release();
}

TEST_F (WindowsModule, TheComponentNamesTheControllersClass)
{
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    PClassInfo component {};
    ASSERT_EQ (factory->getClassInfo (0, &component), kResultOk);
    void* object = nullptr;
    ASSERT_EQ (factory->createInstance (component.cid, Vst::IComponent::iid, &object), kResultOk);
    auto* instance = static_cast<Vst::IComponent*> (object);
    ASSERT_EQ (instance->initialize (nullptr), kResultOk);
    TUID controller {};
    ASSERT_EQ (instance->getControllerClassId (controller), kResultOk);
    // Class 0, the audio module, must name the ID that the factory lists as class 1, because a
    // host creates the controller from this answer.
    EXPECT_EQ (vst3String (controller), expectedClasses[1].string);
    // terminate() ends what initialize() began and has to come before the last release().
    instance->terminate();
    instance->release();
    factory->release();
}

/** The version record, read with the Win32 version API as Windows'
    file properties and hosts read it. */
class VersionRecord
{
public:
    explicit VersionRecord (const std::wstring& path)
    {
        DWORD ignored = 0;
        // Without a version record the size is 0, which leaves data empty and skips the second
        // call; a failed read empties it again. isValid() thus covers both failures.
        data.resize (GetFileVersionInfoSizeW (path.c_str(), &ignored));
        if (data.empty() || ! GetFileVersionInfoW (path.c_str(), 0, static_cast<DWORD> (data.size()), data.data()))
            data.clear();
    }

    bool isValid() const { return ! data.empty(); }

    const VS_FIXEDFILEINFO* fixed() const { return static_cast<const VS_FIXEDFILEINFO*> (query (L"\\")); }

    const WORD* translation() const { return static_cast<const WORD*> (query (L"\\VarFileInfo\\Translation")); }

    std::wstring string (const wchar_t* name) const
    {
        // The string table is named by language and code page in hex: 0409 is U.S. English and
        // 04E4 is 1252, the same pair that the test expects from translation().
        const auto* value = static_cast<const wchar_t*> (query (std::wstring (L"\\StringFileInfo\\040904E4\\") + name));
        return value != nullptr ? value : L"<absent>";
    }

private:
    // VerQueryValueW returns a pointer into data and copies nothing, so what fixed() and
    // translation() return is valid only while this object lives. A missing entry or an empty
    // value gives nullptr.
    const void* query (const std::wstring& path) const
    {
        void* value = nullptr;
        UINT length = 0;
        if (! VerQueryValueW (data.data(), path.c_str(), &value, &length) || length == 0)
            return nullptr;
        return value;
    }

    std::vector<unsigned char> data;
};

// Turns each char into one wchar_t, which keeps the path intact as long as it is ASCII.
std::wstring modulePath()
{
    const auto narrow = ModuleLibrary::binaryInBundle (bundlePath);
    return std::wstring (narrow.begin(), narrow.end());
}

// The record is expected to say 0.3.0 while the factory's class information says 0.5.0; the two
// are checked against separate literals.
TEST_F (WindowsModule, VersionRecordCarriesItsOwnNumbers)
{
    VersionRecord record (modulePath());
    ASSERT_TRUE (record.isValid());

    const auto* fixed = record.fixed();
    ASSERT_NE (fixed, nullptr);
    EXPECT_EQ (fixed->dwFileVersionMS, 0x00000003u); // 0.3
    EXPECT_EQ (fixed->dwFileVersionLS, 0x00000000u); // .0.0
    EXPECT_EQ (fixed->dwProductVersionMS, 0u);
    EXPECT_EQ (fixed->dwProductVersionLS, 0u);
    EXPECT_EQ (fixed->dwFileFlags, 0u);
    EXPECT_EQ (fixed->dwFileOS, 0u);
    EXPECT_EQ (fixed->dwFileType, 0u);

    const auto* translation = record.translation();
    ASSERT_NE (translation, nullptr);
    EXPECT_EQ (translation[0], 0x0409); // U.S. English
    EXPECT_EQ (translation[1], 1252);

    EXPECT_EQ (record.string (L"CompanyName"), L"Ardyx");
    EXPECT_EQ (record.string (L"FileDescription"), L"Ardyx TARV");
    EXPECT_EQ (record.string (L"ProductName"), L"Ardyx TARV");
    EXPECT_EQ (record.string (L"FileVersion"), L"0.3.0");
    EXPECT_EQ (record.string (L"ProductVersion"), L"0.3.0");
}

TEST_F (WindowsModule, TheVersionRecordIsTheOnlyResource)
{
    std::vector<ULONG_PTR> types;
    // GetModuleHandleW looks among the modules already loaded and adds no reference, so this
    // relies on the fixture's open library and leaves nothing to free.
    EnumResourceTypesW (
        static_cast<HMODULE> (GetModuleHandleW (modulePath().c_str())),
        [] (HMODULE, LPWSTR type, LONG_PTR list) -> BOOL
        {
            // The vector's address travels in list, since only a lambda without captures converts
            // to the callback type. Types are kept as numbers because predefined ones such as
            // RT_VERSION are small integers in a pointer's place.
            reinterpret_cast<std::vector<ULONG_PTR>*> (list)->push_back (reinterpret_cast<ULONG_PTR> (type));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR> (&types));
    ASSERT_EQ (types.size(), 1u);
    EXPECT_EQ (types[0], reinterpret_cast<ULONG_PTR> (RT_VERSION));

    // One type can hold several resources, so the names under RT_VERSION are counted too.
    std::vector<ULONG_PTR> names;
    EnumResourceNamesW (
        static_cast<HMODULE> (GetModuleHandleW (modulePath().c_str())), RT_VERSION,
        [] (HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) -> BOOL
        {
            reinterpret_cast<std::vector<ULONG_PTR>*> (list)->push_back (reinterpret_cast<ULONG_PTR> (name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR> (&names));
    EXPECT_EQ (names.size(), 1u);
}

} // namespace
