// Learned settings made by hand, for the tests of adding them to a description.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "description/Learn.h"

namespace zarn::test {

// A list's 32-bit index at offset, with its value in each image (the base first).
inline tool::LearnedSetting Number(std::uint32_t offset, std::vector<std::uint32_t> values) {
  tool::LearnedSetting s;
  s.kind = tool::LearnedKind::kNumber;
  s.offset = offset;
  s.size = 4;
  s.numbers = std::move(values);
  return s;
}

// A text field of size bytes at offset, with its text in each image (the base first).
inline tool::LearnedSetting TextSetting(std::uint32_t offset, std::uint32_t size,
                                        std::vector<std::string> texts = {"", "x"}) {
  tool::LearnedSetting s;
  s.kind = tool::LearnedKind::kText;
  s.offset = offset;
  s.size = size;
  s.texts = std::move(texts);
  return s;
}

}  // namespace zarn::test
