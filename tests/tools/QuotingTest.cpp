// The quoted texts that profiles, dumped descriptions and JSON listings write: read back by a
// TOML and a JSON parser, each gives the text it was made from, and none holds a control
// character as it is (C0, DEL or C1), so that every one stays on one line and visible.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "settings/Profile.h"
#include "settings/Text1252.h"

namespace zarn {
namespace {

bool HoldsARawControl(const std::string& quoted) {
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const auto c = static_cast<unsigned char>(quoted[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < quoted.size() && static_cast<unsigned char>(quoted[i + 1]) < 0xA0)
      return true;
  }
  return false;
}

// Every text of two stored (Windows-1252) characters.
TEST(Quoting, EveryTwoCharacterTextReadsBackAsItself) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string stored{static_cast<char>(first), static_cast<char>(second)};
      const std::string utf8 = DecodeText(stored);
      const std::string toml = TomlQuoted(utf8), json = JsonString(utf8);
      ASSERT_FALSE(HoldsARawControl(toml)) << first << " " << second;
      ASSERT_FALSE(HoldsARawControl(json)) << first << " " << second;
      std::optional<std::string> back;
      try {
        back = toml::parse("v = " + toml)["v"].value<std::string>();
      } catch (const toml::parse_error& e) {
        FAIL() << first << " " << second << ": " << toml << ": " << e.what();
      }
      ASSERT_EQ(back, utf8) << toml;
      ASSERT_EQ(nlohmann::json::parse(json).get<std::string>(), utf8) << json;
    }
  }
}

TEST(Quoting, EscapesAsTheFilesShowThem) {
  struct Case {
    std::string utf8, quoted;
  } cases[] = {
      {"plain text", "\"plain text\""},
      {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
      {"line\nbreak\ttab\rret", "\"line\\nbreak\\ttab\\rret\""},
      {std::string("nul\0bell\x07", 9), "\"nul\\u0000bell\\u0007\""},
      {"del\x7F", "\"del\\u007F\""},
      {"c1 \xC2\x81\xC2\x9F", "\"c1 \\u0081\\u009F\""},
      {"nbsp \xC2\xA0 caf\xC3\xA9 \xE2\x82\xAC", "\"nbsp \xC2\xA0 caf\xC3\xA9 \xE2\x82\xAC\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TomlQuoted(c.utf8), c.quoted) << OneLine(c.utf8);
    EXPECT_EQ(JsonString(c.utf8), c.quoted) << OneLine(c.utf8);
  }
}

}  // namespace
}  // namespace zarn
