// How far apart two names are, for suggesting the name a person probably meant.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace zarn {

// The edit distance of a and b in bytes (insertions, deletions and substitutions), or
// limit + 1 when it is more than limit. Costs at most a.size() * b.size() steps, and stops as
// soon as every way on is past limit.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

}  // namespace zarn
