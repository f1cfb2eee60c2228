// The program on images: show, get, set, diff and the EEPROM commands through the command line,
// their messages and exit statuses, files written whole or not at all, and the conventions
// every command keeps (standard input and output, --help, --version, no output over an input).
// SPDX-License-Identifier: MIT
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>

#include "ToolTestSupport.h"

namespace zarn {
namespace {

using test::Bytes;
using test::ReadFile;
using test::WriteFile;

constexpr std::uint32_t kId = 0x00ab12cd;
constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::size_t kSize = 0x10000;
constexpr std::uint32_t kEepromAt = 0x8000;

using test::Outcome;
using test::Quote;

class ImageCommands : public testing::Test {
 protected:
  ImageCommands() {
    test::SettingsBuilder b;
    const auto mode = b.Field(0x20, 4), name = b.Field(0x40, 12), pick = b.Field(0x24, 4);
    b.Eeprom(kSize, kEepromAt, {'E', 'E', ':'})
        .Page("Boot")
        .LabelledList("Boot &mode", mode, {"Legacy", "UEFI"})
        .LabelledText("Disk name", name)
        .LabelledNameList("First device", pick, {name});
    settings_ = b.Build();
    WriteFile(Path(DatName()), settings_);
    Bytes image = test::MakeImage(kSize, kBlockAt, kId, 0x100);
    test::Put32(image, kBlockAt + 0x20, 1);
    test::Put32(image, kBlockAt + 0x24, 0);
    std::copy_n("SSD\0\0\0\0\0\0\0\0\0", 12, image.begin() + kBlockAt + 0x40);
    test::FixChecksum(image, kBlockAt);
    image_ = image;
    WriteFile(Path("board.bin"), image_);
  }

  static std::string DatName() {
    char name[16];
    std::snprintf(name, sizeof name, "%08x.dat", kId);
    return name;
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }
  // The tool with this test's settings folder: "COMMAND ARGS..." as they go to the shell.
  Outcome Tool(const std::string& args, const std::string& redirect = "") {
    const std::size_t space = args.find(' ');
    return Run(args.substr(0, space) + " --settings " + Quote(dir_.path().string()) +
                   (space == std::string::npos ? "" : args.substr(space)),
               redirect);
  }
  Outcome Run(const std::string& args, const std::string& redirect = "") {
    return test::RunTool(args + " " + redirect, io_);
  }
  std::size_t FilesInFolder() const {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) n += e.is_regular_file();
    return n;
  }

  test::TempDir dir_, io_;
  Bytes settings_, image_;
};

// One line on standard error, starting with the program's name and the file it is about.
void ExpectOneMessage(const Outcome& o, const std::string& file, const std::string& problem) {
  EXPECT_EQ(o.err.rfind("zarn-settings: " + file + ": ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(problem), std::string::npos) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

TEST_F(ImageCommands, ShowGetSetAndDiffTheDemoWithTheSettingsBesideTheProgram) {
  const std::string demo = ZARN_DEMO_IMAGE;
  const Outcome show = Run("show " + demo);
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("[Boot]\nBoot / Boot mode: UEFI\n    choices: Legacy | UEFI | UEFI, "
                          "then legacy\n"),
            std::string::npos)
      << show.out;
  EXPECT_NE(show.out.find("[Power & fans]\n"), std::string::npos);

  const std::string copy = Path("demo-copy.bin");
  const Outcome set =
      Run("set " + demo + " 'Boot / Boot mode=Legacy' 'Main / Owner name=Desk 7' -o " + copy);
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.err, "");
  const Outcome get =
      Run("get " + copy + " 'Boot / Boot mode' 'Main / Owner name' 'Main / Quiet boot'");
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, "Legacy\nDesk 7\nOn\n");

  const Outcome diff = Run("diff " + demo + " " + copy);
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.out,
            "Main / Owner name: Workshop bench 3 \u2192 Desk 7\n"
            "Boot / Boot mode: UEFI \u2192 Legacy\n"
            "other bytes changed: 0 in the setup block, 0 outside it\n");
  const Outcome same = Run("diff " + demo + " " + demo + " --json");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find("\"changes\": []"), std::string::npos) << same.out;
}

