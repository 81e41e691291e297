#pragma once

#include "RoomTime.h"
#include "Tempo.h"

namespace tarv
{

/** The per-block snapshot of every control, filled by the block driver and
    read by the engine and the effects chain. Plain data, no behaviour. */
struct Settings
{
    bool capture = false;
    double bpm = defaultBpm;
    double initialBeats = 1.0;
    double minimumBeats = 0.0625;
    double sweepBeats = 8.0;
    float mix = 1.0f;
    float crush = 0.0f;
    float outputGain = 1.0f;
    float cutoffHz = 20000.0f;
    float drive = 0.0f;
    float chorus = 0.0f;
    float phaser = 0.0f;
    float delay = 0.0f;
    float roomMix = 0.0f;
    int filterMode = 0; // 0 low-pass, 1 high-pass, 2 band-pass
    float resonance = 0.0f;
    float roomTime = static_cast<float> (defaultRoomSeconds);
    float roomTone = 0.5f;
    bool manualMode = false;
    float tighten = 0.0f;
    float decay = 1.0f;
};

} // namespace tarv
