// The image command makes an image the editor loads: its block found, its defaults in place.
// SPDX-License-Identifier: MIT
#include "ToolTestSupport.h"
#include "eeprom/Eeprom.h"

namespace zarn {
namespace {

using test::Bytes;

// The last field, blank, ends at 0x48 + 8 = 0x50, and as no block_length is given, that is the
// length the test below finds in the header. The items stand in the order the test walks them:
// page, list, text, name list. A field moved or an item put in between changes the numbers
// expected there.
const char kDescription[] = R"(
title = "Image test"
[image]
size = 0x3000
block_offset = 0x1000
block_id = 0xABCDEF01
fill = 0xA5
[eeprom]
image_size = 0x3000
offset = 0x2000
marker = "EE:"
[fields]
mode = { offset = 0x30, size = 4, default = 2 }
neg = { offset = 0x34, size = 4, default = -1 }
name = { offset = 0x40, size = 8, default = "Disk" }
blank = { offset = 0x48, size = 8 }
[[item]]
page = "P"
[[item]]
fixed_list = "mode"
at = [0, 0]
texts = ["a", "b", "c"]
[[item]]
text = "name"
at = [0, 30]
[[item]]
name_list = "neg"
at = [0, 60]
names = ["name", "blank"]
)";

TEST(MakeImage, GivesABlockTheEditorFindsWithTheDefaults) {
  const tool::ImageResult made = tool::MakeImage(kDescription);
  // errors[0] is read only when the assertion fails, because gtest evaluates the streamed message
  // in the failing branch alone.
  ASSERT_TRUE(made.ok()) << made.errors[0].message;
  ASSERT_EQ(made.bytes.size(), 0x3000u);
  EXPECT_EQ(made.blockId, 0xABCDEF01u);
  EXPECT_EQ(made.bytes[0], 0xA5);
  EXPECT_EQ(made.bytes[0x2FFF], 0xA5);
  // 0x47 is the last byte of name (0x40 to 0x47). "Disk" takes four of its eight bytes, so fill
  // left inside the block would show here as 0xA5.
  EXPECT_EQ(made.bytes[0x1000 + 0x47], 0);                 // the block's own bytes start out zero
  EXPECT_EQ(test::Get32(made.bytes, 0x1000 + 12), 0x50u);  // covers every field

  test::TempDir dir;
  test::WriteFile(dir.File("image.bin"), made.bytes);
  ImageBuffer image;
  ASSERT_TRUE(image.ReadImage(dir.File("image.bin")));
  ASSERT_TRUE(image.FindSetupBlock());
  EXPECT_EQ(image.SetupBlockOffset(), 0x1000);
  EXPECT_EQ(image.BlockId(), 0xABCDEF01u);

  // The settings file and the image come from the same text, so the field offsets read here have
  // to meet the defaults written there.
  const Bytes dat = test::MustCompile(kDescription);
  SettingsFile settings;
  ASSERT_EQ(settings.Load(dat), SettingsResult::kLoaded);
  auto r = settings.FirstItem();
  r = settings.NextItem(*r);
  EXPECT_EQ(GetNumber(image, settings.Data(), settings.U32(*r, kControlField)), 2u);
  r = settings.NextItem(*r);
  EXPECT_EQ(GetText(image, settings.Data(), settings.U32(*r, kControlField)), "Disk");
  r = settings.NextItem(*r);
  // The default -1 is held as four bytes 0xFF and read back unsigned; check prints the same value
  // below as 4294967295.
  EXPECT_EQ(GetNumber(image, settings.Data(), settings.U32(*r, kControlField)), 0xFFFFFFFFu);
  const EepromFlags flags = EepromState(settings, image);
  EXPECT_TRUE(flags.inject);
  EXPECT_TRUE(flags.extract);

  // The default -1 names no choice of its list, which check tells.
  const ByteView view = test::View(made.bytes);
  const auto findings = tool::Check(test::View(dat), &view);
  // One finding and not two: mode's default 2 picks "c", the third of its texts, while neg's list
  // has two names.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].message.find("\"P / #0x"), std::string::npos) << findings[0].message;
  EXPECT_NE(findings[0].message.find("holds #4294967295 (no choice)"), std::string::npos);
}

TEST(MakeImage, RefusesImagesTheEditorCouldNotUse) {
  // The block starts in the middle of the image, which leaves 0x800 bytes for it: a block_length
  // of 0x801 is one byte too many. With the block cut to 0x40, far at block offset 0x800 lands on
  // image offset 0x1000, the first byte behind the image.
  const std::string base =
      "title = \"x\"\n[image]\nsize = 0x1000\nblock_offset = 0x800\nblock_id = 1\n";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"title = \"x\"\n", "no [image] table"},
      {"title = \"x\"\n[image]\nsize = 0x1000\n", "needs size, block_offset and block_id"},
      {base + "block_length = 0x801\n", "does not fit in an image of 4096 bytes"},
      {base + "[fields]\nfar = { offset = 0x900, size = 4 }\n", "does not fit"},
      {base + "block_length = 0x40\n[fields]\nfar = { offset = 0x800, size = 4, default = 1 }\n",
       "lies past the end of the image"},
      // A default over the header: block id 0x33330000 would have become 0x33000000.
      {base + "[fields]\nlow = { offset = 16, size = 4, default = 0 }\n",
       "field \"low\" (block offset 16, 4 bytes) lies over the setup block's checksum byte"},
      {base + "[fields]\nname = { offset = 19, size = 8, default = \"x\" }\n",
       "lies over the setup block's block id (bytes 17..20)"},
      {base + "[fields]\ntag = { offset = 0, size = 2, default = \"$\" }\n",
       "lies over the setup block's tag"},
      {base + "[eeprom]\nimage_size = 0x1000\noffset = 0xF01\n", "past the end of the image"},
      {base + "[eeprom]\nimage_size = 0x1000\noffset = 0x780\n", "overlaps the setup block"},
      {base + "[eeprom]\nimage_size = 0x1000\noffset = 0x0\nmarker_hex = \"24 53 24 65 24 74 24 "
              "75 24 70 24 2a 00 00 00 00\"\n",
       "another setup block before"},
  };
  for (const auto& c : cases) {
    const tool::ImageResult r = tool::MakeImage(c.text);
    EXPECT_TRUE(r.bytes.empty()) << c.text;
    ASSERT_FALSE(r.errors.empty()) << c.text;
    EXPECT_NE(r.errors[0].message.find(c.message), std::string::npos) << r.errors[0].message;
  }
}

}  // namespace
}  // namespace zarn
