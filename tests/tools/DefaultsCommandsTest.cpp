// Defaults and help through the command line: reset with the write rule and the backup of the
// save, show's default and help lines and JSON members, export --changed-from-defaults.
// SPDX-License-Identifier: MIT
#include <filesystem>
#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"

namespace zarn {
namespace {

using test::Bytes;

// Runs reset, show, get and export against a small image and a settings file built here, and
// checks values, defaults, messages and what is left on disk. Settings builds the description and
// kId names its file, so the program finds it through the folder that the fixture's Tool passes
// with --settings. The constructor writes an image whose values differ from the defaults and keeps
// a copy in memory; tests read results back with the program's own get, or compare bytes with that
// copy. A refused reset must leave the image unchanged and make no backup.
constexpr std::uint32_t kId = 0x00de0fa1;
// Field offsets in Settings count from here: 0x20 is byte 0x120 of the image.
constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::size_t kSize = 0x4000;

// Lowest byte first, each cast keeping eight bits: Le(1) is 01 00 00 00.
Bytes Le(std::uint32_t v) {
  return {Bytes::value_type(v), Bytes::value_type(v >> 8), Bytes::value_type(v >> 16),
          Bytes::value_type(v >> 24)};
}

// Boot mode (default UEFI, help), Disk name (default "Disk"), First device (no default), Sum
// (over the header's checksum byte, with a default); with tag, a Tag over Disk name's last bytes
// whose default disagrees with Disk name's.
Bytes Settings(bool tag) {
  test::SettingsBuilder b;
  // Disk name covers 0x40 to 0x4B and tagField 0x48 to 0x4B, so they share the last four bytes.
  const auto mode = b.Field(0x20, 4), name = b.Field(0x40, 12), pick = b.Field(0x24, 4),
             sum = b.Field(16, 4), tagField = b.Field(0x48, 4);
  // A list's stored number picks its text counting from 0, so Le(1) means UEFI. First device takes
  // its choice's text from Disk name's bytes, so what it shows changes with that field. The & is
  // part of the label but not of the name the commands take.
  b.Page("Boot")
      .LabelledList("Boot &mode", mode, {"Legacy", "UEFI"})
      .Help("How it starts")
      .LabelledText("Disk name", name)
      .LabelledNameList("First device", pick, {name})
      .LabelledList("Sum", sum, {"x"})
      .Default(mode, Le(1))
      .Default(name, {'D', 'i', 's', 'k', 0, 0, 0, 0, 0, 0, 0, 0})
      .Default(sum, Le(0));
  // Disk name's default has zeros in the shared bytes and this one has 01 in each, so both cannot
  // be written.
  if (tag) b.LabelledList("Tag", tagField, {"x"}).Default(tagField, Le(0x01010101));
  return b.Build();
}

class DefaultsCommands : public testing::Test {
 protected:
  DefaultsCommands() {
    test::WriteFile(Path(SettingsFileName(kId)), Settings(false));
    Bytes image = test::MakeImage(kSize, kBlockAt, kId, 0x100);
    test::Put32(image, kBlockAt + 0x20, 0);
    test::Put32(image, kBlockAt + 0x24, 0);
    std::fill_n(image.begin() + kBlockAt + 0x40, 12, 0);
    std::copy_n("SSD", 3, image.begin() + kBlockAt + 0x40);
    // Comes after every change to the block, since the checksum has to match the final bytes;
    // image_ must hold the finished image for later comparisons.
    test::FixChecksum(image, kBlockAt);
    image_ = image;
    test::WriteFile(Path("board.bin"), image_);
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }
  test::Outcome Tool(const std::string& command, const std::string& args) {
    return test::RunTool(command + " --settings " + test::Quote(dir_.path().string()) + " " + args,
                         io_);
  }
  // One line per setting in the order asked; the third follows the second, as First device shows
  // Disk name's text.
  std::string Get(const std::string& image) {
    const test::Outcome got = Tool(
        "get", test::Quote(image) + " 'Boot / Boot mode' 'Boot / Disk name' 'Boot / First device'");
    EXPECT_EQ(got.status, 0) << got.err;
    return got.out;
  }
  bool Untouched() const {
    return test::ReadFile(Path("board.bin")) == image_ &&
           !std::filesystem::exists(Path("board.bin.orig"));
  }

