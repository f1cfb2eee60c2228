// The words a shell offers at the cursor of a zarn-settings command line. See Complete.h.
// SPDX-License-Identifier: MIT
#include "tools/Complete.h"

#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string_view>

#include "settings/ListedText.h"
#include "settings/PagePlan.h"
#include "settings/Text1252.h"
#include "tools/Cli.h"
#include "tools/CommandTable.h"
#include "tools/ImageSettings.h"

namespace zarn::cli {

namespace {

// Firmware images by the names the editor opens them by.
const std::vector<std::string> kImageExtensions = {"bin", "rom", "bios", "bio", "fd"};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// What a usage word (DESC.toml, IMAGE, NAME=VALUE...) stands for.
enum class Argument { kNone, kFile, kImage, kToml, kSettingsFile, kName, kAssignment };

Argument ArgumentOf(std::string word) {
  if (word.size() > 3 && word.ends_with("...")) word.resize(word.size() - 3);
  if (word == "NAME") return Argument::kName;
  if (word == "NAME=VALUE") return Argument::kAssignment;
  if (word.ends_with(".toml") || word == "PROFILE") return Argument::kToml;
  if (word.ends_with(".dat")) return Argument::kSettingsFile;
  if (word == "IMAGE" || word == "BASE" || word == "CHANGED" || word == "A" || word == "B" ||
      word.ends_with(".bin"))
    return Argument::kImage;
  if (word == "OUT" || word == "EEPROM") return Argument::kFile;
  return Argument::kNone;
}

// The positional arguments of one usage form, in order: words in brackets that start with an
// option ("[--json | --into DESC.toml ...]") are that option's, not positional.
std::vector<std::string> Positionals(const std::string& form) {
  std::vector<std::string> out;
  int depth = 0, optionDepth = 0;  // optionDepth: the bracket depth of an option's group
  for (std::size_t at = 0; at < form.size();) {
    std::size_t end = form.find(' ', at);
    if (end == std::string::npos) end = form.size();
    std::string word = form.substr(at, end - at);
    at = end + 1;
    std::size_t opened = 0;
    while (opened < word.size() && word[opened] == '[') ++opened;
    word.erase(0, opened);
    depth += static_cast<int>(opened);
    if (opened && !word.empty() && word[0] == '-' && !optionDepth) optionDepth = depth;
    std::size_t closed = 0;
    while (!word.empty() && word.back() == ']') {
      word.pop_back();
      ++closed;
    }
    if (!optionDepth && !word.empty() && word[0] != '-' && word != "|") out.push_back(word);
    depth -= static_cast<int>(closed);
    if (optionDepth && depth < optionDepth) optionDepth = 0;
  }
  return out;
}

Completion Files(Argument argument) {
  Completion c;
  c.kind = Completion::kFiles;
  if (argument == Argument::kImage) c.extensions = kImageExtensions;
  if (argument == Argument::kToml) c.extensions = {"toml"};
  if (argument == Argument::kSettingsFile) c.extensions = {"dat"};
  return c;
}

void Offer(Completion& c, const std::string& word, std::string_view cur) {
  if (StartsWith(word, cur)) c.words.push_back(word);
}

// Discards what is written to it: the image is read for names, quietly.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int ch) override { return ch == traits_type::eof() ? 0 : ch; }
};

// "~/" as the shell would have expanded it, had the word been complete.
std::string Expanded(const std::string& path) {
  if (!StartsWith(path, "~/")) return path;
  const char* home = std::getenv("HOME");
  return home ? std::string(home) + path.substr(1) : path;
}

// The names (and for kAssignment, "NAME=" or "NAME=CHOICE") of the image's settings.
void OfferSettings(Completion& c, const std::string& imageArg, const Args& lineArgs,
                   Argument argument, const std::string& cur) {
  if (imageArg.empty() || imageArg == "-") return;  // standard input is not read for this
  NullBuffer null;
  std::streambuf* saved = std::cerr.rdbuf(&null);
  LoadedImage loaded;
  const bool ok = LoadImage(Expanded(imageArg), lineArgs, loaded);
  std::cerr.rdbuf(saved);
  if (!ok) return;
  const PagePlan& plan = loaded.doc.Plan();
  const std::vector<std::size_t> listed = tool::ListedControls(plan);
  for (const std::size_t i : listed) {
    const PlannedControl& control = plan.controls[i];
    if (control.kind == ControlKind::kLabel) continue;
    const std::string name = SettingName(plan, i);
    if (argument == Argument::kName) {
      Offer(c, name, cur);
      continue;
    }
    const bool list =
        control.kind == ControlKind::kFixedList || control.kind == ControlKind::kNameList;
    if (!list && !control.editable) continue;
    const std::string assigned = name + "=";
    if (StartsWith(cur, assigned)) {  // after the "=": the list's choices
      for (const std::string_view item : control.items)
        Offer(c, assigned + DecodeText(ListedName(item)), cur);
    } else {
      Offer(c, assigned, cur);
    }
  }
}

}  // namespace