// Values already wrong in the image: check and get fail where a script sees them, show lists
// them as they are.
TEST_F(ImageCommands, StoredValuesAlreadyWrongFailCheckAndGet) {
  const std::string good = Path("board.bin"), dat = Path(DatName());
  const Outcome clean = Run("check " + dat + " " + good);
  EXPECT_EQ(clean.status, 0) << clean.out;
  Bytes image = image_;
  test::Put32(image, kBlockAt + 0x20, 7);
  std::fill_n(image.begin() + kBlockAt + 0x40, 12, 'X');  // no NUL left
  test::FixChecksum(image, kBlockAt);
  const std::string wrong = Path("wrong.bin");
  WriteFile(wrong, image);

  const Outcome check = Run("check " + dat + " " + wrong);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("record 3 (fixed_list): \"Boot / Boot mode\" holds #7 (no choice): "
                           "its number names none of its 2 choices"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("record 5 (text): \"Boot / Disk name\" holds no NUL in its 12-byte "
                           "text field: the editor shows only its first 11 characters"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), 2) << check.out;

  const Outcome get = Tool("get " + wrong + " 'Boot / Disk name' 'Boot / Boot mode'");
  EXPECT_EQ(get.status, 1);
  EXPECT_EQ(get.out, "XXXXXXXXXXX\n#7 (no choice)\n");
  ExpectOneMessage(get, wrong,
                   "\"Boot / Boot mode\": the image holds 7, which names none of its 2 choices");
  const Outcome fine = Tool("get " + wrong + " 'Boot / First device'");
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(fine.out, "XXXXXXXXXXX\n");

  const Outcome show = Tool("show " + wrong);
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Boot / Boot mode:\n    choices: Legacy | UEFI; the field holds 7, no "
                          "choice\n"),
            std::string::npos)
      << show.out;
}

