// The layers of the source tree, checked on every test run: the core folders (image/, settings/,
// eeprom/, document/) include no Qt header and nothing of the window or the command line; within
// the core a layer includes only the layers below it (image, then settings and eeprom, then the
// document), as the build's libraries link them; the description library (description/) above
// the core includes no Qt header either, and nothing of the window or the command line; the
// window (app/) includes nothing of the command line (tools/); the window's parts do not include
// the main window (app/Unit1.h): a file of app/ that does is one of the main window's own (it
// defines a member of TForm1) or the program's start (main.cpp, CommandLine.cpp); and no two
// parts of the project need each other: a part is a header with its source file (Unit1.h and
// Unit1.cpp), and a part needs every part whose files one of its own files includes.
//
// Usage: include_check ROOT. Prints each fault found and exits with 1; prints nothing and exits
// with 0 when the tree is sound.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kCoreFolders[] = {"image", "settings", "eeprom", "document"};
const char* const kScannedFolders[] = {"app",         "image", "settings", "eeprom", "document",
                                       "description", "tools", "tests",    "bench",  "fuzz"};

// Folders above the core that may not include from some others, and why the arrow is refused.
struct Refused {
  const char* from;
  const char* to;
  const char* why;
};
const Refused kRefused[] = {
    {"description", "app", "the description library includes the window's"},
    {"description", "tools", "the description library includes the command line's"},
    {"app", "tools", "the window includes the command line's"},
};

// The core's layers, lowest first; a folder of the core is at one of them.
struct Layer {
  const char* folder;
  int rank;
};
const Layer kLayers[] = {{"image", 0}, {"settings", 1}, {"eeprom", 1}, {"document", 2}};
// The rank of the layer a path lies in, or -1 outside the core.
int RankOf(const std::string& relative);

struct Include {
  std::string name;
  bool angled = false;
  int line = 0;
};

std::vector<Include> IncludesOf(const fs::path& file) {
  std::vector<Include> out;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') continue;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
    at = line.find_first_of("<\"", at + 7);
    if (at == std::string::npos) continue;
    const char close = line[at] == '<' ? '>' : '"';
    const std::size_t end = line.find(close, at + 1);
    if (end == std::string::npos) continue;
    out.push_back({line.substr(at + 1, end - at - 1), close == '>', number});
  }
  return out;
}

// The main window, and the files of app/ besides its own that start it.
const char kMainWindow[] = "app/Unit1.h";
const char* const kStarters[] = {"app/main.cpp", "app/CommandLine.cpp"};

// Whether file defines a member of the main window's class: a line at the file's top level
// (not indented, no comment) that names one before its parameters.
bool DefinesMainWindowMember(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ' ' || line[0] == '/') continue;
    const std::size_t member = line.find("TForm1::");
    if (member != std::string::npos && member < line.find('(')) return true;
  }
  return false;
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".cpp";
}

bool IsQtHeader(const std::string& name) {
  return !name.empty() && (name[0] == 'Q' || name[0] == 'q');
}

bool InFolder(const std::string& relative, const std::string& folder) {
  return relative.compare(0, folder.size() + 1, folder + "/") == 0;
}

int RankOf(const std::string& relative) {
  for (const Layer& l : kLayers)
    if (InFolder(relative, l.folder)) return l.rank;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: include_check ROOT\n";
    return 2;
  }
  const fs::path root = fs::weakly_canonical(argv[1]);
  // Every part, by its path from the root without the extension, with the parts it needs.
  std::map<std::string, std::set<std::string>> edges;
  auto partOf = [](const std::string& relative) { return relative.substr(0, relative.rfind('.')); };
  std::vector<std::string> faults;
  for (const char* folder : kScannedFolders) {
    if (!fs::is_directory(root / folder)) continue;
    // In the order of their paths, so that the faults are told in the same order everywhere.
    std::vector<fs::directory_entry> entries(fs::recursive_directory_iterator(root / folder), {});
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const std::string relative = entry.path().lexically_relative(root).generic_string();
      // The trees this check is itself tested on hold faults on purpose.
      if (InFolder(relative, "tests/layers")) continue;
      const bool core = std::any_of(std::begin(kCoreFolders), std::end(kCoreFolders),
                                    [&](const char* f) { return InFolder(relative, f); });
      const bool qtFree = core || InFolder(relative, "description");
      std::set<std::string>& out = edges[partOf(relative)];
      for (const Include& inc : IncludesOf(entry.path())) {
        const std::string where = relative + ":" + std::to_string(inc.line) + ": ";
        if (qtFree && inc.angled && IsQtHeader(inc.name))
          faults.push_back(where + (core ? "the core" : "the description library") +
                           " includes the Qt header <" + inc.name + ">");
        if (inc.angled) continue;
        // A quoted name is the project's own when it is found from the root or beside the file.
        fs::path target;
        if (fs::is_regular_file(root / inc.name))
          target = root / inc.name;
        else if (fs::is_regular_file(entry.path().parent_path() / inc.name))
          target = entry.path().parent_path() / inc.name;
        else
          continue;
        const std::string to =
            fs::weakly_canonical(target).lexically_relative(root).generic_string();
        if (core && !std::any_of(std::begin(kCoreFolders), std::end(kCoreFolders),
                                 [&](const char* f) { return InFolder(to, f); }))
          faults.push_back(where + "the core includes \"" + to + "\", which is not of the core");
        if (core && RankOf(to) > RankOf(relative))
          faults.push_back(where + "the layer of " + relative.substr(0, relative.find('/')) +
                           "/ includes \"" + to + "\", of a layer above it");
        for (const Refused& r : kRefused)
          if (InFolder(relative, r.from) && InFolder(to, r.to))
            faults.push_back(where + r.why + " \"" + to + "\"");
        if (to == kMainWindow && InFolder(relative, "app") && partOf(relative) != partOf(to) &&
            std::find(std::begin(kStarters), std::end(kStarters), relative) ==
                std::end(kStarters) &&
            !DefinesMainWindowMember(entry.path()))
          faults.push_back(where + "a part of the window includes the main window's \"" + to +
                           "\"");
        if (partOf(to) != partOf(relative)) out.insert(partOf(to));
      }
    }
  }

  // A circle: a depth-first walk that meets a part still on its path.
  enum State { kUnseen, kOnPath, kDone };
  std::map<std::string, State> state;
  std::vector<std::string> path;
  std::set<std::string> reported;
  auto walk = [&](auto& self, const std::string& file) -> void {
    state[file] = kOnPath;
    path.push_back(file);
    for (const std::string& next : edges[file]) {
      if (state[next] == kOnPath) {
        std::string circle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
          circle += *it + " -> ";
        if (reported.insert(next).second)
          faults.push_back("these parts need each other: " + circle + next);
      } else if (state[next] == kUnseen) {
        self(self, next);
      }
    }
    path.pop_back();
    state[file] = kDone;
  };
  for (const auto& [file, targets] : edges)
    if (state[file] == kUnseen) walk(walk, file);

  for (const std::string& f : faults) std::cout << f << "\n";
  return faults.empty() ? 0 : 1;
}
