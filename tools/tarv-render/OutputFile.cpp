#include "OutputFile.h"

#include "RenderError.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::render
{

namespace
{
/** The temporary files that an interrupt must delete. A signal handler may
    only read memory that is complete when it runs, so a path is copied in
    before its slot is marked as taken, and the slot is freed before the
    path changes. At most two files are open at once (the audio and the
    plot are written one after the other), so a few slots are plenty. */
class InterruptCleanup
{
public:
    static constexpr int numSlots = 4;
    static constexpr std::size_t maxPath = 4096;

    /** The slot now holding path, or -1 when the path is too long or every
        slot is taken (the file then goes only with its object). */
    static int hold (const juce::String& path)
    {
        const auto utf8 = path.toStdString();
        if (utf8.size() >= maxPath)
            return -1;
        for (int slot = 0; slot < numSlots; ++slot)
        {
            if (taken[slot].load())
                continue;
            std::memcpy (paths[slot], utf8.c_str(), utf8.size() + 1);
            taken[slot].store (true);
            return slot;
        }
        return -1;
    }

    static void release (int slot)
    {
        if (slot >= 0)
            taken[slot].store (false);
    }

    static void install()
    {
        struct sigaction action
        {
        };
        action.sa_handler = onSignal;
        sigemptyset (&action.sa_mask);
        for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        {
            // A signal that the caller ignores stays ignored (nohup).
            struct sigaction previous
            {
            };
            if (sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            sigaction (signalNumber, &action, nullptr);
        }
    }

private:
    // Only async-signal-safe calls: unlink, signal, raise.
    static void onSignal (int signalNumber)
    {
        for (int slot = 0; slot < numSlots; ++slot)
            if (taken[slot].load())
                unlink (paths[slot]);
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    static inline std::atomic<bool> taken[numSlots] {};
    static inline char paths[numSlots][maxPath] {};

    static_assert (std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");
};

/** The file to write for requested, once checked. */
juce::File checkedTarget (const juce::File& requested)
{
    checkCanWrite (requested);
    return followLinks (requested);
}

juce::String systemError (int number) { return juce::String (std::strerror (number)); }
} // namespace

void removeTemporaryFilesOnInterrupt() { InterruptCleanup::install(); }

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

ReplacingFile::ReplacingFile (const juce::File& requested) : destination (requested), target (checkedTarget (requested))
{
    // A hidden name beside the target, so that the rename stays on one file
    // system; O_EXCL makes sure that it is a file of this run's own.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
    {
        temporary = target.getSiblingFile ("." + target.getFileName() + ".tarv-"
                                           + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        interruptSlot = InterruptCleanup::hold (temporary.getFullPathName());
        descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0)
        {
            const int number = errno;
            InterruptCleanup::release (std::exchange (interruptSlot, -1));
            if (number != EEXIST)
                fail (systemError (number));
        }
    }
    if (descriptor < 0)
        fail ("no free temporary name beside it");
}

ReplacingFile::~ReplacingFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
    if (interruptSlot >= 0 || temporary.existsAsFile())
        ::unlink (temporary.getFullPathName().toRawUTF8());
    InterruptCleanup::release (interruptSlot);
}

void ReplacingFile::noteFailure (const juce::String& reason)
{
    if (error.isEmpty())
        error = reason;
}

bool ReplacingFile::write (const void* data, std::size_t numBytes)
{
    if (failed() || descriptor < 0)
        return false;
    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, bytes, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write that stops short is followed by one that says why:
            // ENOSPC for a full disk, EFBIG past a size limit.
            noteFailure (written < 0 ? systemError (errno) : juce::String ("the disk took no more bytes"));
            return false;
        }
        bytes += written;
        numBytes -= static_cast<std::size_t> (written);
    }
    return true;
}

juce::int64 ReplacingFile::read (void* data, std::size_t numBytes)
{
    if (descriptor < 0)
        return -1;
    for (;;)
    {
        const auto got = ::read (descriptor, data, numBytes);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

juce::int64 ReplacingFile::seek (juce::int64 offset, int whence)
{
    return descriptor < 0 ? -1 : ::lseek (descriptor, offset, whence);
}

juce::int64 ReplacingFile::getPosition() { return seek (0, SEEK_CUR); }

juce::int64 ReplacingFile::getLength()
{
    struct stat status
    {
    };
    return descriptor >= 0 && ::fstat (descriptor, &status) == 0 ? status.st_size : -1;
}

void ReplacingFile::checkWrites() const
{
    if (failed())
        fail (error);
}

void ReplacingFile::commit()
{
    checkWrites();
    // A disk that fills or fails may only say so when the data is flushed
    // or the file closed.
    if (::fsync (descriptor) != 0 && errno != EINVAL && errno != EROFS)
        fail (systemError (errno));
    const int closed = ::close (std::exchange (descriptor, -1));
    if (closed != 0 && errno != EINTR)
        fail (systemError (errno));

    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        fail ("renaming the finished file into place failed: " + systemError (errno));
    InterruptCleanup::release (std::exchange (interruptSlot, -1));
}

void ReplacingFile::fail (const juce::String& why) const
{
    throw RenderError ("cannot write \"" + destination.getFullPathName() + "\": " + why);
}

void writeFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    ReplacingFile file (target);
    file.write (bytes.getData(), bytes.getSize());
    file.commit();
}

} // namespace tarv::render
