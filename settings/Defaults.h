// A setting's default as the settings file gives it: the field's bytes, written as they stand.
// The one rule on whether they fit a field, for the checker, the document and the command line.
// No Qt here.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/ByteView.h"

namespace zarn {

// Why bytes cannot be the default of a field of fieldSize bytes, or nothing when they can: they
// must be exactly the field's bytes; for a text field (any size but 4) its characters, then a
// NUL, then only NULs, as typing the text would leave the field.
std::optional<std::string> WhyDefaultDoesNotFit(std::uint32_t fieldSize, ByteView bytes);

// The default bytes of a number field holding value, and of a text field of fieldSize bytes
// holding text (single-byte, at most fieldSize - 1 characters).
std::vector<std::uint8_t> NumberDefault(std::uint32_t value);
std::vector<std::uint8_t> TextDefault(std::string_view text, std::uint32_t fieldSize);

// A fitting default read back: the number of a 4-byte field, or a text field's characters.
std::optional<std::uint32_t> DefaultNumber(ByteView bytes);
std::string_view DefaultText(ByteView bytes);

}  // namespace zarn
