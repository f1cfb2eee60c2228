// The command and option tables of zarn-settings. See CommandTable.h.
// SPDX-License-Identifier: MIT
#include "tools/CommandTable.h"

#include <algorithm>

#include "tools/Commands.h"
#include "tools/Messages.h"

namespace zarn::cli {

namespace {

constexpr Command kCommands[] = {
    {"compile", "DESC.toml OUT.dat [--json]\nDESC.toml --install [--force] [--json]",
     N("description -> settings file; --install: into your own settings folder"),
     "  --install writes <block id>.dat, named by the description's [image] block_id, into\n"
     "  your own settings folder, where the editor and zarn-settings look first; it replaces\n"
     "  a file there only with --force, and says where it wrote.\n",
     1, 2, 1, CompileCommand},
    {"dump", "IN.dat [OUT.toml]", N("settings file -> description (stdout without OUT)"), "", 1, 2,
     1, DumpCommand},
    {"check", "IN.dat [IMAGE] [--json]", N("every problem the editor would meet"), "", 1, 2, 2,
     CheckCommand},
    {"image", "DESC.toml OUT.bin [--json]", N("an image with the description's setup block"), "", 2,
     2, 1, ImageCommand},
    {"learn",
     "BASE CHANGED... [--all] [--json | --into DESC.toml ...]\n"
     "--series BASE CHANGED... [--all] [--json | --into DESC.toml ...]",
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
     "  output; the report then goes to standard error. --default-from-base gives the new\n"
     "  field the base image's value as its default.\n"
     "  --series: each CHANGED image was made by changing one setting from BASE, and is\n"
     "  compared with BASE alone; an image that shows no new setting or several is told.\n"
     "  --series --into DESC.toml --page PAGE --label PATTERN | --names NAMES.toml adds\n"
     "  every image's setting in one write, or none when any is refused (every reason is\n"
     "  told): the labels from PATTERN (%n the image's number from 1, %f its file name\n"
     "  without extension, %% a %) or from NAMES.toml (\"fan-full.bin\" = \"Fan mode\"\n"
     "  lines); a list's choices are #0, #1 ..., each setting a row under the page's last.\n",
     2, kMany, kMany, LearnCommand},
    {"show", "IMAGE [--json]", N("every page and setting of the image, as the editor shows them"),
     "  Each setting is one line, \"Page / Label: value\"; a list's choices follow on the next.\n"
     "  A control without a label is named by its record offset: \"Page / #0x1F4\".\n",
     1, 1, 1, ShowCommand},
    {"get", "IMAGE NAME... [--json]", N("the shown values of the named settings, one a line"),
     "  NAME is \"Page / Label\" as show lists it (one argument, quoted), or \"Page / #0x1F4\".\n"
     "  A list whose stored number names none of its choices prints \"#7 (no choice)\", and\n"
     "  the exit status is then 1.\n",
     2, kMany, 1, GetCommand},
    {"set", "IMAGE NAME=VALUE... [-o OUT] [--no-backup]",
     N("set settings and save (in place without -o)"),
     "  A list takes one of its choices as shown (or ignoring the case of ASCII letters when\n"
     "  that leaves one) or #INDEX; a text field a text that fits and that Windows-1252 can\n"
     "  store. Every bad NAME=VALUE is reported, and then nothing is written.\n"
     "  The first save over IMAGE keeps the original as IMAGE.orig (see --no-backup).\n",
     2, kMany, 1, SetCommand},
    {"reset", "IMAGE [NAME...] [-o OUT] [--no-backup]",
     N("give settings the defaults the settings file names and save (in place without -o)"),
     "  Without NAME every setting that has a default gets it; settings without one are left\n"
     "  as they are. A NAME without a default, or one the editor would not write (over the\n"
     "  setup block's header), is reported, and then nothing is written. show lists each\n"
     "  setting's default. The first save over IMAGE keeps the original as IMAGE.orig.\n",
     1, kMany, 1, ResetCommand},
    {"diff", "A B [--json]", N("the settings that differ between two images of one kind"),
     "  \"Page / Label: old → new\" for each, then how many other bytes differ inside and\n"
     "  outside the setup block. Exit status 0 when nothing differs, 1 when something does.\n",
     2, 2, 2, DiffCommand},
    {"eeprom-extract", "IMAGE OUT", N("write the image's 256-byte EEPROM copy to OUT"), "", 2, 2, 1,
     EepromExtractCommand},
    {"eeprom-inject", "IMAGE EEPROM [-o OUT] [--no-backup]",
     N("put a 256-byte EEPROM file into the image and save (in place without -o)"),
     "  Saved in place, the original is kept as IMAGE.orig (see --no-backup).\n", 2, 2, 2,
     EepromInjectCommand},
    {"export", "IMAGE [-o PROFILE] [--changed-from BASE] [--json]",
     N("every setting of the image by name and value, as a profile (stdout without -o)"),
     "  A profile is a TOML text: [profile] says where it came from, [settings] holds\n"
     "  \"Page / Label\" = \"value\" lines. --changed-from BASE keeps the settings whose value\n"
     "  differs from image BASE's; --changed-from-defaults those whose value differs from\n"
     "  the default the settings file gives them. --json writes the same content as a JSON\n"
     "  object.\n",
     1, 1, 1, ExportCommand},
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
     2, kMany, 2, ApplyCommand},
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
     2, 2, 2, FlashPlanCommand},
    {"verify", "INTENDED READBACK [--base ORIGINAL] [--json]",
     N("whether the settings written to the chip stuck after the board booted"),
     "  INTENDED is the image that was written, READBACK the image read from the chip after\n"
     "  the board started. Each setting INTENDED changed from ORIGINAL (every setting without\n"
     "  --base) is kept (READBACK shows INTENDED's value), reverted (ORIGINAL's value) or\n"
     "  other; settings INTENDED left alone that READBACK shows changed, and other bytes of\n"
     "  the setup block and outside it, are listed apart. Exit status 0 when every setting\n"
     "  was kept, 1 when one was not, 2 on wrong usage or an image that cannot be read or\n"
     "  compared.\n",
     2, 2, 2, VerifyCommand},
    {"info", "IMAGE [--json]", N("the image's size, SHA-256, setup block and settings file"),
     "  Says what identifies the image: its size and SHA-256 (as sha256sum prints it), the\n"
     "  setup block's offset, length, id and checksum, the EEPROM place, and the settings\n"
     "  file used (its path and SHA-256) with every folder it was looked for in.\n",
     1, 1, 1, InfoCommand},
};

