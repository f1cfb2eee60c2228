// zarn-settings: compile, dump and check settings files, make images to try them with, and
// show, read, set and compare the settings of images.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "Version.h"
#include "settings/Profile.h"
#include "tools/Commands.h"
#include "tools/Complete.h"
#include "tools/Console.h"
#include "tools/Messages.h"

namespace {

using namespace zarn::cli;

enum Option : unsigned {
  kOutput = 1,
  kSettings = 2,
  kJson = 4,
  kDryRun = 8,
  kPartial = 16,
  kEach = 32,
  kChangedFrom = 64,
  kInstall = 128,
  kForce = 256,
  kLearnInto = 512,  // --into, --page, --label, --choices, --at
  kAll = 1024,
  kEraseBlock = 2048,  // --erase-block BYTES
  kBase = 4096,        // --base ORIGINAL
  kCheck = 8192,
  kNoBackup = 16384,
};

struct Command {
  const char* name;
  const char* usage;    // the arguments; a second form after a newline
  const char* summary;  // one line
  const char* details;  // more lines for COMMAND --help, or empty
  unsigned options;
  std::size_t minArgs, maxArgs;
  int (*run)(const Args&);
};

constexpr std::size_t kMany = static_cast<std::size_t>(-1);

const Command kCommands[] = {
    {"compile", "DESC.toml OUT.dat [--json]\nDESC.toml --install [--force] [--json]",
     N("description -> settings file; --install: into your own settings folder"),
     "  --install writes <block id>.dat, named by the description's [image] block_id, into\n"
     "  your own settings folder, where the editor and zarn-settings look first; it replaces\n"
     "  a file there only with --force, and says where it wrote.\n",
     kInstall | kForce | kJson, 1, 2, CompileCommand},
    {"dump", "IN.dat [OUT.toml]", N("settings file -> description (stdout without OUT)"), "", 0, 1,
     2, DumpCommand},
    {"check", "IN.dat [IMAGE] [--json]", N("every problem the editor would meet"), "", kJson, 1, 2,
     CheckCommand},
    {"image", "DESC.toml OUT.bin [--json]", N("an image with the description's setup block"), "",
     kJson, 2, 2, ImageCommand},
    {"learn", "BASE CHANGED... [--all] [--json | --into DESC.toml ...]",
     N("the setup block bytes that differ between images of one board, and what they are"),
     "  Lists each run of setup block bytes that differs between BASE and a CHANGED image\n"
     "  (offsets from the block and from the image, old and new bytes) and what it most\n"
     "  likely is: a number (a list's 32-bit index), a text, or raw bytes; the checksum byte\n"
     "  and the bytes outside the block are counted apart. A run that the board's settings\n"
     "  file (or DESC.toml) already describes is shown with its name. Several CHANGED images,\n"
     "  one per choice of a list, give its choices in index order. The first 1000 runs are\n"
     "  listed and the rest counted; --all lists every one.\n"
     "  --into DESC.toml --page PAGE --label LABEL [--choices \"A|B|C\"] [--at X,Y]\n"
     "  adds the one new setting to DESC.toml: a field, a label and a list (or a text field)\n"
     "  after the page's last item, the rest of the file kept as written; then checks it.\n"
     "  A setting over a described field, the setup block's header or outside the block is\n"
     "  refused. --at X,Y places the label; its control stands 180 pixels to its right.\n"
     "  --into - reads the description from standard input and writes it to standard\n"
     "  output; the report then goes to standard error.\n",
     kSettings | kJson | kLearnInto | kAll, 2, kMany, LearnCommand},
    {"show", "IMAGE [--json]", N("every page and setting of the image, as the editor shows them"),
     "  Each setting is one line, \"Page / Label: value\"; a list's choices follow on the next.\n"
     "  A control without a label is named by its record offset: \"Page / #0x1F4\".\n",
     kSettings | kJson, 1, 1, ShowCommand},
    {"get", "IMAGE NAME... [--json]", N("the shown values of the named settings, one a line"),
     "  NAME is \"Page / Label\" as show lists it (one argument, quoted), or \"Page / #0x1F4\".\n"
     "  A list whose stored number names none of its choices prints \"#7 (no choice)\", and\n"
     "  the exit status is then 1.\n",
     kSettings | kJson, 2, kMany, GetCommand},
    {"set", "IMAGE NAME=VALUE... [-o OUT] [--no-backup]",
     N("set settings and save (in place without -o)"),
     "  A list takes one of its choices as shown (or ignoring the case of ASCII letters when\n"
     "  that leaves one) or #INDEX; a text field a text that fits and that Windows-1252 can\n"
     "  store. Every bad NAME=VALUE is reported, and then nothing is written.\n"
     "  The first save over IMAGE keeps the original as IMAGE.orig (see --no-backup).\n",
     kSettings | kOutput | kNoBackup, 2, kMany, SetCommand},
    {"diff", "A B [--json]", N("the settings that differ between two images of one kind"),
     "  \"Page / Label: old → new\" for each, then how many other bytes differ inside and\n"
     "  outside the setup block. Exit status 0 when nothing differs, 1 when something does.\n",
     kSettings | kJson, 2, 2, DiffCommand},
    {"eeprom-extract", "IMAGE OUT", N("write the image's 256-byte EEPROM copy to OUT"), "",
     kSettings, 2, 2, EepromExtractCommand},
    {"eeprom-inject", "IMAGE EEPROM [-o OUT] [--no-backup]",
     N("put a 256-byte EEPROM file into the image and save (in place without -o)"),
     "  Saved in place, the original is kept as IMAGE.orig (see --no-backup).\n",
     kSettings | kOutput | kNoBackup, 2, 2, EepromInjectCommand},
    {"export", "IMAGE [-o PROFILE] [--changed-from BASE] [--json]",
     N("every setting of the image by name and value, as a profile (stdout without -o)"),
     "  A profile is a TOML text: [profile] says where it came from, [settings] holds\n"
     "  \"Page / Label\" = \"value\" lines. --changed-from BASE keeps the settings whose value\n"
     "  differs from image BASE's. --json writes the same content as a JSON object.\n",
     kSettings | kOutput | kChangedFrom | kJson, 1, 1, ExportCommand},
    {"apply",
     "IMAGE PROFILE [-o OUT] [--dry-run | --check] [--partial] [--json]\n"
     "PROFILE --each IMAGE... [--dry-run | --check] [--partial] [--json]",
     N("set a profile's settings by name and save (in place without -o)"),
     "  zarn-settings apply PROFILE --each IMAGE... applies one profile to many images, each\n"
     "  saved in place on its own. Each setting is reported: set, already so, moved (found on\n"
     "  another page), not in this image, ambiguous, value not offered or does not fit.\n"
     "  Nothing is written unless every setting is set, already so or moved (--partial\n"
     "  writes the others); --dry-run writes nothing. Exit status 0 when all applied.\n"
     "  The report goes to standard output, or to standard error when an image goes to\n"
     "  standard output (-o -, or an image - saved in place): then the image is all there is.\n"
     "  --check writes nothing and tells by its exit status whether the image already holds\n"
     "  the profile: 0 when nothing would change, 1 when a setting would (listed as --dry-run\n"
     "  lists it), 2 when a setting cannot be applied or on another error.\n"
     "  An image saved in place keeps its original as IMAGE.orig; --no-backup keeps none.\n",
     kSettings | kOutput | kJson | kDryRun | kPartial | kEach | kCheck | kNoBackup, 2, kMany,
     ApplyCommand},
    {"flash-plan", "ORIGINAL NEW [--erase-block BYTES] [-o LAYOUT]",
     N("a flashrom layout and command that write only the erase blocks NEW changed"),
     "  Compares two images of one chip (of the same size) erase block by erase block (4096\n"
     "  bytes, or --erase-block 32768 or 65536 for chips that erase no finer), writes a\n"
     "  flashrom layout file naming the blocks that differ, adjacent ones merged (to LAYOUT,\n"
     "  or NEW.layout without -o), and prints how many bytes it writes of the chip's and the\n"
     "  command that writes just those over a chip that holds ORIGINAL:\n"
     "    flashrom -p PROGRAMMER --flash-contents ORIGINAL -l LAYOUT -i zarn_changed -N -w NEW\n"
     "  --flash-contents spares reading the whole chip first; -N verifies only what was\n"
     "  written. zarn-settings never runs flashrom itself. Identical images need no layout.\n",
     kOutput | kEraseBlock, 2, 2, FlashPlanCommand},
    {"verify", "INTENDED READBACK [--base ORIGINAL] [--json]",
     N("whether the settings written to the chip stuck after the board booted"),
     "  INTENDED is the image that was written, READBACK the image read from the chip after\n"
     "  the board started. Each setting INTENDED changed from ORIGINAL (every setting without\n"
     "  --base) is kept (READBACK shows INTENDED's value), reverted (ORIGINAL's value) or\n"
     "  other; settings INTENDED left alone that READBACK shows changed, and other bytes of\n"
     "  the setup block and outside it, are listed apart. Exit status 0 when every setting\n"
     "  was kept, 1 when one was not, 2 on wrong usage or an image that cannot be read or\n"
     "  compared.\n",
     kSettings | kJson | kBase, 2, 2, VerifyCommand},
    {"info", "IMAGE [--json]", N("the image's size, SHA-256, setup block and settings file"),
     "  Says what identifies the image: its size and SHA-256 (as sha256sum prints it), the\n"
     "  setup block's offset, length, id and checksum, the EEPROM place, and the settings\n"
     "  file used (its path and SHA-256) with every folder it was looked for in.\n",
     kSettings | kJson, 1, 1, InfoCommand},
};

const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// "unknown command", with the closest commands when there are any.
std::string UnknownCommand(const std::string& name) {
  std::vector<std::string> names;
  for (const Command& c : kCommands) names.push_back(c.name);
  const std::vector<std::string> close = zarn::ClosestNames(name, names);
  if (close.empty()) return T("%1: unknown command", name);
  std::string suggested = "'" + close[0] + "'";
  for (std::size_t k = 1; k < close.size(); ++k) suggested += T(" or '%1'", close[k]);
  return T("%1: unknown command; did you mean %2?", name, suggested);
}

// The files of a command's arguments that it reads (a NAME=VALUE of set or get is none).
std::vector<std::string> InputFiles(const Args& args) {
  const std::string& c = args.command;
  std::size_t files = 1;
  if (c == "learn" || (c == "apply" && args.each))
    files = args.positional.size();
  else if (c == "check" || c == "diff" || c == "eeprom-inject" || c == "apply" ||
           c == "flash-plan" || c == "verify")
    files = 2;
  std::vector<std::string> inputs(args.positional.begin(),
                                  args.positional.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                files, args.positional.size())));
  if (args.changedFrom) inputs.push_back(*args.changedFrom);
  if (args.base) inputs.push_back(*args.base);
  if (args.into) inputs.push_back(*args.into);
  return inputs;
}

