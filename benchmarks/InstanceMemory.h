#pragma once

#include "engine/Engine.h"

#include <cstddef>

namespace tarv::bench
{

/** Bytes that a prepared engine holds, from its vectors' capacities: the
    two 16-second rings, the energy frames and every effect line, plus the
    engine object itself (the processor owns it by value). */
struct InstanceMemory
{
    std::size_t rings = 0;
    std::size_t frames = 0;
    std::size_t effectLines = 0;
    std::size_t object = 0;

    std::size_t total() const noexcept { return rings + frames + effectLines + object; }

    static InstanceMemory of (const Engine& engine) noexcept
    {
        auto bytes = [] (const auto& vector) { return vector.capacity() * sizeof (vector[0]); };

        InstanceMemory m;
        m.rings = bytes (engine.state().ringLeft) + bytes (engine.state().ringRight);
        m.frames = bytes (engine.state().frames);
        const auto& fx = engine.effects();
        for (const auto* lines : { fx.stages().delay.lines().data(), fx.stages().chorus.lines().data() })
            m.effectLines += bytes (lines[0]) + bytes (lines[1]);
        for (const auto& line : fx.stages().room.lines())
            m.effectLines += bytes (line);
        for (const auto& line : fx.stages().room.diffusers())
            m.effectLines += bytes (line);
        m.object = sizeof (Engine);
        return m;
    }
};

} // namespace tarv::bench
