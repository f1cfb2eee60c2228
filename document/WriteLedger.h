// Who wrote which bytes in one step of writes, and which writes disagreed: two writers over the
// same bytes must leave them as the first one wrote them (the same value twice is fine). The
// document's steps keep one for their controls, and the image a description makes keeps one for
// its fields' defaults. No Qt here.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace zarn {

class WriteLedger {
 public:
  // Notes that writer wrote [offset, end): prior holds those bytes before the write, now after
  // it. Each stretch another writer wrote before whose bytes this write changed is a conflict
  // of (that writer, this one).
  void Note(std::size_t writer, std::uint32_t offset, std::uint32_t end, const std::uint8_t* prior,
            const std::uint8_t* now);
  // The writers of the writes that disagreed so far, in the order found.
  const std::vector<std::pair<std::size_t, std::size_t>>& Conflicts() const { return conflicts_; }

 private:
  // Who wrote each stretch of bytes last: its first byte, its end and the writer.
  std::map<std::uint32_t, std::pair<std::uint32_t, std::size_t>> last_;
  std::vector<std::pair<std::size_t, std::size_t>> conflicts_;
};

}  // namespace zarn
