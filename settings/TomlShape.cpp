// SPDX-License-Identifier: MIT
#include "settings/TomlShape.h"

#include <algorithm>
#include <vector>

namespace zarn {
namespace {

// One pass, with the little state TOML's nesting needs: whether a key, a value or what follows
// a value comes next, and a stack of the open inline tables and arrays with their levels. The
// level of a table header is its parts (one more for an array of tables); a key's value sits
// as many levels below its table as the key has parts; an inline table sits at its key's
// level, an array's elements one level below the array. Up to the first place a parser would
// stop at, these levels are never less than the parser's, so a malformed text is only ever
// refused earlier, never let through deeper.
class ShapeScan {
 public:
  ShapeScan(std::string_view text, std::size_t maxNesting, std::size_t maxKeys)
      : text_(text), maxNesting_(maxNesting), maxKeys_(maxKeys) {}

  std::optional<TomlShapeProblem> Run() {
    std::size_t i = 0;
    while (i < text_.size() && !problem_) {
      const char c = text_[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#') {
        i = LineEnd(i);
      } else if (c == '\n') {
        ++i;
        if (open_.empty()) want_ = Want::kKey;
      } else if (want_ == Want::kKey) {
        i = AtKey(i);
      } else if (want_ == Want::kValue) {
        i = AtValue(i);
      } else {
        i = AfterValue(i);
      }
    }
    return problem_;
  }

 private:
  enum class Want { kKey, kValue, kAfterValue };
  struct Open {
    char bracket;       // '{' or '['
    std::size_t level;  // of the inline table or array itself
  };

  std::size_t KeyBase() const { return open_.empty() ? tableLevel_ : open_.back().level; }
  bool Inside(char bracket) const { return !open_.empty() && open_.back().bracket == bracket; }

  std::size_t AtKey(std::size_t i) {
    const char c = text_[i];
    if (c == '[' && open_.empty()) return AtHeader(i);
    if (c == '}' && Inside('{')) {
      open_.pop_back();
      want_ = Want::kAfterValue;
      return i + 1;
    }
    if (c == ',' || c == '}' || c == ']' || c == '=') return i + 1;  // malformed: the parser says
    std::size_t parts = 0;
    const std::size_t end = KeyParts(i, KeyBase(), parts);
    if (problem_) return end;
    if (end >= text_.size() || text_[end] != '=') return std::max(end, i + 1);
    if (++keys_ > maxKeys_) return Refuse(TomlShapeProblem::Kind::kTooManyKeys, i);
    valueLevel_ = KeyBase() + parts;
    want_ = Want::kValue;
    return end + 1;
  }

  // "[a.b]" or "[[a.b]]"; what follows the name is read as what follows a value.
  std::size_t AtHeader(std::size_t i) {
    std::size_t j = i + 1;
    const bool arrayOfTables = j < text_.size() && text_[j] == '[';
    if (arrayOfTables) ++j;
    std::size_t parts = 0;
    const std::size_t end = KeyParts(j, arrayOfTables ? 1 : 0, parts);
    tableLevel_ = parts + (arrayOfTables ? 1 : 0);
    want_ = Want::kAfterValue;
    return end;
  }

  // Reads a dotted key from i up to the first '=', ']', line end or other character that ends
  // a key, counting its parts; refuses the first part that lies deeper than the limit below
  // base (at its dot). Returns where it stopped.
  std::size_t KeyParts(std::size_t i, std::size_t base, std::size_t& parts) {
    parts = 1;
    if (base + parts > maxNesting_) return Refuse(TomlShapeProblem::Kind::kTooDeep, i);
    std::size_t j = i;
    while (j < text_.size()) {
      const char c = text_[j];
      if (c == '"' || c == '\'') {
        j = StringEnd(j);
      } else if (c == '.') {
        if (base + ++parts > maxNesting_) return Refuse(TomlShapeProblem::Kind::kTooDeep, j);
        ++j;
      } else if (c == '=' || c == ']' || c == '\n' || c == '#' || c == ',' || c == '{' ||
                 c == '}' || c == '[') {
        return j;
      } else {
        ++j;
      }
    }
    return j;
  }

  std::size_t AtValue(std::size_t i) {
    const char c = text_[i];
    if (c == '"' || c == '\'') {
      want_ = Want::kAfterValue;
      return StringEnd(i);
    }
    if (c == '{' || c == '[') {
      if (valueLevel_ > maxNesting_) return Refuse(TomlShapeProblem::Kind::kTooDeep, i);
      open_.push_back({c, valueLevel_});
      if (c == '{') {
        want_ = Want::kKey;
      } else {
        ++valueLevel_;
      }
      return i + 1;
    }
    if ((c == ']' && Inside('[')) || (c == '}' && Inside('{'))) {  // [] or a trailing comma
      open_.pop_back();
      want_ = Want::kAfterValue;
      return i + 1;
    }
    // A number, a boolean, a date: up to what may follow a value.
    std::size_t j = i;
    while (j < text_.size() &&
           std::string_view(" \t\r\n#,]}").find(text_[j]) == std::string_view::npos)
      ++j;
    want_ = Want::kAfterValue;
    return std::max(j, i + 1);
  }

