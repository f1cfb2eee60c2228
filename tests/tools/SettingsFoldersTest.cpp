// Where zarn-settings looks for settings files, what show says about it, and compile --install,
// which puts a new one where the editor and zarn-settings look first.
// SPDX-License-Identifier: MIT
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Outcome;
using test::Quote;
using test::ReadFile;
using test::WriteFile;

constexpr char kDemoDat[] = "5eed0001.dat";
// The platform's own rule: Windows has one folder of one's own under APPDATA and no system
// folders, and writes its paths with backslashes.
#ifdef _WIN32
constexpr bool kSystemFolders = false;
constexpr char kSeparator = '\\';
#else
constexpr bool kSystemFolders = true;
constexpr char kSeparator = '/';
#endif

std::string In(const std::string& folder, const std::string& name) {
  return folder + kSeparator + name;
}

// The build folder as the program finds its own folder: absolute, in the platform's form.
std::string BuildFolder() {
  return fs::absolute(fs::path(ZARN_BUILD_DIR)).make_preferred().string();
}

std::string ReadText(const std::string& path) {
  const Bytes b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

// The demo's description with another title: a settings file that shows where it came from.
std::string DemoTitled(const std::string& title) {
  std::string text = ReadText(ZARN_DEMO_DESCRIPTION);
  const std::size_t at = text.find("title = \"");
  const std::size_t end = text.find('\n', at);
  return text.replace(at, end - at, "title = \"" + title + "\"");
}

class SettingsFolders : public testing::Test {
 protected:
  SettingsFolders() {
    for (const char* d : {"home", "sys1", "sys2", "given"}) fs::create_directory(dir_.path() / d);
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }
  // The folders of a person whose data home (APPDATA on Windows) is home/ and whose system
  // folders are sys1 and sys2, in that order (which Windows does not look in).
  std::string Environment() const {
#ifdef _WIN32
    return "APPDATA=" + Quote(Path("home"));
#else
    return "XDG_DATA_HOME=" + Quote(Path("home")) +
           " XDG_DATA_DIRS=" + Quote(Path("sys1") + ":" + Path("sys2"));
#endif
  }
  // The environment of a person with no settings folder of their own.
  static std::string NoHome() {
#ifdef _WIN32
    return "APPDATA=Roaming";  // not a full path, so not a folder
#else
    return "XDG_DATA_HOME= HOME=";
#endif
  }
  std::string OwnFolder() const {
#ifdef _WIN32
    return Path("home") + "\\Zarn Setup\\Settings";
#else
    return Path("home") + "/zarn-setup/Settings";
#endif
  }
  std::string SystemFolder(int n) const {
    return Path("sys" + std::to_string(n)) + "/zarn-setup/Settings";
  }
  void PutDemoSettings(const std::string& folder, const std::string& title) {
    fs::create_directories(folder);
    WriteFile(In(folder, kDemoDat), test::MustCompile(DemoTitled(title)));
  }
  Outcome Run(const std::string& args) { return test::RunTool(args, io_, Environment()); }

  test::TempDir dir_, io_;
};

// The program folder's Settings holds the demo's file, titled as the demo is; each case puts
// files of other titles into some of the other folders, and the first folder in the order
// --settings, own, system (in XDG_DATA_DIRS order; none on Windows), beside the program wins.
TEST_F(SettingsFolders, TheFirstFolderThatHoldsTheFileWins) {
  const std::string beside = In(In(BuildFolder(), "Settings"), kDemoDat);
  const std::string demoTitle = "Demo board DB-1 (sample)";
  struct Case {
    const char* what;
    bool given, own, system1, system2;
    std::string title, role, file;
  };
  const std::vector<Case> cases = {
      {"only beside the program", false, false, false, false, demoTitle, "beside the program",
       beside},
      kSystemFolders ? Case{"the second system folder", false, false, false, true, "sys2",
                            "the system's", In(SystemFolder(2), kDemoDat)}
                     : Case{"system folders are not looked in", false, false, false, true,
                            demoTitle, "beside the program", beside},
      kSystemFolders ? Case{"both system folders", false, false, true, true, "sys1", "the system's",
                            In(SystemFolder(1), kDemoDat)}
                     : Case{"system folders are not looked in", false, false, true, true, demoTitle,
                            "beside the program", beside},
      {"one's own over the system's", false, true, true, true, "own", "your own",
       In(OwnFolder(), kDemoDat)},
      {"--settings over all", true, true, true, true, "given", "--settings",
       In(Path("given"), kDemoDat)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(OwnFolder());
    fs::remove_all(Path("sys1/zarn-setup"));
    fs::remove_all(Path("sys2/zarn-setup"));
    fs::remove(In(Path("given"), kDemoDat));
    if (c.given) PutDemoSettings(Path("given"), "given");
    if (c.own) PutDemoSettings(OwnFolder(), "own");
    if (c.system1) PutDemoSettings(SystemFolder(1), "sys1");
    if (c.system2) PutDemoSettings(SystemFolder(2), "sys2");
    const std::string settings = c.given ? " --settings " + Quote(Path("given")) : "";

    const Outcome show = Run("show " + std::string(ZARN_DEMO_IMAGE) + settings);
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out.rfind("# settings file: " + c.file + " (" + c.role + ")\n", 0), 0u)
        << show.out;
    // The folders looked in before it, each a line, then the listing.
    EXPECT_NE(show.out.find("\n[Main]\n"), std::string::npos) << show.out;

    const Outcome json = Run("show " + std::string(ZARN_DEMO_IMAGE) + settings + " --json");
    ASSERT_EQ(json.status, 0) << json.err;
    const auto parsed = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << json.out;
    EXPECT_EQ(parsed["settings_file"], c.file);
    EXPECT_EQ(parsed["settings_folder"], c.role);
    EXPECT_EQ(parsed["looked_for"].back(), c.file);
    EXPECT_EQ(parsed["title"], c.title);
  }
  // With nothing but the program's, show names every folder it looked in first, in order.
  fs::remove_all(OwnFolder());
  fs::remove_all(Path("sys1/zarn-setup"));
  fs::remove_all(Path("sys2/zarn-setup"));
  const Outcome show = Run("show " + std::string(ZARN_DEMO_IMAGE));
  std::string notFound = "# not found: " + In(OwnFolder(), kDemoDat) + "\n";
  if (kSystemFolders)
    for (int n : {1, 2}) notFound += "# not found: " + In(SystemFolder(n), kDemoDat) + "\n";
  EXPECT_EQ(show.out.substr(0, show.out.find("[Main]")),
            "# settings file: " + beside + " (beside the program)\n" + notFound);
}

TEST_F(SettingsFolders, NoFileAnywhereNamesEveryPathAndWhatToDo) {
  const std::string image = Path("other.bin");
  WriteFile(image, test::MakeImage(0x10000, 0x100, 0x99, 0x100));
  const Outcome o = Run("show " + image + " --settings " + Quote(Path("given")));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  const std::string name = "00000099.dat";
  std::string lookedFor = "  looked for " + In(Path("given"), name) + "\n" + "  looked for " +
                          In(OwnFolder(), name) + "\n";
  if (kSystemFolders)
    for (int n : {1, 2}) lookedFor += "  looked for " + In(SystemFolder(n), name) + "\n";
  lookedFor += "  looked for " + In(In(BuildFolder(), "Settings"), name) + "\n";
  EXPECT_EQ(o.err.substr(0, o.err.find("  To add")),
            "zarn-settings: " + image +
                ": No .dat for this bios: no settings file for block id 0x00000099\n" + lookedFor);
  EXPECT_NE(o.err.find("zarn-settings compile DESC.toml --install"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("put " + name + " into\n  " + OwnFolder() + ".\n"), std::string::npos)
      << o.err;

  // A file of the name that cannot be read is the one taken: the person hears why, and no
  // other folder's file is used in its place.
  fs::create_directories(In(OwnFolder(), kDemoDat));
  const Outcome folder = Run("show " + std::string(ZARN_DEMO_IMAGE));
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "zarn-settings: " + In(OwnFolder(), kDemoDat) + ": not a regular file\n");
}

#ifndef _WIN32  // links need a privilege on Windows, and its folders have no search bit
// One's own folder that may hold the file but cannot be reached is said, as a file that cannot
// be read is: the file beside the program is not used in its place.
TEST_F(SettingsFolders, AnOwnFolderOutOfReachIsSaidAndNotPassedOver) {
  const fs::path own = OwnFolder();
  const struct {
    const char* what;
    std::function<void()> make;
    std::string reason;
  } cases[] = {
      // Root is let through any folder: this one stops its search too.
      {"a loop of links",
       [&] {
         fs::create_directories(own.parent_path());
         fs::create_symlink(own.filename(), own);
       },
       "Too many levels of symbolic links"},
      // For other users (as root the core test covers it, run once more as another user).
      {"no search permission",
       [&] {
         PutDemoSettings(own, "own");
         fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
       },
       "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(own);
    c.make();
    std::error_code ec;
    const bool bound = !fs::exists(own / kDemoDat, ec) && ec;
    if (bound) {
      const Outcome show = Run("show " + std::string(ZARN_DEMO_IMAGE));
      EXPECT_EQ(show.status, 1);
      EXPECT_EQ(show.out, "");
      EXPECT_EQ(show.err, "zarn-settings: " + In(OwnFolder(), kDemoDat) + ": " + c.reason + "\n");
    }
    if (!fs::is_symlink(own)) fs::permissions(own, fs::perms::owner_all);
  }
  // A folder that is not there is passed over, as before.
  fs::remove_all(own);
  EXPECT_EQ(Run("show " + std::string(ZARN_DEMO_IMAGE)).status, 0);
}
#endif

TEST_F(SettingsFolders, CompileInstallWritesIntoOnesOwnFolderAndReplacesOnlyWithForce) {
  const std::string desc = Path("mine.toml");
  WriteFile(desc, [] {
    const std::string t = DemoTitled("Mine");
    return Bytes(t.begin(), t.end());
  }());
  const std::string installed = In(OwnFolder(), kDemoDat);

  // The folder is made; where it went is said.
  const Outcome first = Run("compile " + desc + " --install");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "wrote " + installed +
                           " (block id 0x5eed0001); images of this block now open with it\n");
  EXPECT_EQ(ReadFile(installed), test::MustCompile(DemoTitled("Mine")));
  // And it is what the demo now opens with.
  const Outcome show = Run("show " + std::string(ZARN_DEMO_IMAGE) + " --json");
  EXPECT_EQ(nlohmann::json::parse(show.out, nullptr, false)["title"], "Mine") << show.out;

  // A second install does not replace it without --force.
  WriteFile(desc, [] {
    const std::string t = DemoTitled("Mine, again");
    return Bytes(t.begin(), t.end());
  }());
  const Outcome again = Run("compile " + desc + " --install");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "zarn-settings: " + installed +
                           ": is there already; nothing was written (--force replaces it)\n");
  EXPECT_EQ(ReadFile(installed), test::MustCompile(DemoTitled("Mine")));
  const Outcome forced = Run("compile " + desc + " --install --force");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadFile(installed), test::MustCompile(DemoTitled("Mine, again")));

  // Without a block id there is no name to install under; without a home, no folder.
  WriteFile(Path("noimage.toml"), Bytes{'t', 'i', 't', 'l', 'e', '=', '"', 'x', '"', '\n'});
  struct Refusal {
    std::string args, environment;
    int status;
    std::string message;
  };
  const Refusal refusals[] = {
      {"compile " + Path("noimage.toml") + " --install", "", 1, "has no [image] table"},
      {"compile " + desc + " --install", NoHome(), 1, "no settings folder of your own"},
      {"compile " + desc + " " + Path("out.dat") + " --install", "", 2, "give one"},
      {"compile " + desc, "", 2, "give OUT.dat, or --install"},
      {"compile " + desc + " " + Path("out.dat") + " --force", "", 2,
       "--force goes with --install"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.args);
    const Bytes before = ReadFile(installed);
    const Outcome o = test::RunTool(r.args, io_, Environment() + " " + r.environment);
    EXPECT_EQ(o.status, r.status);
    EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
    EXPECT_EQ(ReadFile(installed), before);
    EXPECT_FALSE(fs::exists(Path("out.dat")));
  }
}

