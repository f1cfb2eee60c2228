// The command line's messages in the user's language: which locales ask for German, the
// catalogue's texts keep every value, and the program speaks German under a German locale and
// the English it always spoke under C.
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "ToolTestSupport.h"
#include "tools/Messages.h"

namespace zarn {
namespace {

using cli::Fill;
using cli::LanguageOfLocale;
using cli::Translate;

TEST(Messages, LocaleNamesThatAskForGerman) {
  const struct {
    const char* locale;
    const char* language;
  } cases[] = {
      {"de", "de"},    {"de_DE.UTF-8", "de"}, {"de_AT@euro", "de"},
      {"de_CH", "de"}, {"en_US.UTF-8", ""},   {"C", ""},
      {"POSIX", ""},   {"C.UTF-8", ""},       {"fr_FR", ""},
      {"dev", ""},     {"des_XX", ""},        {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << c.locale;
}

TEST(Messages, TheVariablesDecideAsGettextReadsThem) {
  const struct {
    const char *language, *lcAll, *lcMessages, *lang, *expected;
  } cases[] = {
      {"", "", "", "de_DE.UTF-8", "de"},
      {"", "", "de_DE.UTF-8", "en_US.UTF-8", "de"},
      {"", "en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", ""},  // LC_ALL before the others
      {"", "C", "", "de_DE.UTF-8", ""},
      // A desktop session's LANGUAGE does not override LC_ALL=C, nor a locale that is unset.
      {"de_DE:de", "C", "", "de_DE.UTF-8", ""},
      {"de", "", "", "", ""},
      {"de", "", "", "POSIX", ""},
      {"de", "", "", "C.UTF-8", ""},
      // Otherwise LANGUAGE's first language with texts decides, English among them.
      {"de:en", "", "", "en_US.UTF-8", "de"},
      {"en:de", "", "", "de_DE.UTF-8", ""},
      {"fr:de", "", "", "fr_FR.UTF-8", "de"},
      {"fr", "", "", "de_DE.UTF-8", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cli::LanguageOfVariables(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
        << "LANGUAGE=" << c.language << " LC_ALL=" << c.lcAll << " LC_MESSAGES=" << c.lcMessages
        << " LANG=" << c.lang;
}

TEST(Messages, FillPutsValuesInAnyOrder) {
  EXPECT_EQ(Fill("%1: %2", {"a", "b"}), "a: b");
  EXPECT_EQ(Fill("%2 vor %1", {"a", "b"}), "b vor a");
  // A value is not read again: a path with %1 in it stays as it is.
  EXPECT_EQ(Fill("%1 and %2", {"%2", "x"}), "%2 and x");
  EXPECT_EQ(Fill("100%% of %1", {"it"}), "100% of it");
  // A placeholder without a value and a lone % at the end are left as written.
  EXPECT_EQ(Fill("%1 %3 %", {"a"}), "a %3 %");
}

TEST(Messages, EnglishAndUnknownTextsStayAsTheyAre) {
  const std::string_view text = "%1: unknown command";
  EXPECT_EQ(Translate(text, ""), text);
  EXPECT_EQ(Translate("a text nobody marked", "de"), "a text nobody marked");
  EXPECT_EQ(Translate(text, "de"), "%1: unbekannter Befehl");
}

// The placeholders a text uses, each as often as it occurs.
std::multiset<char> Placeholders(std::string_view text) {
  std::multiset<char> out;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && text[i + 1] == '%')
      ++i;
    else if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
      out.insert(text[i + 1]);
  return out;
}

// The longest line of a text, in characters (UTF-8 continuation bytes not counted).
std::size_t LongestLine(std::string_view text) {
  std::size_t longest = 0, line = 0;
  for (char c : text) {
    if (c == '\n')
      line = 0;
    else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
      longest = std::max(longest, ++line);
  }
  return longest;
}

TEST(Messages, EveryGermanTextKeepsTheValuesOfItsEnglishAndItsWidth) {
  std::set<std::string_view> seen;
  for (const cli::Translation& t : cli::GermanCatalogue()) {
    EXPECT_TRUE(seen.insert(t.english).second) << "twice: " << t.english;
    EXPECT_EQ(Placeholders(t.text), Placeholders(t.english)) << t.english;
    // A text broken into lines by hand (usage, the help's paragraphs) fits a terminal as its
    // English does; a one-line message is wrapped by nobody and may be longer.
    if (t.english.find('\n') != std::string_view::npos) {
      EXPECT_LE(LongestLine(t.text), 80u) << t.text;
    }
    EXPECT_NE(t.text, t.english);
  }
}

#ifndef _WIN32  // the language there is the user's UI language, not a variable
TEST(Messages, TheProgramSpeaksTheLanguageOfTheLocale) {
  test::TempDir io;
  const std::string missing = io.File("missing.bin");
  const struct {
    std::string environment, args, err;
    int status;
  } cases[] = {
      {"LANGUAGE= LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8", "shwo",
       "zarn-settings: shwo: unbekannter Befehl; meinten Sie 'show'?\n"
       "Siehe 'zarn-settings --help'.\n",
       2},
      {"LANGUAGE= LC_ALL=C LANG=de_DE.UTF-8", "shwo",
       "zarn-settings: shwo: unknown command; did you mean 'show'?\n"
       "Try 'zarn-settings --help'.\n",
       2},
      {"LANGUAGE=de LC_ALL= LC_MESSAGES= LANG=fr_FR.UTF-8", "show --bogus x",
       "zarn-settings: show: unbekannte Option --bogus\n", 2},
      {"LANGUAGE=de LC_ALL=C", "show --bogus x", "zarn-settings: show: unknown option --bogus\n",
       2},
      {"LANGUAGE= LC_ALL= LC_MESSAGES=de_DE.UTF-8 LANG=en_US.UTF-8", "info a b c",
       "zarn-settings: info: falsche Anzahl von Argumenten\n", 2},
      {"LANGUAGE= LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8", "show " + missing,
       "zarn-settings: " + missing + ": " + test::MissingFileText() + "\n", 1},
  };
  for (const auto& c : cases) {
    const test::Outcome run = test::RunTool(c.args, io, c.environment);
    EXPECT_EQ(run.status, c.status) << c.environment << " " << c.args;
    // Usage follows a usage error; its first lines are what the person reads first.
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.environment << " " << c.args;
  }

  // A refusal with values in German, the values where the German text puts them.
  const std::string image = io.File("image.bin");
  test::WriteFile(image, test::Bytes(64, 0));
  const test::Outcome refused =
      test::RunTool("show " + image, io, "LANGUAGE= LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8");
  EXPECT_EQ(refused.err, "zarn-settings: " + image +
                             ": Nicht unterstützte BIOS-Datei: kein Setup-Block mit gültiger "
                             "Prüfsumme\n");
}
#endif

}  // namespace
}  // namespace zarn
