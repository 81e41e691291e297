#include "TarvBundle.h"
#include "Vst3Strings.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstring>

using namespace Steinberg;

namespace
{
struct ExpectedClass
{
    const char* category;
    const char* classId;                 // the VST3 string form
    std::array<std::uint8_t, 16> memory; // the same ID as a Linux build lays it out
};

// Each ID is two fixed words followed by the manufacturer code "Ardx"
// (41 72 64 78) and the plug-in code "Artv" (41 72 74 76). Outside Windows
// the SDK is not COM-compatible, so both words sit in memory big-endian and
// the string form is simply the 16 bytes in order.
const ExpectedClass expectedClasses[] = {
    { "Audio Module Class", "ABCDEF019182FAEB4172647841727476", // words 0xABCDEF01, 0x9182FAEB
      { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x41, 0x72, 0x64, 0x78, 0x41, 0x72, 0x74, 0x76 } },
    { "Component Controller Class", "ABCDEF011234ABCD4172647841727476", // words 0xABCDEF01, 0x1234ABCD
      { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x41, 0x72, 0x64, 0x78, 0x41, 0x72, 0x74, 0x76 } },
};

void expectTarvClasses (const std::vector<vst3host::ClassInfo>& classes)
{
    // JUCE 7.0.5 lists the component and the controller only; it has no
    // "Plugin Compatibility Class".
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
        EXPECT_EQ (info.subCategories, "Fx|Delay");
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF); // PClassInfo::kManyInstances
        // The framework writes the version of the SDK that it carries.
        EXPECT_EQ (info.sdkVersion, kVstVersionString);
        EXPECT_EQ (info.sdkVersion, "VST 3.7.2"); // the SDK of Debian's JUCE 7.0.5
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

TEST_F (TarvBundle, FactoryListsComponentThenController)
{
    expectTarvClasses (host.module().classes());
}

TEST_F (TarvBundle, UnicodeClassInfoMatchesTheAsciiOne)
{
    expectTarvClasses (host.module().unicodeClasses());
}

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
    const TUID internalId = { '\x01', '\x01', '\xAB', '\xAB', '\xAB', '\xCD', '\xEF', '\x01', 'A', 'r', 'd', 'x', 'A', 'r', 't', 'v' };
    void* object = nullptr;

    EXPECT_NE (host.module().factory().createInstance (internalId, FUnknown::iid, &object), kResultOk);
    EXPECT_EQ (object, nullptr);
}
