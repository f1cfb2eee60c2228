// A command's words read by the option table: both ways of giving a value, the mistakes, and
// the tables themselves (every option a usage line names is one the command takes).
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/Arguments.h"
#include "tools/CommandTable.h"

namespace zarn::cli {
namespace {

ParsedArguments Parse(const char* command, const std::vector<std::string>& words) {
  const Command* c = FindCommand(command);
  EXPECT_NE(c, nullptr) << command;
  return ParseArguments(*c, words);
}

TEST(Arguments, OptionsAndTheirValuesLandInArgs) {
  const ParsedArguments a =
      Parse("export", {"--settings=boards", "x.bin", "--changed-from", "base.bin", "-o", "-"});
  ASSERT_EQ(a.kind, ParsedArguments::kRun) << a.error;
  EXPECT_EQ(a.args.command, "export");
  EXPECT_EQ(a.args.positional, std::vector<std::string>{"x.bin"});
  EXPECT_EQ(a.args.settingsDir, "boards");
  EXPECT_EQ(a.args.changedFrom, "base.bin");
  EXPECT_EQ(a.args.output, "-");  // a value may start with a dash

  const ParsedArguments b =
      Parse("apply", {"p.toml", "--each", "a.bin", "--dry-run", "--", "--json", "-"});
  ASSERT_EQ(b.kind, ParsedArguments::kRun) << b.error;
  EXPECT_TRUE(b.args.each);
  EXPECT_TRUE(b.args.dryRun);
  EXPECT_FALSE(b.args.json);  // after "--": a file name
  EXPECT_EQ(b.args.positional, (std::vector<std::string>{"p.toml", "a.bin", "--json", "-"}));

  // The last of an option given twice counts; "--settings=" is an empty folder's name, given.
  const ParsedArguments c = Parse("show", {"--settings", "a", "x.bin", "--settings="});
  ASSERT_EQ(c.kind, ParsedArguments::kRun) << c.error;
  EXPECT_EQ(c.args.settingsDir, "");
}

// "--name=VALUE" reads as "--name VALUE" for every option with a value, in every command that
// takes it.
TEST(Arguments, EveryValueMayBeJoinedByAnEqualsSign) {
  for (const Command& command : Commands()) {
    for (const Option* option : OptionsOf(command)) {
      if (!option->text || std::string(option->name).rfind("--", 0) != 0) continue;
      SCOPED_TRACE(std::string(command.name) + " " + option->name);
      std::vector<std::string> positional(command.minArgs, "f.bin");
      std::vector<std::string> apart = positional, joined = positional;
      apart.insert(apart.end(), {option->name, "a=b"});
      joined.push_back(std::string(option->name) + "=a=b");
      const ParsedArguments a = ParseArguments(command, apart);
      const ParsedArguments j = ParseArguments(command, joined);
      ASSERT_EQ(a.kind, ParsedArguments::kRun) << a.error;
      ASSERT_EQ(j.kind, ParsedArguments::kRun) << j.error;
      EXPECT_EQ(a.args.*option->text, "a=b");
      EXPECT_EQ(j.args.*option->text, "a=b");
    }
  }
}

TEST(Arguments, MistakesAreUsageErrorsThatSayWhich) {
  const struct {
    const char* command;
    std::vector<std::string> words;
    ParsedArguments::Kind kind;
    const char* error;
  } cases[] = {
      {"show", {"x.bin", "--bogus"}, ParsedArguments::kUsageError, "show: unknown option --bogus"},
      {"show",
       {"x.bin", "--bogus=1"},
       ParsedArguments::kUsageError,
       "show: unknown option --bogus=1"},
      // Another command's option is unknown here.
      {"show",
       {"x.bin", "--dry-run"},
       ParsedArguments::kUsageError,
       "show: unknown option --dry-run"},
      {"show",
       {"x.bin", "--version"},
       ParsedArguments::kUsageError,
       "show: unknown option --version"},
      {"show",
       {"x.bin", "--settings=a", "-o", "x"},
       ParsedArguments::kUsageError,
       "show: unknown option -o"},
      // A one-letter option takes its value as the next word only.
      {"set",
       {"x.bin", "A / B=1", "-o=new.bin"},
       ParsedArguments::kUsageError,
       "set: unknown option -o=new.bin"},
      {"show", {"x.bin", "--json=1"}, ParsedArguments::kUsageError, "show: --json takes no value"},
      {"show", {"x.bin", "--help=1"}, ParsedArguments::kUsageError, "show: --help takes no value"},
      {"show",
       {"x.bin", "--settings"},
       ParsedArguments::kUsageError,
       "show: --settings needs a value"},
      {"verify",
       {"a", "b", "--base"},
       ParsedArguments::kUsageError,
       "verify: --base needs a value"},
      {"show", {}, ParsedArguments::kUsageError, "show: wrong number of arguments"},
      {"show", {"a", "b"}, ParsedArguments::kUsageError, "show: wrong number of arguments"},
      {"show", {"--", "--json"}, ParsedArguments::kRun, ""},
      // In order: --help answers unless a mistake came first, whatever follows it.
      {"show", {"--help", "--bogus"}, ParsedArguments::kHelp, ""},
      {"show", {"-h"}, ParsedArguments::kHelp, ""},
      {"show", {"--bogus", "--help"}, ParsedArguments::kUsageError, "show: unknown option --bogus"},
  };
  for (const auto& c : cases) {
    std::string line = c.command;
    for (const std::string& w : c.words) line += " [" + w + "]";
    const ParsedArguments p = Parse(c.command, c.words);
    EXPECT_EQ(p.kind, c.kind) << line;
    EXPECT_EQ(p.error, c.error) << line;
  }
}

// Words of the usage lines and the details that look like options ("--into", "-o").
std::set<std::string> OptionWords(const std::string& text) {
  std::set<std::string> out;
  for (std::size_t at = 0; (at = text.find('-', at)) != std::string::npos;) {
    std::size_t end = at + 1;
    if (end < text.size() && text[end] == '-') ++end;
    const std::size_t nameStart = end;
    while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '-')) ++end;
    const bool wordStart = at == 0 || text[at - 1] == ' ' || text[at - 1] == '[' ||
                           text[at - 1] == '\n' || text[at - 1] == '(';
    if (wordStart && end > nameStart && text[end - 1] != '-') out.insert(text.substr(at, end - at));
    at = end;
  }
  return out;
}

