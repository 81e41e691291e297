#pragma once

#include "processor/TarvProcessor.h"
#include "support/ProcessorProbe.h"
#include "support/RawParameterValue.h"

#include <array>
#include <cstring>

namespace tarv::test
{

/** Everything a state restore may change: the parameter values, the UI
    scale and the reset request. */
struct ProcessorSnapshot
{
    std::array<float, tarv::numParameters> values {};
    float uiScale = 0.0f;
    bool resetPending = false;

    explicit ProcessorSnapshot (const TarvProcessor& processor)
        : uiScale (processor.uiScale()),
          resetPending (ProcessorProbe::isResetPending (processor))
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = rawValue (processor, i).load();
    }

    bool operator== (const ProcessorSnapshot& other) const
    {
        return values == other.values && uiScale == other.uiScale && resetPending == other.resetPending;
    }

    /** Bitwise, so that a NaN that crept in still compares. */
    bool sameBits (const ProcessorSnapshot& other) const
    {
        return std::memcmp (values.data(), other.values.data(), sizeof (values)) == 0
               && std::memcmp (&uiScale, &other.uiScale, sizeof (float)) == 0 && resetPending == other.resetPending;
    }
};

} // namespace tarv::test
