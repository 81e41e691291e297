#include "Effects.h"
#include "EffectsDetail.h"

#include <cmath>

// The chain's controls: the per-frame glides toward the block targets, and
// the room's loop gains, recomputed only when the room time or rate changes.
namespace tarv
{

using namespace effects_detail;

void Effects::glideControls() noexcept
{
    if (glidesSettled)
        return;

    // 10 ms one-pole glides toward the block's targets. Once a step leaves
    // every value as it was, so does every later one until a target moves.
    const float s = smoothing;
    bool moved = false;
    moved |= glide (current.cutoff, target.cutoff, s);
    moved |= glide (current.drive, target.drive, s);
    moved |= glide (current.chorus, target.chorus, s);
    moved |= glide (current.phaser, target.phaser, s);
    moved |= glide (current.delay, target.delay, s);
    moved |= glide (current.room, target.room, s);
    moved |= glide (current.resonance, target.resonance, s);
    moved |= glide (current.roomTone, target.roomTone, s);
    for (std::size_t i = 0; i < filterMix.size(); ++i)
        moved |= glide (filterMix[i], filterMixTarget[i], s);
    for (std::size_t j = 0; j < roomGain.size(); ++j)
        moved |= glide (roomGain[j], roomGainTarget[j], s);

    glidesSettled = ! moved;
}

void Effects::updateRoomGainTargets (float roomTime) noexcept
{
    if (roomGainsKnown && sameBits (roomGainsTime, roomTime) && sameBits (roomGainsRate, sampleRate))
        return;

    // Each line's loop gain loses 60 dB over the room time (RT60).
    const double decaySamples = static_cast<double> (roomTime) * sampleRate;
    for (std::size_t j = 0; j < roomLine.size(); ++j)
        roomGainTarget[j] = static_cast<float> (std::pow (0.001, static_cast<double> (roomLine[j].size()) / decaySamples));

    roomGainsKnown = true;
    roomGainsTime = roomTime;
    roomGainsRate = sampleRate;
}

} // namespace tarv
