#pragma once

#include <array>

namespace tarv
{

/** Phaser: four first-order allpasses (a + z^-1) / (1 + a z^-1) per
    channel, their centre swept 200..1000 Hz by the oscillator, mixed in
    at up to 50 %. */
class Phaser
{
public:
    /** The allpass states, per channel and stage. */
    using State = std::array<std::array<float, 4>, 2>;
    using Coefficients = std::array<float, 2>;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept { stages = State {}; }

    /** Each channel's allpass coefficient for the oscillator's sine; it
        depends on no sample, so it can be worked out ahead of the frame. */
    Coefficients coefficients (const std::array<double, 2>& sine) const noexcept;

    /** One stereo frame in place. */
    void process (std::array<float, 2>& frame, const Coefficients& allpass, float amount) noexcept;

    const State& state() const noexcept { return stages; }
    void restore (const State& saved) noexcept { stages = saved; }

private:
    double sampleRate = 48000.0;
    State stages {};
};

} // namespace tarv
