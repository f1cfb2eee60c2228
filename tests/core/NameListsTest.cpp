// SPDX-License-Identifier: MIT
#include "settings/NameLists.h"

#include <gtest/gtest.h>

#include "Builders.h"
#include "settings/SettingsFile.h"

namespace zarn {
namespace {

using test::Bytes;

// A name list offers its names up to the first one it cannot show.
TEST(NameListNames, StopAtTheFirstEmptyNumberOrUnusableName) {
  // Field offsets count from the start of the setup block, so put adds this to them: the field at
  // 0x40 lies at 0x140 in the image.
  constexpr std::uint32_t kBlock = 0x100;
  test::SettingsBuilder b;
  // The sizes matter as well as the offsets: a 4-byte field counts as a number and ends a list,
  // and the 3-byte one shows two characters, so XYZ comes out as XY.
  const auto a = b.Field(0x40, 8), empty = b.Field(0x48, 8), c = b.Field(0x50, 8),
             number = b.Field(0x30, 4), far = b.Field(0x7FFFFFFF, 8), full = b.Field(0x58, 3);
  const std::uint32_t outside = 0xFFFFFF00;
  struct Case {
    const char* what;
    std::vector<std::uint32_t> refs;
    std::vector<std::string_view> names;
  } cases[] = {
      {"all shown", {a, c, full}, {"Alpha", "Gamma", "XY"}},
      {"an empty name ends the list", {a, empty, c}, {"Alpha"}},
      {"a number ends the list", {c, number, a}, {"Gamma"}},
      {"a field past the buffer ends it", {a, far, c}, {"Alpha"}},
      {"a reference outside the file ends it", {outside, a}, {}},
      {"no names", {}, {}},
  };
  b.Label(0, 0, "");
  SettingsFile settings;
  ASSERT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);

  Bytes bytes = test::MakeImage(0x400, kBlock, 1, 0x100);
  auto put = [&](std::uint32_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + kBlock + at);
  };
  put(0x40, std::string_view("Alpha\0\0\0", 8));
  put(0x48, std::string_view("\0Beta\0\0\0", 8));  // empty: its first byte is NUL
  put(0x50, std::string_view("Gamma\0\0\0", 8));
  put(0x58, "XYZ");  // no NUL: size - 1 characters show
  // The texts lie inside the block, so the checksum is redone after the last put and before the
  // block is looked for.
  test::FixChecksum(bytes, kBlock);
  ImageBuffer image;
  std::copy(bytes.begin(), bytes.end(), image.Bytes().begin());
  ASSERT_TRUE(image.FindSetupBlock());

  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Stopping, rather than skipping, keeps the name at index i the one that k.refs[i] refers to.
    EXPECT_EQ(NameListNames(settings.Data(), image, k.refs), k.names);
  }
}

}  // namespace
}  // namespace zarn
