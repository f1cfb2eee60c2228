// Texts in images and settings files are single-byte Windows-1252 characters. This is the one
// place that turns them into UTF-8 and back.
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// Decodes Windows-1252 bytes into UTF-8. The five byte values that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the control characters of the same value,
// so that every byte survives a round trip.
std::string DecodeText(std::string_view bytes);
// Appends DecodeText(bytes) to out.
void AppendDecoded(std::string& out, std::string_view bytes);

// Whether the Unicode code point can be stored as one Windows-1252 byte (NUL excluded).
bool CanEncodeChar(char32_t codePoint);

// Appends the code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// The next code point of valid UTF-8 at i, moving i past it; nothing (i unchanged) for a byte
// that does not start a valid, shortest-form character of U+0000 .. U+10FFFF outside the
// surrogates. The one UTF-8 reader of the program.
std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t& i);

// bytes as valid UTF-8: what is valid UTF-8 already stays, and each other byte is read as
// Windows-1252, as a file name in a single-byte encoding ("caf\xE9.bin") would be meant.
std::string ValidUtf8(std::string_view bytes);
// Whether bytes are valid UTF-8 already.
bool IsValidUtf8(std::string_view bytes);

// Encodes UTF-8 into Windows-1252 bytes; nothing when the input is not valid UTF-8 or holds a
// character that cannot be stored (NUL included).
std::optional<std::string> EncodeText(std::string_view utf8);

// How a text is written out so that it stays on one line (kLine: control characters C0, DEL
// and C1 become \n, \t, \r or \xNN) or inside a JSON string (kJson: the same characters as
// \n, \t, \r or \u00NN, and " and \ escaped). The one escaper for listings and JSON.
enum class Escape { kLine, kJson };
// Appends valid UTF-8 escaped for form.
void AppendEscaped(std::string& out, std::string_view utf8, Escape form);
// utf8 escaped to stay on one line.
std::string OneLine(std::string_view utf8);
// A JSON string literal, quotes included, holding utf8.
std::string JsonString(std::string_view utf8);

}  // namespace zarn
