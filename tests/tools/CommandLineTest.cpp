// The program itself: exit statuses, messages on stderr, and files that are written whole or
// not at all.
// SPDX-License-Identifier: MIT

#include <cstdlib>

#include "ToolTestSupport.h"

namespace zarn {
namespace {

using test::Bytes;
using test::ReadFile;
using test::WriteFile;

// Runs the built program through the shell and judges it by its exit status, its two output
// streams and the files it leaves. Each test has its own temporary folder, where the fixture
// writes inputs, redirects both streams to files and reads them back as strings. Status 0 means
// done, 1 that the work failed or found problems, and 2 that the command line was wrong; verify
// also gives 2 when its report is lost. Two tests bypass the fixture's redirection to send
// standard output to a device that refuses writes.
struct Outcome {
  int status;
  std::string out, err;
};

class CommandLine : public testing::Test {
 protected:
  // The arguments go into a shell command as they are, so a caller quotes names with spaces
  // itself, as in 'Boot / Boot mode=Legacy'. Every call reuses the same two capture files, which
  // is why their text is copied into the result before another call can replace it.
  Outcome Tool(const std::string& args) {
    const std::string out = dir_.File("stdout"), err = dir_.File("stderr");
    const int status =
        test::RunCommand(std::string(ZARN_TOOL) + " " + args + " >" + out + " 2>" + err);
    auto text = [](const std::string& path) {
      const Bytes b = ReadFile(path);
      return std::string(b.begin(), b.end());
    };
    return {status, text(out), text(err)};
  }
  std::string File(const std::string& name, const std::string& content) {
    WriteFile(dir_.File(name), Bytes(content.begin(), content.end()));
    return dir_.File(name);
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }

