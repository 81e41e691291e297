#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tarv::render
{

/** The file that path leads to once symbolic links are followed, so that
    writing through a link replaces the link's target and keeps the link.
    A path that is no link is returned as it is. Throws RenderError for a
    loop of links. */
juce::File followLinks (const juce::File& path);

/** Throws RenderError unless a file can be created at target (links
    followed): its folder exists and is writable, and it is not a folder.
    Checked before a render so that a long render does not end in a failed
    write. */
void checkCanWrite (const juce::File& target);

/** A file written under a hidden temporary name beside its destination (its
    links followed, on the same file system) and renamed over it by
    commit(). A failed or interrupted write never leaves a half-written file
    under the destination's name: the temporary file goes with this object
    unless it was committed. */
class ReplacingFile
{
public:
    /** Checks the destination and creates the temporary file. Throws
        RenderError. */
    explicit ReplacingFile (const juce::File& destination);
    ~ReplacingFile();

    juce::OutputStream& getStream() { return *stream; }

    /** A stream that writes to this file but is not the file's own, for a
        JUCE writer that deletes the stream it is given: the file's stream
        outlives it, so commit() can still see whether every write arrived. */
    std::unique_ptr<juce::OutputStream> lendStream();

    /** Flushes, checks that everything reached the disk, and renames the
        file over the destination. Throws RenderError. */
    void commit();

private:
    [[noreturn]] void fail (const juce::String& reason) const;

    juce::File destination;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
};

/** Writes bytes through a ReplacingFile. Throws RenderError. */
void writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes);

} // namespace tarv::render
