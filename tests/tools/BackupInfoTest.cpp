// The commands that save over an image file keep its original as IMAGE.orig on the first save
// (set, apply, eeprom-inject; --no-backup keeps none), and info names the image and its
// settings file as sha256sum and the bytes do.
// SPDX-License-Identifier: MIT
#include <nlohmann/json.hpp>

#include <filesystem>

#include "ToolTestSupport.h"
#include "image/Sha256.h"

namespace zarn {
namespace {

using test::Bytes;
using test::Outcome;
using test::Quote;
using test::ReadFile;
using test::WriteFile;

// The settings file is named from this id, and the expected info output spells it out as
// 0x00ab12cd, so a change here must be made there too.
constexpr std::uint32_t kId = 0x00ab12cd;
constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::uint32_t kBlockLength = 0x100;
constexpr std::size_t kSize = 0x10000;
// Half way into the 64 KiB image, far behind the setup block, which covers 0x100 to 0x1FF.
constexpr std::uint32_t kEepromAt = 0x8000;

// Each test gets a fresh folder with an image, its settings file, a profile and an EEPROM content
// file. The tests run the real command on these files and compare the results with the bytes kept
// in memory.
class BackupInfo : public testing::Test {
 protected:
  // The block id ties the files together: the settings file takes its name from kId and the
  // image's block carries the same kId, so the tool can find one from the other. The settings
  // declare a single 12-byte text, which both the set command and the profile change.
  BackupInfo() {
    test::SettingsBuilder b;
    b.Eeprom(kSize, kEepromAt, {'E', 'E', ':'})
        .Page("Boot")
        .LabelledText("Disk name", b.Field(0x40, 12));
    settings_ = b.Build();
    WriteFile(dir_.File(SettingsFileName(kId)), settings_);
    image_ = test::MakeImage(kSize, kBlockAt, kId, kBlockLength);
    // Has to follow MakeImage and precede the write: the info test expects the checksum on disk to
    // be good.
    test::FixChecksum(image_, kBlockAt);
    WriteFile(Image(), image_);
    WriteFile(dir_.File("a.toml"), Bytes{});
    const std::string profile = "[settings]\n\"Boot / Disk name\" = \"NVMe\"\n";
    WriteFile(dir_.File("a.toml"), Bytes(profile.begin(), profile.end()));
    // Content for eeprom-inject, 256 equal bytes, so that injecting it changes the image.
    WriteFile(dir_.File("a.eep"), Bytes(256, 0x42));
  }
  std::string Image() const { return dir_.File("board.bin"); }
  std::string Backup() const { return Image() + ".orig"; }
  // Puts the settings folder right after the command's name: "info X --json" runs as "info
  // --settings DIR X --json". The arguments must therefore hold a space; without one the last
  // substr would throw std::out_of_range.
  Outcome Tool(const std::string& args) {
    const std::size_t space = args.find(' ');
    return test::RunTool(
        args.substr(0, space) + " --settings " + Quote(dir_.path().string()) + args.substr(space),
        io_);
  }
  // The command that saves over the image, with the rest of its arguments.
  static std::vector<std::string> Savers(const std::string& image, const std::string& dir) {
    // The single quotes keep the setting one word for the shell, since its name has spaces in it.
    // The three commands take the same image, so a test can loop over them with the same
    // expectations.
    return {"set " + image + " 'Boot / Disk name=NVMe'", "apply " + image + " " + dir + "/a.toml",
            "eeprom-inject " + image + " " + dir + "/a.eep"};
  }

