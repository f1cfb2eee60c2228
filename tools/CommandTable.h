// zarn-settings' two tables: its commands and its options. The parser, --help, the usage errors,
// the shells' completion and the check of the manual page and docs/zarn-settings.md all read
// them, so that a command or an option is added in one place.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/Cli.h"

namespace zarn::cli {

inline constexpr std::size_t kMany = static_cast<std::size_t>(-1);

struct Command {
  const char* name;
  const char* usage;    // the arguments; a second form after a newline
  const char* summary;  // one line, marked for translation
  const char* details;  // more lines for COMMAND --help, or empty
  std::size_t minArgs, maxArgs;
  // How many of the first positional arguments name files the command reads (kMany: all).
  std::size_t inputs;
  int (*run)(const Args&);
};

// What an option's value names; the command reads the images and descriptions it names, and
// the shells offer files or folders of the kind.
enum class OptionValue { kWord, kOutput, kImage, kDescription, kFolder };

// One option. A flag sets a bool of Args; an option with a value keeps it in an optional string
// of Args, given as "--name VALUE" or "--name=VALUE" (a one-letter option only the first way).
// --help is the one option that is neither: the parser answers it.
struct Option {
  const char* name;             // as typed: "--json", "-o"
  const char* alias = nullptr;  // another name, "-h" for --help
  const char* value = nullptr;  // the value's name in help and usage ("DIR"); none for a flag
  const char* commands = "";    // the commands that take it, by name, one space between; "*": all
  // Its line under --help's "Options:", marked for translation; none where only the help of
  // its commands tells of it.
  const char* help = nullptr;
  bool Args::*flag = nullptr;                        // where a flag is set
  std::optional<std::string> Args::*text = nullptr;  // where a value is kept
  OptionValue names = OptionValue::kWord;            // what the value is
};

std::span<const Command> Commands();
std::span<const Option> Options();

const Command* FindCommand(std::string_view name);
// The option of that name or alias, whichever commands take it.
const Option* FindOption(std::string_view name);
bool Takes(const Command& command, const Option& option);
// The options a command takes, in the table's order.
std::vector<const Option*> OptionsOf(const Command& command);

// The forms of a command's arguments, one a line of its usage.
std::vector<std::string> Forms(const Command& command);

// The files a parsed command line reads: its first positional arguments as the command's row
// says (apply --each: all of them) and the values of options that name an input.
std::vector<std::string> InputFiles(const Command& command, const Args& args);

}  // namespace zarn::cli
