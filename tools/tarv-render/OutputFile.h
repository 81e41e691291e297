#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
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

/** Makes SIGINT, SIGTERM and SIGHUP delete the temporary file of every
    ReplacingFile still open before the program ends by the signal as it
    would have. Called once, early in main(). */
void removeTemporaryFilesOnInterrupt();

/** A file written under a hidden temporary name beside its destination (its
    links followed, on the same file system) and renamed over it by
    commit(). Every write is checked: a short or failed write, flush or close
    makes commit() throw, and the destination keeps what it held. The
    temporary file goes with this object unless it was committed, and with
    the program when an interrupt ends it (see
    removeTemporaryFilesOnInterrupt). */
class ReplacingFile
{
public:
    /** Checks the destination and creates the temporary file. Throws
        RenderError. */
    explicit ReplacingFile (const juce::File& destination);
    ~ReplacingFile();

    ReplacingFile (const ReplacingFile&) = delete;
    ReplacingFile& operator= (const ReplacingFile&) = delete;

    /** Writes all of data at the current position; false (and the file
        failed) when not every byte arrived. */
    bool write (const void* data, std::size_t numBytes);

    /** Reads back what was written, for an encoder that revisits its
        header; returns the bytes read or -1. */
    juce::int64 read (void* data, std::size_t numBytes);

    /** As lseek(2); -1 on failure. */
    juce::int64 seek (juce::int64 offset, int whence);
    juce::int64 getPosition();
    juce::int64 getLength();

    /** True once a write has failed; the reason is kept for commit(). */
    bool failed() const { return error.isNotEmpty(); }

    /** Throws RenderError with the reason once a write has failed. */
    void checkWrites() const;

    /** Flushes to the disk, closes, and renames the file over the
        destination, checking each step. Throws RenderError. */
    void commit();

private:
    [[noreturn]] void fail (const juce::String& reason) const;
    void noteFailure (const juce::String& reason);

    juce::File destination, target, temporary;
    int descriptor = -1;
    int interruptSlot = -1;
    juce::String error;
};

/** Writes bytes through a ReplacingFile. Throws RenderError. */
void writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes);

} // namespace tarv::render