// A command's options are the rows whose commands name it; adding an option is one row here
// and its member in Args. The order is --help's and the completion's.
const Option kOptions[] = {
    {.name = "--settings",
     .value = "DIR",
     .commands =
         "learn show get set reset diff eeprom-extract eeprom-inject export apply verify info",
     .help = N("look for <block id>.dat in DIR first, then in your own settings folder, the "
               "system's and the Settings folder beside the program"),
     .text = &Args::settingsDir,
     .names = OptionValue::kFolder},
    {.name = "-o",
     .value = "OUT",
     .commands = "set reset eeprom-inject export apply flash-plan",
     .help = N("write to OUT (- or /dev/stdout: standard output)"),
     .text = &Args::output,
     .names = OptionValue::kOutput},
    {.name = "--json",
     .commands = "compile check image learn show get diff export apply verify info",
     .help = N("JSON output (show, get, diff, check, learn, apply, export, compile, image, info, "
               "verify): one object with \"schema_version\": 1; apply --each writes one a line"),
     .flag = &Args::json},
    {.name = "--dry-run", .commands = "apply", .flag = &Args::dryRun},
    {.name = "--partial", .commands = "apply", .flag = &Args::partial},
    {.name = "--each", .commands = "apply", .flag = &Args::each},
    {.name = "--changed-from",
     .value = "BASE",
     .commands = "export",
     .text = &Args::changedFrom,
     .names = OptionValue::kImage},
    {.name = "--changed-from-defaults", .commands = "export", .flag = &Args::changedFromDefaults},
    {.name = "--install", .commands = "compile", .flag = &Args::install},
    {.name = "--force", .commands = "compile", .flag = &Args::force},
    {.name = "--into",
     .value = "DESC.toml",
     .commands = "learn",
     .text = &Args::into,
     .names = OptionValue::kDescription},
    {.name = "--page", .value = "PAGE", .commands = "learn", .text = &Args::page},
    {.name = "--label", .value = "LABEL", .commands = "learn", .text = &Args::label},
    {.name = "--choices", .value = "\"A|B|C\"", .commands = "learn", .text = &Args::choices},
    {.name = "--at", .value = "X,Y", .commands = "learn", .text = &Args::at},
    {.name = "--all", .commands = "learn", .flag = &Args::all},
    {.name = "--series", .commands = "learn", .flag = &Args::series},
    {.name = "--names",
     .value = "NAMES.toml",
     .commands = "learn",
     .text = &Args::names,
     .names = OptionValue::kDescription},
    {.name = "--default-from-base", .commands = "learn", .flag = &Args::defaultFromBase},
    {.name = "--erase-block",
     .value = "BYTES",
     .commands = "flash-plan",
     .text = &Args::eraseBlock},
    {.name = "--base",
     .value = "ORIGINAL",
     .commands = "verify",
     .text = &Args::base,
     .names = OptionValue::kImage},
    {.name = "--check", .commands = "apply", .flag = &Args::check},
    {.name = "--no-backup",
     .commands = "set reset eeprom-inject apply",
     .help = N("keep no IMAGE.orig: set, reset, apply and eeprom-inject saving over an image file "
               "keep its original beside it on their first save, unless told not to"),
     .flag = &Args::noBackup},
    // Asked before a command, or after its name for the command's own help.
    {.name = "--help", .alias = "-h", .commands = "*", .help = N("display this help and exit")},
    // Asked before a command only.
    {.name = "--version", .help = N("output version information and exit")},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }
