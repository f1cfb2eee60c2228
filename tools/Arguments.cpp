// Reading a command's words by the option table. See Arguments.h.
// SPDX-License-Identifier: MIT
#include "tools/Arguments.h"

#include "tools/Messages.h"

namespace zarn::cli {

ParsedArguments ParseArguments(const Command& command, std::span<const std::string> words) {
  ParsedArguments out;
  Args& args = out.args;
  args.command = command.name;
  const auto refuse = [&out](std::string why) {
    out.kind = ParsedArguments::kUsageError;
    out.error = std::move(why);
    return out;
  };
  bool optionsEnd = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (optionsEnd || word == "-" || word.empty() || word[0] != '-') {
      args.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnd = true;
      continue;
    }
    // "--name=VALUE": a long option with its value in the same word.
    const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
    const std::string name = word.substr(0, equals);
    const Option* option = FindOption(name);
    if (!option || !Takes(command, *option))
      return refuse(T("%1: unknown option %2", command.name, word));
    if (equals != std::string::npos && !option->text)
      return refuse(T("%1: %2 takes no value", command.name, name));
    if (option->flag) {
      args.*option->flag = true;
    } else if (option->text) {
      if (equals == std::string::npos && i + 1 == words.size())
        return refuse(T("%1: %2 needs a value", command.name, name));
      args.*option->text = equals != std::string::npos ? word.substr(equals + 1) : words[++i];
    } else {  // --help, the one option that is neither
      out.kind = ParsedArguments::kHelp;
      return out;
    }
  }
  if (args.positional.size() < command.minArgs || args.positional.size() > command.maxArgs)
    return refuse(T("%1: wrong number of arguments", command.name));
  return out;
}

}  // namespace zarn::cli
