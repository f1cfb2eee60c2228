// SPDX-License-Identifier: MIT
#include "settings/Defaults.h"

#include <algorithm>
#include <cstring>

#include "image/Fields.h"
#include "image/Hex.h"
#include "settings/SettingsFile.h"

namespace zarn {

std::optional<std::string> WhyDefaultDoesNotFit(std::uint32_t fieldSize, ByteView bytes) {
  if (bytes.size() != fieldSize)
    return "the default has " + std::to_string(bytes.size()) + " bytes, but its field has " +
           std::to_string(fieldSize);
  if (fieldSize == kNumberFieldSize) return std::nullopt;
  if (fieldSize == 0) return "its field has no bytes";
  const std::uint8_t* begin = bytes.data();
  const std::uint8_t* end = begin + bytes.size();
  const std::uint8_t* nul = std::find(begin, end, std::uint8_t{0});
  if (nul == end) return "the default text fills its field without the NUL that ends it";
  if (std::any_of(nul, end, [](std::uint8_t b) { return b != 0; }))
    return "the default text's field holds other bytes after the NUL that ends it";
  return std::nullopt;
}

std::vector<std::uint8_t> NumberDefault(std::uint32_t value) {
  std::vector<std::uint8_t> bytes(kNumberFieldSize);
  PutU32(bytes.data(), value);
  return bytes;
}

std::vector<std::uint8_t> TextDefault(std::string_view text, std::uint32_t fieldSize) {
  std::vector<std::uint8_t> bytes(fieldSize, 0);
  const std::size_t count = std::min<std::size_t>(text.size(), fieldSize == 0 ? 0 : fieldSize - 1);
  if (count > 0) std::memcpy(bytes.data(), text.data(), count);
  return bytes;
}

std::optional<std::uint32_t> DefaultNumber(ByteView bytes) {
  if (bytes.size() != kNumberFieldSize) return std::nullopt;
  return bytes.U32(0);
}

std::string_view DefaultText(ByteView bytes) { return bytes.Text(0).value_or(std::string_view()); }

std::optional<std::string> WhyNotAHelpLine(std::string_view bytes) {
  if (bytes.size() > kMaxHelpLength)
    return "is " + std::to_string(bytes.size()) + " characters long; a help line holds at most " +
           std::to_string(kMaxHelpLength);
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x20 || b == 0x7F)
      return "holds the control character " + Hex(b) + ": a help text is one line";
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
      return "holds the byte " + Hex(b) + ", which Windows-1252 leaves undefined";
  }
  return std::nullopt;
}

}  // namespace zarn
