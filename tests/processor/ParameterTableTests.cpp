#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace
{
using tarv::ParameterKind;
using tarv::ParameterRow;
using tarv::Settings;

/** The lowest and the highest plain value a parameter takes. */
std::array<float, 2> extremesOf (const ParameterRow& row)
{
    switch (row.kind)
    {
        case ParameterKind::toggle: return { 0.0f, 1.0f };
        case ParameterKind::choice: return { 0.0f, static_cast<float> (row.choices.size - 1) };
        case ParameterKind::number: break;
    }
    return { row.range.start, row.range.end };
}

using SettingsBytes = std::array<unsigned char, sizeof (Settings)>;

/** A default record, padding zeroed, after one parameter's reading of a raw
    value: two such records differ only in the fields the reading wrote. */
SettingsBytes bytesAfterReading (const ParameterRow& row, float raw)
{
    alignas (Settings) unsigned char storage[sizeof (Settings)] {};
    auto* settings = new (storage) Settings();
    row.intoSettings (*settings, raw);

    SettingsBytes bytes;
    std::memcpy (bytes.data(), storage, bytes.size());
    return bytes;
}

// A row that names another parameter's field would leave its own field at
// the default whatever the host sends, and the other one moving twice.
TEST (ParameterTable, EveryParameterButHostMovesAFieldOfItsOwnInTheSettings)
{
    std::vector<bool> taken (sizeof (Settings), false);

    for (const auto& row : tarv::parameterTable)
    {
        SCOPED_TRACE (row.id);
        if (row.param == tarv::Param::followHostTempo)
        {
            EXPECT_EQ (row.intoSettings, nullptr) << "it steers the driver's tempo, which the tempo row fills";
            continue;
        }
        ASSERT_NE (row.intoSettings, nullptr);

        const auto [lowest, highest] = extremesOf (row);
        const auto low = bytesAfterReading (row, lowest);
        const auto high = bytesAfterReading (row, highest);

        int moved = 0;
        for (std::size_t i = 0; i < low.size(); ++i)
        {
            if (low[i] == high[i])
                continue;
            ++moved;
            EXPECT_FALSE (taken[i]) << "byte " << i << " is another parameter's";
            taken[i] = true;
        }
        EXPECT_GT (moved, 0) << "its lowest and highest values read the same";
    }
}

} // namespace
