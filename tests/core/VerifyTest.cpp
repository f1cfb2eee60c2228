// Did the written settings stick: each setting of the written image kept, reverted or other in
// the image read back, and the bytes no setting explains counted apart.
// SPDX-License-Identifier: MIT
#include "settings/Verify.h"

#include <gtest/gtest.h>

#include <memory>

#include "Builders.h"
#include "ComparedImage.h"

namespace zarn {
namespace {

using test::Bytes;

constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::size_t kImageSize = 0x1000;

// Mode (Off, On, Auto) and Boot (Disk, Net, USB): two lists.
test::SettingsBuilder Board() {
  test::SettingsBuilder b;
  const auto mode = b.Field(0x20, 4), boot = b.Field(0x24, 4);
  b.Page("P")
      .LabelledList("Mode", mode, {"Off", "On", "Auto"})
      .LabelledList("Boot", boot, {"Disk", "Net", "USB"});
  return b;
}

struct Side : test::ComparedImage {
  // mode and boot: the lists' indexes; raw: bytes at image offsets after the checksum is fixed.
  Side(const SettingsFile& settings, std::uint8_t mode, std::uint8_t boot,
       const test::Puts& raw = {})
      : ComparedImage(settings, test::MakeImage(kImageSize, kBlockAt, 0x77, 0x200), kBlockAt,
                      {{0x20, Bytes{mode, 0, 0, 0}}, {0x24, Bytes{boot, 0, 0, 0}}}, raw) {}
};

TEST(VerifyReadback, EachWrittenSettingIsKeptRevertedOrOther) {
  SettingsFile settings;
  ASSERT_EQ(settings.Load(Board().Build()), SettingsResult::kLoaded);
  // The original had Mode Off, Boot Disk; the written image Mode On, Boot Net.
  const Side original(settings, 0, 0), intended(settings, 1, 1);
  struct Case {
    const char* what;
    std::uint8_t mode, boot;
    test::Puts raw;
    std::vector<Stuck> stuck;  // Mode, Boot
    std::uint64_t otherOutside;
    bool allKept;
  };
  const std::vector<Case> cases = {
      {"both kept", 1, 1, {}, {Stuck::kKept, Stuck::kKept}, 0, true},
      {"one reverted", 0, 1, {}, {Stuck::kReverted, Stuck::kKept}, 0, false},
      {"a third value", 2, 0, {}, {Stuck::kOther, Stuck::kReverted}, 0, false},
      {"kept, with bytes outside the block changed",
       1,
       1,
       {{0x10, {9, 9}}},
       {Stuck::kKept, Stuck::kKept},
       2,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Side readback(settings, c.mode, c.boot, c.raw);
    const ImageSide base = original.View();
    const auto v = VerifyReadback(settings, intended.View(), readback.View(), &base);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->settings.size(), 2u);
    EXPECT_EQ(v->settings[0].name, "P / Mode");
    EXPECT_EQ(v->settings[0].original, "Off");
    EXPECT_EQ(v->settings[0].intended, "On");
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(v->settings[k].stuck, c.stuck[k]) << k;
    EXPECT_EQ(v->otherOutside, c.otherOutside);
    EXPECT_EQ(v->otherInBlock, 0u);
    EXPECT_EQ(v->AllKept(), c.allKept);
  }
}

TEST(VerifyReadback, WithABaseOnlyWrittenSettingsAreCheckedAndOthersListedApart) {
  SettingsFile settings;
  ASSERT_EQ(settings.Load(Board().Build()), SettingsResult::kLoaded);
  // Only Mode was written; the board reset Boot to USB on its own.
  const Side original(settings, 0, 0), intended(settings, 1, 0), readback(settings, 1, 2);
  const ImageSide base = original.View();
  const auto v = VerifyReadback(settings, intended.View(), readback.View(), &base);
  ASSERT_TRUE(v);
  ASSERT_EQ(v->settings.size(), 1u);
  EXPECT_EQ(v->settings[0].name, "P / Mode");
  EXPECT_EQ(v->settings[0].stuck, Stuck::kKept);
  ASSERT_EQ(v->alsoChanged.size(), 1u);
  EXPECT_EQ(ChangeLine(v->alsoChanged[0]), "P / Boot: Disk \u2192 USB");
  EXPECT_TRUE(v->AllKept());

  // Without a base every setting is checked, and none can be told reverted.
  const auto all = VerifyReadback(settings, intended.View(), readback.View());
  ASSERT_TRUE(all);
  ASSERT_EQ(all->settings.size(), 2u);
  EXPECT_EQ(all->settings[0].stuck, Stuck::kKept);
  EXPECT_EQ(all->settings[1].stuck, Stuck::kOther);
  EXPECT_FALSE(all->settings[1].original);
  EXPECT_TRUE(all->alsoChanged.empty());
  EXPECT_FALSE(all->AllKept());
}

TEST(VerifyReadback, RefusesABlockOfAnotherKind) {
  SettingsFile settings;
  ASSERT_EQ(settings.Load(Board().Build()), SettingsResult::kLoaded);
  const Side intended(settings, 1, 1);
  const test::ComparedImage other(settings, test::MakeImage(kImageSize, kBlockAt, 0x78, 0x200),
                                  kBlockAt, {});
  const ImageSide readback = other.View();
  EXPECT_FALSE(VerifyReadback(settings, intended.View(), readback));
  const ImageSide i = intended.View();
  EXPECT_FALSE(VerifyReadback(settings, i, i, &readback));
}

}  // namespace
}  // namespace zarn
