#pragma once

#include "ParameterTable.h"

#include <array>
#include <cstddef>
#include <utility>

namespace tarv
{

namespace detail
{
template <std::size_t... i>
constexpr std::array<const char*, sizeof...(i)> idsOfTable (std::index_sequence<i...>)
{
    return { parameterTable[i].id... };
}
} // namespace detail

/** The string IDs in host order, as the parameter table declares them. */
inline constexpr std::array<const char*, numParameters> parameterIds =
    detail::idsOfTable (std::make_index_sequence<numParameters> {});

constexpr const char* idOf (Param p) { return rowOf (p).id; }

} // namespace tarv
