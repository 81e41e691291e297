#pragma once

#include "processor/StateReader.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

/** The standalone app's settings file (~/.config/Ardyx TARV.settings, the
    framework's PropertiesFile XML) is looked at by the app before the
    framework reads any of it, since the framework's readers trust it: its
    XML parser recurses once per level, its base64 decoder sizes a block from
    the text's own prefix, and opening a FIFO blocks. */
namespace tarv::settings
{
/** Largest settings file the app reads. The file is parsed by the state
    reader, so its text cap holds here too; the app's own files are a few
    kilobytes. */
inline constexpr std::size_t maxFileBytes = maxStateTextBytes;

/** The key under which the framework's standalone holder keeps the
    plug-in's state, in the framework's base64 form. */
inline constexpr const char* savedStateKey = "filterState";

/** Longest saved state the app writes into its settings: what keeps the
    file within maxFileBytes with room to spare for the other settings (a
    few hundred bytes). That is the base64 of about 180 KB; the plug-in's
    own states are under 2 KB. */
inline constexpr int maxSavedStateCharacters = static_cast<int> (maxFileBytes) - 16 * 1024;

enum class Verdict
{
    absent,    ///< nothing at the path, or an empty file: nothing to keep
    sound,     ///< the framework may read it
    damaged,   ///< a regular file the app read, but whose content it refuses
    unreadable ///< no regular file, or one the app could not open or read to the end
};

struct Inspection
{
    Verdict verdict = Verdict::absent;
    /** Why the file is damaged or unreadable, or why its saved state is
        dropped; empty otherwise. */
    juce::String problem;
    /** For a sound file: a saved state is there but cannot be restored. */
    bool savedStateDamaged = false;
};

/** Whether a "filterState" value is a state the plug-in can restore: the
    framework's base64 form (a decimal byte count of at least 1, a dot, then
    exactly the characters that count needs, all from the framework's
    alphabet) of a blob that the state reader accepts. */
bool isRestorableSavedState (const juce::String& value);

/** The verdict on a settings file's bytes: sound if they are a PROPERTIES
    document that the state reader accepts (well-formed UTF-8 XML without a
    document type or zero byte, within its size and depth caps); damaged
    otherwise. A sound document with a saved state that cannot be restored
    is flagged. */
Inspection inspectText (const char* text, std::size_t size);

/** The verdict on the file at this path, found without blocking and
    without reading more than maxFileBytes + 1 bytes: only a regular file
    (a symbolic link to one counts) is opened, and a FIFO, device or folder
    is unreadable. A regular file over the cap is damaged. */
Inspection inspectFile (const juce::File& file);

/** A line on standard error, after the app's name. */
void warn (const juce::String& message);

/** The framework's PropertiesFile, which never saves a state longer than
    maxSavedStateCharacters: it drops such a state, with a warning on
    standard error, and keeps the other settings, so the file it writes is
    one the app reads again. */
class CappedPropertiesFile final : public juce::PropertiesFile
{
public:
    using juce::PropertiesFile::PropertiesFile;

private:
    void propertyChanged() override;
};

/** A free name beside the settings file for a damaged one kept aside:
    "NAME.damaged", or "NAME (2).damaged" and on if that is taken. */
juce::File asideName (const juce::File& file);
} // namespace tarv::settings
