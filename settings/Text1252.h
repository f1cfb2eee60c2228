// Texts in images and settings files are single-byte Windows-1252 characters. This is the one
// place that turns them into UTF-8 and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// Decodes Windows-1252 bytes into UTF-8. The five byte values that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the control characters of the same value,
// so that every byte survives a round trip.
std::string DecodeText(std::string_view bytes);

// Whether the Unicode code point can be stored as one Windows-1252 byte (NUL excluded).
bool CanEncodeChar(char32_t codePoint);

// Appends the code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// Encodes UTF-8 into Windows-1252 bytes; nothing when the input is not valid UTF-8 or holds a
// character that cannot be stored (NUL included).
std::optional<std::string> EncodeText(std::string_view utf8);

}  // namespace zarn
