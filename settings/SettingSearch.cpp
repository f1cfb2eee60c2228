// SPDX-License-Identifier: MIT
#include "settings/SettingSearch.h"

#include <algorithm>

#include "settings/Text1252.h"

namespace zarn {
namespace {

// The base letters of U+00C0 ... U+00FF; null for the two signs (multiplication, division) that
// stay as they are.
constexpr const char* kLatin1Base[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",  "i",   // C0-CF
    "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "ss",  // D0-DF
    "a", "a", "a", "a", "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",  "i",   // E0-EF
    "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "y",   // F0-FF
};

// The letters of Windows-1252 beyond Latin-1 and their base letters.
const char* ExtraBase(char32_t c) {
  switch (c) {
    case 0x0152:
    case 0x0153:
      return "oe";
    case 0x0160:
    case 0x0161:
      return "s";
    case 0x0178:
      return "y";
    case 0x017D:
    case 0x017E:
      return "z";
    case 0x0192:
      return "f";
    default:
      return nullptr;
  }
}

void AppendFolded(std::string& out, char32_t c) {
  if (c < 0x80) {
    if (c == '&') return;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
    return;
  }
  if (c >= 0x0300 && c <= 0x036F) return;  // a combining accent, typed after its letter
  if (c == 0x00A0) {
    out.push_back(' ');
    return;
  }
  const char* base = c >= 0xC0 && c <= 0xFF ? kLatin1Base[c - 0xC0] : ExtraBase(c);
  if (base != nullptr) {
    out += base;
    return;
  }
  AppendUtf8(out, c);
}

// Word characters are letters and digits; after folding every Latin letter is ASCII, and the
// other characters left beyond ASCII are taken as letters too.
bool IsWordByte(char b) {
  const auto u = static_cast<unsigned char>(b);
  return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u >= 0x80;
}

bool IsBlank(char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

// How well word is found in a folded name whose label starts at labelAt, or -1 when it is not.
int NameQuality(std::string_view name, std::size_t labelAt, std::string_view word) {
  int best = -1;
  for (std::size_t at = name.find(word); at != std::string_view::npos;
       at = name.find(word, at + 1)) {
    int quality = kFoundInPage;
    if (at >= labelAt) {
      const std::size_t end = at + word.size();
      const bool starts = at == labelAt || !IsWordByte(name[at - 1]);
      const bool ends = end == name.size() || !IsWordByte(name[end]);
      quality = !starts ? kFoundInsideLabel : ends ? kFoundAsLabelWord : kFoundAtLabelWordStart;
    }
    best = std::max(best, quality);
    if (best == kFoundAsLabelWord) break;
  }
  return best;
}

}  // namespace

std::vector<SearchEntry> SearchEntries(const PagePlan& plan) {
  std::vector<SearchEntry> entries;
  for (std::size_t i = 0; i < plan.controls.size(); ++i) {
    const PlannedControl& c = plan.controls[i];
    if (c.kind == ControlKind::kLabel) continue;
    SearchEntry e;
    e.control = i;
    e.name = SettingName(plan, i);
    // SettingName puts the shown page caption and " / " before the label.
    e.labelAt = std::min(e.name.size(), ShownCaption(plan.pages.at(c.page).caption).size() + 3);
    if (c.kind == ControlKind::kText) {
      e.values.push_back(DecodeText(c.text));
    } else {
      e.values.reserve(c.items.size());
      for (std::string_view item : c.items) e.values.push_back(DecodeText(item));
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string FoldForSearch(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (const auto c = NextCodePoint(utf8, i)) {
      AppendFolded(out, *c);
    } else {
      out.push_back(utf8[i]);  // not UTF-8: kept as it is
      ++i;
    }
  }
  return out;
}

std::vector<std::string> SearchWords(std::string_view query) {
  if (query.size() > kMaxQueryLength) {
    std::size_t cut = kMaxQueryLength;
    // Back to the first byte of the character that does not fit whole.
    while (cut > 0 && (static_cast<unsigned char>(query[cut]) & 0xC0) == 0x80) --cut;
    query = query.substr(0, cut);
  }
  const std::string folded = FoldForSearch(query);
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < folded.size() && words.size() < kMaxSearchWords) {
    while (i < folded.size() && IsBlank(folded[i])) ++i;
    const std::size_t start = i;
    while (i < folded.size() && !IsBlank(folded[i])) ++i;
    if (i == start) continue;
    const std::string_view word(folded.data() + start, i - start);
    if (std::find(words.begin(), words.end(), word) == words.end()) words.emplace_back(word);
  }
  return words;
}

SettingSearch::SettingSearch(std::vector<SearchEntry> entries) : entries_(std::move(entries)) {
  folded_.reserve(entries_.size());
  for (const SearchEntry& e : entries_) {
    Folded f;
    const std::string_view name(e.name);
    const std::size_t labelAt = std::min(e.labelAt, name.size());
    // Folding works character by character, so the page part and the label part are folded
    // apart to know where the label starts in the folded name.
    f.name = FoldForSearch(name.substr(0, labelAt));
    f.labelAt = f.name.size();
    f.name += FoldForSearch(name.substr(labelAt));
    f.values.reserve(e.values.size());
    for (const std::string& v : e.values) f.values.push_back(FoldForSearch(v));
    folded_.push_back(std::move(f));
  }
}

std::vector<SearchMatch> SettingSearch::Find(std::string_view query) const {
  std::vector<SearchMatch> matches;
  const std::vector<std::string> words = SearchWords(query);
  if (words.empty()) return matches;
  std::vector<const std::string*> missing;
  missing.reserve(words.size());
  for (std::size_t i = 0; i < folded_.size(); ++i) {
    const Folded& f = folded_[i];
    SearchMatch m;
    m.entry = i;
    m.worst = kFoundAsLabelWord;
    missing.clear();
    for (const std::string& w : words) {
      const int quality = NameQuality(f.name, f.labelAt, w);
      if (quality < 0) {
        missing.push_back(&w);
        continue;
      }
      m.worst = std::min(m.worst, quality);
      m.total += quality;
    }
    if (missing.empty()) {
      matches.push_back(m);
      continue;
    }
    // The words the name lacks must all be in one value: the first such value is shown.
    for (std::size_t v = 0; v < f.values.size(); ++v) {
      const bool all = std::all_of(missing.begin(), missing.end(), [&](const std::string* w) {
        return f.values[v].find(*w) != std::string::npos;
      });
      if (!all) continue;
      m.value = v;
      m.worst = kFoundInValue;
      matches.push_back(m);
      break;
    }
  }
  std::stable_sort(matches.begin(), matches.end(), [](const SearchMatch& a, const SearchMatch& b) {
    if (a.worst != b.worst) return a.worst > b.worst;
    return a.total > b.total;
  });
  return matches;
}

std::string SettingSearch::MatchText(const SearchMatch& match) const {
  const SearchEntry& e = entries_.at(match.entry);
  if (!match.value) return e.name;
  return e.name + ": " + e.values.at(*match.value);
}

}  // namespace zarn
