#pragma once

#include "InputFile.h"

namespace tarv::render
{

/** Opens a FLAC stream with libFLAC's own decoder, or returns nullptr when
    libFLAC finds no stream information in it. libsndfile stops at the
    first frame it cannot decode, as it stops at the end of a file cut
    short; this reader goes on. A frame that fails its checksum, or a
    stretch where libFLAC lost the frames, is rendered as silence of its
    length (told by the next good frame's sample number) and reported by
    getDamage(); a stream that just ends stops where its last whole frame
    ends. Samples are scaled as JUCE's FLAC reader scaled them. A pipe is
    read without seeking. */
std::unique_ptr<InputFile> openFlacFile (std::unique_ptr<FileDescriptor> descriptor, bool pipe);

} // namespace tarv::render
