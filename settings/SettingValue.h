// How a setting takes a value given as text, the rules the window's controls follow: a list
// takes one of its choices as shown, a text field a text that its field can store. Shared by
// the command line's set and by settings profiles. No Qt here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// Which of a list's shown choices (UTF-8) a value names: one of them exactly; or "#index"; or,
// ignoring the case of ASCII letters, exactly one of them.
struct ChoiceMatch {
  enum class Kind { kFound, kNoChoices, kNotOffered, kOutOfRange, kSeveral };
  static ChoiceMatch Of(Kind kind, std::uint32_t index = 0) {
    ChoiceMatch m;
    m.kind = kind;
    m.index = index;
    return m;
  }
  Kind kind = Kind::kNotOffered;
  std::uint32_t index = 0;          // kFound
  std::vector<std::uint32_t> hits;  // kSeveral: the choices the value names
};
ChoiceMatch MatchChoice(const std::vector<std::string>& shownChoices, std::string_view value);

// Why a UTF-8 value cannot be stored as a single-byte text ("is not valid UTF-8", "holds a
// character that Windows-1252 cannot store: ..."), or nothing when it can.
std::optional<std::string> WhyUnstorable(std::string_view utf8);

}  // namespace zarn
