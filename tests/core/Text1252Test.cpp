// SPDX-License-Identifier: MIT
#include "settings/Text1252.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

TEST(Text1252, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = DecodeText(all);
  EXPECT_EQ(EncodeText(utf8), all);
}

TEST(Text1252, DecodesTheWindowsRangeAndLatin1) {
  EXPECT_EQ(DecodeText("\x80 \x99 \xE9 A"), "\u20AC \u2122 \u00E9 A");
}

TEST(Text1252, RefusesWhatASingleByteTextCannotHold) {
  struct Case {
    const char* what;
    std::string utf8;
  } cases[] = {
      {"Latin Extended-A", "\u0100"},
      {"Cyrillic", "\u0416"},
      {"emoji", "\U0001F600"},
      {"NUL", std::string("a\0b", 3)},
      {"lone continuation byte", "\x80"},
      {"cut sequence", "\xC3"},
      {"overlong slash", "\xC0\xAF"},
      {"invalid lead", "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(EncodeText(c.utf8));
  }
  EXPECT_TRUE(CanEncodeChar(U'\u20AC'));
  EXPECT_FALSE(CanEncodeChar(U'\u0100'));
  EXPECT_FALSE(CanEncodeChar(0));
}

}  // namespace
}  // namespace zarn
