// zarn-settings: compile, dump and check settings files, make images to try them with, and
// show, read, set and compare the settings of images.
// SPDX-License-Identifier: MIT
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Version.h"
#include "tools/Arguments.h"
#include "tools/CommandTable.h"
#include "tools/Complete.h"
#include "tools/Console.h"
#include "tools/Help.h"
#include "tools/Messages.h"

namespace {

using namespace zarn::cli;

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
int Printed() { return Flushed(std::cout) ? kDone : kFailed; }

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
  if (raw[0] == "complete") return CompleteCommand(raw);  // for the shells
  const Command* command = FindCommand(raw[0]);
  if (!command) return UsageError(UnknownCommand(raw[0]), nullptr);

  const std::vector<std::string> words(raw.begin() + 1, raw.end());
  const ParsedArguments parsed = ParseArguments(*command, words);
  if (parsed.kind == ParsedArguments::kHelp) {
    CommandUsage(std::cout, *command);
    return Printed();
  }
  if (parsed.kind == ParsedArguments::kUsageError) return UsageError(parsed.error, command);
  const Args& args = parsed.args;
  // Standard output sent into an input (">> IMAGE") would corrupt it, and the settings file in
  // use too (checked as it is found).
  if (RefuseStandardOutputIntoInput(InputFiles(*command, args))) return kUsageError;
  if (args.json) StartJsonReport();
  try {
    return FinishJsonReport(command->run(args));
  } catch (const std::exception& e) {
    Say(e.what());
    return FinishJsonReport(kFailed);
  }
}