  // The second folder takes what the runs write out, which keeps it apart from the folder the tool
  // searches for settings.
  test::TempDir dir_, io_;
  // The original contents, never changed after the constructor: tests compare files with them and
  // write image_ back to undo a save.
  Bytes settings_, image_;
};

// Runs each saving command twice on the same image, first without a backup file and then with one
// whose content is recognisable.
TEST_F(BackupInfo, TheFirstSaveInPlaceKeepsTheOriginalAndLaterOnesLeaveIt) {
  for (const std::string& save : Savers(Image(), dir_.path().string())) {
    SCOPED_TRACE(save);
    // The previous command in the loop changed the image and left a backup, so both are reset
    // here; removing a file that is not there is no error.
    WriteFile(Image(), image_);
    std::filesystem::remove(Backup());
    const Outcome first = Tool(save);
    ASSERT_EQ(first.status, 0) << first.err;
    // The note about the backup goes to the error stream even though the command succeeds.
    EXPECT_NE(first.err.find("board.bin: the original is kept as " + Backup()), std::string::npos)
        << first.err;
    EXPECT_EQ(ReadFile(Backup()), image_);
    // Kept to compare with the second run, which starts from the same image and must end with the
    // same bytes.
    const Bytes saved = ReadFile(Image());
    EXPECT_NE(saved, image_);
    // The next command finds the backup there: left alone, and said (the image put back, so
    // that the command has something to save).
    WriteFile(Backup(), Bytes{'o', 'l', 'd'});
    WriteFile(Image(), image_);
    const Outcome again = Tool(save);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find(Backup() + " was there already and is left as it was"),
              std::string::npos)
        << again.err;
    // The three bytes written above must survive; a fresh copy of the original here would mean the
    // older backup was lost.
    EXPECT_EQ(ReadFile(Backup()), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(ReadFile(Image()), saved);
  }
}

// Neither way of saving may leave a backup or print a note about one.
TEST_F(BackupInfo, NoBackupWithNoBackupOrAnotherOutput) {
  for (const std::string& save : Savers(Image(), dir_.path().string())) {
    SCOPED_TRACE(save);
    WriteFile(Image(), image_);
    const Outcome none = Tool(save + " --no-backup");
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err, "");
    EXPECT_NE(ReadFile(Image()), image_);
    // The image still has the change from the run before, as it is not put back; what counts here
    // is the status, the silence and the files left behind.
    const Outcome elsewhere = Tool(save + " -o " + dir_.File("out.bin"));
    ASSERT_EQ(elsewhere.status, 0) << elsewhere.err;
    EXPECT_EQ(elsewhere.err, "");
    // Checked for both names: the image that was read and the new file that was written.
    EXPECT_FALSE(std::filesystem::exists(Backup()));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.bin.orig")));
  }
}

TEST_F(BackupInfo, ABackupThatCannotBeWrittenStopsTheSave) {
  // A folder where the backup would go: no file can be written there, for root too.
  std::filesystem::create_directory(Backup());
  // The image need not be put back between commands, because each must leave it untouched, as the
  // last check of the loop proves.
  for (const std::string& save : Savers(Image(), dir_.path().string())) {
    SCOPED_TRACE(save);
    const Outcome refused = Tool(save);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("board.bin: the backup of the original, board.bin.orig, cannot be "
                               "written (not a regular file); not saved"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFile(Image()), image_);
  }
}

TEST_F(BackupInfo, InfoNamesTheImageAndItsSettingsFileAsSha256sumDoes) {
  // An independent digest where there is one, so that an error in the tool's own hashing cannot
  // hide in the expected value.
  auto sha256sum = [&](const std::string& path) {
#ifdef _WIN32
    // No sha256sum under wine: the core's digest, which its own tests hold to the vectors.
    return Sha256Hex(ReadFile(path));
#else
    const int status = test::RunCommand("sha256sum " + Quote(path) + " >" + io_.File("sum"));
    EXPECT_EQ(status, 0);
    const Bytes out = ReadFile(io_.File("sum"));
    // The program prints the digest's 64 hex digits before the file's name. Shorter output gives
    // an empty string, so the comparison fails instead of reading past the end.
    return out.size() >= 64 ? std::string(out.begin(), out.begin() + 64) : std::string();
#endif
  };
  const std::string settings = dir_.File(SettingsFileName(kId));
  const Outcome text = Tool("info " + Image());
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  // Room enough: "0x", two hex digits and the closing NUL take 5 of the 8 bytes.
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "0x%02X", image_[kBlockAt + kSetupChecksumOffset]);
  // The numbers restate the constants: 65536 is kSize, 256 is kBlockLength, 0x100 is kBlockAt.
  const std::string expected = "image: " + Image() +
                               "\nsize: 65536 bytes\nsha256: " + sha256sum(Image()) +
                               "\nsetup block: at 0x00000100, 256 bytes, id 0x00ab12cd\n"
                               "checksum: " +
                               checksum +
                               ", good\n"
                               "eeprom: at 0x00008000, no marker there yet (inject only)\n"
                               "settings file: " +
                               settings + "\nsettings sha256: " + sha256sum(settings) +
                               "\nlooked for: " + settings + " (--settings)\n";
  // Compares the beginning alone, so info may print more after these lines.
  EXPECT_EQ(text.out.substr(0, expected.size()), expected);

