#include "ParameterReferences.h"

#include <limits>

namespace tarv
{

PlainValue::PlainValue (juce::AudioProcessorValueTreeState& tree, Param p)
    : value (*tree.getRawParameterValue (idOf (p)))
{
}

int ChoiceValue::index() const noexcept
{
    const float v = plain.get();
    if (! (v == v))
        return 0;
    if (v >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    if (v <= -2147483520.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int> (v);
}

ParameterReferences::ParameterReferences (juce::AudioProcessorValueTreeState& tree)
    : loop { { tree, Param::capture }, { tree, Param::initialLength }, { tree, Param::minimumLength },
             { tree, Param::sweep },   { tree, Param::manualMode },    { tree, Param::tighten },
             { tree, Param::decay } },
      output { { tree, Param::mix }, { tree, Param::crush }, { tree, Param::output } },
      tempo { { tree, Param::followHostTempo }, { tree, Param::tempo } },
      filter { { tree, Param::cutoff }, { tree, Param::filterMode }, { tree, Param::resonance } },
      effects { { tree, Param::drive }, { tree, Param::chorus }, { tree, Param::phaser }, { tree, Param::delay } },
      room { { tree, Param::roomMix }, { tree, Param::roomTime }, { tree, Param::roomTone } }
{
}

} // namespace tarv
