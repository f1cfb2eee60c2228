// SPDX-License-Identifier: MIT
#include "document/WriteLedger.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zarn {

void WriteLedger::Note(std::size_t writer, std::uint32_t offset, std::uint32_t end,
                       const std::uint8_t* prior, const std::uint8_t* now) {
  auto it = last_.upper_bound(offset);
  if (it != last_.begin()) {
    auto before = std::prev(it);
    if (before->second.first > offset) it = before;
  }
  std::vector<std::pair<std::uint32_t, std::pair<std::uint32_t, std::size_t>>> kept;
  while (it != last_.end() && it->first < end) {
    const std::uint32_t from = it->first, to = it->second.first;
    const std::size_t other = it->second.second;
    const std::uint32_t a = std::max(from, offset), b = std::min(to, end);
    if (other != writer && std::memcmp(prior + (a - offset), now + (a - offset), b - a) != 0 &&
        (conflicts_.empty() || conflicts_.back() != std::make_pair(other, writer)))
      conflicts_.emplace_back(other, writer);
    // What lies outside the new write stays that writer's.
    if (from < offset) kept.push_back({from, {offset, other}});
    if (to > end) kept.push_back({end, {to, other}});
    it = last_.erase(it);
  }
  for (auto& k : kept) last_.insert(k);
  last_.insert({offset, {end, writer}});
}

}  // namespace zarn
