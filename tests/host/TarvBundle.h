#pragma once

#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <string>

/** The bundle that the build produced; its path comes in from CMake. */
inline std::string tarvBundlePath() { return TARV_VST3_BUNDLE_PATH; }

/** A test that loads the plug-in's bundle afresh, as a host does when it
    starts, and unloads it at the end. */
class TarvBundle : public testing::Test
{
protected:
    vst3host::Vst3TestHost host { tarvBundlePath() };
};