TEST_F(ImageCommands, SetWritesInPlaceOrNothingAtAll) {
  const std::string image = Path("board.bin");
  const Outcome good = Tool("set " + image + " 'Boot / Disk name=NVMe' 'Boot / First device=NVMe'");
  ASSERT_EQ(good.status, 0) << good.err;
  Bytes expected = image_;
  std::copy_n("NVMe\0\0\0\0\0\0\0\0", 12, expected.begin() + kBlockAt + 0x40);
  test::FixChecksum(expected, kBlockAt);
  EXPECT_EQ(ReadFile(image), expected);

  // Every bad argument is reported, the good ones too are not written, and no temporary file is
  // left behind.
  const std::size_t files = FilesInFolder();
  const Outcome bad =
      Tool("set " + image + " 'Boot / Boot mode=Legacy' 'Boot / Boot mode2=x' 'Boot / Disk name=" +
           std::string(12, 'x') + "' -o " + Path("out.bin"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("zarn-settings: " + image +
                         ": \"Boot / Boot mode2\": no such setting; did you mean \"Boot / Boot "
                         "mode\"?\n"),
            std::string::npos)
      << bad.err;
  EXPECT_NE(bad.err.find("zarn-settings: " + image +
                         ": \"Boot / Disk name=xxxxxxxxxxxx\": the text has 12 characters; the "
                         "field holds at most 11\n"),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(ReadFile(image), expected);
  EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
  EXPECT_EQ(FilesInFolder(), files);

  // A write-protected image is left alone, with a message (root writes anything on Linux).
#ifdef _WIN32
  if (true) {
#else
  if (::geteuid() != 0) {
#endif
    std::filesystem::permissions(image, std::filesystem::perms::owner_read);
    const Outcome locked = Tool("set " + image + " 'Boot / Boot mode=Legacy'");
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(ReadFile(image), expected);
  }
}

// A failing tagged block at 0 covers the setup block's header and checksum byte but not the
// disk name at 0x140: a new name moves the earlier block's sum, and "SSE" brings it to 0, so a
// load of the result would take that block. set and apply refuse it alike and write nothing.
TEST_F(ImageCommands, ValuesThatWouldMakeAnEarlierBlockLoadAreNotWritten) {
  Bytes image = image_;
  test::PutSetupBlock(image, 0, 0x99, 0x130, false);
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 0x130; ++i) sum += image[i];
  image[0x50] = static_cast<std::uint8_t>(image[0x50] + 1 - sum);  // 1: "D" to "E" takes it off
  const std::string path = Path("board.bin");
  WriteFile(path, image);
  auto profile = [](const std::string& name) {
    const std::string text = "[settings]\n\"Boot / Disk name\" = \"" + name + "\"\n";
    return Bytes(text.begin(), text.end());
  };
  WriteFile(Path("sse.toml"), profile("SSE"));
  WriteFile(Path("ssf.toml"), profile("SSF"));
  for (const std::string& command :
       {"set " + path + " 'Boot / Disk name=SSE'", "apply " + path + " " + Path("sse.toml")}) {
    SCOPED_TRACE(command);
    const Outcome o = Tool(command);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("the tagged block at 0x00000000 pass its checksum test"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(ReadFile(path), image);
  }
  for (const std::string& command :
       {"set " + path + " 'Boot / Disk name=SSF' -o " + Path("set.bin"),
        "apply " + path + " " + Path("ssf.toml") + " -o " + Path("apply.bin")}) {
    const Outcome o = Tool(command);
    EXPECT_EQ(o.status, 0) << command << o.err;
  }
  EXPECT_EQ(ReadFile(Path("set.bin")), ReadFile(Path("apply.bin")));
}

TEST_F(ImageCommands, BadInputGetsOneLineNamingTheFileAndWritesNothing) {
  const std::string image = Path("board.bin");
  WriteFile(Path("blank.bin"), Bytes(0x1000, 0xFF));
  Bytes otherKind = test::MakeImage(kSize, kBlockAt, kId + 1, 0x100);
  WriteFile(Path("kind.bin"), otherKind);
  WriteFile(Path("short.eep"), Bytes(255, 1));
  WriteFile(Path("small.bin"), test::MakeImage(0x1000, kBlockAt, kId, 0x100));
  char otherDat[16];
  std::snprintf(otherDat, sizeof otherDat, "%08x.dat", kId + 1);
  WriteFile(Path(otherDat), Bytes{'Z', 'a', 'r', 'n', 1});
  struct Case {
    std::string args, file, problem;
  } cases[] = {
      {"show " + Path("nope.bin"), Path("nope.bin"), test::MissingFileText()},
      {"show " + dir_.path().string(), dir_.path().string(), "not a regular file"},
      {"get " + Path("blank.bin") + " x", Path("blank.bin"), "Unsupported BIOS file"},
      {"set " + Path("kind.bin") + " a=b -o " + Path("out.bin"), Path(otherDat),
       "Corrupt .dat file (0x"},
      {"get " + image + " 'Boot / Nothing'", image, "\"Boot / Nothing\": no such setting"},
      {"set " + image + " 'Boot / Boot mode=#2' -o " + Path("out.bin"), image, "out of range"},
      {"diff " + image + " " + Path("kind.bin"), Path("kind.bin"), "they cannot be compared"},
      {"eeprom-inject " + image + " " + Path("short.eep") + " -o " + Path("out.bin"),
       Path("short.eep"), "EEProm wrong size"},
      {"eeprom-extract " + image + " " + Path("out.bin"), image, "no EEPROM marker at 0x8000"},
      {"eeprom-extract " + Path("small.bin") + " " + Path("out.bin"), Path("small.bin"),
       "only in images of 65536 bytes; this one has 4096"},
  };
  for (const Case& k : cases) {
    const Outcome o = Tool(k.args);
    EXPECT_EQ(o.status, 1) << k.args;
    EXPECT_EQ(o.out, "") << k.args;
    ExpectOneMessage(o, k.file, k.problem);
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin"))) << k.args;
  }
  EXPECT_EQ(ReadFile(image), image_);
}

TEST_F(ImageCommands, WrongUsageExitsTwoAndNamesWhatIsWrong) {
  const std::string image = Path("board.bin");
  WriteFile(Path("a.toml"), Bytes{'t', 'i', 't', 'l', 'e', '=', '"', 'x', '"', '\n'});
  struct Case {
    std::string args, message;
  } cases[] = {
      {"frobnicate a", "zarn-settings: frobnicate: unknown command"},
      {"show", "zarn-settings: show: wrong number of arguments"},
      {"show " + image + " -o x", "zarn-settings: show: unknown option -o"},
      {"set " + image + " a=b -o", "zarn-settings: set: -o needs a value"},
      {"get " + image + " --jsn x", "zarn-settings: get: unknown option --jsn"},
      // An output that is one of the command's inputs.
      {"compile " + Path("a.toml") + " " + Path("a.toml"), Path("a.toml") + ": is an input"},
      {"image " + Path("a.toml") + " " + Path(".") + "/a.toml", "is the same file as the input"},
      {"dump " + Path(DatName()) + " " + Path(DatName()), "is an input"},
      {"eeprom-extract " + image + " " + image, "is an input"},
      {"set " + image + " a=b -o " + Path(DatName()), Path(DatName()) + ": is an input"},
      {"eeprom-inject " + image + " " + Path("a.toml") + " -o " + Path("a.toml"), "is an input"},
  };
  for (const Case& k : cases) {
    // Only the commands on images take --settings.
    const std::string command = k.args.substr(0, k.args.find(' '));
    const bool onImage = command != "compile" && command != "dump" && command != "image";
    const Outcome o = onImage ? Tool(k.args) : Run(k.args);
    EXPECT_EQ(o.status, 2) << k.args;
    EXPECT_EQ(o.err.rfind("zarn-settings: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(k.message), std::string::npos) << k.args << "\n" << o.err;
  }
  EXPECT_EQ(ReadFile(Path("a.toml")), (Bytes{'t', 'i', 't', 'l', 'e', '=', '"', 'x', '"', '\n'}));
  EXPECT_EQ(ReadFile(Path(DatName())), settings_);
  EXPECT_EQ(ReadFile(image), image_);
}

TEST_F(ImageCommands, HelpVersionAndStandardInputAndOutput) {
  const Outcome version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("zarn-settings ", 0), 0u);
  for (const char* command : {"show", "get", "set", "diff", "eeprom-extract", "eeprom-inject",
                              "compile", "dump", "check", "image"}) {
    const Outcome help = Run(std::string(command) + " --help");
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out.rfind(std::string("usage: zarn-settings ") + command + " ", 0), 0u)
        << help.out;
  }

  const std::string image = Path("board.bin");
  const Outcome shown = Tool("show -", "<" + image);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("Boot / Disk name: SSD\n"), std::string::npos) << shown.out;

  // An image through a pipe and out to standard output: exactly what a save to a file writes.
  const Outcome piped = Tool("set - 'Boot / Boot mode=legacy'", "<" + image);
  ASSERT_EQ(piped.status, 0) << piped.err;
  Bytes expected = image_;
  test::Put32(expected, kBlockAt + 0x20, 0);
  test::FixChecksum(expected, kBlockAt);
  EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), expected);
  EXPECT_EQ(ReadFile(image), image_);
  EXPECT_EQ(Tool("diff - " + image, "<" + image).status, 0);
  EXPECT_EQ(Tool("diff - -", "<" + image).status, 1);

  // Settings files and descriptions too.
  const Outcome dumped = Run("dump - -", "<" + Path(DatName()));
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  WriteFile(Path("d.toml"), Bytes(dumped.out.begin(), dumped.out.end()));
  const Outcome compiled = Run("compile - -", "<" + Path("d.toml"));
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(Bytes(compiled.out.begin(), compiled.out.end()), test::MustCompile(dumped.out));
}

