#include "ParameterReferences.h"

namespace tarv
{

ParameterReferences::ParameterReferences (juce::AudioProcessorValueTreeState& tree)
{
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = tree.getRawParameterValue (parameterIds[i]);
}

Settings ParameterReferences::settings() const noexcept
{
    Settings s;
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (const auto into = parameterTable[i].intoSettings)
            into (s, raw[i]->load());
    return s;
}

} // namespace tarv
