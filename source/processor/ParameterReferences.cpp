#include "ParameterReferences.h"

#include <utility>

namespace tarv
{

ParameterReferences::ParameterReferences (juce::AudioProcessorValueTreeState& tree)
{
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = tree.getRawParameterValue (parameterIds[i]);
}

namespace
{
// The table's readers are constants, so each row's call is a direct one
// that the compiler inlines: a loop over the rows would make 22 indirect
// calls in every block.
template <std::size_t... Row>
void fillSettings (Settings& s, const std::array<std::atomic<float>*, numParameters>& raw,
                   std::index_sequence<Row...>) noexcept
{
    auto fillRow = [&] (auto row) noexcept
    {
        constexpr auto into = parameterTable[decltype (row)::value].intoSettings;
        if constexpr (into != nullptr)
            into (s, raw[decltype (row)::value]->load());
    };
    (fillRow (std::integral_constant<std::size_t, Row> {}), ...);
}
} // namespace

Settings ParameterReferences::settings() const noexcept
{
    Settings s;
    fillSettings (s, raw, std::make_index_sequence<numParameters> {});
    return s;
}

} // namespace tarv
