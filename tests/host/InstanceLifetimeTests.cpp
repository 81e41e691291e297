#include "TarvBundle.h"

using namespace Steinberg;

TEST_F (TarvBundle, ReleasesEveryHostReference)
{
    // A plug-in that keeps a reference to the host application after its
    // instances are gone would call into a host that may have moved on.
    const auto before = host.hostApplication().referenceCount();

    {
        auto instance = host.createInstance();
        ASSERT_EQ (instance->setupProcessing (48000.0, 64), kResultTrue);
        ASSERT_EQ (instance->activate(), kResultTrue);
        EXPECT_GT (host.hostApplication().referenceCount(), before);
    }

    EXPECT_EQ (host.hostApplication().referenceCount(), before);
}
