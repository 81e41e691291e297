#include "SettingsFile.h"

#include "processor/StateEnvelope.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarv::settings
{
namespace
{
// The framework's PropertiesFile XML: <PROPERTIES><VALUE name="key" val="text"/>
// or, for an XML value, <VALUE name="key"><ELEMENT .../></VALUE>.
const juce::Identifier fileTag { "PROPERTIES" };
const juce::Identifier valueTag { "VALUE" };
const juce::Identifier nameAttribute { "name" };
const juce::Identifier valueAttribute { "val" };

/** MemoryBlock::toBase64Encoding's alphabet, in the order of the values. */
constexpr const char* base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

/** The longest byte count a saved state's prefix may give: ten digits reach
    past any size the characters of a capped file could carry. */
constexpr int maxCountDigits = 10;

Inspection damaged (const juce::String& why) { return { Verdict::damaged, why, false }; }

Inspection unreadable (const juce::String& why) { return { Verdict::unreadable, why, false }; }

juce::String systemError() { return juce::String::fromUTF8 (std::strerror (errno)); }

/** Closes a descriptor when it goes. */
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};
} // namespace

bool isRestorableSavedState (const juce::String& value)
{
    const auto dot = value.indexOfChar ('.');
    if (dot < 1 || dot > maxCountDigits)
        return false;

    const auto count = value.substring (0, dot);
    if (! count.containsOnly ("0123456789"))
        return false;

    const auto byteCount = count.getLargeIntValue();
    const auto characters = value.substring (dot + 1);
    if (byteCount < 1 || characters.length() != (byteCount * 8 + 5) / 6 || ! characters.containsOnly (base64Alphabet))
        return false;

    // The block's size is now the characters' own, bounded by the file.
    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (value))
        return false;
    return readStateTree (blob.getData(), static_cast<int> (blob.getSize())).isValid();
}

Inspection inspectText (const char* text, std::size_t size)
{
    if (size == 0)
        return {};
    if (size > maxFileBytes)
        return damaged ("it is larger than " + juce::String (maxFileBytes) + " bytes");
    // The state reader, like the framework's, would stop at a zero byte and
    // judge only what comes before it.
    if (std::memchr (text, 0, size) != nullptr)
        return damaged ("it holds a zero byte");

    juce::MemoryOutputStream blob;
    blob.writeInt (static_cast<int> (stateBlobMagic));
    blob.writeInt (static_cast<int> (size));
    blob.write (text, size);
    const auto document = readStateTree (blob.getData(), static_cast<int> (blob.getDataSize()));
    if (! document.isValid())
        return damaged ("it is not well-formed XML of at most " + juce::String (maxStateXmlDepth)
                        + " levels without a document type");
    if (! document.hasType (fileTag))
        return damaged ("it is not a settings file");

    for (const auto& value : document)
    {
        if (value.hasType (valueTag) && value[nameAttribute].toString() == savedStateKey
            && (value.getNumChildren() != 0 || ! isRestorableSavedState (value[valueAttribute].toString())))
            return { Verdict::sound, "its saved plug-in state is damaged", true };
    }
    return { Verdict::sound, {}, false };
}

Inspection inspectFile (const juce::File& file)
{
    const auto* const path = file.getFullPathName().toRawUTF8();

    // stat, not open, first: opening a FIFO or a device can block or act.
    struct stat info
    {
    };
    if (::stat (path, &info) != 0)
        return errno == ENOENT ? Inspection {} : unreadable (systemError());
    if (! S_ISREG (info.st_mode))
        return unreadable ("it is not a regular file");

    // Should the file have been swapped for a FIFO since, O_NONBLOCK still
    // opens it at once, and the second look refuses it.
    const Descriptor descriptor { ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    if (descriptor.fd < 0)
        return unreadable (systemError());
    if (::fstat (descriptor.fd, &info) != 0)
        return unreadable (systemError());
    if (! S_ISREG (info.st_mode))
        return unreadable ("it is not a regular file");
    if (info.st_size < 0 || static_cast<unsigned long long> (info.st_size) > maxFileBytes)
        return damaged ("it is larger than " + juce::String (maxFileBytes) + " bytes");

    // One byte more than the cap tells a file that grew since fstat.
    std::vector<char> text (maxFileBytes + 1);
    std::size_t size = 0;
    while (size < text.size())
    {
        const auto got = ::read (descriptor.fd, text.data() + size, text.size() - size);
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return unreadable (systemError());
        }
        size += static_cast<std::size_t> (got);
    }
    return inspectText (text.data(), size);
}

void warn (const juce::String& message)
{
    std::fprintf (stderr, "%s: %s\n", JucePlugin_Name, message.toRawUTF8());
    std::fflush (stderr);
}

void CappedPropertiesFile::propertyChanged()
{
    if (getValue (savedStateKey).length() > maxSavedStateCharacters)
    {
        warn ("the plug-in state is too large to keep in the settings; it is not saved");
        removeValue (savedStateKey); // which comes back here
        return;
    }
    juce::PropertiesFile::propertyChanged();
}

juce::File asideName (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling();
}
} // namespace tarv::settings
