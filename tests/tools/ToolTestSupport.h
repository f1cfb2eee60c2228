// What the tool tests share: compiling that must succeed, and what the editor sees of a
// settings file, for comparing two files by behaviour rather than by bytes.
// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "Builders.h"
#include "RunCommand.h"
#include "TempDir.h"
#include "description/Descriptions.h"
#include "image/Fields.h"
#include "image/Hex.h"
#include "image/ImageBuffer.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"

namespace zarn::test {

// A test name made of a case's description, for parameterised tests over tables of cases.
inline std::string CaseName(const char* what) {
  std::string name;
  for (const char* p = what; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

inline ByteView View(const Bytes& b) { return ByteView(b.data(), b.size()); }

inline Bytes MustCompile(const std::string& description) {
  const tool::CompileResult r = tool::Compile(description);
  for (const auto& e : r.errors) ADD_FAILURE() << "line " << e.line << ": " << e.message;
  return r.bytes;
}

// An image whose setup block (at 0x100, 0x1000 bytes long) lets every field below 0x1000
// resolve, so that field places can be compared through the core.
class EditorImage {
 public:
  EditorImage() {
    WriteFile(dir_.File("image.bin"), MakeImage(0x2000, 0x100, 0x1234, 0x1000));
    EXPECT_TRUE(image_.ReadImage(dir_.File("image.bin")));
    EXPECT_TRUE(image_.FindSetupBlock());
  }
  const ImageBuffer& image() const { return image_; }

 private:
  TempDir dir_;
  ImageBuffer image_;
};

// Everything the editor takes from a settings file, one line per thing: title, EEPROM place,
// each page, and for each control on it its kind, its place, texts, and the places of its fields
// as the core resolves them; all as the page plan gives them.
inline std::vector<std::string> EditorView(const Bytes& bytes) {
  static const EditorImage editorImage;
  const ImageBuffer& image = editorImage.image();
  SettingsFile s;
  if (s.Load(bytes) != SettingsResult::kLoaded) return {"not loaded"};
  auto place = [&](std::uint32_t ref) {
    auto p = ResolveField(image, s.Data(), ref);
    return p ? std::to_string(p->imageOffset) + "+" + std::to_string(p->size) : "none";
  };
  const EepromDescriptor e = s.Eeprom();
  std::vector<std::string> view = {
      "title " + std::string(s.SettingsTitle()),
      "eeprom " + std::to_string(e.imageSize) + " " + std::to_string(e.offset) + " " +
          std::string(reinterpret_cast<const char*>(e.marker.data()), e.marker.size())};
  const PagePlan plan = PlanPages(s, image);
  std::size_t next = 0;
  for (std::size_t p = 0; p < plan.pages.size(); ++p) {
    view.push_back("page " + std::string(plan.pages[p].caption));
    for (; next < plan.controls.size() && plan.controls[next].page == p; ++next) {
      const PlannedControl& c = plan.controls[next];
      std::string line = std::to_string(static_cast<int>(c.kind)) + " at " +
                         std::to_string(c.left) + "," + std::to_string(c.top);
      if (c.kind == ControlKind::kLabel) {
        line += " " + std::string(c.caption);
      } else {
        line += " field " + place(c.field);
        if (c.kind == ControlKind::kFixedList)
          for (auto t : c.items) line += " |" + std::string(t);
        for (auto n : c.nameFields) line += " name " + place(n);
        if (c.defaultValue)
          line += " default " + HexBytes(std::span(c.defaultValue->data(), c.defaultValue->size()));
      }
      if (!c.help.empty()) line += " help " + std::string(c.help);
      view.push_back(line);
    }
  }
  return view;
}

// What a run of zarn-settings gave: its exit status (-1 when it did not exit) and its output.
// What the system says of a file that is not there ("No such file or directory" on Linux, the
// Win32 words on Windows), as the program reports it.
inline std::string MissingFileText() { return FileStatus{FileStatus::kMissing, 2}.Message(); }

struct Outcome {
  int status;
  std::string out, err;
};

// s as one word for the shell.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the built zarn-settings with args, as they go to the shell, its output caught in files of
// io. The person's own and the system's settings folders are folders of io that hold nothing,
// unless environment ("NAME=VALUE ...", for env(1)) names others.
inline Outcome RunTool(const std::string& args, const TempDir& io,
                       const std::string& environment = "") {
  const std::string out = io.File("stdout"), err = io.File("stderr");
#ifdef _WIN32
  // No shell to set variables with: they are set here and the program inherits them. Its own
  // settings folder is a scratch one, never the user's.
  ::SetEnvironmentVariableW(L"APPDATA", zarn::Widen(io.File("no-settings")).c_str());
  for (std::size_t at = 0; at < environment.size();) {
    std::size_t end = environment.find(' ', at);
    if (end == std::string::npos) end = environment.size();
    std::string word = environment.substr(at, end - at);
    at = end + 1;
    word.erase(std::remove(word.begin(), word.end(), '\''), word.end());
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) continue;
    ::SetEnvironmentVariableW(zarn::Widen(word.substr(0, equals)).c_str(),
                              zarn::Widen(word.substr(equals + 1)).c_str());
  }
  const int status = RunCommand(std::string(ZARN_TOOL) + " " + args + " >" + out + " 2>" + err);
#else
  const std::string none = Quote(io.File("no-settings"));
  const int status =
      RunCommand(std::string("env XDG_DATA_HOME=") + none + " XDG_DATA_DIRS=" + none + " " +
                 environment + " " + ZARN_TOOL + " " + args + " >" + out + " 2>" + err);
#endif
  auto text = [](const std::string& path) {
    const Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
  };
  return {status, text(out), text(err)};
}

}  // namespace zarn::test
