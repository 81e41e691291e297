#pragma once

#include "Lv2TestHost.h"
#include "Performance.h"

#include <string>
#include <vector>

namespace lv2test
{
/** A whole rendering, one vector of samples per channel. */
using Rendering = std::vector<std::vector<float>>;

/** Plays a performance through the built VST3 bundle with the project's
    VST3 test host: a stereo instance, a playing transport at the block's
    tempo in every block, each change as a point at offset 0 with the
    normalised value that the controller gives for the plain value (a
    switch's or choice's step over its step count, a number's text through
    getParamValueByString, as when a user types it). */
Rendering renderThroughVst3 (const std::string& bundlePath, const Performance& performance);

/** Plays the same performance through the built LV2 bundle: each change as
    a patch:Set with the plain value, a time:Position in every block. */
Rendering renderThroughLv2 (lv2host::Lv2TestHost& host, const Performance& performance);
} // namespace lv2test
