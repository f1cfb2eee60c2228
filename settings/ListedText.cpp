#include "settings/ListedText.h"

#include <cstdint>
#include <cstdio>

#include "settings/Text1252.h"

namespace zarn {
namespace {

// Whether a byte of UTF-8 text needs a look in AppendOneLine: controls, DEL and the first byte
// of U+0080 .. U+00BF.
bool NeedsLook(std::uint8_t c) { return c < 0x20 || c == 0x7F || c == 0xC2; }

}  // namespace

std::string ListedValue(const PlannedControl& c) {
  if ((c.kind == ControlKind::kFixedList || c.kind == ControlKind::kNameList) && c.selection)
    return DecodeText(ListedName(c.items[*c.selection]));
  return ShownValue(c);
}

std::string OneLine(std::string_view utf8) {
  std::string out;
  AppendOneLine(out, utf8);
  return out;
}

void AppendOneLine(std::string& out, std::string_view utf8) {
  std::size_t plain = 0;
  while (plain < utf8.size() && !NeedsLook(static_cast<std::uint8_t>(utf8[plain]))) ++plain;
  out.append(utf8.substr(0, plain));
  for (std::size_t i = plain; i < utf8.size(); ++i) {
    auto c = static_cast<std::uint8_t>(utf8[i]);
    // U+0080 .. U+009F are C1 controls, written as C2 80 .. C2 9F.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<std::uint8_t>(utf8[i + 1]) < 0xA0)
      c = static_cast<std::uint8_t>(utf8[++i]);
    else if (c >= 0x20 && c != 0x7F) {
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
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0xF]);
    }
  }
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<std::uint8_t>(utf8[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F ||
               (c == 0xC2 && i + 1 < utf8.size() &&
                static_cast<std::uint8_t>(utf8[i + 1]) < 0xA0)) {
      if (c == 0xC2) c = static_cast<std::uint8_t>(utf8[++i]);
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", c);
      out += code;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

}  // namespace zarn
