#include "OutputFile.h"

#include "RenderError.h"

namespace tarv::render
{

namespace
{
juce::String reason (const juce::FileOutputStream& stream)
{
    const auto message = stream.getStatus().getErrorMessage();
    return message.isNotEmpty() ? message : juce::String ("write failed");
}
} // namespace

void checkCanWrite (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    const auto name = target.getFullPathName();
    if (target.isDirectory())
        throw RenderError ("cannot write \"" + name + "\": it is a folder");
    if (! folder.isDirectory())
        throw RenderError ("cannot write \"" + name + "\": folder \"" + folder.getFullPathName() + "\" does not exist");
    if (! folder.hasWriteAccess())
        throw RenderError ("cannot write \"" + name + "\": folder \"" + folder.getFullPathName() + "\" is not writable");
}

void writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    checkCanWrite (target);
    const auto name = target.getFullPathName();

    // The temporary file is hidden, in the same folder (so the rename stays on
    // one file system), and deleted by its destructor if anything fails.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile());
        if (! stream.openedOk())
            throw RenderError ("cannot write \"" + name + "\": " + reason (stream));

        const bool written = stream.write (bytes.getData(), bytes.getSize());
        stream.flush();
        if (! written || stream.getStatus().failed())
            throw RenderError ("cannot write \"" + name + "\": " + reason (stream));
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot write \"" + name + "\": renaming the finished file into place failed");
}

} // namespace tarv::render
