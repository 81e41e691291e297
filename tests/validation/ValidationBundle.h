#pragma once

#include "HostPerformer.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

/** The bundle that the build produced; its path comes in from CMake. */
inline std::string validationBundlePath() { return TARV_VST3_BUNDLE_PATH; }

/** A test that loads the built bundle as a host does. */
class ValidationBundle : public testing::Test
{
protected:
    vst3host::Vst3TestHost host { validationBundlePath() };

    /** The run's figures, in the test log and the XML report. */
    void logFigures (const std::string& what, const validation::RunStats& stats)
    {
        std::string sizes;
        for (const int size : stats.blockSizesUsed)
            sizes += (sizes.empty() ? "" : " ") + std::to_string (size);

        RecordProperty ("blocks", std::to_string (stats.blocks));
        RecordProperty ("frames", std::to_string (stats.frames));
        RecordProperty ("peak", std::to_string (stats.peak));
        std::printf (
            "[ figures  ] %s: %lld blocks, %lld frames, sizes {%s}, %lld bypassed, %lld restores, %lld captures, peak %.3f\n",
            what.c_str(), static_cast<long long> (stats.blocks), static_cast<long long> (stats.frames), sizes.c_str(),
            static_cast<long long> (stats.bypassedBlocks), static_cast<long long> (stats.stateRestores),
            static_cast<long long> (stats.capturesRequested), static_cast<double> (stats.peak));
    }
};
