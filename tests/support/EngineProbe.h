#pragma once

#include "engine/Engine.h"

namespace tarv::test
{

/** The tests' set-up of a loop engine. The engine names this struct its
    friend; the processor sees none of it. */
struct EngineProbe
{
    /** While a loop plays: from now on it is length frames long, as initial
        and as minimum length, and starts at the capture point itself (no
        onset offset). */
    static void setLoopLength (Engine& engine, int length) noexcept
    {
        engine.initialLength = engine.minimumLength = engine.loopLength = length;
        engine.onsetOffset = 0;
    }
};

} // namespace tarv::test
