// Every command's --json output, made by the real program on the demo, checked against its JSON
// Schema in docs/schema (with Debian's python3-jsonschema): a row per command and outcome.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "RunCommand.h"
#include "TempDir.h"
#include "ToolTestSupport.h"

namespace zarn {
namespace {

using test::Outcome;
using test::Quote;

// Used only where the schema check runs (not under wine).
[[maybe_unused]] void WriteText(const std::string& path, const std::string& text) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a command is started that reads it.
  std::ofstream(path, std::ios::binary) << text;
}

[[maybe_unused]] std::string ReadText(const std::string& path) {
  std::ostringstream text;
  // An empty or unreadable file puts no character into the stream, which only sets its fail state;
  // the function then returns an empty string.
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// args leaves out --json, which the loop appends. The flags have defaults, so a row may stop after
// its status. A status other than 0 does not make isError true: diff, check and verify also use
// one to tell what they found, in their normal report.
struct SchemaCase {
  const char* what;
  const char* schema;  // docs/schema/<schema>.schema.json
  std::string args;
  int status;
  bool lines = false;    // JSON Lines: one object a line
  bool toError = false;  // the report goes to standard error (an image goes to standard output)
  bool isError = false;  // the object is {"schema_version": 1, "error": ...}
};

TEST(JsonSchema, EveryCommandsJsonFollowsItsSchema) {
#ifdef _WIN32
  GTEST_SKIP() << "python3-jsonschema runs on the Linux side";
#else
  test::TempDir io;
  const std::string demo = Quote(ZARN_DEMO_IMAGE), desc = Quote(ZARN_DEMO_DESCRIPTION),
                    dat = Quote(ZARN_DEMO_SETTINGS);
  // These names are quoted already and go into command lines as they stand. The names in series
  // below stay bare, because WriteFile takes them too, and are quoted in the rows.
  const std::string changed = Quote(io.File("changed.bin")), profile = Quote(io.File("p.toml"));
  ASSERT_EQ(
      test::RunTool(
          "set " + demo + " 'Boot / Boot mode=Legacy' 'Main / Owner name=Lab' -o " + changed, io)
          .status,
      0);
  ASSERT_EQ(test::RunTool("export " + changed + " -o " + profile, io).status, 0);
  const std::string one = Quote(io.File("one.bin"));
  // Holds the first of the two changes in changed, so that the series of demo, one and changed
  // adds one setting at a time.
  ASSERT_EQ(test::RunTool("set " + demo + " 'Boot / Boot mode=Legacy' -o " + one, io).status, 0);
  // A series of a board no settings file describes: an image of each outcome.
  test::Bytes plain = test::MakeImage(0x400, 0x100, 0xabcd0077, 0x100);
  std::fill(plain.begin() + 0x120, plain.begin() + 0x200, 0);
  std::vector<std::string> series;
  // The first pair fixes the element type, so 'x' converts to int. An offset of 0 means no patch
  // and gives the base image. plain is not reset between passes: the second image holds one
  // changed setting and the third holds both, so against the first they show one and two
  // differences, and the first passed again shows none.
  for (const auto& [at, byte] : {std::pair(0, 0), {0x30, 1}, {0x40, 'x'}}) {
    if (at) plain[0x100 + at] = static_cast<std::uint8_t>(byte);
    test::FixChecksum(plain, 0x100);
    // The size is taken before the push, which names the files series0.bin, series1.bin and
    // series2.bin.
    series.push_back(io.File("series" + std::to_string(series.size()) + ".bin"));
    test::WriteFile(series.back(), plain);
  }
  WriteText(io.File("bad.toml"), "[image]\nblock_id = 'x'\n");
  WriteText(io.File("wrong.dat"), "not a settings file");
  const std::string missing = Quote(io.File("missing.bin"));

  // The rows read the files prepared above and leave them alone: apply runs with --dry-run or
  // writes to standard output, and compile and image write to names of their own. A new row that
  // wrote over demo or changed would alter the rows after it.
  const SchemaCase cases[] = {
      {"show", "show", "show " + demo, 0},
      {"show of a file that is not there", "show", "show " + missing, 1, false, false, true},
      {"get", "get", "get " + demo + " 'Boot / Boot mode' 'Main / Owner name'", 0},
      {"get of an unknown name", "get", "get " + demo + " 'Boot / Nothing'", 1, false, false, true},
      {"diff of the same image", "diff", "diff " + demo + " " + demo, 0},
      {"diff of a changed image", "diff", "diff " + demo + " " + changed, 1},
      {"check", "check", "check " + dat + " " + demo, 0},
      {"check with findings", "check", "check " + Quote(io.File("wrong.dat")), 1},
      {"learn", "learn", "learn " + demo + " " + changed, 0},
      {"learn --series", "learn",
       "learn --series " + Quote(series[0]) + " " + Quote(series[1]) + " " + Quote(series[2]) +
           " " + Quote(series[0]),
       0},
      {"learn --series of described settings", "learn",
       "learn --series " + demo + " " + one + " " + changed, 0},
      {"learn of an image that is not there", "learn", "learn " + demo + " " + missing, 1, false,
       false, true},
      {"apply", "apply", "apply " + demo + " " + profile + " --dry-run", 0},
      {"apply, the image to standard output", "apply", "apply " + demo + " " + profile + " -o -", 0,
       false, true},
      {"apply --each", "apply",
       "apply " + profile + " --each " + demo + " " + missing + " --dry-run", 1, true},
      {"apply of a profile that is not there", "apply",
       "apply " + demo + " " + missing + " --dry-run", 1, false, false, true},
      {"export", "export", "export " + demo, 0},
      {"export --changed-from", "export", "export " + changed + " --changed-from " + demo, 0},
      {"export --changed-from-defaults", "export", "export " + changed + " --changed-from-defaults",
       0},
      {"compile", "compile", "compile " + desc + " " + Quote(io.File("out.dat")), 0},
      {"compile to standard output", "compile", "compile " + desc + " -", 0, false, true},
      {"compile with errors", "compile",
       "compile " + Quote(io.File("bad.toml")) + " " + Quote(io.File("bad.dat")), 1},
      {"image", "image", "image " + desc + " " + Quote(io.File("out.bin")), 0},
      {"image with errors", "image",
       "image " + Quote(io.File("bad.toml")) + " " + Quote(io.File("bad.bin")), 1},
      {"info", "info", "info " + demo, 0},
      {"info of an image without settings", "info",
       "info " + changed + " --settings " + Quote(io.File("none")), 0},
      {"info of an image that is not there", "info", "info " + missing, 1, false, false, true},
      {"verify, every setting kept", "verify",
       "verify " + changed + " " + changed + " --base " + demo, 0},
      {"verify, the settings reverted", "verify",
       "verify " + changed + " " + demo + " --base " + demo, 1},
      {"verify of an image that is not there", "verify", "verify " + changed + " " + missing, 2,
       false, false, true},
  };
  for (const SchemaCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = test::RunTool(c.args + " --json", io);
    EXPECT_EQ(o.status, c.status) << o.err;
    const std::string report = c.toError ? o.err : o.out;
    // An "error" key alone does not make a report the error object: one that also has a "settings"
    // key counts as a normal report, whatever errors it tells inside.
    EXPECT_EQ(report.find("\"error\":") != std::string::npos &&
                  report.find("\"settings\"") == std::string::npos,
              c.isError)
        << report;
    const std::string file = io.File("report.json");
    WriteText(file, report);
    const std::string checked = io.File("checked");
    // The script reads the report from standard input and its complaints are caught in a file, so
    // that a failed row can show them beside the report. EXPECT lets the remaining rows run after
    // a failure.
    const int status =
        test::RunCommand("python3 " + Quote(ZARN_SOURCE_DIR "/tests/tools/check-json-schema") +
                         " " + Quote(ZARN_SOURCE_DIR "/docs/schema") + " " + c.schema +
                         (c.lines ? " --lines" : "") + " <" + Quote(file) + " 2>" + Quote(checked));
    EXPECT_EQ(status, 0) << ReadText(checked) << "\n" << report;
  }
#endif
}

}  // namespace
}  // namespace zarn
