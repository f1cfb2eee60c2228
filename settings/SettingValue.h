// How a setting takes a value given as text, the rules the window's controls follow: a list
// takes one of its choices as shown, a text field a text that its field can store. Shared by
// the command line's set and by settings profiles. No Qt here.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/ImageBuffer.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"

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

// Where settings given by their shown values are written: a step of the open document, which
// refuses what may not be written. Each call gives nothing when the value was written, else
// why not.
class SettingWriter {
 public:
  virtual std::optional<std::string> Choose(std::size_t control, std::uint32_t index) = 0;
  virtual std::optional<std::string> Type(std::size_t control, std::string_view utf8) = 0;
  // The control holds the value given already: nothing is written, but its bytes count as
  // given that value, so that another setting that would change them is a conflict.
  virtual void Keep(std::size_t control) = 0;
  // Why the list takes no choice at all, told before the value is looked for among its
  // choices; nothing when the writing itself is to judge.
  virtual std::optional<std::string> WhyNoChoice(std::size_t) { return std::nullopt; }

 protected:
  ~SettingWriter() = default;
};

// What became of a shown value given to one setting.
struct ShownValueResult {
  enum class Kind {
    kWritten,     // the writer took it
    kAlreadySo,   // the setting shows it already: kept (see SettingWriter::Keep)
    kNotOffered,  // a list has no such choice: match says how the value missed
    kRefused,     // the writer refused it: why
  };
  Kind kind = Kind::kWritten;
  ChoiceMatch match;                 // kNotOffered
  std::vector<std::string> choices;  // kNotOffered: the list's choices as shown (UTF-8)
  std::string why;                   // kRefused
};

// Gives the setting control of plan (the plan of settings against image) the value value as
// the window shows it, through writer: a list (fixed or name list) one of the choices it
// offers now (MatchChoice; a name list's names are read from image as it is), stored as its
// index; a text field the text, which the writer judges. A list whose choice cannot be stored
// as a number is refused in the writer's words before its value is looked for, then whatever
// WhyNoChoice says. With keepWhatIsSo, a value the setting shows already is kept, not written
// (a text compared as the window shows it, cut at kMaxEditLength characters). Not for labels.
ShownValueResult SetShownValue(const ImageBuffer& image, const SettingsFile& settings,
                               const PagePlan& plan, std::size_t control, std::string_view value,
                               SettingWriter& writer, bool keepWhatIsSo);

}  // namespace zarn
