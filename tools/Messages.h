// The command line's messages in the user's language: T("English text") gives the text the
// catalogue (tools/MessagesDe.cpp) has for it, or the English text itself. A message with values
// numbers them, T("%1: cannot be read (%2)", path, why), so that a translation may put them in
// its own order. Only what a person reads goes through T: never JSON member names, setting names,
// choices, file names or lines a script parses.
// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zarn::cli {

// One translation: the English text as the sources mark it, and the text in the language.
struct Translation {
  std::string_view english;
  std::string_view text;
};

// The German catalogue, for the check that every marked text has one and for its tests.
std::span<const Translation> GermanCatalogue();

// The language a locale name (LC_ALL, LC_MESSAGES, LANG or an entry of LANGUAGE) asks for:
// "de" for German ("de", "de_DE.UTF-8", "de_AT@euro"), "" for English and everything else.
std::string LanguageOfLocale(std::string_view locale);

// The language of POSIX's variables, as gettext reads them: the locale is the first non-empty of
// LC_ALL, LC_MESSAGES and LANG; "C" or "POSIX" (or none) is English whatever LANGUAGE says, so
// that LC_ALL=C gives English in a desktop session that sets LANGUAGE; otherwise LANGUAGE's list
// ("fr:de:en") decides by its first language there is a text for, English included (English
// when it names none), and without LANGUAGE the locale decides.
std::string LanguageOfVariables(std::string_view language, std::string_view lcAll,
                                std::string_view lcMessages, std::string_view lang);

// The user's language, read once: on POSIX from the variables above; on Windows the user's UI
// language.
const std::string& UserLanguage();

// The text for english in the user's language; in the given language for the second form
// ("" is English).
std::string_view Translate(std::string_view english);
std::string_view Translate(std::string_view english, std::string_view language);

// Puts values in for %1 to %9 (a value is not read again for placeholders); "%%" is "%".
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values);

// Marks a text kept in a table for translation where it is used, Translate(text).
constexpr const char* N(const char* english) { return english; }

inline std::string T(std::string_view english) { return std::string(Translate(english)); }

template <typename... Values>
std::string T(std::string_view english, const Values&... values) {
  return Fill(Translate(english), {std::string_view(values)...});
}

}  // namespace zarn::cli
