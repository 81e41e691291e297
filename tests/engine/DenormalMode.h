#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define TARV_TEST_HAS_MXCSR 1
#else
#define TARV_TEST_HAS_MXCSR 0
#endif

namespace tarv::test
{

/** Sets flush-to-zero and denormals-are-zero (as the block driver does) or
    clears them, for the guard's lifetime. Without SSE it does nothing. */
class DenormalMode
{
public:
    explicit DenormalMode (bool flush)
    {
#if TARV_TEST_HAS_MXCSR
        saved = _mm_getcsr();
        _mm_setcsr (flush ? (saved | 0x8040u) : (saved & ~0x8040u));
#endif
    }

    ~DenormalMode()
    {
#if TARV_TEST_HAS_MXCSR
        _mm_setcsr (saved);
#endif
    }

    DenormalMode (const DenormalMode&) = delete;
    DenormalMode& operator= (const DenormalMode&) = delete;

private:
    unsigned saved = 0;
};

} // namespace tarv::test
