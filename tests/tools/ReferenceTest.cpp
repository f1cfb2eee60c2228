// The command reference has one source, the command and option tables: --help shows every
// option a command takes, and docs/zarn-settings.md and the manual page name every command and
// option of the tables and no option they lack.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tools/CommandTable.h"
#include "tools/Help.h"

namespace zarn::cli {
namespace {

// Options of other programs the pages show in their command lines: flashrom's.
const std::set<std::string> kOtherPrograms = {"--flash-contents"};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The manual page as it reads: "\-" is a hyphen.
std::string ManualPage() {
  std::string page = Read(ZARN_SOURCE_DIR "/packaging/zarn-settings.1.in");
  for (std::size_t at = 0; (at = page.find("\\-", at)) != std::string::npos;) page.erase(at, 1);
  return page;
}

// Whether text names option as a word of its own ("--into" in "--into DESC.toml", not in
// "--into-x").
bool Names(const std::string& text, const std::string& option) {
  for (std::size_t at = 0; (at = text.find(option, at)) != std::string::npos; ++at) {
    const bool startsWord =
        at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '-');
    const std::size_t end = at + option.size();
    const bool endsWord =
        end == text.size() ||
        !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
    if (startsWord && endsWord) return true;
  }
  return false;
}

std::set<std::string> LongOptionsIn(const std::string& text) {
  std::set<std::string> out;
  const std::regex option(R"((^|[^a-zA-Z0-9-])(--[a-z][a-z-]*[a-z]))");
  for (auto m = std::sregex_iterator(text.begin(), text.end(), option); m != std::sregex_iterator();
       ++m)
    out.insert((*m)[2]);
  return out;
}

TEST(Reference, HelpShowsEveryOptionOfACommand) {
  std::ostringstream all;
  Usage(all);
  for (const Command& c : Commands()) {
    EXPECT_TRUE(Names(all.str(), c.name)) << "--help does not list " << c.name;
    std::ostringstream own;
    CommandUsage(own, c);
    for (const Option* o : OptionsOf(c)) {
      if (std::string(o->name) == "--help") continue;
      EXPECT_TRUE(Names(own.str(), o->name))
          << c.name << " --help does not tell of " << o->name << ":\n"
          << own.str();
    }
  }
  for (const Option& o : Options()) {
    if (!o.help) continue;
    EXPECT_TRUE(Names(all.str(), o.name)) << "--help does not list " << o.name;
  }
}

TEST(Reference, TheDocsAndTheManualPageNameEveryCommandAndOption) {
  const std::string docs = Read(ZARN_SOURCE_DIR "/docs/zarn-settings.md");
  const std::string page = ManualPage();
  for (const Command& c : Commands()) {
    const std::string name = c.name;
    // A paragraph of its own: "- **name**" or "- **name ARGS**" in the docs, ".B name" in the page.
    EXPECT_TRUE(std::regex_search(docs, std::regex("\\*\\*" + name + "[ *]")))
        << "docs/zarn-settings.md: no paragraph for " << name;
    EXPECT_TRUE(std::regex_search(page, std::regex("(^|\n)\\.B " + name + "( |\n)")))
        << "the manual page: no paragraph for " << name;
  }
  for (const Option& o : Options()) {
    EXPECT_TRUE(Names(docs, o.name)) << "docs/zarn-settings.md does not name " << o.name;
    EXPECT_TRUE(Names(page, o.name)) << "the manual page does not name " << o.name;
  }
}

TEST(Reference, NeitherNamesAnOptionTheTablesLack) {
  std::set<std::string> known = kOtherPrograms;
  for (const Option& o : Options()) known.insert(o.name);
  for (const auto& [where, text] :
       {std::pair{"docs/zarn-settings.md", Read(ZARN_SOURCE_DIR "/docs/zarn-settings.md")},
        std::pair{"the manual page", ManualPage()}})
    for (const std::string& option : LongOptionsIn(text))
      EXPECT_TRUE(known.count(option)) << where << " names " << option << ", which is no option";
}

}  // namespace
}  // namespace zarn::cli
