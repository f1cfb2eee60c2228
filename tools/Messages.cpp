#include "tools/Messages.h"

#include <cstdlib>
#include <map>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zarn::cli {

std::string LanguageOfLocale(std::string_view locale) {
  // LANGUAGE lists languages by preference, "de:en"; its first one counts.
  locale = locale.substr(0, locale.find(':'));
  const std::string_view lang = locale.substr(0, locale.find_first_of("_.@-"));
  if (lang == "de" || lang == "DE") return "de";
  return "";
}

namespace {

std::string LanguageOfDesktop() {
#ifdef _WIN32
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_GERMAN ? "de" : "";
#else
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return LanguageOfLocale(value);
  }
  return "";
#endif
}

const std::map<std::string_view, std::string_view>& German() {
  static const std::map<std::string_view, std::string_view> table = [] {
    std::map<std::string_view, std::string_view> t;
    for (const Translation& entry : GermanCatalogue()) t.emplace(entry.english, entry.text);
    return t;
  }();
  return table;
}

}  // namespace

const std::string& UserLanguage() {
  static const std::string language = LanguageOfDesktop();
  return language;
}

std::string_view Translate(std::string_view english, std::string_view language) {
  if (language != "de") return english;
  const auto& table = German();
  const auto found = table.find(english);
  return found == table.end() ? english : found->second;
}

std::string_view Translate(std::string_view english) { return Translate(english, UserLanguage()); }

std::string Fill(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '%' && next == '%') {
      out += '%';
      ++i;
    } else if (text[i] == '%' && next >= '1' && next <= '9' &&
               static_cast<std::size_t>(next - '1') < values.size()) {
      out += *(values.begin() + (next - '1'));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace zarn::cli
