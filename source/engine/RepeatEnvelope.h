#pragma once

namespace tarv
{

/** Rate k of the repeat envelope exp(-k t), t running 0..1 over one repeat,
    for a decay d in 0..1: k = 8 (1 - d)^2 / (d + 0.02). 1 gives no decay,
    0.7 gives 1, 0 gives 400. The engine works it out in float, the
    editor's readout in double. */
template <typename Real>
Real repeatDecayRate (Real d) noexcept
{
    const Real open = Real (1) - d;
    return Real (8) * (open * open) / (d + static_cast<Real> (0.02));
}

} // namespace tarv
