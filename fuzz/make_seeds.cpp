// Writes the seed corpus: fuzz/make_seeds OUT_FOLDER makes OUT_FOLDER/image, OUT_FOLDER/settings
// and OUT_FOLDER/commands (the same settings files, for the commands on an image). The seeds are
// kept in the repository; run this again only to renew them.
// SPDX-License-Identifier: MIT
#include <filesystem>
#include <string>

#include "Builders.h"

using namespace zarn::test;

namespace {

// Missing parent folders are made too, and a folder that already exists is no error. A failure to
// make one throws, which nothing here catches, so the run ends there.
void Seed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(folder);
  WriteFile(folder / name, bytes);
}

// An image fuzz input: lead zeros (a multiple of 16 below 4 MiB + 2 KiB), then the bytes.
Bytes ImageInput(std::uint32_t lead, const Bytes& bytes) {
  // The lead is stored as whole 64-byte blocks plus 0 to 3 steps of 16 bytes, so a remainder below
  // 16 would be lost. A lead of 16 gives 81 00 00, and 0x3FFE00 gives 0xFFF8 blocks and no steps:
  // 80 F8 FF.
  const std::uint32_t blocks = lead / 64, steps = lead % 64 / 16;
  Bytes out = {static_cast<std::uint8_t>(lead ? 0x80 | steps : 0),
               static_cast<std::uint8_t>(blocks), static_cast<std::uint8_t>(blocks >> 8)};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path out = argv[1];
  const auto images = out / "image";
  Seed(images, "block-at-0", ImageInput(0, MakeImage(96, 0, 0x12345678, 64)));
  Seed(images, "near-scan-limit", ImageInput(0x3FFE00, MakeImage(0x200, 0xF0, 7, 0x20)));
  Seed(images, "past-4mib", ImageInput(0x400000 - 64, MakeImage(0x100, 0, 9, 0x40)));
  Bytes two = MakeImage(0x200, 0x20, 1, 0x40);
  PutSetupBlock(two, 0x20, 1, 0x40, false);
  PutSetupBlock(two, 0x100, 2, 0x80);
  Seed(images, "first-bad-second-good", ImageInput(0, two));
  Seed(images, "length-0", ImageInput(16, MakeImage(0x40, 0, 3, 0)));
  Seed(images, "length-4", ImageInput(32, MakeImage(0x40, 0x10, 3, 4)));

  for (const auto& settings : {out / "settings", out / "commands"}) {
    SettingsBuilder all;
    all.Title("Fuzz board").Eeprom(0x10000, 0xF000, {0xEE, 0x01});
    const auto sel = all.Field(0x30, 4), sel2 = all.Field(0x34, 4), name1 = all.Field(0x40, 8),
               name2 = all.Field(0x48, 8), text = all.Field(0x50, 16), one = all.Field(0x60, 1),
               far = all.Field(0x3FF000, 8);
    all.Page("&Main")
        .Origin(10, 10)
        .Label(0, 0, "Boot &mode")
        .FixedList(100, 0, sel, {"Off", "On", "Auto"})
        .Shift(0, 30)
        .NameList(100, 0, sel2, {name1, name2})
        .Page("Names")
        .Text(0, 0, name1)
        .Text(0, 30, name2)
        .Text(0, 60, text)
        .Text(0, 90, one)
        .Text(0, 120, far)
        .Help("Far away")
        .Raw({10, 1, 2, 3})
        .Default(sel, {2, 0, 0, 0})
        .Default(text, {'T', 'e', 'x', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Seed(settings, "all-kinds", all.Build());
    // Defaults and help lines of every shape: help after each kind of control, one empty and
    // one too long for the checker; defaults that fit, one of the wrong length, one for a
    // field no control uses, one naming no choice.
    SettingsBuilder help;
    const auto mode = help.Field(0x30, 4), who = help.Field(0x40, 8), pick = help.Field(0x34, 4),
               spare = help.Field(0x38, 4);
    help.Label(0, 0, "before the pages")
        .Help("unplaced")
        .Page("Help")
        .Label(0, 0, "&Mode")
        .Help("")
        .FixedList(100, 0, mode, {"Off", "On"})
        .Help("Turns it on \x80 \xFF")
        .Text(0, 30, who)
        .Help(std::string(300, 'h'))
        .NameList(0, 60, pick, {who, who})
        .Help("one\ttab")
        .Default(mode, {1, 0, 0, 0})
        .Default(who, {'A', 'n', 'n', 0, 0, 0, 0, 0})
        .Default(pick, {7, 0, 0})
        .Default(spare, {0, 0, 0, 0});
    Seed(settings, "defaults-and-help", help.Build());
    Seed(settings, "empty", SettingsBuilder().Build());
    Seed(settings, "no-eeprom-marker", SettingsBuilder().Eeprom(0x10000, 0, {}).Page("P").Build());
    SettingsBuilder lists;
    const auto s = lists.Field(0x21, 4);
    lists.Page("L").FixedList(0, 0, s, {"a", "b"}).NameList(0, 30, s, {s, 0xFFFFFFF0});
    Seed(settings, "odd-references", lists.Build());
  }
  return 0;
}
