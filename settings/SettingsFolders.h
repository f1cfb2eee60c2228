// Where the settings file for a block id is looked for, and which one is taken. One rule for
// the editor and zarn-settings: the --settings folder, the person's own, the system's (none on
// Windows), then the one beside the program. The person's pages say it in docs/formats.md,
// which the manual pages take it from. The first folder that holds the file wins, even when it
// then cannot be read: a file the person put there is never passed over for another one
// without a word. So does a folder that may hold it but cannot be searched (or is a loop of
// links): only a folder that is not there is passed over.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarn {

enum class SettingsFolderKind { kGiven, kOwn, kSystem, kProgram };

struct SettingsFolder {
  std::string path;  // without a trailing separator
  SettingsFolderKind kind;
#ifdef _WIN32
  char separator = '\\';  // the platform's, unless a rule for the other one made the folder
#else
  char separator = '/';
#endif
  // The path of the file called name in this folder.
  std::string PathOf(const std::string& name) const;
};

// "--settings", "your own", "the system's", "beside the program": why a folder is looked in.
const char* SettingsFolderRole(SettingsFolderKind kind);

// What the rule takes from the platform. Unset variables are nothing; an empty value counts as
// unset, as the XDG rules say, and so does a relative one.
struct SettingsEnvironment {
  bool windows = false;
  std::optional<std::string> dataHome;  // XDG_DATA_HOME
  std::optional<std::string> home;      // HOME
  std::optional<std::string> dataDirs;  // XDG_DATA_DIRS, folders separated by ':'
  std::optional<std::string> appData;   // APPDATA, on Windows
};

// This process's environment, read now (the platform side of the rule).
SettingsEnvironment CurrentSettingsEnvironment();

// The person's own settings folder, where "compile --install" writes; nothing when the
// environment names no home for it.
std::optional<std::string> OwnSettingsFolder(const SettingsEnvironment& env);

// The folders in the order they are looked in, each once. given: the --settings folder, if
// any. programFolder: the folder of the running program (a trailing separator or not); empty
// when it is not known.
std::vector<SettingsFolder> SettingsFolders(const std::optional<std::string>& given,
                                            const std::string& programFolder,
                                            const SettingsEnvironment& env);

// The outcome of a look-up: every path looked for, in order, and which one was taken.
struct SettingsLookup {
  std::vector<std::string> lookedFor;
  std::vector<SettingsFolderKind> roles;  // of each path in lookedFor
  std::optional<std::size_t> found;       // index into lookedFor
  // The path taken, or empty when none holds the file.
  std::string Path() const { return found ? lookedFor[*found] : std::string(); }
};

// Looks for the block id's settings file in folders, in order, and stops at the first folder
// where something of that name exists (a file, or anything else, which the read then refuses)
// or may exist out of reach (the read then fails with the system's reason: "Permission
// denied"). A path through a folder that does not exist is passed over.
SettingsLookup FindSettingsFile(const std::vector<SettingsFolder>& folders, std::uint32_t blockId);

}  // namespace zarn
