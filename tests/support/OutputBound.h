#pragma once

namespace tarv::test
{

/** The loudest output sample accepted from any setting while the plug-in
    is not bypassed, for input within full scale (|x| <= 1).

    The output is a crossfade of the dry input and the DC-blocked chain
    output, times a gain of at most 2 (+6 dB). For a linear system the sum of
    the absolute values of its impulse response (its l1 norm) bounds the
    output peak for inputs within +-1. Measured offline by feeding impulses
    through tarv::Effects over 8 to 384 kHz and every filter mode and cutoff,
    the chain's l1 norm is at most 89 per input channel (high-pass at
    resonance 1 into the phaser, the delay and a 6 s bright room at full
    level). Two input channels feed each output, the DC blocker's response
    sums to 2, and the gain is 2: 89 x 2 x 2 x 2 = 712, under 1000 (60 dB
    over full scale). The loudest output found by a targeted search was
    about 62 (a 33 Hz square into a resonant low-pass at its corner, with the
    room at 6 s). A runaway (an unstable filter or feedback path) grows
    exponentially and crosses 1000 within a block. */
inline constexpr float outputBound = 1000.0f;

} // namespace tarv::test