TEST_F(ImageCommands, EepromMovesInAndOutWithTheWindowsRules) {
  const std::string image = Path("board.bin");
  Bytes eeprom(256);
  for (std::size_t i = 0; i < eeprom.size(); ++i) eeprom[i] = static_cast<std::uint8_t>(255 - i);
  WriteFile(Path("e.eep"), eeprom);
  const Outcome inject =
      Tool("eeprom-inject " + image + " " + Path("e.eep") + " -o " + Path("with.bin"));
  ASSERT_EQ(inject.status, 0) << inject.err;
  Bytes expected = image_;
  std::copy_n("EE:", 3, expected.begin() + kEepromAt);
  std::copy(eeprom.begin(), eeprom.end(), expected.begin() + kEepromAt + 3);
  EXPECT_EQ(ReadFile(Path("with.bin")), expected);
  EXPECT_EQ(ReadFile(image), image_);

  // Out again, to a file and to standard output.
  const Outcome extract = Tool("eeprom-extract " + Path("with.bin") + " " + Path("back.eep"));
  ASSERT_EQ(extract.status, 0) << extract.err;
  EXPECT_EQ(ReadFile(Path("back.eep")), eeprom);
  const Outcome toStdout = Tool("eeprom-extract " + Path("with.bin") + " -");
  EXPECT_EQ(Bytes(toStdout.out.begin(), toStdout.out.end()), eeprom);

  // In place, from standard input.
  std::reverse(eeprom.begin(), eeprom.end());
  WriteFile(Path("r.eep"), eeprom);
  ASSERT_EQ(Tool("eeprom-inject " + Path("with.bin") + " -", "<" + Path("r.eep")).status, 0);
  EXPECT_EQ(Tool("eeprom-extract " + Path("with.bin") + " -").out,
            std::string(eeprom.begin(), eeprom.end()));
}

}  // namespace
}  // namespace zarn
