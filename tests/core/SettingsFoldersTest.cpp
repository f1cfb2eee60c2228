// SPDX-License-Identifier: MIT
#include "settings/SettingsFolders.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <functional>

#include "Builders.h"
#include "TempDir.h"
#include "settings/SettingsFile.h"

namespace zarn {
namespace {

using Kind = SettingsFolderKind;

struct Expected {
  std::string path;
  Kind kind;
};

// The count is asserted first so that the loop cannot index past the end of got. ASSERT_EQ returns
// from this helper only, so a caller that loops over cases goes on with the next one.
void ExpectFolders(const std::vector<SettingsFolder>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].path, want[i].path);
    EXPECT_EQ(got[i].kind, want[i].kind);
  }
}

// Fills in the XDG side and leaves windows and appData at their defaults. An empty optional stands
// for a variable that is not set, which is a different input from one set to an empty text.
SettingsEnvironment Xdg(std::optional<std::string> dataHome, std::optional<std::string> home,
                        std::optional<std::string> dataDirs) {
  SettingsEnvironment env;
  env.dataHome = std::move(dataHome);
  env.home = std::move(home);
  env.dataDirs = std::move(dataDirs);
  return env;
}

TEST(SettingsFolders, ComeInTheOrderGivenOwnSystemProgram) {
  struct Case {
    const char* what;
    // Both no value and an empty text mean that no folder was given, so neither adds an entry.
    std::optional<std::string> given;
    SettingsEnvironment env;
    // The folder that holds the program, to which only "Settings" is added. When it is empty there
    // is no program entry, instead of a path relative to the working folder.
    std::string program;
    // The order counts as well as the content, since a search takes the first folder that has the
    // file.
    std::vector<Expected> want;
  };
  // In the odd list, "::relative:/srv/share/::" splits into empty entries, a relative one and
  // "/srv/share/", so a single system folder remains. As something usable is left, the default
  // pair is not put in its place. In the last case the given, own, system and program folders come
  // to the same path once trailing separators are dropped, and the entry keeps the kind of its
  // first place, kGiven.
  const std::vector<Case> cases = {
      {"every variable set",
       "boards",
       Xdg("/home/ann/data", "/home/ann", "/opt/share:/usr/share"),
       "/usr/lib/zarn-setup/",
       {{"boards", Kind::kGiven},
        {"/home/ann/data/zarn-setup/Settings", Kind::kOwn},
        {"/opt/share/zarn-setup/Settings", Kind::kSystem},
        {"/usr/share/zarn-setup/Settings", Kind::kSystem},
        {"/usr/lib/zarn-setup/Settings", Kind::kProgram}}},
      {"nothing set but HOME: the defaults",
       std::nullopt,
       Xdg(std::nullopt, "/home/ann", std::nullopt),
       "/opt/zarn",
       {{"/home/ann/.local/share/zarn-setup/Settings", Kind::kOwn},
        {"/usr/local/share/zarn-setup/Settings", Kind::kSystem},
        {"/usr/share/zarn-setup/Settings", Kind::kSystem},
        {"/opt/zarn/Settings", Kind::kProgram}}},
      // Empty and relative values are ignored, as the XDG rules say; so are empty entries of
      // the list and a trailing separator is dropped.
      {"empty and relative values",
       "",
       Xdg("", "/home/ann/", ""),
       "/opt/zarn",
       {{"/home/ann/.local/share/zarn-setup/Settings", Kind::kOwn},
        {"/usr/local/share/zarn-setup/Settings", Kind::kSystem},
        {"/usr/share/zarn-setup/Settings", Kind::kSystem},
        {"/opt/zarn/Settings", Kind::kProgram}}},
      {"relative data home, odd list",
       "/tmp/mine/",
       Xdg("data", "/home/ann", "::relative:/srv/share/::"),
       "/opt/zarn",
       {{"/tmp/mine", Kind::kGiven},
        {"/home/ann/.local/share/zarn-setup/Settings", Kind::kOwn},
        {"/srv/share/zarn-setup/Settings", Kind::kSystem},
        {"/opt/zarn/Settings", Kind::kProgram}}},
      // No home at all: no folder of one's own rather than one under the working folder.
      {"no home",
       std::nullopt,
       Xdg(std::nullopt, std::nullopt, "/usr/share"),
       "",
       {{"/usr/share/zarn-setup/Settings", Kind::kSystem}}},
      // A folder named twice is looked in once, in its first place.
      {"the same folder twice",
       "/usr/share/zarn-setup/Settings/",
       Xdg("/usr/share", "/home/ann", "/usr/share:/usr/share/"),
       "/usr/share/zarn-setup",
       {{"/usr/share/zarn-setup/Settings", Kind::kGiven}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectFolders(SettingsFolders(c.given, c.program, c.env), c.want);
  }
}

TEST(SettingsFolders, OnWindowsTheOwnFolderIsUnderAppDataAndThereIsNoSystemList) {
  SettingsEnvironment env;
  env.windows = true;
  env.appData = "C:\\Users\\Ann\\AppData\\Roaming";
  // XDG variables mean nothing there, even when some tool sets them.
  env.dataDirs = "/usr/share";
  env.home = "C:\\Users\\Ann";
  // The given folder and the program folder both end in a backslash, which has to be dropped or
  // used as the separator, not doubled.
  const auto folders =
      SettingsFolders(std::string("D:\\boards\\"), "C:\\Program Files\\Zarn Setup\\", env);
  ExpectFolders(folders, {{"D:\\boards", Kind::kGiven},
                          {"C:\\Users\\Ann\\AppData\\Roaming\\Zarn Setup\\Settings", Kind::kOwn},
                          {"C:\\Program Files\\Zarn Setup\\Settings", Kind::kProgram}});
  // The join has to use a backslash here even when the test itself runs on a system whose own
  // separator is a slash.
  EXPECT_EQ(folders[1].PathOf("5eed0001.dat"),
            "C:\\Users\\Ann\\AppData\\Roaming\\Zarn Setup\\Settings\\5eed0001.dat");

  // An empty value, a relative one and a variable name that was left unexpanded: none is an
  // absolute path. home is still set at this point, so this also shows that it does not serve as a
  // fallback on Windows.
  for (const char* bad : {"", "Roaming", "%APPDATA%"}) {
    SCOPED_TRACE(bad);
    env.appData = bad;
    EXPECT_FALSE(OwnSettingsFolder(env));
  }
  // Unescaped, this is \\server\ann, a network share. It has no drive letter but is absolute all
  // the same, so it has to be accepted.
  env.appData = "\\\\server\\ann";
  EXPECT_EQ(OwnSettingsFolder(env), "\\\\server\\ann\\Zarn Setup\\Settings");
}

TEST(FindSettingsFile, TakesTheFirstFolderThatHoldsTheFileAndListsEveryPathLookedFor) {
  test::TempDir dir;
  namespace fs = std::filesystem;
  const fs::path given = dir.path() / "given", own = dir.path() / "own",
                 system = dir.path() / "system", program = dir.path() / "program";
  for (const fs::path& p : {given, own, system, program}) fs::create_directory(p);
  const std::vector<SettingsFolder> folders = {{given.string(), Kind::kGiven},
                                               {own.string(), Kind::kOwn},
                                               {(dir.path() / "absent").string(), Kind::kSystem},
                                               {system.string(), Kind::kSystem},
                                               {program.string(), Kind::kProgram}};
  const std::string name = SettingsFileName(0x5eed0001);
  test::WriteFile(program / name, test::SettingsBuilder().Title("beside").Build());
  test::WriteFile(system / name, test::SettingsBuilder().Title("system").Build());
  // Another block's file is not this block's, and on Linux neither is an upper-case name.
  test::WriteFile(given / SettingsFileName(0x5eed0002), test::SettingsBuilder().Build());
#ifndef _WIN32
  test::WriteFile(own / "5EED0001.dat", test::SettingsBuilder().Build());
#endif

  SettingsLookup lookup = FindSettingsFile(folders, 0x5eed0001);
  std::vector<std::string> all;
  for (const SettingsFolder& f : folders) all.push_back(f.PathOf(name));
  // It stops at the first hit: the folders after it are not listed as looked in.
  EXPECT_EQ(lookup.lookedFor, std::vector<std::string>(all.begin(), all.begin() + 4));
  EXPECT_EQ(lookup.Path(), all[3]);
  EXPECT_EQ(lookup.roles[*lookup.found], Kind::kSystem);

  // One's own file wins over the system's and the program's. Windows does not tell names apart
  // by case: there an upper-case name is the block's file too.
#ifdef _WIN32
  test::WriteFile(own / "5EED0001.dat", test::SettingsBuilder().Title("upper").Build());
  EXPECT_EQ(FindSettingsFile(folders, 0x5eed0001).Path(), all[1]);
  std::filesystem::remove(own / "5EED0001.dat");
#endif
  test::WriteFile(own / name, test::SettingsBuilder().Title("mine").Build());
  lookup = FindSettingsFile(folders, 0x5eed0001);
  EXPECT_EQ(lookup.Path(), all[1]);
  SettingsFile file;
  ASSERT_EQ(file.ReadSettingsFile(lookup.Path()), SettingsResult::kLoaded);
  EXPECT_EQ(file.SettingsTitle(), "mine");

  lookup = FindSettingsFile(folders, 0x12345678);
  EXPECT_FALSE(lookup.found);
  EXPECT_EQ(lookup.Path(), "");
  EXPECT_EQ(lookup.lookedFor.size(), folders.size());
}

// Something that is there but is no readable settings file is taken, and its read tells why:
// the person's own file is never passed over silently for another one.
TEST(FindSettingsFile, AFileThatCannotBeReadIsTakenAndItsReadSaysWhy) {
  test::TempDir dir;
  namespace fs = std::filesystem;
  const fs::path own = dir.path() / "own", program = dir.path() / "program";
  fs::create_directory(own);
  fs::create_directory(program);
  const std::vector<SettingsFolder> folders = {{own.string(), Kind::kOwn},
                                               {program.string(), Kind::kProgram}};
  const std::string name = SettingsFileName(7);
  // A good file waits in the later folder. A search that skipped the unusable entry would find
  // this one and return the wrong path.
  test::WriteFile(program / name, test::SettingsBuilder().Build());

  struct Case {
    const char* what;
    std::function<void()> make;
    // The read's result is kMissing in each case, so only this status tells a wrong type of entry
    // from a link whose target is gone.
    FileStatus::Kind kind;
  };
  const fs::path path = own / name;
  // The link case needs a look at the entry itself: a test that followed the link would see
  // nothing there and move on to the program's folder.
  const Case cases[] = {
      {"a folder", [&] { fs::create_directory(path); }, FileStatus::kNotRegular},
#ifndef _WIN32  // no FIFOs on Windows, and links need a privilege there
      {"a link to nothing", [&] { fs::create_symlink(own / "gone", path); }, FileStatus::kMissing},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, FileStatus::kNotRegular},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one path, so what the previous one made has to go before the next can be
    // created. On the first round there is nothing to remove, which is no error.
    fs::remove_all(path);
    c.make();
    const SettingsLookup lookup = FindSettingsFile(folders, 7);
    EXPECT_EQ(lookup.Path(), path.string());
    SettingsFile file;
    EXPECT_EQ(file.ReadSettingsFile(lookup.Path()), SettingsResult::kMissing);
    EXPECT_EQ(file.ReadStatus().kind, c.kind);
  }
}

// The lookup of one's own folder, with the program's file behind it: what the search takes
// when own is not a folder that holds the file.
struct OwnThenProgram {
  test::TempDir dir;
  std::filesystem::path program = dir.path() / "program";
  OwnThenProgram() {
    std::filesystem::create_directory(program);
    test::WriteFile(program / SettingsFileName(7), test::SettingsBuilder().Build());
  }
  std::string ProgramFile() const { return (program / SettingsFileName(7)).string(); }
  SettingsLookup Find(const std::filesystem::path& own) const {
    return FindSettingsFile({{own.string(), Kind::kOwn}, {program.string(), Kind::kProgram}}, 7);
  }
};

// A folder that may hold the file but cannot be reached stops the search like a file that
// cannot be read: its read gives the reason. Only a folder that is not there is passed over.
TEST(FindSettingsFile, AFolderThatIsNotThereIsPassedOverAndOneOutOfReachIsNot) {
  OwnThenProgram f;
  namespace fs = std::filesystem;
  test::WriteFile(f.dir.path() / "file.bin", test::Bytes(4, 0));
#ifndef _WIN32
  fs::create_symlink("loop", f.dir.path() / "loop");
#endif
  const struct {
    const char* what;
    fs::path own;
    bool passedOver;
    int error;  // of the read, when it is not passed over
  } cases[] = {
      {"a folder that does not exist", f.dir.path() / "absent" / "Settings", true, 0},
      {"a folder under a file", f.dir.path() / "file.bin" / "Settings", true, 0},
#ifndef _WIN32  // links need a privilege on Windows
      {"a loop of links", f.dir.path() / "loop", false, ELOOP},
      {"a loop of links on the way", f.dir.path() / "loop" / "Settings", false, ELOOP},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SettingsLookup lookup = f.Find(c.own);
    const std::string own = (c.own / SettingsFileName(7)).string();
    EXPECT_EQ(lookup.lookedFor.front(), own);
    if (c.passedOver) {
      EXPECT_EQ(lookup.Path(), f.ProgramFile());
      continue;
    }
    EXPECT_EQ(lookup.Path(), own);
    EXPECT_EQ(lookup.lookedFor.size(), 1u);
    SettingsFile file;
    EXPECT_EQ(file.ReadSettingsFile(lookup.Path()), SettingsResult::kMissing);
    EXPECT_EQ(file.ReadStatus().kind, FileStatus::kCannotOpen);
    EXPECT_EQ(file.ReadStatus().error, c.error);
  }
}

#ifndef _WIN32  // the permission bits are POSIX ones
// The folder of one's own, or one of its parents, without search permission (x): the search
// stops there with "Permission denied" instead of taking another folder's file. Root is let
// through such folders, so this runs for other users only (scripts/test runs the core tests
// once more as one).
TEST(FindSettingsFile, AFolderThatCannotBeSearchedStopsTheSearchWithItsReason) {
  OwnThenProgram f;
  namespace fs = std::filesystem;
  const fs::path parent = f.dir.path() / "home", own = parent / "zarn-setup" / "Settings";
  fs::create_directories(own);
  const struct {
    const char* what;
    fs::path locked;
    fs::perms mode;
  } cases[] = {
      {"no x on the folder", own, fs::perms::owner_read | fs::perms::owner_write},
      {"nothing on the folder", own, fs::perms::none},
      {"no x on a parent", parent, fs::perms::owner_read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(c.locked, c.mode);
    std::error_code ec;
    const bool bound = !fs::exists(own / ".", ec) && ec;
    if (bound) {
      const SettingsLookup lookup = f.Find(own);
      EXPECT_EQ(lookup.Path(), (own / SettingsFileName(7)).string());
      SettingsFile file;
      EXPECT_EQ(file.ReadSettingsFile(lookup.Path()), SettingsResult::kMissing);
      EXPECT_EQ(file.ReadStatus().kind, FileStatus::kCannotOpen);
      EXPECT_EQ(file.ReadStatus().error, EACCES);
      EXPECT_EQ(file.ReadStatus().Message(), "Permission denied");
    }
    fs::permissions(c.locked, fs::perms::owner_all);
    if (!bound) GTEST_SKIP() << "permissions do not bind this user (root): nothing to test";
    // Searchable again, the folder holds nothing: the program's file is taken.
    EXPECT_EQ(f.Find(own).Path(), f.ProgramFile());
  }
}
#endif

}  // namespace
}  // namespace zarn