  test::TempDir dir_;
};

const char kGood[] =
    "title = \"CLI\"\n[fields]\nn = { offset = 0x20, size = 4 }\n[[item]]\npage = \"P\"\n"
    "[[item]]\nfixed_list = \"n\"\nat = [0, 0]\ntexts = [\"a\"]\n";

TEST_F(CommandLine, CompileWritesTheFileAndDumpReadsItBack) {
  const std::string desc = File("good.toml", kGood);
  const Outcome compile = Tool("compile " + desc + " " + Path("out.dat"));
  EXPECT_EQ(compile.status, 0) << compile.err;
  // The file must match what the test helper compiles from the same text, so a mismatch points at
  // how the program reads or writes files.
  EXPECT_EQ(ReadFile(Path("out.dat")), test::MustCompile(kGood));

  const Outcome toStdout = Tool("dump " + Path("out.dat"));
  EXPECT_EQ(toStdout.status, 0);
  const Bytes dat = ReadFile(Path("out.dat"));
  EXPECT_EQ(toStdout.out, tool::Dump(test::View(dat)).text);

  const Outcome toFile = Tool("dump " + Path("out.dat") + " " + Path("again.toml"));
  EXPECT_EQ(toFile.status, 0);
  // The dumped text need not match kGood letter for letter; what must survive is the compiled
  // result, so the text is compiled again and the bytes compared.
  EXPECT_EQ(Tool("compile " + Path("again.toml") + " " + Path("again.dat")).status, 0);
  EXPECT_EQ(ReadFile(Path("again.dat")), dat);
}

TEST_F(CommandLine, ErrorsWriteNothingAndKeepWhatWasThere) {
  const std::string desc =
      File("bad.toml", "title = \"x\"\n\n[[item]]\ntext = \"missing\"\nat = [0, 0]\n");
  const Outcome fresh = Tool("compile " + desc + " " + Path("new.dat"));
  EXPECT_EQ(fresh.status, 1);
  EXPECT_NE(fresh.err.find(desc + ":4:8: error: field \"missing\" is not defined"),
            std::string::npos)
      << fresh.err;
  EXPECT_FALSE(std::filesystem::exists(Path("new.dat")));

  // An output file that already exists must survive a failed command, so compile, image and dump
  // each get this one as their target before it is read once at the end.
  const std::string old = File("old.dat", "previous content");
  EXPECT_EQ(Tool("compile " + desc + " " + old).status, 1);
  EXPECT_EQ(Tool("image " + desc + " " + old).status, 1);
  const std::string corrupt = File("corrupt.dat", "Zarn but far too short");
  const Outcome dump = Tool("dump " + corrupt + " " + old);
  EXPECT_EQ(dump.status, 1);
  EXPECT_NE(dump.err.find("0x0004: title at"), std::string::npos) << dump.err;
  const Bytes kept = ReadFile(old);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous content");
  // Only the two files made here and the captured output are in the folder: no temporary left.
  std::size_t files = 0;
  // Each regular file adds one: bad.toml, old.dat, corrupt.dat and the captured stdout and stderr
  // make five, so a leftover temporary or a half-made new.dat would give six.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    files += e.is_regular_file();
  EXPECT_EQ(files, 5u);
}

TEST_F(CommandLine, CheckExitsZeroOnlyWithoutProblems) {
  const std::string desc = File("good.toml", kGood);
  ASSERT_EQ(Tool("compile " + desc + " " + Path("good.dat")).status, 0);
  const Outcome clean = Tool("check " + Path("good.dat"));
  EXPECT_EQ(clean.status, 0);
  EXPECT_NE(clean.out.find("no problems"), std::string::npos);

  test::SettingsBuilder s;
  // Records count from 1: the label before any page is record 1, the page record 2, and the label
  // at x = 900 record 3. RecordOffsets counts from 0, so its entry 0 is record 1.
  s.Label(0, 0, "early").Page("P").Label(900, 0, "far");
  WriteFile(Path("bad.dat"), s.Build());
  const Outcome bad = Tool("check " + Path("bad.dat"));
  EXPECT_EQ(bad.status, 1);
  char first[16];
  std::snprintf(first, sizeof first, "0x%04X", s.RecordOffsets()[0]);
  EXPECT_NE(bad.out.find(Path("bad.dat") + ": " + first + " record 1 (label): control before"),
            std::string::npos)
      << bad.out;
  EXPECT_NE(bad.out.find("record 3 (label): placed at (900, 0)"), std::string::npos) << bad.out;

  // Against an image that has no setup block.
  WriteFile(Path("blank.bin"), Bytes(0x1000, 0xFF));
  const Outcome noBlock = Tool("check " + Path("good.dat") + " " + Path("blank.bin"));
  EXPECT_EQ(noBlock.status, 1);
  EXPECT_NE(noBlock.out.find("no valid setup block"), std::string::npos);
}

TEST_F(CommandLine, UsageAndUnreadableInputs) {
  // No command, too few arguments, an unknown command and too many arguments are all usage errors,
  // status 2. The failures below come from well-formed command lines whose files cannot be used,
  // so they give 1.
  for (const char* args : {"", "compile", "dump", "frobnicate a b", "check a b c"})
    EXPECT_EQ(Tool(args).status, 2) << args;
  EXPECT_EQ(Tool("--help").status, 0);
  const Outcome missing = Tool("dump " + Path("nope.dat"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(test::MissingFileText()), std::string::npos);
  EXPECT_EQ(Tool("check " + dir_.path().string()).status, 1);  // a folder
  const std::string desc = File("good.toml", kGood);
  const Outcome noFolder = Tool("compile " + desc + " " + Path("no/such/folder.dat"));
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_NE(noFolder.err.find("cannot be written"), std::string::npos);
}

// What each kind of command line answers: its exit status, the first line of standard error
// and of standard output. Pinned as the program answered before its options came from a table.
TEST_F(CommandLine, EachKindOfCommandLineAnswersAsItDid) {
  // An empty err or out expects an empty first line on that stream. When status is 2 and out is
  // not empty, out is instead the help line looked for on standard error.
  const struct {
    const char* args;
    int status;
    const char* err;  // the first line
    const char* out;  // the first line
  } cases[] = {
      {"", 2, "Usage: zarn-settings COMMAND ARGUMENT...", ""},
      {"--help", 0, "", "Usage: zarn-settings COMMAND ARGUMENT..."},
      {"help show", 0, "", "usage: zarn-settings show IMAGE [--json]"},
      {"help nosuch", 2, "zarn-settings: nosuch: unknown command", ""},
      {"shw x.bin", 2, "zarn-settings: shw: unknown command; did you mean 'show'?", ""},
      // Options come after the command.
      {"--settings dir show x.bin", 2, "zarn-settings: --settings: unknown command", ""},
      {"check -h", 0, "", "usage: zarn-settings check IN.dat [IMAGE] [--json]"},
      {"show --help --bogus", 0, "", "usage: zarn-settings show IMAGE [--json]"},
      {"show --bogus --help", 2, "zarn-settings: show: unknown option --bogus",
       "usage: zarn-settings show IMAGE [--json]"},
      {"check a b c", 2, "zarn-settings: check: wrong number of arguments", ""},
      {"dump x.dat --json", 2, "zarn-settings: dump: unknown option --json", ""},
      {"set x.bin 'A / B=1' -o", 2, "zarn-settings: set: -o needs a value", ""},
      {"flash-plan a.bin b.bin --erase-block", 2,
       "zarn-settings: flash-plan: --erase-block needs a value", ""},
      {"compile d.toml x.dat --install", 2,
       "zarn-settings: compile: OUT.dat and --install both name where to write; give one", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = Tool(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.err);
    // A usage error's command help goes to standard error, after the message.
    if (c.status == 2 && *c.out) {
      EXPECT_EQ(o.out, "");
      // The newline in front keeps the help from matching as the first line, which belongs to the
      // message; the one behind makes it a whole line.
      EXPECT_NE(o.err.find(std::string("\n") + c.out + "\n"), std::string::npos) << o.err;
    } else {
      EXPECT_EQ(o.out.substr(0, o.out.find('\n')), c.out);
    }
  }
}

// "--name=VALUE" is "--name VALUE", whichever option it is.
TEST_F(CommandLine, AnOptionsValueMayFollowAnEqualsSign) {
  const std::string image = Path("demo.bin");
  std::filesystem::copy_file(ZARN_DEMO_IMAGE, image);
  ASSERT_EQ(Tool("set " + image + " 'Boot / Boot mode=Legacy' -o " + Path("new.bin")).status, 0);
  for (const auto& [apart, joined] : {
           std::pair{"export " + Path("new.bin") + " --changed-from " + image,
                     "export " + Path("new.bin") + " --changed-from=" + image},
           std::pair{"verify " + Path("new.bin") + " " + image + " --base " + image,
                     "verify " + Path("new.bin") + " " + image + " --base=" + image},
           std::pair{"flash-plan " + image + " " + Path("new.bin") + " -o - --erase-block 65536",
                     "flash-plan " + image + " " + Path("new.bin") + " -o - --erase-block=65536"},
       }) {
    SCOPED_TRACE(joined);
    const Outcome a = Tool(apart), j = Tool(joined);
    // Two equal usage errors would satisfy the comparisons below, so status 2 is ruled out first;
    // 0 and 1 are both accepted, as what matters is that the two spellings agree.
    EXPECT_LT(a.status, 2) << a.err;
    EXPECT_EQ(j.status, a.status);
    EXPECT_EQ(j.out, a.out);
    EXPECT_EQ(j.err, a.err);
    // Likewise, two empty answers would agree without showing anything.
    EXPECT_NE(a.out, "");
  }
}

// Help and version text that cannot be written is a failure like any other lost output.
TEST_F(CommandLine, HelpAndVersionFailWhenTheirOutputIsLost) {
  for (const char* args : {"--help", "-h", "--version", "help", "help show", "show --help"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Tool(args).status, 0);
    // Writes to /dev/full fail for want of space. Short text may sit in a buffer until it is
    // flushed, so the program has to notice a failed flush as well as a failed write.
    EXPECT_EQ(
        test::RunCommand(std::string(ZARN_TOOL) + " " + args + " >/dev/full 2>" + Path("stderr")),
        1);
  }
}

// Every report on standard output, text or JSON, that cannot be written is a failure that says
// so; verify's report is its answer, so losing it is a usage error as when nothing was compared.
TEST_F(CommandLine, AReportThatCannotBeWrittenFailsAndSaysSo) {
  const std::string image = Path("demo.bin"), changed = Path("new.bin");
  std::filesystem::copy_file(ZARN_DEMO_IMAGE, image);
  ASSERT_EQ(Tool("set " + image + " 'Boot / Boot mode=Legacy' -o " + changed).status, 0);
  ASSERT_EQ(Tool("compile " + File("good.toml", kGood) + " " + Path("good.dat")).status, 0);
  // The status is the one expected when the report is lost, not that of the ordinary run.
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"show " + image, 1},
      {"show " + image + " --json", 1},
      {"get " + image + " 'Boot / Boot mode'", 1},
      {"diff " + image + " " + changed, 1},
      {"info " + image, 1},
      {"info " + image + " --json", 1},
      {"check " + Path("good.dat"), 1},
      {"flash-plan " + image + " " + changed, 1},
      {"verify " + changed + " " + changed, 2},
      {"learn " + image + " " + changed, 1},
      {"learn " + image + " " + changed + " " + changed, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome written = Tool(c.args);
    EXPECT_LT(written.status, 2) << written.err;
    EXPECT_NE(written.out, "");
    // Tool would send standard output to a file, so the command is run directly; its standard
    // error still lands in the fixture's file and is read by hand.
    EXPECT_EQ(
        test::RunCommand(std::string(ZARN_TOOL) + " " + c.args + " >/dev/full 2>" + Path("stderr")),
        c.status);
    const Bytes err = ReadFile(Path("stderr"));
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "zarn-settings: standard output: cannot be written\n");
  }
}

}  // namespace
}  // namespace zarn
