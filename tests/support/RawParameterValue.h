#pragma once

#include "processor/TarvProcessor.h"

#include <atomic>
#include <cstddef>

namespace tarv::test
{

/** The parameter tree's raw value of a parameter: what the block driver
    reads, and where a test writes values the parameter objects never hold. */
inline std::atomic<float>& rawValue (const TarvProcessor& processor, Param p)
{
    return *processor.parameterState().getRawParameterValue (idOf (p));
}

inline std::atomic<float>& rawValue (const TarvProcessor& processor, std::size_t index)
{
    return rawValue (processor, static_cast<Param> (index));
}

} // namespace tarv::test
