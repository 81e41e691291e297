#pragma once

#include "InputFile.h"

namespace tarv::render
{

/** Opens a FLAC file with libFLAC's own decoder, or returns nullptr when
    libFLAC finds no stream information in it. JUCE's FLAC reader pads a
    file that ends early with silence up to the length in its header; this
    one stops where the last whole frame ends, and gives the same samples
    as JUCE's reader everywhere else. */
std::unique_ptr<InputFile> openFlacFile (const juce::File& file);

} // namespace tarv::render
