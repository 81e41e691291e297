#pragma once

#include "ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tarv
{

/** One parameter's current plain value as the parameter tree holds it: the
    value hosts, saved states and the window agree on. The block driver reads
    these rather than the parameter objects, whose own value can lag the tree
    (a switch just below one half reads off there but on in the tree). */
class PlainValue
{
public:
    PlainValue (juce::AudioProcessorValueTreeState& tree, Param p);

    float get() const noexcept { return value.load(); }

private:
    std::atomic<float>& value;
};

/** A switch: on from one half up. */
class SwitchValue
{
public:
    SwitchValue (juce::AudioProcessorValueTreeState& tree, Param p) : plain (tree, p) {}

    bool isOn() const noexcept { return plain.get() >= 0.5f; }

private:
    PlainValue plain;
};

/** A choice: its index, truncated toward zero; values beyond the int range
    saturate and NaN gives 0, so any float a host or a state sends is defined. */
class ChoiceValue
{
public:
    ChoiceValue (juce::AudioProcessorValueTreeState& tree, Param p) : plain (tree, p) {}

    int index() const noexcept;

private:
    PlainValue plain;
};

/** Every parameter, typed and grouped as on the window, bound once to the
    tree and read once per block. */
struct ParameterReferences
{
    explicit ParameterReferences (juce::AudioProcessorValueTreeState& tree);

    struct Loop
    {
        SwitchValue capture;
        ChoiceValue initialLength, minimumLength;
        PlainValue sweepBeats;
        SwitchValue manualMode;
        PlainValue tightenPercent, decayPercent;
    } loop;

    struct Output
    {
        PlainValue mix, crush, gainDb;
    } output;

    struct Tempo
    {
        SwitchValue followHost;
        PlainValue manualBpm;
    } tempo;

    struct Filter
    {
        PlainValue cutoffHz;
        ChoiceValue mode;
        PlainValue resonance;
    } filter;

    struct EffectAmounts
    {
        PlainValue drive, chorus, phaser, delay;
    } effects;

    struct Room
    {
        PlainValue mix, time, tone;
    } room;
};

} // namespace tarv
