#pragma once

#include "../processor/ParameterIds.h"

#include <array>
#include <string_view>

/** Where every control of the editor sits in the 760 x 700 design space. The
    editor's resized() places its children from this table and the layout
    tests check its properties, so a layout change is made here alone. */
namespace tarv::layout
{
/** The component IDs of the two selectors that are no parameter's. */
inline constexpr const char* tailPresetId = "tailPreset";
inline constexpr const char* uiSizeId = "uiSize";

/** A rectangle in design units. */
struct Area
{
    int x = 0, y = 0, width = 0, height = 0;

    constexpr int right() const { return x + width; }
    constexpr int bottom() const { return y + height; }
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
};

/** One control's rectangle, and its caption's when it has one (empty when
    not). The ID is the one the control carries: its parameter's, or the
    component ID of a selector that is no parameter's. */
struct Placement
{
    const char* id;
    Area control;
    Area caption {};
};

namespace detail
{
/** The five linear sliders of the middle row, captioned, at `column` 0 to 4. */
constexpr Placement middleRow (Param param, int column)
{
    const int x = 25 + 145 * column;
    return { idOf (param), { x, 423, 130, 61 }, { x, 402, 130, 20 } };
}

/** The four effect sliders of the bottom row, captioned, at `column` 0 to 3. */
constexpr Placement bottomRow (Param param, int column)
{
    const int x = 32 + 180 * column;
    return { idOf (param), { x, 636, 156, 39 }, { x, 616, 156, 18 } };
}
} // namespace detail

/** Every control the editor shows, back to front. */
inline constexpr std::array<Placement, 24> placements { {
    { idOf (Param::capture), { 270, 333, 220, 38 } },
    { idOf (Param::tighten), { 230, 105, 300, 226 } },
    { idOf (Param::decay), { 42, 216, 146, 110 } },
    { tailPresetId, { 40, 347, 150, 27 } },
    { idOf (Param::filterMode), { 36, 535, 124, 29 } },
    { idOf (Param::resonance), { 271, 531, 93, 70 } },
    { idOf (Param::roomTime), { 505, 531, 96, 70 } },
    { idOf (Param::roomTone), { 612, 531, 96, 70 } },
    { idOf (Param::manualMode), { 558, 217, 150, 27 } },
    { idOf (Param::followHostTempo), { 587, 674, 145, 22 } },
    { idOf (Param::initialLength), { 36, 151, 146, 35 }, { 36, 122, 146, 22 } },
    { idOf (Param::minimumLength), { 578, 151, 146, 35 }, { 578, 122, 146, 22 } },
    detail::middleRow (Param::sweep, 0),
    detail::middleRow (Param::mix, 1),
    detail::middleRow (Param::crush, 2),
    detail::middleRow (Param::output, 3),
    detail::middleRow (Param::tempo, 4),
    { idOf (Param::cutoff), { 170, 531, 93, 70 }, { 170, 513, 93, 18 } },
    detail::bottomRow (Param::drive, 0),
    detail::bottomRow (Param::chorus, 1),
    detail::bottomRow (Param::phaser, 2),
    detail::bottomRow (Param::delay, 3),
    { idOf (Param::roomMix), { 398, 531, 96, 70 }, { 398, 513, 96, 18 } },
    { uiSizeId, { 650, 24, 85, 28 } },
} };

/** The placement of the control carrying `id`, or nullptr when the table has none. */
constexpr const Placement* find (std::string_view id)
{
    for (const auto& placement : placements)
        if (id == placement.id)
            return &placement;
    return nullptr;
}
} // namespace tarv::layout