  test::TempDir dir_, io_;
  Bytes image_;
};

TEST_F(DefaultsCommands, ResetsTheNamedSettingsInPlaceKeepingTheOriginal) {
  const test::Outcome reset = Tool("reset", test::Quote(Path("board.bin")) + " 'Boot / Boot mode'");
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_NE(reset.err.find("the original is kept as"), std::string::npos) << reset.err;
  EXPECT_EQ(Get(Path("board.bin")), "UEFI\nSSD\nSSD\n");
  EXPECT_EQ(test::ReadFile(Path("board.bin.orig")), image_);
  // Only the field and the checksum byte changed.
  const Bytes now = test::ReadFile(Path("board.bin"));
  std::size_t differ = 0;
  // Boot mode goes from 00 00 00 00 to 01 00 00 00, one byte, and the checksum byte makes two.
  for (std::size_t i = 0; i < now.size(); ++i) differ += now[i] != image_[i];
  EXPECT_EQ(differ, 2u);
}

TEST_F(DefaultsCommands, ResetsEverySettingThatHasADefaultIntoAnotherFile) {
  const test::Outcome reset =
      Tool("reset", test::Quote(Path("board.bin")) + " -o " + test::Quote(Path("out.bin")));
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(reset.err, "");
  // Sum lies over the header and First device has no default: both passed over.
  EXPECT_EQ(Get(Path("out.bin")), "UEFI\nDisk\nDisk\n");
  EXPECT_TRUE(Untouched());
  // At their defaults already: the same bytes again.
  ASSERT_EQ(Tool("reset", test::Quote(Path("out.bin")) + " --no-backup").status, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("out.bin.orig")));
  EXPECT_EQ(Get(Path("out.bin")), "UEFI\nDisk\nDisk\n");
}

TEST_F(DefaultsCommands, ANamedSettingThatCannotTakeItsDefaultWritesNothing) {
  // The second row pairs a setting that could be reset with one that cannot: the whole command is
  // refused, not just the second name.
  struct Case {
    const char* names;
    const char* says;
  } cases[] = {
      {"'Boot / First device'", "\"Boot / First device\": the settings file gives it no default"},
      {"'Boot / Boot mode' 'Boot / First device'", "gives it no default"},
      {"'Boot / Sum'",
       "\"Boot / Sum\": its field (block offset 16, 4 bytes) lies over the setup "
       "block's"},
      {"'Boot / Nothing'", "\"Boot / Nothing\": no such setting"},
      {"'Boot / Boot &mode'", "no such setting; did you mean \"Boot / Boot mode\"?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    const test::Outcome reset = Tool("reset", test::Quote(Path("board.bin")) + " " + c.names);
    EXPECT_EQ(reset.status, 1);
    EXPECT_NE(reset.err.find(c.says), std::string::npos) << reset.err;
    EXPECT_TRUE(Untouched());
  }
}

TEST_F(DefaultsCommands, DefaultsThatDisagreeOnSharedBytesAreRefusedTogether) {
  test::WriteFile(Path(SettingsFileName(kId)), Settings(true));
  const test::Outcome reset = Tool("reset", test::Quote(Path("board.bin")));
  EXPECT_EQ(reset.status, 1);
  EXPECT_NE(reset.err.find("\"Boot / Disk name\" and \"Boot / Tag\" share bytes of the image"),
            std::string::npos)
      << reset.err;
  EXPECT_NE(reset.err.find("nothing was written"), std::string::npos) << reset.err;
  EXPECT_TRUE(Untouched());
  // Without Tag the rest is written.
  ASSERT_EQ(Tool("reset", test::Quote(Path("board.bin")) + " 'Boot / Boot mode' 'Boot / Disk name'")
                .status,
            0);
  // Naming the settings leaves Tag out, so its default no longer conflicts though the settings
  // file still has it.
  EXPECT_EQ(Get(Path("board.bin")), "UEFI\nDisk\nDisk\n");
}

TEST_F(DefaultsCommands, ShowListsEachDefaultAndHelpLine) {
  const test::Outcome show = Tool("show", test::Quote(Path("board.bin")));
  ASSERT_EQ(show.status, 0) << show.err;
  // One unbroken stretch pins the order and also what is absent: no help under Disk name, no
  // default under First device, no value after Sum.
  EXPECT_NE(show.out.find("Boot / Boot mode: Legacy\n    choices: Legacy | UEFI\n    default: "
                          "UEFI\n    help: How it starts\nBoot / Disk name: SSD\n    default: "
                          "Disk\nBoot / First device: SSD\n    choices: SSD\nBoot / Sum:\n"),
            std::string::npos)
      << show.out;
  const test::Outcome json = Tool("show", test::Quote(Path("board.bin")) + " --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto parsed = nlohmann::json::parse(json.out);
  const auto& settings = parsed.at("settings");
  // Indexing a const JSON array past its end is undefined, so the size is asserted before entries
  // 0 to 3 are read.
  ASSERT_GE(settings.size(), 4u);
  EXPECT_EQ(settings[0].at("default"), "UEFI");
  EXPECT_EQ(settings[0].at("help"), "How it starts");
  EXPECT_EQ(settings[1].at("default"), "Disk");
  // at throws for a missing key, so the member has to be present and null.
  EXPECT_TRUE(settings[1].at("help").is_null());
  EXPECT_TRUE(settings[2].at("default").is_null());
  // Over the header it never takes its default, but the file gives one.
  EXPECT_EQ(settings[3].at("default"), "x");
}

TEST_F(DefaultsCommands, ExportWritesOnlyWhatDiffersFromTheDefaults) {
  // Both stored values differ from their defaults, Legacy from UEFI and SSD from Disk, so both are
  // listed; First device has no default to differ from.
  const test::Outcome exported =
      Tool("export", test::Quote(Path("board.bin")) + " --changed-from-defaults");
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("\"Boot / Boot mode\" = \"Legacy\"\n"), std::string::npos)
      << exported.out;
  EXPECT_NE(exported.out.find("\"Boot / Disk name\" = \"SSD\"\n"), std::string::npos);
  EXPECT_EQ(exported.out.find("First device"), std::string::npos) << exported.out;
  EXPECT_EQ(exported.out.find("Sum"), std::string::npos) << exported.out;

  ASSERT_EQ(Tool("reset", test::Quote(Path("board.bin")) + " 'Boot / Boot mode'").status, 0);
  const test::Outcome after =
      Tool("export", test::Quote(Path("board.bin")) + " --changed-from-defaults --json");
  ASSERT_EQ(after.status, 0) << after.err;
  const auto settings = nlohmann::json::parse(after.out).at("settings");
  // Boot mode now equals its default and drops out, leaving Disk name alone.
  ASSERT_EQ(settings.size(), 1u) << after.out;
  EXPECT_EQ(settings[0].at("name"), "Boot / Disk name");

  const test::Outcome both =
      Tool("export", test::Quote(Path("board.bin")) + " --changed-from-defaults " +
                         "--changed-from " + test::Quote(Path("board.bin")));
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("give --changed-from or --changed-from-defaults, not both"),
            std::string::npos)
      << both.err;
}

}  // namespace
}  // namespace zarn
