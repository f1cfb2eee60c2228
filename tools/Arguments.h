// A command's words after its name, read by the option table: options (as "--name VALUE",
// "--name=VALUE" or a flag) anywhere among the positional arguments, "--" ending the options.
// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>

#include "tools/Cli.h"
#include "tools/CommandTable.h"

namespace zarn::cli {

struct ParsedArguments {
  // kHelp: the command's --help came before any mistake; kUsageError: error says what is wrong.
  enum Kind { kRun, kHelp, kUsageError } kind = kRun;
  Args args;
  std::string error;  // the message, without the program's name
};

// Reads words in order and stops at the first mistake or --help. The number of positional
// arguments is checked too.
ParsedArguments ParseArguments(const Command& command, std::span<const std::string> words);

}  // namespace zarn::cli
