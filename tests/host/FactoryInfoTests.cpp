#include "FrameworkVersion.h"
#include "MemoryStream.h"
#include "TarvBundle.h"
#include "Vst3Strings.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#if TARV_JUCE_VERSION >= TARV_JUCE_7_0_12
#include <pluginterfaces/base/iplugincompatibility.h>
#include <public.sdk/source/vst/moduleinfo/moduleinfoparser.h>
#endif

#include <cstring>
#include <sstream>

using namespace Steinberg;

namespace
{
struct ExpectedClass
{
    const char* category;
    const char* classId;                 // the VST3 string form
    std::array<std::uint8_t, 16> memory; // the same ID as a Linux build lays it out
    const char* subCategories;
};

// Each ID is two fixed words followed by the manufacturer code "Ardx"
// (41 72 64 78) and the plug-in code "Artv" (41 72 74 76). Outside Windows
// the SDK is not COM-compatible, so both words sit in memory big-endian and
// the string form is simply the 16 bytes in order.
const ExpectedClass expectedClasses[] = {
    { "Audio Module Class",
      "ABCDEF019182FAEB4172647841727476", // words 0xABCDEF01, 0x9182FAEB
      { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x41, 0x72, 0x64, 0x78, 0x41, 0x72, 0x74, 0x76 },
      "Fx|Delay" },
    { "Component Controller Class",
      "ABCDEF011234ABCD4172647841727476", // words 0xABCDEF01, 0x1234ABCD
      { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x41, 0x72, 0x64, 0x78, 0x41, 0x72, 0x74, 0x76 },
      "Fx|Delay" },
#if TARV_JUCE_VERSION >= TARV_JUCE_7_0_12
    // JUCE 7.0.12 adds the class through which hosts ask which older
    // classes this plug-in replaces. JUCE 7.0.5 lists only the two above.
    { "Plugin Compatibility Class",
      "ABCDEF01C0DEF00D4172647841727476", // words 0xABCDEF01, 0xC0DEF00D
      { 0xAB, 0xCD, 0xEF, 0x01, 0xC0, 0xDE, 0xF0, 0x0D, 0x41, 0x72, 0x64, 0x78, 0x41, 0x72, 0x74, 0x76 },
      "" },
#endif
};

// The framework writes the version of the SDK that it carries.
#if TARV_JUCE_VERSION >= TARV_JUCE_7_0_12
constexpr const char* expectedSdkVersion = "VST 3.7.8";
#else
constexpr const char* expectedSdkVersion = "VST 3.7.2"; // the SDK of Debian's JUCE 7.0.5
#endif

void expectTarvClasses (const std::vector<vst3host::ClassInfo>& classes)
{
    ASSERT_EQ (classes.size(), std::size (expectedClasses));

    for (size_t i = 0; i < classes.size(); ++i)
    {
        const auto& info = classes[i];
        const auto& expected = expectedClasses[i];
        SCOPED_TRACE (expected.category);

        EXPECT_EQ (info.category, expected.category);
        EXPECT_EQ (info.classId, expected.classId);
        EXPECT_EQ (info.cid, expected.memory);
        EXPECT_EQ (info.name, "Ardyx TARV");
        EXPECT_EQ (info.vendor, "Ardyx");
        EXPECT_EQ (info.version, "0.5.0");
        EXPECT_EQ (info.subCategories, expected.subCategories);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF); // PClassInfo::kManyInstances
        EXPECT_EQ (info.sdkVersion, expectedSdkVersion);
        EXPECT_EQ (info.sdkVersion, kVstVersionString) << "the SDK headers of the framework in use";
    }
}
} // namespace

TEST_F (TarvBundle, FactoryNamesArdyxWithUnicodeClassInfo)
{
    const auto info = host.module().factoryInfo();

    EXPECT_EQ (info.vendor, "Ardyx");
    EXPECT_EQ (info.url, "");
    EXPECT_EQ (info.email, "");
    EXPECT_EQ (info.flags, 16); // PFactoryInfo::kUnicode: class information is also there in UTF-16
}

TEST_F (TarvBundle, FactoryListsItsClassesInOrder) { expectTarvClasses (host.module().classes()); }

TEST_F (TarvBundle, UnicodeClassInfoMatchesTheAsciiOne) { expectTarvClasses (host.module().unicodeClasses()); }

TEST_F (TarvBundle, ComponentNamesTheControllerClass)
{
    const auto instance = host.createInstance();

    TUID controllerId {};
    ASSERT_EQ (instance->component().getControllerClassId (controllerId), kResultTrue);

    EXPECT_EQ (vst3host::classIdString (controllerId), "ABCDEF011234ABCD4172647841727476");
    EXPECT_EQ (vst3host::classIdString (controllerId), host.module().findClass (kVstComponentControllerClass).classId);
}

TEST_F (TarvBundle, FactoryCreatesIndependentInstances)
{
    // Any number of instances may live at once; three stand for many.
    const auto first = host.createInstance();
    const auto second = host.createInstance();
    const auto third = host.createInstance();

    EXPECT_NE (&first->component(), &second->component());
    EXPECT_NE (&second->component(), &third->component());
    EXPECT_NE (&first->controller(), &third->controller());

    for (const auto* instance : { first.get(), second.get(), third.get() })
        EXPECT_EQ (instance->parameters().size(), 23u);
}

TEST_F (TarvBundle, FactoryRefusesUnknownClassIds)
{
    // The framework's internal interface ID (words 0x0101ABAB, 0xABCDEF01)
    // is not a class that hosts can create.
    const TUID internalId = { '\x01', '\x01', '\xAB', '\xAB', '\xAB', '\xCD', '\xEF', '\x01',
                              'A',    'r',    'd',    'x',    'A',    'r',    't',    'v' };
    void* object = nullptr;

    EXPECT_NE (host.module().factory().createInstance (internalId, FUnknown::iid, &object), kResultOk);
    EXPECT_EQ (object, nullptr);
}

#if TARV_JUCE_VERSION >= TARV_JUCE_7_0_12
TEST_F (TarvBundle, CompatibilityClassNamesNoOlderClassesThatThePluginReplaces)
{
    // A host asks this class whose projects the plug-in may take over; TARV
    // replaces nothing, so the framework writes an empty JSON list.
    TUID compatibilityId {};
    std::memcpy (compatibilityId, expectedClasses[2].memory.data(), sizeof (TUID));
    void* object = nullptr;
    ASSERT_EQ (host.module().factory().createInstance (compatibilityId, IPluginCompatibility::iid, &object), kResultOk);
    auto* compatibility = static_cast<IPluginCompatibility*> (object);

    vst3host::MemoryStream json;
    EXPECT_EQ (compatibility->getCompatibilityJSON (&json), kResultOk);
    compatibility->release();

    const std::string text (json.bytes().begin(), json.bytes().end());
    std::ostringstream errors;
    const auto replaced = ModuleInfoLib::parseCompatibilityJson (text, &errors);
    ASSERT_TRUE (replaced.has_value()) << errors.str() << text;
    EXPECT_TRUE (replaced->empty()) << text;
}
#endif
