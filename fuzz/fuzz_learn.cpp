// Arbitrary bytes as what learn compares and edits: the first part patches a changed image of
// a small board (and a second one), the rest is a description text that the learned settings
// are added to. What must hold: every learned setting lies in the block, holds its run, comes
// after the one before it and has one value per image; a description that takes a setting
// compiles, defines the new field where it was learned, and keeps every line it had, in order.
// The two images as a series: each image's one new setting is added with the other's in one
// edit, which is refused exactly when one of them is refused alone or the two overlap, and
// otherwise keeps every line, compiles, defines both fields and names each label's line.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Builders.h"
#include "description/Learn.h"
#include "description/Series.h"

namespace {

using namespace zarn;

constexpr std::uint32_t kImageSize = 0x800;
constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::uint32_t kLength = 0x200;

ByteView View(const test::Bytes& b) { return ByteView(b.data(), b.size()); }

void Expect(bool holds) {
  if (!holds) std::abort();
}

// Whether after holds every line of before, in order, with lines put in between.
bool KeepsLines(std::string_view before, std::string_view after) {
  std::size_t at = 0;
  for (std::size_t from = 0; from < before.size();) {
    std::size_t nl = before.find('\n', from);
    if (nl == std::string_view::npos) nl = before.size();
    const std::string_view line = before.substr(from, nl - from);
    const std::size_t found = after.find(line, at);
    if (found == std::string_view::npos) return false;
    at = found + line.size();
    from = nl + 1;
  }
  return true;
}

bool Overlap(const tool::LearnedSetting& a, const tool::LearnedSetting& b) {
  return std::uint64_t{a.offset} < std::uint64_t{b.offset} + b.size &&
         std::uint64_t{b.offset} < std::uint64_t{a.offset} + a.size;
}

// The line (from 1) of text, without its line end.
std::string_view LineOf(std::string_view text, std::uint32_t line) {
  std::size_t from = 0;
  for (std::uint32_t n = 1; n < line && from != std::string_view::npos; ++n) {
    from = text.find('\n', from);
    if (from != std::string_view::npos) ++from;
  }
  if (from == std::string_view::npos || from > text.size()) return {};
  const std::size_t nl = text.find('\n', from);
  return text.substr(from, (nl == std::string_view::npos ? text.size() : nl) - from);
}

void CheckSeries(const test::Bytes& base, const test::Bytes& one, const test::Bytes& two,
                 const std::string& description, const std::vector<tool::KnownPlace>& known,
                 const SetupBlockPlace& block, bool defaults) {
  const std::vector<tool::SeriesImage> series =
      tool::LearnSeries(View(base), {View(one), View(two)}, block, known);
  Expect(series.size() == 2);
  std::vector<tool::LearnedAddition> additions;
  for (const tool::SeriesImage& image : series) {
    const tool::NewSettings& fresh = image.settings;
    Expect(fresh.offsets.size() == std::min(fresh.count, tool::kNoted));
    Expect(fresh.count <= fresh.differing && fresh.first.has_value() == (fresh.count > 0));
    if (image.Outcome() != tool::SeriesOutcome::kOne) continue;
    Expect(fresh.first->name.empty() && fresh.first->bytes.size() == 2);
    std::string why;
    const auto label = tool::SeriesLabel("Setting %n", additions.size() + 1, "", why);
    Expect(label.has_value());
    tool::LearnedAddition a;
    a.setting = *fresh.first;
    a.item.page = "P";
    a.item.label = *label;
    a.item.defaultFromBase = defaults;
    additions.push_back(std::move(a));
  }
  const tool::LearnedEdit edit = tool::AddLearnedSettings(description, additions, kLength);
  bool alone = !additions.empty();
  for (const tool::LearnedAddition& a : additions)
    alone = alone && tool::AddLearnedSetting(description, a.setting, a.item, kLength).ok();
  if (additions.size() == 2 && Overlap(additions[0].setting, additions[1].setting)) alone = false;
  Expect(edit.ok() == alone);
  if (!edit.ok()) {
    Expect(edit.text.empty() && edit.added.empty());
    for (const tool::AdditionError& e : edit.errors)
      Expect(!e.addition || *e.addition < additions.size());
    return;
  }
  Expect(edit.added.size() == additions.size());
  Expect(KeepsLines(description, edit.text));
  Expect(tool::Compile(edit.text).ok());
  const std::vector<tool::KnownPlace> places = tool::DescribedPlaces(edit.text);
  for (std::size_t k = 0; k < additions.size(); ++k) {
    const tool::LearnedSetting& s = additions[k].setting;
    bool found = false;
    for (const tool::KnownPlace& p : places)
      found = found || (p.name == "field \"" + edit.added[k].field + "\"" && p.offset == s.offset &&
                        p.size == s.size);
    Expect(found);
    const std::string_view line = LineOf(edit.text, edit.added[k].line);
    Expect(line.substr(0, line.find('\r')) == "label = \"Setting " + std::to_string(k + 1) + "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  test::Bytes base(kImageSize, 0);
  test::PutSetupBlock(base, kBlockAt, 0x1ea40001, kLength);
  test::Bytes one = base, two = base;
  // Patches: (offset in the block, byte) pairs for the first changed image, then for the second
  // after a 0xFF 0xFF pair, until a 0x00 0x00 pair; the rest is the description.
  std::size_t i = 0;
  test::Bytes* target = &one;
  for (; i + 1 < size; i += 2) {
    if (data[i] == 0 && data[i + 1] == 0) {
      i += 2;
      break;
    }
    if (data[i] == 0xFF && data[i + 1] == 0xFF) {
      target = &two;
      continue;
    }
    (*target)[kBlockAt + 21 + (data[i] * 7u + data[i + 1]) % (kLength - 21)] = data[i + 1];
  }
  test::FixChecksum(one, kBlockAt);
  test::FixChecksum(two, kBlockAt);
  const std::string description(reinterpret_cast<const char*>(data) + std::min(i, size),
                                size - std::min(i, size));

  const std::vector<tool::KnownPlace> known = tool::DescribedPlaces(description);
  const SetupBlockPlace block{kBlockAt, kLength, 0x1ea40001};
  CheckSeries(base, one, two, description, known, block, size % 2 == 1);
  const tool::Learned learned =
      tool::LearnSettings(View(base), {View(one), View(two)}, block, known);
  Expect(learned.images.size() == 2);
  std::uint64_t previousEnd = 0;
  for (const tool::LearnedSetting& s : learned.settings) {
    Expect(std::uint64_t{s.offset} + s.size <= kLength);
    Expect(s.runOffset >= s.offset && s.runOffset + s.runSize <= s.offset + s.size);
    Expect(s.runOffset >= previousEnd);
    previousEnd = std::max<std::uint64_t>(previousEnd, std::uint64_t{s.runOffset} + s.runSize);
    Expect(s.bytes.size() == 3);
    for (const test::Bytes& b : s.bytes) Expect(b.size() == s.size);
    if (s.kind == tool::LearnedKind::kNumber) Expect(s.size == 4 && s.numbers.size() == 3);
    if (s.kind == tool::LearnedKind::kText) Expect(s.texts.size() == 3);
    if (s.header) continue;

    const tool::LearnedItem item{"P", "Learned", {}, std::nullopt};
    const tool::EditResult r = tool::AddLearnedSetting(description, s, item, kLength);
    if (!r.ok()) {
      Expect(r.text.empty());
      continue;
    }
    Expect(s.kind != tool::LearnedKind::kRaw && !HeaderPartOverlapped(s.offset, s.size));
    Expect(KeepsLines(description, r.text));
    Expect(tool::Compile(r.text).ok());
    bool found = false;
    for (const tool::KnownPlace& p : tool::DescribedPlaces(r.text))
      found = found ||
              (p.name == "field \"" + r.field + "\"" && p.offset == s.offset && p.size == s.size);
    Expect(found);
  }
  return 0;
}
