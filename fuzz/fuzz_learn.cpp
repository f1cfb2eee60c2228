// Arbitrary bytes as what learn compares and edits: the first part patches a changed image of
// a small board (and a second one), the rest is a description text that the learned settings
// are added to. What must hold: every learned setting lies in the block, holds its run, comes
// after the one before it and has one value per image; a description that takes a setting
// compiles, defines the new field where it was learned, and keeps every line it had, in order.
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Builders.h"
#include "description/Learn.h"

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
