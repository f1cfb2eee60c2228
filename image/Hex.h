// Numbers as messages, listings and files write them in hex.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zarn {

// "0x" and upper-case hex digits, at least digits of them: Hex(0x1F4) is "0x1F4", Hex(0x1F4, 4)
// is "0x01F4".
std::string Hex(std::uint64_t value, int digits = 1);
// "0x" and eight lower-case hex digits, as a block id is written: "0x5eed0001".
std::string PaddedHex(std::uint32_t value);
// Bytes as two lower-case hex digits each, separated by spaces: "01 1f e9". The one way
// descriptions, listings and JSON write bytes.
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace zarn
