#pragma once

#include <optional>
#include <string>

namespace lv2test
{
/** The XML inside the state string the plug-in stores through LV2: JUCE's
    MemoryBlock text form ("<byte count>.<six bits per character, least
    significant first>") of the framework's binary envelope (a magic number
    and a length, then the UTF-8 text). Empty if it is not that form. */
std::string stateXml (const std::string& stateString);

/** The value attribute of the PARAM child with this id, if there is one. */
std::optional<double> savedParameter (const std::string& xml, const std::string& id);
} // namespace lv2test
