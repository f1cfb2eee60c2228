// A look at a TOML text before toml++ parses it. toml++ recurses once per level of nesting
// (a table in a table, a dotted key's parts, an inline table, an array) while it parses and
// again while it frees what it built, so a text nested some ten thousand levels deep would
// overflow the stack; and it holds a few hundred bytes per key, far more than the key's text.
// One pass over the text finds where it is nested too deeply, or where it holds more keys than
// asked for, so that such a text is refused with its place before any parse.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// Far deeper than any profile or settings description (they nest three or four levels).
inline constexpr std::size_t kMaxTomlNesting = 64;

struct TomlShapeProblem {
  enum class Kind { kTooDeep, kTooManyKeys } kind = Kind::kTooDeep;
  std::uint32_t line = 0, column = 0;  // where the text crosses the limit (1-based)
};

// The first place where text nests more than maxNesting levels (every part of a table's name or
// of a dotted key, every inline table, every array counts one), or holds its (maxKeys + 1)th
// key = value; nothing when neither. The look is lenient: a malformed text is left to the
// parser to refuse, but however it is malformed, no nesting it could make the parser build
// goes unseen.
std::optional<TomlShapeProblem> FindTomlShapeProblem(std::string_view text,
                                                     std::size_t maxNesting = kMaxTomlNesting,
                                                     std::size_t maxKeys = SIZE_MAX);

// "too deeply nested (more than 64 levels ...)", for a message that gives the place before it.
std::string TooDeepText();

// The parser's description of an error at line of text, as a message says it: a key given
// twice is named as the text writes it (the parser's own message garbles a quoted key).
std::string TomlErrorText(std::string_view description, std::string_view text, std::uint32_t line);

}  // namespace zarn
