// zarn-settings' help: the list of commands and options, and a command's own. See Help.h.
// SPDX-License-Identifier: MIT
#include "tools/Help.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "settings/Profile.h"
#include "tools/Messages.h"

namespace zarn::cli {

namespace {

constexpr std::size_t kWidth = 80;
constexpr std::size_t kColumn = 34;

// text from column on, wrapped at word breaks so that no line passes kWidth; the first line
// goes after line when it fits there, below it when not.
void PutColumn(std::ostream& out, std::string line, const std::string& text) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (line.size() + 1 > kColumn) {
    out << line << "\n";
    line.clear();
  }
  line.resize(kColumn, ' ');
  bool empty = true;
  for (const std::string& word : words) {
    if (!empty && line.size() + 1 + word.size() > kWidth) {
      out << line << "\n";
      line.assign(kColumn, ' ');
      empty = true;
    }
    if (!empty) line += ' ';
    line += word;
    empty = false;
  }
  out << line << "\n";
}

}  // namespace

// "unknown command", with the closest commands when there are any.
std::string UnknownCommand(const std::string& name) {
  std::vector<std::string> names;
  for (const Command& c : Commands()) names.push_back(c.name);
  const std::vector<std::string> close = zarn::ClosestNames(name, names);
  if (close.empty()) return T("%1: unknown command", name);
  std::string suggested = "'" + close[0] + "'";
  for (std::size_t k = 1; k < close.size(); ++k) suggested += T(" or '%1'", close[k]);
  return T("%1: unknown command; did you mean %2?", name, suggested);
}

void Usage(std::ostream& out) {
  out << "Usage: zarn-settings COMMAND ARGUMENT...\n"
         "  or:  zarn-settings COMMAND --help\n"
      << T("Write and check settings files, make images to try them with, and show, read,\n"
           "set and compare the settings of images.")
      << "\n\n"
      << T("Commands:") << "\n";
  for (const Command& c : Commands()) {
    const std::vector<std::string> forms = Forms(c);
    for (std::size_t k = 0; k < forms.size(); ++k) {
      const std::string line = std::string("  ") + c.name + " " + forms[k];
      if (k + 1 < forms.size())
        out << line << "\n";
      else
        PutColumn(out, line, std::string(Translate(c.summary)));
    }
  }
  out << "\n" << T("Options:") << "\n";
  for (const Option& o : Options()) {
    if (!o.help) continue;
    std::string line = std::string("  ") + o.name;
    if (o.value) line += std::string(" ") + o.value;
    PutColumn(out, line, std::string(Translate(o.help)));
  }
  out << "\n"
      << T("A file named - is standard input or standard output.\n"
           "Exit status: 0 done, 1 an error (or a problem found, or images that differ),\n"
           "2 wrong usage.\n"
           "\n"
           "From an edited image to the chip and back: save it (set, apply; the first\n"
           "save over a file keeps NAME.orig), flash-plan NAME.orig NAME, run the flashrom\n"
           "command it prints, start the board, read the chip back (flashrom -p PROGRAMMER\n"
           "-r READBACK), then verify NAME READBACK --base NAME.orig.")
      << "\n";
}

void CommandUsage(std::ostream& out, const Command& c) {
  const std::vector<std::string> forms = Forms(c);
  for (std::size_t k = 0; k < forms.size(); ++k)
    out << (k ? "   or: zarn-settings " : "usage: zarn-settings ") << c.name << " " << forms[k]
        << "\n";
  out << "  " << Translate(c.summary) << "\n" << c.details;
  if (Takes(c, *FindOption("--settings")))
    out << T("  --settings DIR: look for <block id>.dat in DIR first (then in your own settings\n"
             "  folder, the system's and the Settings folder beside the program)")
        << "\n";
}

}  // namespace zarn::cli
