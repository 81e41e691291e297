#pragma once

#include "processor/TarvProcessor.h"

namespace tarv::test
{

/** What the tests see of a processor's insides: the loop engine it drives,
    and the reset that a restore or prepareToPlay hands to the next block.
    The processor names this struct its friend; hosts and the editor see
    none of it. */
struct ProcessorProbe
{
    static const Engine& engine (const TarvProcessor& processor) noexcept { return processor.loopEngine; }

    /** Asks for a reset as a state restore does. */
    static void requestReset (TarvProcessor& processor) noexcept { processor.requestReset(); }
    static bool isResetPending (const TarvProcessor& processor) noexcept { return processor.resetPending.load(); }

    /** After a reset, capture must be seen off before it can start a loop. */
    static bool isCaptureBlocked (const TarvProcessor& processor) noexcept { return processor.captureBlocked; }
};

} // namespace tarv::test
