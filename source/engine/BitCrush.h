#pragma once

#include "EffectsDetail.h"
#include "Maths.h"

#include <cmath>

namespace tarv
{

/** The bit crush of the loop voice: at amount a > 0 each sample is rounded
    to steps of 1 / 2^(16 - 12a) and held for 1 + floor (63 a^2) frames;
    at 0 it passes unchanged. */
class BitCrush
{
public:
    /** The block's amount, already clamped to 0..1. */
    void setAmount (float newAmount) noexcept
    {
        amount = newAmount;
        if (! (levelsKnown && effects_detail::sameBits (amountKey, amount)))
        {
            levelsValue = maths::pow (2.0f, 16.0f - 12.0f * amount);
            levelsKnown = true;
            amountKey = amount;
        }
        period = static_cast<int> (63.0f * amount * amount) + 1;
    }

    /** One sample, rounded to the block's steps. */
    float quantise (float sample) const noexcept
    {
        return amount > 0.0f ? std::round (sample * levelsValue) / levelsValue : sample;
    }

    /** Frames each crushed value is held for. */
    int holdPeriod() const noexcept { return period; }

private:
    float amount = 0.0f;
    int period = 1;

    // 2^(16 - 12 amount), remembered with the bits of the amount.
    float amountKey = 0.0f, levelsValue = 65536.0f;
    bool levelsKnown = false;
};

} // namespace tarv