  const Outcome json = Tool("info " + Image() + " --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["schema_version"], 1);
  EXPECT_EQ(j["size"], kSize);
  EXPECT_EQ(j["sha256"], sha256sum(Image()));
  // Offsets and lengths are JSON numbers, while the block id is a string with its leading zeros.
  EXPECT_EQ(j["setup_block"]["offset"], kBlockAt);
  EXPECT_EQ(j["setup_block"]["length"], kBlockLength);
  EXPECT_EQ(j["setup_block"]["block_id"], "0x00ab12cd");
  EXPECT_EQ(j["setup_block"]["checksum_good"], true);
  EXPECT_EQ(j["eeprom"]["marker_present"], false);
  EXPECT_EQ(j["settings_file"]["sha256"], sha256sum(settings));
  EXPECT_EQ(j["looked_for"][0]["path"], settings);
}

// Going from least to most broken: an image without a block and one without settings still succeed
// with status 0, and a file that cannot be read gives status 1.
TEST_F(BackupInfo, InfoDescribesWhatItCanAndFailsOnlyOnAFileItCannotRead) {
  // No block: size and digest still; no settings file looked for.
  Bytes blank(0x1000, 0);
  WriteFile(dir_.File("blank.bin"), blank);
  const Outcome noBlock = Tool("info " + dir_.File("blank.bin") + " --json");
  ASSERT_EQ(noBlock.status, 0) << noBlock.err;
  const auto j = nlohmann::json::parse(noBlock.out);
  EXPECT_EQ(j["size"], 0x1000);
  EXPECT_TRUE(j["setup_block"].is_null());
  EXPECT_TRUE(j["settings_file"].is_null());
  // A block whose settings file is nowhere: every path looked for.
  Bytes other = test::MakeImage(kSize, kBlockAt, 0x12345678, kBlockLength);
  // The block itself is valid; what is missing is a file for its id, as the folder holds one for
  // kId alone.
  test::FixChecksum(other, kBlockAt);
  WriteFile(dir_.File("other.bin"), other);
  const Outcome noSettings = Tool("info " + dir_.File("other.bin"));
  ASSERT_EQ(noSettings.status, 0) << noSettings.err;
  EXPECT_NE(noSettings.out.find("settings file: none\nlooked for: " + dir_.File("12345678.dat")),
            std::string::npos)
      << noSettings.out;

  const Outcome missing = Tool("info " + dir_.File("nothing.bin"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nothing.bin: " + test::MissingFileText()), std::string::npos)
      << missing.err;
  // With --json the failure is reported as an object on the standard output, so a script can parse
  // the answer either way.
  const Outcome missingJson = Tool("info " + dir_.File("nothing.bin") + " --json");
  EXPECT_EQ(missingJson.status, 1);
  EXPECT_TRUE(nlohmann::json::parse(missingJson.out).contains("error")) << missingJson.out;
}

}  // namespace
}  // namespace zarn
