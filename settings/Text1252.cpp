// SPDX-License-Identifier: MIT
#include "settings/Text1252.h"

#include <cstdint>

namespace zarn {
namespace {

// Code points of the bytes 0x80..0x9F. The five bytes that Windows-1252 leaves undefined map to
// the C1 control characters of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char32_t ByteToCodePoint(std::uint8_t b) {
  if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80];
  return b;
}

// The byte for a code point, or -1 when it has none.
int CodePointToByte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

// The UTF-8 bytes that an escaped line or JSON string holds as they are: not the controls, not
// 0xC2 (which may begin a C1 control) and, in JSON, not the quote and the backslash.
struct KeptBytes {
  constexpr explicit KeptBytes(bool json) {
    for (int c = 0; c < 256; ++c)
      utf8[c] = c >= 0x20 && c != 0x7F && c != 0xC2 && (!json || (c != '"' && c != '\\'));
  }
  bool utf8[256] = {};
};
constexpr KeptBytes kKeptInLine(false), kKeptInJson(true);

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string DecodeText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendDecoded(out, bytes);
  return out;
}

void AppendDecoded(std::string& out, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // ASCII is its own UTF-8: copied a run at a time.
    std::size_t run = i;
    while (run < bytes.size() && static_cast<std::uint8_t>(bytes[run]) < 0x80) ++run;
    out.append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    AppendUtf8(out, ByteToCodePoint(static_cast<std::uint8_t>(bytes[run])));
    i = run + 1;
  }
}

bool CanEncodeChar(char32_t codePoint) { return codePoint != 0 && CodePointToByte(codePoint) >= 0; }

std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  const std::size_t len = b0 < 0x80             ? 1
                          : (b0 & 0xE0) == 0xC0 ? 2
                          : (b0 & 0xF0) == 0xE0 ? 3
                          : (b0 & 0xF8) == 0xF0 ? 4
                                                : 0;
  if (len == 0 || i + len > s.size()) return std::nullopt;
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
  if ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000) ||
      c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return std::nullopt;
  i += len;
  return c;
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
      ++i;
    } else if (!NextCodePoint(bytes, i)) {
      return false;
    }
  }
  return true;
}

std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t at = i;
    if (NextCodePoint(bytes, i)) {
      out.append(bytes.substr(at, i - at));
    } else {
      AppendDecoded(out, bytes.substr(i++, 1));
    }
  }
  return out;
}

std::optional<std::string> EncodeText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = NextCodePoint(utf8, i);
    if (!c || !CanEncodeChar(*c)) return std::nullopt;
    out.push_back(static_cast<char>(CodePointToByte(*c)));
  }
  return out;
}

void AppendEscaped(std::string& out, std::string_view utf8, Escape form) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const bool* kept = (form == Escape::kLine ? kKeptInLine : kKeptInJson).utf8;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Bytes that stand as they are, copied a run at a time.
    std::size_t run = i;
    while (run < utf8.size() && kept[static_cast<std::uint8_t>(utf8[run])]) ++run;
    out.append(utf8.data() + i, run - i);
    if (run == utf8.size()) break;
    i = run;
    auto c = static_cast<std::uint8_t>(utf8[i]);
    // U+0080 .. U+009F are C1 controls, written as C2 80 .. C2 9F.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<std::uint8_t>(utf8[i + 1]) < 0xA0) {
      c = static_cast<std::uint8_t>(utf8[++i]);
    } else if (c >= 0x20 && c != 0x7F) {
      if (form == Escape::kJson && (c == '"' || c == '\\')) out.push_back('\\');
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += form == Escape::kJson ? "\\u00" : "\\x";
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0xF]);
    }
  }
}

std::string OneLine(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendEscaped(out, utf8, Escape::kLine);
  return out;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  AppendEscaped(out, utf8, Escape::kJson);
  out.push_back('"');
  return out;
}

}  // namespace zarn