constexpr std::size_t kWidth = 80;
constexpr std::size_t kColumn = 34;

// The forms of a command's arguments, one a line.
std::vector<std::string> Forms(const Command& c) {
  std::vector<std::string> forms;
  std::string usage = c.usage;
  for (std::size_t start = 0;;) {
    const std::size_t end = usage.find('\n', start);
    forms.push_back(usage.substr(start, end - start));
    if (end == std::string::npos) return forms;
    start = end + 1;
  }
}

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

void Usage(std::ostream& out) {
  out << "Usage: zarn-settings COMMAND ARGUMENT...\n"
         "  or:  zarn-settings COMMAND --help\n"
      << T("Write and check settings files, make images to try them with, and show, read,\n"
           "set and compare the settings of images.")
      << "\n\n"
      << T("Commands:") << "\n";
  for (const Command& c : kCommands) {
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
  PutColumn(out, "  --settings DIR",
            T("look for <block id>.dat in DIR first, then in your own settings folder, the "
              "system's and the Settings folder beside the program"));
  PutColumn(out, "  -o OUT", T("write to OUT (- or /dev/stdout: standard output)"));
  PutColumn(out, "  --json",
            T("JSON output (show, get, diff, check, learn, apply, export, compile, image, info, "
              "verify): one object with \"schema_version\": 1; apply --each writes one a line"));
  PutColumn(out, "  --no-backup",
            T("keep no IMAGE.orig: set, apply and eeprom-inject saving over an image file keep "
              "its original beside it on their first save, unless told not to"));
  PutColumn(out, "  --help", T("display this help and exit"));
  PutColumn(out, "  --version", T("output version information and exit"));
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
  if (c.options & kSettings)
    out << T("  --settings DIR: look for <block id>.dat in DIR first (then in your own settings\n"
             "  folder, the system's and the Settings folder beside the program)")
        << "\n";
}

int UsageError(const std::string& message, const Command* command) {
  Say(message);
  if (command)
    CommandUsage(std::cerr, *command);
  else
    std::cerr << T("Try 'zarn-settings --help'.") << "\n";
  return kUsageError;
}

// Flushes standard output after help or version text: output that cannot be written is an
// error like any other command's, not success.
int Printed() {
  std::cout.flush();
  if (std::cout) return kDone;
  Say(T("standard output: cannot be written"));
  return kFailed;
}

// The commands with the options each takes, for the shells' completion.
std::vector<CompletedCommand> CompletedCommands() {
  const std::pair<unsigned, std::vector<std::string>> names[] = {
      {kOutput, {"-o"}},
      {kSettings, {"--settings"}},
      {kJson, {"--json"}},
      {kDryRun, {"--dry-run"}},
      {kPartial, {"--partial"}},
      {kEach, {"--each"}},
      {kChangedFrom, {"--changed-from"}},
      {kInstall, {"--install"}},
      {kForce, {"--force"}},
      {kLearnInto, {"--into", "--page", "--label", "--choices", "--at"}},
      {kAll, {"--all"}},
      {kEraseBlock, {"--erase-block"}},
      {kBase, {"--base"}},
      {kCheck, {"--check"}},
      {kNoBackup, {"--no-backup"}}};
  std::vector<CompletedCommand> out;
  for (const Command& c : kCommands) {
    out.push_back({c.name, c.usage, {}});
    for (const auto& [bit, options] : names)
      if (c.options & bit)
        out.back().options.insert(out.back().options.end(), options.begin(), options.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> raw = StartArguments(argc, argv);
  if (raw.empty()) {
    Usage(std::cerr);
    return kUsageError;
  }
  if (raw[0] == "--version") {
    std::cout << "zarn-settings " << ZARN_VERSION << "\n";
    return Printed();
  }
  if (raw[0] == "--help" || raw[0] == "-h") {
    Usage(std::cout);
    return Printed();
  }
  if (raw[0] == "help") {
    if (raw.size() == 1) {
      Usage(std::cout);
      return Printed();
    }
    const Command* c = FindCommand(raw[1]);
    if (!c) return UsageError(UnknownCommand(raw[1]), nullptr);
    CommandUsage(std::cout, *c);
    return Printed();
  }
  if (raw[0] == "complete") return CompleteCommand(CompletedCommands(), raw);  // for the shells
  const Command* command = FindCommand(raw[0]);
  if (!command) return UsageError(UnknownCommand(raw[0]), nullptr);

  Args args;
  args.command = raw[0];
  bool optionsEnd = false;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    const std::string& a = raw[i];
    if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
      args.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      CommandUsage(std::cout, *command);
      return Printed();
    } else if (a == "--json" && (command->options & kJson)) {
      args.json = true;
    } else if (a == "--dry-run" && (command->options & kDryRun)) {
      args.dryRun = true;
    } else if (a == "--partial" && (command->options & kPartial)) {
      args.partial = true;
    } else if (a == "--each" && (command->options & kEach)) {
      args.each = true;
    } else if (a == "--install" && (command->options & kInstall)) {
      args.install = true;
    } else if (a == "--force" && (command->options & kForce)) {
      args.force = true;
    } else if (a == "--no-backup" && (command->options & kNoBackup)) {
      args.noBackup = true;
    } else if (a == "--all" && (command->options & kAll)) {
      args.all = true;
    } else if (a == "--check" && (command->options & kCheck)) {
      args.check = true;
    } else if ((a == "--erase-block" || a == "--base") &&
               (command->options & (a == "--base" ? kBase : kEraseBlock))) {
      if (i + 1 == raw.size())
        return UsageError(T("%1: %2 needs a value", command->name, a), command);
      (a == "--base" ? args.base : args.eraseBlock) = raw[++i];
    } else if (a == "--changed-from" && (command->options & kChangedFrom)) {
      if (i + 1 == raw.size())
        return UsageError(T("%1: %2 needs a value", command->name, a), command);
      args.changedFrom = raw[++i];
    } else if ((a == "--into" || a == "--page" || a == "--label" || a == "--choices" ||
                a == "--at") &&
               (command->options & kLearnInto)) {
      if (i + 1 == raw.size())
        return UsageError(T("%1: %2 needs a value", command->name, a), command);
      std::optional<std::string>& value = a == "--into"      ? args.into
                                          : a == "--page"    ? args.page
                                          : a == "--label"   ? args.label
                                          : a == "--choices" ? args.choices
                                                             : args.at;
      value = raw[++i];
    } else if ((a == "-o" || a == "--settings") &&
               (command->options & (a == "-o" ? kOutput : kSettings))) {
      if (i + 1 == raw.size())
        return UsageError(T("%1: %2 needs a value", command->name, a), command);
      (a == "-o" ? args.output : args.settingsDir) = raw[++i];
    } else if (a.rfind("--settings=", 0) == 0 && (command->options & kSettings)) {
      args.settingsDir = a.substr(std::strlen("--settings="));
    } else {
      return UsageError(T("%1: unknown option %2", command->name, a), command);
    }
  }
  if (args.positional.size() < command->minArgs || args.positional.size() > command->maxArgs)
    return UsageError(T("%1: wrong number of arguments", command->name), command);
  // Standard output sent into an input (">> IMAGE") would corrupt it, and the settings file in
  // use too (checked as it is found).
  if (RefuseStandardOutputIntoInput(InputFiles(args))) return kUsageError;
  if (args.json) StartJsonReport();
  try {
    return FinishJsonReport(command->run(args));
  } catch (const std::exception& e) {
    Say(e.what());
    return FinishJsonReport(kFailed);
  }
}
