// Learning a series: a base image and changed images, each made by changing one setting from
// the base (change one option in the firmware's setup screen, save, change it back, change the
// next). Each changed image is compared with the base alone and shows one new setting, or is
// told apart as an image that shows none or several. Labels for the settings come from a
// pattern or from a small TOML file of names. Nothing here touches the disk.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description/Learn.h"

namespace zarn::tool {

// The new offsets a note keeps by offset before it only counts the rest.
inline constexpr std::size_t kNoted = 20;

// The settings one comparison shows, noted one by one as a learner gives them: those nothing
// describes yet (the first whole, the first kNoted by offset, all counted) and the names of
// those described already.
struct NewSettings {
  std::size_t differing = 0;  // every setting that differs, described or not
  std::optional<LearnedSetting> first;
  std::vector<std::uint32_t> offsets;
  std::size_t count = 0;
  std::vector<std::string> described;  // shown names, the first kNoted
  void Note(LearnedSetting&& setting);
};

enum class SeriesOutcome {
  kOne,            // one new setting: the image's
  kNothing,        // nothing differs in the setup block
  kOnlyDescribed,  // only settings described already differ
  kSeveral,        // more than one new setting differs
};

struct SeriesImage {
  ImageDifference difference;
  NewSettings settings;
  SeriesOutcome Outcome() const;
};

// Each changed image against the base alone, in order; the images must hold their block where
// the base does (the caller checks), and known names what is described.
std::vector<SeriesImage> LearnSeries(ByteView base, const std::vector<ByteView>& changed,
                                     const SetupBlockPlace& block,
                                     const std::vector<KnownPlace>& known);

// The label a pattern gives the n-th (from 1) changed image: %n is n, %f the image's file name
// without its folder and extension, %% a %. Nothing, with why, for another % (a typing mistake
// would otherwise stand in every label).
std::optional<std::string> SeriesLabel(std::string_view pattern, std::size_t n,
                                       std::string_view stem, std::string& why);

// A names file: each key an image's file name (without its folder), its value the label of the
// setting that image shows, e.g. "fan-full.bin" = "&Fan". File names and labels are UTF-8.
struct SeriesName {
  std::string file, label;
  std::uint32_t line = 0;
};
struct SeriesNames {
  std::vector<SeriesName> names;   // in the order of the text
  std::vector<Diagnostic> errors;  // every mistake; no names then
  bool ok() const { return errors.empty(); }
};
SeriesNames ParseSeriesNames(std::string_view text);

}  // namespace zarn::tool
