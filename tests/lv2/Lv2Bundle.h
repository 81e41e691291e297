#pragma once

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <string>

/** The bundles that the build produced and the plug-in's URI; CMake passes
    them in. */
inline std::string lv2BundlePath() { return TARV_LV2_BUNDLE_PATH; }
inline std::string vst3BundlePath() { return TARV_VST3_BUNDLE_PATH; }
inline std::string lv2PluginUri() { return TARV_LV2_URI; }

/** A test that reads the LV2 bundle afresh, as a host does when it starts. */
class TarvLv2Bundle : public testing::Test
{
protected:
    lv2host::Lv2TestHost host { lv2BundlePath(), lv2PluginUri() };
};
