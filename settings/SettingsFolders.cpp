// SPDX-License-Identifier: MIT
#include "settings/SettingsFolders.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "settings/SettingsFile.h"

#ifdef _WIN32
#include <cwchar>
#endif

namespace zarn {
namespace {

constexpr char kXdgFolder[] = "zarn-setup/Settings";
constexpr char kWindowsFolder[] = "Zarn Setup\\Settings";
// What the XDG rules take when XDG_DATA_DIRS is unset or empty.
constexpr char kDefaultDataDirs[] = "/usr/local/share/:/usr/share/";

// Outside Windows a backslash is an ordinary file name character, so it must not split or trim a
// path there.
bool IsSeparator(char c, bool windows) { return c == '/' || (windows && c == '\\'); }

// An XDG variable counts only when it holds an absolute path; others are ignored.
bool Usable(const std::optional<std::string>& value, bool windows) {
  if (!value || value->empty()) return false;
  if (!windows) return value->front() == '/';
  // "C:\..." or "\\server\share\...".
  const std::string& v = *value;
  // "C:/data" passes, while "C:data" fails at v[2]: it depends on the drive's current folder.
  return (v.size() >= 3 && v[1] == ':' && IsSeparator(v[2], true)) ||
         (v.size() >= 2 && IsSeparator(v[0], true) && IsSeparator(v[1], true));
}

// Stops at one character, so the root "/" survives.
std::string WithoutTrailingSeparators(std::string path, bool windows) {
  while (path.size() > 1 && IsSeparator(path.back(), windows)) path.pop_back();
  return path;
}

std::string Join(const std::string& folder, std::string_view tail, bool windows) {
  std::string path = WithoutTrailingSeparators(folder, windows);
  // The root still ends in its separator, so "/" and "x" give "/x", not "//x". An empty folder
  // would also give "/x", which is why callers rule empty ones out first.
  if (path.empty() || !IsSeparator(path.back(), windows)) path.push_back(windows ? '\\' : '/');
  path += tail;
  return path;
}

std::optional<std::string> Variable(const char* name) {
#ifdef _WIN32
  // The wide environment, so that a name outside the ANSI code page arrives whole.
  std::wstring wide(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide.c_str());
  if (value == nullptr) return std::nullopt;
  const std::u8string utf8 = std::filesystem::path(value).u8string();
  return std::string(utf8.begin(), utf8.end());
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied, because a later change to the environment may invalidate the pointer.
  return std::string(value);
#endif
}

// The paths of this rule are UTF-8 (on Windows too, where the environment is read wide).
std::filesystem::path ToPath(const std::string& path) {
#ifdef _WIN32
  // Going through u8string marks the bytes as UTF-8; a plain std::string would be read in the ANSI
  // code page.
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
  return std::filesystem::path(path);
#endif
}

// Whether the system's answer for a path that could not be asked about means that a file may
// be there out of reach (a folder on the way that cannot be searched, a loop of links, a disk
// that fails), rather than that nothing of the name is there (a folder that does not exist, or
// is a file: not_found) or can be by that path (a name too long).
bool OutOfReach(const std::error_code& ec) {
  return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
         ec == std::errc::too_many_symbolic_link_levels || ec == std::errc::io_error;
}

}  // namespace

const char* SettingsFolderRole(SettingsFolderKind kind) {
  switch (kind) {
    case SettingsFolderKind::kGiven:
      return "--settings";
    case SettingsFolderKind::kOwn:
      return "your own";
    case SettingsFolderKind::kSystem:
      return "the system's";
    case SettingsFolderKind::kProgram:
      return "beside the program";
  }
  // Reached only by a value outside the enum.
  return "";
}

std::string SettingsFolder::PathOf(const std::string& name) const {
  return Join(path, name, separator == '\\');
}

SettingsEnvironment CurrentSettingsEnvironment() {
  SettingsEnvironment env;
#ifdef _WIN32
  env.windows = true;
  env.appData = Variable("APPDATA");
#else
  env.dataHome = Variable("XDG_DATA_HOME");
  env.home = Variable("HOME");
  env.dataDirs = Variable("XDG_DATA_DIRS");
#endif
  return env;
}

std::optional<std::string> OwnSettingsFolder(const SettingsEnvironment& env) {
  if (env.windows) {
    if (!Usable(env.appData, true)) return std::nullopt;
    return Join(*env.appData, kWindowsFolder, true);
  }
  if (Usable(env.dataHome, false)) return Join(*env.dataHome, kXdgFolder, false);
  // Also the fallback when XDG_DATA_HOME is set but relative.
  if (Usable(env.home, false)) return Join(*env.home, ".local/share/zarn-setup/Settings", false);
  return std::nullopt;
}

std::vector<SettingsFolder> SettingsFolders(const std::optional<std::string>& given,
                                            const std::string& programFolder,
                                            const SettingsEnvironment& env) {
  const bool windows = env.windows;
  const char separator = windows ? '\\' : '/';
  std::vector<SettingsFolder> folders;
  auto add = [&](std::string path, SettingsFolderKind kind) {
    // Trimmed before comparing, so "/opt/s/" and "/opt/s" count as one folder, which keeps its
    // earlier place and kind. The comparison is textual: links and letter case are not resolved.
    path = WithoutTrailingSeparators(std::move(path), windows);
    for (const SettingsFolder& f : folders)
      if (f.path == path) return;
    folders.push_back({std::move(path), kind, separator});
  };
  // Not passed through Usable, so a relative folder is accepted here.
  if (given && !given->empty()) add(*given, SettingsFolderKind::kGiven);
  if (auto own = OwnSettingsFolder(env)) add(*own, SettingsFolderKind::kOwn);
  if (!windows) {
    // The defaults replace only an unset or empty list; one holding nothing but relative entries
    // adds no system folder.
    const std::string dirs =
        env.dataDirs && !env.dataDirs->empty() ? *env.dataDirs : std::string(kDefaultDataDirs);
    std::size_t start = 0;
    // "/a::/b" gives "/a", "" and "/b"; Usable drops the empty piece, and start ends at 7, past
    // the size of 6.
    while (start <= dirs.size()) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const std::optional<std::string> dir = dirs.substr(start, end - start);
      if (Usable(dir, false)) add(Join(*dir, kXdgFolder, false), SettingsFolderKind::kSystem);
      start = end + 1;
    }
  }
  if (!programFolder.empty())
    add(Join(programFolder, "Settings", windows), SettingsFolderKind::kProgram);
  return folders;
}

SettingsLookup FindSettingsFile(const std::vector<SettingsFolder>& folders, std::uint32_t blockId) {
  SettingsLookup lookup;
  const std::string name = SettingsFileName(blockId);
  for (const SettingsFolder& folder : folders) {
    lookup.lookedFor.push_back(folder.PathOf(name));
    lookup.roles.push_back(folder.kind);
    std::error_code ec;
    // symlink_status: a link that leads nowhere is there too, and its read says so.
    const auto type = std::filesystem::symlink_status(ToPath(lookup.lookedFor.back()), ec).type();
    if (type == std::filesystem::file_type::not_found) continue;
    if (type == std::filesystem::file_type::none && !OutOfReach(ec)) continue;
    lookup.found = lookup.lookedFor.size() - 1;
    break;
  }
  return lookup;
}

}  // namespace zarn