TEST(Arguments, TheTablesAgree) {
  std::set<std::string> names;
  for (const Option& o : Options()) {
    EXPECT_TRUE(names.insert(o.name).second) << o.name << " twice";
    if (o.alias) {
      EXPECT_TRUE(names.insert(o.alias).second) << o.alias << " twice";
    }
    // A flag or a value, never both; only --help is neither.
    EXPECT_FALSE(o.flag && o.text) << o.name;
    EXPECT_EQ(!o.flag && !o.text && *o.commands, std::string(o.name) == "--help") << o.name;
    EXPECT_EQ(o.value != nullptr, o.text != nullptr) << o.name;
    // Every command it names is one.
    const std::string commands = o.commands;
    for (std::size_t at = 0; at < commands.size() && commands != "*";) {
      const std::size_t end = std::min(commands.find(' ', at), commands.size());
      EXPECT_NE(FindCommand(commands.substr(at, end - at)), nullptr)
          << o.name << ": no command " << commands.substr(at, end - at);
      at = end + 1;
    }
  }
  // Every option a command's usage and details name is one it takes ("flashrom -p ..." in
  // flash-plan's details is flashrom's).
  for (const Command& c : Commands()) {
    std::set<std::string> taken;
    for (const Option* o : OptionsOf(c)) taken.insert(o->name);
    const std::string details = c.details;
    const std::string ours =
        std::string(c.usage) + "\n" +
        details.substr(0, std::min(details.find("flashrom -p"), details.size()));
    for (const std::string& word : OptionWords(ours))
      EXPECT_TRUE(taken.count(word)) << c.name << " names " << word << ", which it does not take";
  }
}

}  // namespace
}  // namespace zarn::cli
