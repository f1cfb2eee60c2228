// What changed between two images: the settings whose shown value differs, and the other bytes
// by where they lie.
// SPDX-License-Identifier: MIT
#include "settings/Changes.h"

#include <gtest/gtest.h>

#include <memory>

#include "Builders.h"
#include "ComparedImage.h"
#include "image/BytePatch.h"
#include "image/Fields.h"

namespace zarn {
namespace {

using test::Bytes;
using test::Puts;

constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::uint32_t kBlockLength = 0x200;
constexpr std::size_t kImageSize = 0x1000;
constexpr std::uint32_t kEepromAt = 0x800;

Bytes Text(const std::string& text, std::size_t size) {
  Bytes b(size, 0);
  std::copy(text.begin(), text.end(), b.begin());
  return b;
}

// Mode, a list; Name, a text that the list Pick offers as its one name; Tag, a plain text.
test::SettingsBuilder Board() {
  test::SettingsBuilder b;
  const auto mode = b.Field(0x20, 4), name = b.Field(0x40, 8), pick = b.Field(0x24, 4),
             tag = b.Field(0x50, 6);
  b.Eeprom(kImageSize, kEepromAt, {0xEE, 0xEE});
  b.Page("P")
      .LabelledList("Mode", mode, {"Off", "On"})
      .LabelledText("Name", name)
      .LabelledNameList("Pick", pick, {name})
      .LabelledText("Tag", tag);
  return b;
}

// One image on disk, loaded, with its plan; put and raw as test::ComparedImage takes them.
struct Side : test::ComparedImage {
  Side(const SettingsFile& settings, std::uint32_t blockId, const Puts& put, const Puts& raw = {})
      : ComparedImage(settings, test::MakeImage(kImageSize, kBlockAt, blockId, kBlockLength),
                      kBlockAt, put, raw) {}
};

const Puts kStart = {{0x20, test::Bytes{0, 0, 0, 0}},
                     {0x24, test::Bytes{0, 0, 0, 0}},
                     {0x40, Text("Disk", 8)},
                     {0x50, Text("A1", 6)}};

Puts With(Puts puts, const Puts& more) {
  puts.insert(puts.end(), more.begin(), more.end());
  return puts;
}

TEST(CompareImages, ListsChangedSettingsThenOtherBytesByWhereTheyLie) {
  SettingsFile settings;
  ASSERT_EQ(settings.Load(Board().Build()), SettingsResult::kLoaded);
  const Side before(settings, 0x1234, kStart);
  struct Case {
    const char* what;
    Puts put, raw;
    std::string text;
    std::uint64_t inEeprom, checksum;
  };
  const std::vector<Case> cases = {
      {"nothing", kStart, {}, "other bytes changed: 0 in the setup block, 0 outside it\n", 0, 0},
      {"one list",
       With(kStart, {{0x20, {1, 0, 0, 0}}}),
       {},
       "P / Mode: Off \u2192 On\nother bytes changed: 0 in the setup block, 0 outside it\n",
       0,
       1},
      {"one text",
       With(kStart, {{0x50, Text("B\xE9", 6)}}),
       {},
       "P / Tag: A1 \u2192 B\u00E9\nother bytes changed: 0 in the setup block, 0 outside it\n",
       0,
       1},
      // The name changes what Pick shows; the junk after its NUL belongs to the change.
      {"a name a list shows",
       With(kStart, {{0x40, Text("Net", 8)}, {0x46, {9}}}),
       {},
       "P / Name: Disk \u2192 Net\nP / Pick: Disk \u2192 Net\n"
       "other bytes changed: 0 in the setup block, 0 outside it\n",
       0,
       1},
      // Junk after a NUL alone changes no shown value: its bytes are counted.
      {"bytes in the block",
       With(kStart, {{0x46, {9}}, {0x1F0, {1, 2}}}),
       {},
       "other bytes changed: 3 in the setup block, 0 outside it\n",
       0,
       1},
      {"bytes outside the block and in the EEPROM place",
       kStart,
       {{0x10, {7}}, {kEepromAt + 1, {1}}, {kEepromAt + 2, {1, 2}}},
       "other bytes changed: 0 in the setup block, 4 outside it\n",
       3,
       0},
  };
  for (const Case& k : cases) {
    const Side after(settings, 0x1234, k.put, k.raw);
    const auto changes = CompareImages(settings, before.View(), after.View());
    ASSERT_TRUE(changes) << k.what;
    EXPECT_EQ(ChangesText(*changes), k.text) << k.what;
    EXPECT_EQ(changes->inEeprom, k.inEeprom) << k.what;
    EXPECT_EQ(changes->checksum, k.checksum) << k.what;
    EXPECT_EQ(changes->Empty(), k.text == cases[0].text) << k.what;
    for (const SettingChange& c : changes->changes) {
      EXPECT_EQ(c.record, before.plan.controls[c.control].record) << k.what;
      EXPECT_EQ(c.page, 0u) << k.what;
    }
  }
}

TEST(CompareImages, RefusesImagesOfDifferentKinds) {
  SettingsFile settings;
  ASSERT_EQ(settings.Load(Board().Build()), SettingsResult::kLoaded);
  const Side a(settings, 0x1234, kStart), b(settings, 0x5678, kStart);
  EXPECT_FALSE(CompareImages(settings, a.View(), b.View()));
  EXPECT_EQ(WhyNotComparable(a.image, b.image),
            "the images hold different kinds of setup block (0x1234 and 0x5678); they cannot be "
            "compared");
  EXPECT_FALSE(WhyNotComparable(a.image, a.image));
  ImageBuffer none;
  EXPECT_TRUE(WhyNotComparable(a.image, none));
}

TEST(BytePatch, UndoAndRedoPutBackExactlyWhatTheEditChanged) {
  test::TempDir dir;
  Bytes bytes(kImageSize, 0x5A);
  test::WriteFile(dir.File("image.bin"), bytes);
  ImageBuffer image;
  ASSERT_TRUE(image.ReadImage(dir.File("image.bin")));
  auto view = [&] { return Bytes(image.Data(), image.Data() + image.View().size()); };
  const Bytes start = view();
  // Two stretches far apart, one byte written with the value it had, in one edit.
  auto edit = [](ImageBuffer& im) {
    im.Bytes()[0x10 + 1] = 1;
    im.Bytes()[0x20] = 0x5A;
    im.Bytes()[0x3FFFFF] = 2;
  };
  for (bool anywhere : {false, true}) {
    const BytePatch patch = anywhere ? BytePatch::RecordAnywhere(image, edit)
                                     : BytePatch::Record(image, 0, kImageBufferSize, edit);
    const Bytes edited = view();
    ASSERT_EQ(patch.Runs().size(), 2u);
    EXPECT_EQ(patch.Runs()[0].offset, 0x11u);
    EXPECT_TRUE(patch.Touches(0x11, 1));
    EXPECT_FALSE(patch.Touches(0x20, 1));
    patch.Undo(image);
    EXPECT_EQ(view(), start);
    patch.Redo(image);
    EXPECT_EQ(view(), edited);
    patch.Undo(image);
  }
  // A range past the buffer records nothing; an edit that changes nothing is empty.
  EXPECT_TRUE(BytePatch::Record(image, kImageBufferSize - 1, 2, [](ImageBuffer&) {}).Empty());
  EXPECT_TRUE(
      BytePatch::Record(image, 0, 16, [](ImageBuffer& im) { im.Bytes()[0] = 0x5A; }).Empty());
}

}  // namespace
}  // namespace zarn
