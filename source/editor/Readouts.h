#pragma once

#include "../engine/Tempo.h"

#include <juce_graphics/juce_graphics.h>

/** What the editor paints that follows a value: the tighten heading, the
    tail readout, the envelope of one repeat, its length and the status line.
    Two frames that compare equal paint the same pixels, so the refresh can
    repaint only the parts of the window whose frame changed. */
namespace tarv::readouts
{
/** The values a frame is made from, read at one refresh. */
struct Inputs
{
    double decayPercent = 100.0;
    double tightenPercent = 0.0;
    bool manual = false;
    int initialLengthIndex = 0; // note-length choice: 4 / 2^i beats
    int minimumLengthIndex = 0;
    float loopMs = 0.0f; // 0 while no loop plays
    float tempo = static_cast<float> (defaultBpm);
};

struct Frame
{
    bool manual = false;
    float envelopeRate = 0.0f; // the drawn curve's exp(-k t) rate, in single precision like the path
    juce::String tail;
    juce::String length;
    juce::String status;

    bool operator== (const Frame& other) const;
    bool operator!= (const Frame& other) const { return ! operator== (other); }
};

Frame frameFor (const Inputs& inputs);

/** Where each part of a frame is drawn, in design units. */
namespace area
{
inline const juce::Rectangle<int> heading { 245, 90, 270, 22 };
inline const juce::Rectangle<int> tail { 28, 325, 174, 20 };
inline const juce::Rectangle<int> envelope { 544, 273, 174, 68 }; // the curve and its stroke stay inside
inline const juce::Rectangle<int> length { 638, 345, 82, 18 };
inline const juce::Rectangle<int> status { 215, 376, 518, 20 };
} // namespace area

/** The design-unit areas that must be repainted to turn `shown` into `next`:
    each changed part's area with a unit of margin for antialiasing; empty
    when the frames are equal. */
juce::RectangleList<int> changedAreas (const Frame& shown, const Frame& next);

/** Draws the frame over the editor's background, in design units; parts
    outside the clip region are skipped. */
void paint (juce::Graphics& g, const Frame& frame);
} // namespace tarv::readouts
