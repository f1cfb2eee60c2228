/*
 * Formats integers as hex text in fixed stack buffers.
 */
#include "image/Hex.h"

#include <cstdio>

namespace zarn {

std::string Hex(std::uint64_t value, int digits) {
  // Room for "0x" and 21 digits; snprintf cuts off anything wider.
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string PaddedHex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
  return text;
}

}  // namespace zarn
