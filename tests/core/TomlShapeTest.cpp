// How deep a TOML text nests and how many keys it holds, found before any parse: every kind of
// nesting counts, what only looks like nesting (inside strings and comments) does not.
// SPDX-License-Identifier: MIT
#include "settings/TomlShape.h"

#include <gtest/gtest.h>

#include <string>

namespace zarn {
namespace {

std::string Repeat(const std::string& part, std::size_t n, const std::string& joint = "") {
  std::string out;
  out.reserve((part.size() + joint.size()) * n);
  for (std::size_t i = 0; i < n; ++i) out += (i ? joint : "") + part;
  return out;
}

// A text nested n levels deep in one way.
struct Nesting {
  const char* what;
  std::string (*make)(std::size_t n);
};
const Nesting kNestings[] = {
    {"table header", [](std::size_t n) { return "[" + Repeat("a", n, ".") + "]\n"; }},
    {"array of tables", [](std::size_t n) { return "[[" + Repeat("a", n - 1, ".") + "]]\n"; }},
    {"dotted key", [](std::size_t n) { return Repeat("a", n, ".") + " = 1\n"; }},
    {"quoted dotted key", [](std::size_t n) { return Repeat("\"a.b\"", n, " . ") + " = 1\n"; }},
    {"header and key",
     [](std::size_t n) {
       return "[" + Repeat("a", n / 2, ".") + "]\n" + Repeat("b", n - n / 2, ".") + " = 1\n";
     }},
    {"inline tables", [](std::size_t n) { return Repeat("a = {", n) + Repeat("}", n) + "\n"; }},
    {"inline tables with dotted keys",
     [](std::size_t n) { return Repeat("a.b = {", n / 2) + Repeat("}", n / 2) + "\n"; }},
    {"arrays",
     [](std::size_t n) { return "a = " + Repeat("[", n - 1) + Repeat("]", n - 1) + "\n"; }},
    {"arrays after other elements",
     [](std::size_t n) {
       return "a = [1, \"x\", " + Repeat("[{b = 2}, ", n - 3) + "0" + Repeat("]", n - 3) + "]\n";
     }},
    {"inline tables in an array of tables",
     [](std::size_t n) { return "[[x]]\n" + Repeat("b = {", n - 2) + Repeat("}", n - 2) + "\n"; }},
};

TEST(TomlShape, EveryKindOfNestingCountsUpToTheLimitAndIsRefusedPastIt) {
  for (const Nesting& kind : kNestings) {
    SCOPED_TRACE(kind.what);
    EXPECT_FALSE(FindTomlShapeProblem(kind.make(8), 8));
    const auto deeper = FindTomlShapeProblem(kind.make(10), 8);
    ASSERT_TRUE(deeper);
    EXPECT_EQ(deeper->kind, TomlShapeProblem::Kind::kTooDeep);
    // The depth the parser would overflow its stack with.
    const auto deepest = FindTomlShapeProblem(kind.make(40000));
    ASSERT_TRUE(deepest);
    EXPECT_GT(deepest->column, 1u);
  }
}

TEST(TomlShape, TheRefusalNamesWhereTheLimitIsCrossed) {
  struct Case {
    std::string text;
    std::uint32_t line, column;
  };
  const Case cases[] = {
      {"[a.b.c]\n", 1, 5},
      {"# comment\n\n  [a . b . c]\n", 3, 10},
      {"title = \"caf\u00e9\"\n[x]\nk.l = 1\n", 3, 2},
      {"x = [[[1]]]\n", 1, 7},
      {"\u00e9\u00e9 = { b = {c = 1} }\n", 1, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto p = FindTomlShapeProblem(c.text, 2);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->line, c.line);
    EXPECT_EQ(p->column, c.column);
  }
}

TEST(TomlShape, BracketsDotsAndBracesInStringsAndCommentsAreNotNesting) {
  const std::string deep = Repeat("[{.", 100);
  const std::string texts[] = {
      "\"" + deep + "\" = \"" + deep + "\"\n",
      "'" + deep + "' = '" + deep + "'\n",
      "a = \"\"\"\n" + deep + "\n\\\"\"\"" + deep + "\n\"\"\"\"\"\n",
      "a = '''" + deep + "\n''''' # " + deep + "\n",
      "a = \"x\\\"" + deep + "\"\n",
      "# " + deep + "\n[t] # " + deep + "\n",
      "a = [\n  \"" + deep + "\", # " + deep + "\n  '" + deep + "',\n]\n",
      "a = 1.5\nb = 1979-05-27 07:32:00\nc = [1.5, 2.5]\nd = {e = 1.5, f.g = 2}\n",
      "[[" + Repeat("\"" + deep + "\"", 3, ".") + "]]\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(FindTomlShapeProblem(text, 4));
  }
}

TEST(TomlShape, MalformedTextsNeverHideTheirNestingOrStopTheLook) {
  const std::string deep = Repeat("[", 200);
  const std::string texts[] = {
      "a = \"unterminated\n" + Repeat("b", 200, ".") + " = 1\n",
      "a = 1 2 3 ,,, " + deep + "\nb = " + deep + "\n",
      "a = { , = } " + deep + "\nb = " + deep + "\n",
      "= = ]]] }}} \nb = " + deep + "\n",
      "a = {b = [1, {c = " + deep,
      "[unclosed\nx = " + deep,
      "a = '''never closed " + deep + "\nb = " + deep,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto p = FindTomlShapeProblem(text, 64);
    // The last text hides its brackets in a string that never ends: nothing to parse there.
    if (&text == &texts[std::size(texts) - 1]) {
      EXPECT_FALSE(p);
    } else {
      EXPECT_TRUE(p);
    }
  }
  // Whatever the bytes, the look ends.
  for (const std::string& text : {std::string("{[,}]=\"'#\\"), std::string("a={[[,]]}"),
                                  std::string(1, '\0'), std::string("a=\"\\")})
    EXPECT_FALSE(FindTomlShapeProblem(text, 64));
}

TEST(TomlShape, KeysPastTheLimitAreRefusedAtTheFirstOneTooMany) {
  const std::string text = "[settings]\na = \"\"\nb.c = {d = 1, e = 2}\nf = [{g = 1}]\n";
  EXPECT_FALSE(FindTomlShapeProblem(text, 64, 6));
  const auto p = FindTomlShapeProblem(text, 64, 5);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, TomlShapeProblem::Kind::kTooManyKeys);
  EXPECT_EQ(p->line, 4u);
  EXPECT_EQ(p->column, 7u);
}

TEST(TomlShape, AKeyGivenTwiceIsNamedAsTheTextWritesIt) {
  const std::string text =
      "[settings]\n  \"Ma\\\"in / x\" = \"a\" # c\n[ 'q.r' . s ]\nb.c = {d = 1}\n\nplain\n";
  struct Case {
    std::uint32_t line;
    const char* description;
    const char* says;
  };
  const Case cases[] = {
      {2, "Error while parsing key-value pair: cannot redefine existing string 'Mgarbled' ",
       "\"Ma\\\"in / x\" is given twice (the string of that name is defined already)"},
      {3, "cannot redefine existing table 'x'",
       "'q.r' . s is given twice (the table of that name is defined already)"},
      {4, "cannot redefine existing table 'b.c'",
       "b.c is given twice (the table of that name is defined already)"},
      // Where no key can be read, or the error is another, the parser's words stay.
      {5, "cannot redefine existing string 'x'", "cannot redefine existing string 'x'"},
      {6, "cannot redefine existing string 'x'", "cannot redefine existing string 'x'"},
      {40, "cannot redefine existing string 'x'", "cannot redefine existing string 'x'"},
      {2, "expected a value", "expected a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(TomlErrorText(c.description, text, c.line), c.says);
  }
}

}  // namespace
}  // namespace zarn