// Standard output by its device names is written as "-" is, not replaced by a file.
TEST_F(SettingsFolders, DevStdoutIsStandardOutput) {
  const std::string demo = ZARN_DEMO_IMAGE;
  const std::string desc = ZARN_DEMO_DESCRIPTION;
  const std::pair<std::string, std::string> pairs[] = {
      {"compile " + desc + " -", "compile " + desc + " /dev/stdout"},
      {"set " + demo + " 'Boot / Boot mode=Legacy' -o -",
       "set " + demo + " 'Boot / Boot mode=Legacy' -o /dev/stdout"},
      {"export " + demo + " -o -", "export " + demo + " -o /dev/stdout"},
      {"dump " + std::string(ZARN_DEMO_SETTINGS) + " -",
       "dump " + std::string(ZARN_DEMO_SETTINGS) + " /dev/stdout"},
  };
  for (const auto& [dash, device] : pairs) {
    SCOPED_TRACE(device);
    const Outcome a = Run(dash), b = Run(device);
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.err, "");
    EXPECT_FALSE(a.out.empty());
    EXPECT_EQ(a.out, b.out);
  }
}

// The overview keeps its two columns within 80 characters and lists every form of a command.
TEST(Help, KeepsItsColumnsAndListsEveryForm) {
  test::TempDir io;
  const Outcome help = test::RunTool("--help", io);
  ASSERT_EQ(help.status, 0);
  for (std::size_t at = 0, end; (end = help.out.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LE(end - at, 80u) << help.out.substr(at, end - at);
  // Summaries start in one column, after a short form or under a long one.
  const std::string column(34, ' ');
  for (const std::string& summary :
       {"\n  show IMAGE [--json]" + column.substr(21) + "every page",
        "\n  export IMAGE [-o PROFILE] [--changed-from BASE] [--json]\n" + column + "every setting",
        "\n  -o OUT" + column.substr(8) + "write to OUT"}) {
    EXPECT_NE(help.out.find(summary), std::string::npos) << summary << "\n" << help.out;
  }
  for (const char* form : {"\n  apply PROFILE --each IMAGE...", "\n  compile DESC.toml --install",
                           "\n  export IMAGE [-o PROFILE] [--changed-from BASE] [--json]\n"}) {
    EXPECT_NE(help.out.find(form), std::string::npos) << form << "\n" << help.out;
  }
}

}  // namespace
}  // namespace zarn
