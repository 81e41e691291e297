/*
 * Compares the module information file in the bundle with what the loaded module's factory
 * reports, so that a host learns the same from either source. The file is read whole, parsed with
 * the SDK, and matched class by class in order. With the older framework the only check is that
 * the file is absent.
 */
#include "FrameworkVersion.h"
#include "TarvBundle.h"

#include <fstream>
#include <sstream>

#if TARV_JUCE_VERSION >= TARV_JUCE_7_0_12
#include <public.sdk/source/vst/moduleinfo/moduleinfoparser.h>
#endif

namespace
{
// Where the framework's build step writes the module information file
// that hosts may read instead of loading the module.
std::string moduleInfoPath() { return tarvBundlePath() + "/Contents/Resources/moduleinfo.json"; }

#if TARV_JUCE_VERSION >= TARV_JUCE_7_0_12
std::string readFile (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened leaves the text empty; parsing then fails, and the test's
    // assertion prints the path.
    text << file.rdbuf();
    return text.str();
}

// Turns the parser's list into the form of the factory's single string: "Fx" and "Delay" become
// "Fx|Delay", and an empty list gives an empty string.
std::string joined (const std::vector<std::string>& parts)
{
    std::string result;

    for (const auto& part : parts)
        result += (result.empty() ? "" : "|") + part;

    return result;
}
#endif
} // namespace

#if TARV_JUCE_VERSION >= TARV_JUCE_7_0_12
TEST_F (TarvBundle, ModuleInfoDescribesTheFactoryAsTheModuleReportsIt)
{
    // Read with the SDK's own parser, as hosts read it.
    std::ostringstream errors;
    const auto info = Steinberg::ModuleInfoLib::parseJson (readFile (moduleInfoPath()), &errors);
    ASSERT_TRUE (info.has_value()) << moduleInfoPath() << ": " << errors.str();

    EXPECT_EQ (info->name, "Ardyx TARV");
    EXPECT_EQ (info->version, "0.5.0");
    EXPECT_EQ (info->factoryInfo.vendor, "Ardyx");
    EXPECT_EQ (info->factoryInfo.url, "");
    EXPECT_EQ (info->factoryInfo.email, "");
    EXPECT_EQ (info->factoryInfo.flags, host.module().factoryInfo().flags);
    EXPECT_TRUE (info->compatibility.empty()) << "the plug-in replaces no older classes";

    const auto classes = host.module().classes();
    // The loop indexes both lists with the same i, so unequal lengths must end the test here.
    ASSERT_EQ (info->classes.size(), classes.size());

    for (size_t i = 0; i < classes.size(); ++i)
    {
        const auto& written = info->classes[i];
        const auto& reported = classes[i];
        SCOPED_TRACE (reported.category);

        EXPECT_EQ (written.cid, reported.classId);
        EXPECT_EQ (written.category, reported.category);
        EXPECT_EQ (written.name, reported.name);
        EXPECT_EQ (written.vendor, reported.vendor);
        EXPECT_EQ (written.version, reported.version);
        EXPECT_EQ (written.sdkVersion, reported.sdkVersion);
        EXPECT_EQ (joined (written.subCategories), reported.subCategories);
        EXPECT_EQ (written.flags, reported.classFlags);
        EXPECT_EQ (written.cardinality, reported.cardinality);
        EXPECT_TRUE (written.snapshots.empty()) << "the bundle carries no editor snapshots";
    }
}
#else
// A newly constructed file stream is good() only if the open succeeded, which makes this a check
// that the file cannot be opened.
TEST (TarvModuleFile, CarriesNoModuleInfoWithJuce705)
{
    // Debian's JUCE 7.0.5 has no build step that writes the file; hosts
    // learn the classes from the factory alone.
    EXPECT_FALSE (std::ifstream (moduleInfoPath()).good()) << moduleInfoPath();
}
#endif