  std::size_t AfterValue(std::size_t i) {
    const char c = text_[i];
    if (c == ',' && Inside('[')) {
      valueLevel_ = open_.back().level + 1;
      want_ = Want::kValue;
    } else if (c == ',' && Inside('{')) {
      want_ = Want::kKey;
    } else if ((c == ']' && Inside('[')) || (c == '}' && Inside('{'))) {
      open_.pop_back();
    } else if (c == '"' || c == '\'') {
      return StringEnd(i);  // malformed; skipped whole all the same
    }
    return i + 1;
  }

  std::size_t LineEnd(std::size_t i) const {
    const std::size_t end = text_.find('\n', i);
    return end == std::string_view::npos ? text_.size() : end;
  }

  // Past the string that starts with the quote at i: basic ("..." with backslash escapes) or
  // literal ('...'), on one line or, tripled, over several. An unterminated one-line string
  // stops at its line's end.
  std::size_t StringEnd(std::size_t i) const {
    const char q = text_[i];
    const std::string triple(3, q);
    if (text_.compare(i, 3, triple) == 0) {
      std::size_t j = i + 3;
      while (j < text_.size()) {
        if (q == '"' && text_[j] == '\\') {
          j += 2;
        } else if (text_.compare(j, 3, triple) == 0) {
          j += 3;
          // A closing triple may follow up to two quotes of the string itself.
          for (int extra = 0; extra < 2 && j < text_.size() && text_[j] == q; ++extra) ++j;
          return j;
        } else {
          ++j;
        }
      }
      return text_.size();
    }
    std::size_t j = i + 1;
    while (j < text_.size()) {
      const char c = text_[j];
      if (c == q) return j + 1;
      if (c == '\n') return j;
      j += q == '"' && c == '\\' ? 2 : 1;
    }
    return text_.size();
  }

  std::size_t Refuse(TomlShapeProblem::Kind kind, std::size_t at) {
    at = std::min(at, text_.size());
    TomlShapeProblem p;
    p.kind = kind;
    const std::string_view before = text_.substr(0, at);
    const std::size_t lineStart =
        before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    p.line = static_cast<std::uint32_t>(1 + std::count(before.begin(), before.end(), '\n'));
    // Columns count characters, as the parser's do: UTF-8 continuation bytes are not counted.
    p.column = static_cast<std::uint32_t>(
        1 + std::count_if(before.begin() + static_cast<std::ptrdiff_t>(lineStart), before.end(),
                          [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
    problem_ = p;
    return text_.size();
  }

  std::string_view text_;
  std::size_t maxNesting_, maxKeys_;
  std::size_t keys_ = 0;
  std::size_t tableLevel_ = 0, valueLevel_ = 0;
  Want want_ = Want::kKey;
  std::vector<Open> open_;
  std::optional<TomlShapeProblem> problem_;
};

}  // namespace

std::optional<TomlShapeProblem> FindTomlShapeProblem(std::string_view text, std::size_t maxNesting,
                                                     std::size_t maxKeys) {
  return ShapeScan(text, maxNesting, maxKeys).Run();
}

namespace {

// The key that the line at start begins with, as written: a table header's name, or what
// stands before the first "=" outside quotes; empty when the line holds neither.
std::string_view KeyOfLine(std::string_view text, std::size_t start) {
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(start, end - start);
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  line.remove_prefix(first);
  const bool header = line[0] == '[';
  std::size_t from = 0;
  while (from < line.size() && line[from] == '[') ++from;
  char quote = 0;
  for (std::size_t i = from; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == '\\' && quote == '"')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if ((header && c == ']') || (!header && c == '=')) {
      std::string_view key = line.substr(from, i - from);
      while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
      while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
      return key;
    }
  }
  return {};
}

}  // namespace

std::string TomlErrorText(std::string_view description, std::string_view text, std::uint32_t line) {
  constexpr std::string_view kRedefined = "cannot redefine existing ";
  const std::size_t at = description.find(kRedefined);
  if (at == std::string_view::npos || line == 0) return std::string(description);
  std::size_t start = 0;
  for (std::uint32_t n = 1; n < line && start != std::string_view::npos; ++n) {
    start = text.find('\n', start);
    if (start != std::string_view::npos) ++start;
  }
  if (start == std::string_view::npos) return std::string(description);
  const std::string_view key = KeyOfLine(text, start);
  if (key.empty()) return std::string(description);
  // "... cannot redefine existing string 'garbled'": the kind stays, the key is the text's.
  const std::size_t kindEnd = description.find(' ', at + kRedefined.size());
  const std::string_view kind = description.substr(
      at + kRedefined.size(), kindEnd == std::string_view::npos ? std::string_view::npos
                                                                : kindEnd - at - kRedefined.size());
  return std::string(key) + " is given twice (the " + std::string(kind) +
         " of that name is defined already)";
}

std::string TooDeepText() {
  return "too deeply nested (more than " + std::to_string(kMaxTomlNesting) +
         " levels of tables, dotted keys, inline tables and arrays)";
}

}  // namespace zarn