std::span<const Option> Options() { return kOptions; }

const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

const Option* FindOption(std::string_view name) {
  for (const Option& o : kOptions)
    if (name == o.name || (o.alias && name == o.alias)) return &o;
  return nullptr;
}

bool Takes(const Command& command, const Option& option) {
  const std::string_view commands = option.commands;
  if (commands == "*") return true;
  const std::string_view name = command.name;
  for (std::size_t at = 0; at < commands.size();) {
    const std::size_t end = std::min(commands.find(' ', at), commands.size());
    if (commands.substr(at, end - at) == name) return true;
    at = end + 1;
  }
  return false;
}

std::vector<const Option*> OptionsOf(const Command& command) {
  std::vector<const Option*> out;
  for (const Option& o : kOptions)
    if (Takes(command, o)) out.push_back(&o);
  return out;
}

std::vector<std::string> Forms(const Command& command) {
  std::vector<std::string> forms;
  const std::string usage = command.usage;
  for (std::size_t start = 0;;) {
    const std::size_t end = usage.find('\n', start);
    forms.push_back(usage.substr(start, end - start));
    if (end == std::string::npos) return forms;
    start = end + 1;
  }
}

std::vector<std::string> InputFiles(const Command& command, const Args& args) {
  // apply --each: every positional argument after the profile is an image it reads.
  const std::size_t files =
      std::min(command.inputs == 2 && args.each ? kMany : command.inputs, args.positional.size());
  std::vector<std::string> inputs(args.positional.begin(),
                                  args.positional.begin() + static_cast<std::ptrdiff_t>(files));
  for (const Option& o : kOptions)
    if ((o.names == OptionValue::kImage || o.names == OptionValue::kDescription) && o.text &&
        args.*o.text)
      inputs.push_back(*(args.*o.text));
  return inputs;
}

}  // namespace zarn::cli