Completion Complete(const std::vector<std::string>& words, std::size_t index) {
  Completion c;
  if (index == 0) return c;
  const std::string cur = index < words.size() ? words[index] : std::string();
  const auto offerCommands = [&] {
    for (const Command& command : Commands()) Offer(c, command.name, cur);
    Offer(c, "help", cur);
  };
  if (index == 1) {
    offerCommands();
    if (StartsWith(cur, "-")) {
      Offer(c, "--help", cur);
      Offer(c, "--version", cur);
    }
    return c;
  }
  const std::string& name = words[1];
  if (name == "help") {
    if (index == 2) offerCommands();
    return c;
  }
  const Command* command = FindCommand(name);
  if (!command) return c;
  const std::vector<std::string> forms = Forms(*command);

  // The words before the cursor: options, their values and positional arguments.
  Args lineArgs;
  std::vector<std::string> positional;
  bool optionsEnd = false;
  const Option* valueAtCursor = nullptr;  // the option whose value is at the cursor
  std::string form = forms.front();       // the usage form the line follows
  for (std::size_t i = 2; i < index && i < words.size(); ++i) {
    const std::string& w = words[i];
    if (optionsEnd || w == "-" || w.empty() || w[0] != '-') {
      positional.push_back(w);
      continue;
    }
    if (w == "--") {
      optionsEnd = true;
      continue;
    }
    const std::size_t equals = StartsWith(w, "--") ? w.find('=') : std::string::npos;
    const Option* option = FindOption(w.substr(0, equals));
    if (!option || !Takes(*command, *option)) continue;
    if (option->text) {
      if (equals != std::string::npos) {
        lineArgs.*option->text = Expanded(w.substr(equals + 1));
      } else if (i + 1 == index) {
        valueAtCursor = option;
      } else if (i + 1 < words.size()) {
        lineArgs.*option->text = Expanded(words[++i]);
      }
    } else if (forms.front().find(option->name) == std::string::npos) {
      // A flag that only a later form has (apply --each, compile --install) picks that form.
      for (const std::string& f : forms)
        if (f.find(option->name) != std::string::npos) form = f;
    }
  }
  if (valueAtCursor) {
    switch (valueAtCursor->names) {
      case OptionValue::kFolder:
        c.kind = Completion::kFolders;
        break;
      case OptionValue::kOutput:
        return Files(Argument::kFile);
      case OptionValue::kImage:
        return Files(Argument::kImage);
      case OptionValue::kDescription:
        return Files(Argument::kToml);
      case OptionValue::kWord:
        break;
    }
    return c;
  }
  if (!optionsEnd && StartsWith(cur, "-") && cur != "-") {
    for (const Option* o : OptionsOf(*command)) Offer(c, o->name, cur);
    return c;
  }
  const std::vector<std::string> expected = Positionals(form);
  if (expected.empty()) return c;
  const std::string& word =
      positional.size() < expected.size() ? expected[positional.size()] : expected.back();
  if (positional.size() >= expected.size() && !expected.back().ends_with("...")) return c;
  const Argument argument = ArgumentOf(word);
  if (argument == Argument::kName || argument == Argument::kAssignment) {
    if (!positional.empty()) OfferSettings(c, positional[0], lineArgs, argument, cur);
    return c;
  }
  if (argument == Argument::kNone) return c;
  return Files(argument);
}

int CompleteCommand(const std::vector<std::string>& raw) {
  // raw: "complete", INDEX, WORD...
  if (raw.size() < 2) return kUsageError;
  std::size_t index = 0;
  for (const char ch : raw[1]) {
    if (ch < '0' || ch > '9' || index > 1000000) return kUsageError;
    index = index * 10 + static_cast<std::size_t>(ch - '0');
  }
  if (raw[1].empty()) return kUsageError;
  const std::vector<std::string> words(raw.begin() + 2, raw.end());
  if (index > words.size()) return kUsageError;
  const Completion c = Complete(words, index);
  std::string out;
  if (c.kind == Completion::kWords) out = "words";
  if (c.kind == Completion::kFolders) out = "folders";
  if (c.kind == Completion::kFiles) {
    out = "files";
    for (const std::string& e : c.extensions) out += " " + e;
  }
  out += '\n';
  for (const std::string& w : c.words)
    if (w.find('\n') == std::string::npos) out += w + '\n';
  std::cout << out;
  std::cout.flush();
  return std::cout ? kDone : kFailed;
}

}  // namespace zarn::cli
