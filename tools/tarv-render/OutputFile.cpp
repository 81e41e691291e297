#include "OutputFile.h"

#include "RenderError.h"

#include <filesystem>

namespace tarv::render
{

namespace
{
/** Forwards to a stream that it does not own. */
class BorrowedStream final : public juce::OutputStream
{
public:
    explicit BorrowedStream (juce::OutputStream& lender) : target (lender) {}

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 position) override { return target.setPosition (position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    juce::OutputStream& target;
};

/** The file to write for requested, once checked. */
juce::File checkedTarget (const juce::File& requested)
{
    checkCanWrite (requested);
    return followLinks (requested);
}

juce::String reason (const juce::FileOutputStream& stream)
{
    const auto message = stream.getStatus().getErrorMessage();
    return message.isNotEmpty() ? message : juce::String ("write failed");
}
} // namespace

juce::File followLinks (const juce::File& path)
{
    namespace fs = std::filesystem;
    fs::path current (path.getFullPathName().toStdString());
    std::error_code error;
    // Linux itself gives up after 40 links in a row.
    for (int hops = 0; fs::is_symlink (fs::symlink_status (current, error)); ++hops)
    {
        if (hops == 40)
            throw RenderError ("cannot write \"" + path.getFullPathName() + "\": its symbolic links form a loop");
        const auto linked = fs::read_symlink (current, error);
        if (error)
            break;
        current = linked.is_absolute() ? linked : current.parent_path() / linked;
    }
    return juce::File (juce::String (current.lexically_normal().string()));
}

void checkCanWrite (const juce::File& requested)
{
    const auto target = followLinks (requested);
    const auto folder = target.getParentDirectory();
    const auto name = requested.getFullPathName();
    if (target.isDirectory())
        throw RenderError ("cannot write \"" + name + "\": it is a folder");
    if (! folder.isDirectory())
        throw RenderError ("cannot write \"" + name + "\": folder \"" + folder.getFullPathName() + "\" does not exist");
    if (! folder.hasWriteAccess())
        throw RenderError ("cannot write \"" + name + "\": folder \"" + folder.getFullPathName()
                           + "\" is not writable");
}

ReplacingFile::ReplacingFile (const juce::File& requested)
    : destination (requested),
      temporary (checkedTarget (requested), juce::TemporaryFile::useHiddenFile)
{
    stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! stream->openedOk())
        fail (reason (*stream));
}

ReplacingFile::~ReplacingFile() = default;

std::unique_ptr<juce::OutputStream> ReplacingFile::lendStream() { return std::make_unique<BorrowedStream> (*stream); }

void ReplacingFile::commit()
{
    stream->flush();
    if (stream->getStatus().failed())
        fail (reason (*stream));
    stream.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("renaming the finished file into place failed");
}

void ReplacingFile::fail (const juce::String& why) const
{
    throw RenderError ("cannot write \"" + destination.getFullPathName() + "\": " + why);
}

void writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    ReplacingFile file (target);
    file.getStream().write (bytes.getData(), bytes.getSize());
    file.commit();
}

} // namespace tarv::render
