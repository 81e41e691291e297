#pragma once

#include "RealtimeGuard.h"

#include <gtest/gtest.h>

namespace tarv::test
{

/** The base of every test that counts real-time hazards with a
    RealtimeGuard: it is skipped where the counting hooks are left out
    (sanitizer builds). */
class RealtimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! RealtimeGuard::isAvailable())
            GTEST_SKIP() << "the counting hooks are off in sanitizer builds";
    }
};

} // namespace tarv::test
