// A setting's default as the settings file gives it: the field's bytes, written as they stand;
// and a control's help line. The one rule on whether a default fits its field and on what a help
// line may hold, for the description, the checker, the document and the command line. No Qt
// here.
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

// Why stored bytes are no help line, or nothing: at most kMaxHelpLength characters, none of them
// a control character (below 0x20, or DEL: it is one line) or one of the five bytes Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D). Said as "is ..." or "holds ...".
std::optional<std::string> WhyNotAHelpLine(std::string_view bytes);

}  // namespace zarn
