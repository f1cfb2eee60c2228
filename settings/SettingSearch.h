// Finding a setting by the name a person sees. A query is split into words; a setting matches
// when its name ("Page / Label", as SettingName gives it) contains every word, or, as a weaker
// match, when each word is in the name or in one of the values the setting offers (a list's
// choice texts, a text field's text). Case, accents of Latin letters and "&" are ignored.
// Matches come best first: words found as whole words or word starts of the label beat words
// found inside it, those beat words found only in the page caption, and all of these beat value
// matches; equal matches keep page order. No Qt here.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/PagePlan.h"

namespace zarn {

// One setting to search, with its texts in UTF-8.
struct SearchEntry {
  std::size_t control = 0;  // index into PagePlan::controls
  std::string name;         // "Page / Label"
  std::size_t labelAt = 0;  // where the label part of name starts
  // What the setting offers now: a list's item texts in order, a text field's one text.
  std::vector<std::string> values;
};

// Every list and text field of the plan, in page order, with the values the plan holds. The
// window, which may show newer texts than its plan, puts in what its widgets show.
std::vector<SearchEntry> SearchEntries(const PagePlan& plan);

// A text made comparable: lower case, Latin letters without their accents ("É" -> "e", "ß" ->
// "ss", "Œ" -> "oe"), combining accents and "&" dropped, a no-break space made a space. Other
// characters stay as they are. Bytes that are not UTF-8 are kept unchanged.
std::string FoldForSearch(std::string_view utf8);

// What a query may hold, so that a keystroke costs one bounded pass over the settings however
// much was typed or pasted: its first kMaxQueryLength bytes (cut before a character that would
// not fit), and of their words the first kMaxSearchWords different ones; the rest is not looked
// for.
inline constexpr std::size_t kMaxQueryLength = 256;
inline constexpr std::size_t kMaxSearchWords = 16;

// The folded words of a query, split at blanks, each word once, within the limits above; empty
// when there is nothing to look for.
std::vector<std::string> SearchWords(std::string_view query);

struct SearchMatch {
  std::size_t entry = 0;             // index into the searched entries
  std::optional<std::size_t> value;  // a value match: which of the entry's values
  int worst = 0;                     // how well the least well found word was found
  int total = 0;                     // the sum over the words
};

// How well a word was found, for SearchMatch::worst and total.
inline constexpr int kFoundInValue = 0;
inline constexpr int kFoundInPage = 1;
inline constexpr int kFoundInsideLabel = 2;
inline constexpr int kFoundAtLabelWordStart = 3;
inline constexpr int kFoundAsLabelWord = 4;

// The entries, folded once; each query then costs one pass over them.
class SettingSearch {
 public:
  SettingSearch() = default;
  explicit SettingSearch(std::vector<SearchEntry> entries);

  // The matches of query, best first, then in page order.
  std::vector<SearchMatch> Find(std::string_view query) const;

  const std::vector<SearchEntry>& Entries() const { return entries_; }
  // What a match shows: "Page / Label", or "Page / Label: value" for a value match.
  std::string MatchText(const SearchMatch& match) const;

 private:
  struct Folded {
    std::string name;
    std::size_t labelAt = 0;
    std::vector<std::string> values;
  };
  std::vector<SearchEntry> entries_;
  std::vector<Folded> folded_;
};

}  // namespace zarn
