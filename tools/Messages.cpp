// SPDX-License-Identifier: MIT
#include "tools/Messages.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zarn::cli {

// Chooses between English and German and turns an English message into the text to show, with its
// values filled in. Translate asks UserLanguage, which settles the language on first use from the
// environment or the Windows UI language, and then looks the message up in the map German builds
// from the catalogue; a miss gives the English back. Fill runs after that, on the text already
// chosen, so the values themselves are not looked up. An empty language string stands for English
// throughout. The only shared state is two function-local statics, made when first needed, so
// callers have no setup to do.
std::string LanguageOfLocale(std::string_view locale) {
  const std::string_view lang = locale.substr(0, locale.find_first_of("_.@-"));
  if (lang == "de" || lang == "DE") return "de";
  return "";
}

std::string LanguageOfVariables(std::string_view language, std::string_view lcAll,
                                std::string_view lcMessages, std::string_view lang) {
  // An empty variable counts as unset, so LC_ALL="" lets LC_MESSAGES or LANG decide.
  const std::string_view locale = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
  // The cut is at the encoding or modifier only, so that "C.UTF-8" is compared as "C" below.
  const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  // This has to come before the loop: with no locale or the C locale, LANGUAGE must not be looked
  // at.
  if (name.empty() || name == "C" || name == "POSIX") return "";
  for (std::size_t at = 0; at < language.size();) {
    // The last entry has no colon after it; find then gives npos, and min turns that into the end
    // of the list. For "fr:de:en" the entries are 0 to 2, then 3 to 5, where "de" ends the search
    // before "en" is seen.
    const std::size_t end = std::min(language.find(':', at), language.size());
    const std::string_view entry = language.substr(at, end - at);
    at = end + 1;
    const std::string_view code = entry.substr(0, entry.find_first_of("_.@-"));
    // English needs its own test because LanguageOfLocale returns "" both for it and for a
    // language without texts. Without this line "en:de" would skip English and give German.
    if (code == "en") return "";
    if (!LanguageOfLocale(entry).empty()) return LanguageOfLocale(entry);
  }
  // A LANGUAGE without a language there are texts for gives English, not the locale's.
  return language.empty() ? LanguageOfLocale(locale) : "";
}

namespace {

std::string LanguageOfDesktop() {
#ifdef _WIN32
  // PRIMARYLANGID drops the regional part, so Austrian and Swiss German count as German too.
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_GERMAN ? "de" : "";
#else
  auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, and a string_view must not be built from a null
    // pointer.
    return std::string_view(value ? value : "");
  };
  return LanguageOfVariables(variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"),
                             variable("LANG"));
#endif
}

// The map holds views, not copies, so the catalogue's texts must live as long as it does. It is
// built on the first German lookup; a run in English never builds it.
const std::map<std::string_view, std::string_view>& German() {
  static const std::map<std::string_view, std::string_view> table = [] {
    std::map<std::string_view, std::string_view> t;
    // emplace leaves an existing key alone, so of two entries with the same English text the first
    // one counts.
    for (const Translation& entry : GermanCatalogue()) t.emplace(entry.english, entry.text);
    return t;
  }();
  return table;
}

}  // namespace

// Later changes to the environment have no effect, so all messages of one run come out in the same
// language.
const std::string& UserLanguage() {
  static const std::string language = LanguageOfDesktop();
  return language;
}

// The result is a view, either of the catalogue's text or of the english argument itself. When it
// is the argument, the caller's string must outlive the result.
std::string_view Translate(std::string_view english, std::string_view language) {
  if (language != "de") return english;
  const auto& table = German();
  const auto found = table.find(english);
  return found == table.end() ? english : found->second;
}

std::string_view Translate(std::string_view english) { return Translate(english, UserLanguage()); }

// Works in one pass from left to right and appends each value to the output without scanning it:
// "%1: %2" with the values "a%2" and "b" gives "a%2: b".
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // At the last character next is '\0', which matches neither case below, so a lone "%" at the
    // end is copied as it is.
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // Tested before the numbers, and both characters are consumed, so "%%1" gives the plain text
    // "%1" and not the first value.
    if (text[i] == '%' && next == '%') {
      out += '%';
      ++i;
    } else if (text[i] == '%' && next >= '1' && next <= '9' &&
               static_cast<std::size_t>(next - '1') < values.size()) {
      // Only one digit is read: "%10" is the first value followed by "0". A number beyond the
      // values given, such as "%3" with two values, fails the test above and stays in the text as
      // written.
      out += *(values.begin() + (next - '1'));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace zarn::cli
