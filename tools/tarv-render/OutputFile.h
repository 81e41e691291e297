#pragma once

#include <juce_core/juce_core.h>

namespace tarv::render
{

/** Throws RenderError unless a file can be created at target: its folder
    exists and is writable, and target is not a folder. Checked before a
    render so that a long render does not end in a failed write. */
void checkCanWrite (const juce::File& target);

/** Writes bytes to a temporary file beside target and renames it over target
    once everything is on disk, so a failed or interrupted write never
    leaves a half-written file under target's name. Throws RenderError. */
void writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes);

} // namespace tarv::render
