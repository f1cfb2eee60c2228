// SPDX-License-Identifier: MIT
#include "description/Series.h"

#include <toml++/toml.h>
#include <algorithm>

namespace zarn::tool {

void NewSettings::Note(LearnedSetting&& setting) {
  ++differing;
  if (!setting.name.empty()) {
    if (described.size() < kNoted) described.push_back(setting.shownName);
    return;
  }
  if (count++ < kNoted) offsets.push_back(setting.offset);
  if (!first) first = std::move(setting);
}

SeriesOutcome SeriesImage::Outcome() const {
  if (settings.count == 1) return SeriesOutcome::kOne;
  if (settings.count > 1) return SeriesOutcome::kSeveral;
  return settings.differing == 0 ? SeriesOutcome::kNothing : SeriesOutcome::kOnlyDescribed;
}

std::vector<SeriesImage> LearnSeries(ByteView base, const std::vector<ByteView>& changed,
                                     const SetupBlockPlace& block,
                                     const std::vector<KnownPlace>& known) {
  std::vector<SeriesImage> series;
  for (ByteView image : changed) {
    SettingsLearner learner(base, {image}, block, known);
    SeriesImage one;
    one.difference = learner.Head().images.at(0);
    while (auto s = learner.Next()) one.settings.Note(std::move(*s));
    series.push_back(std::move(one));
  }
  return series;
}

std::optional<std::string> SeriesLabel(std::string_view pattern, std::size_t n,
                                       std::string_view stem, std::string& why) {
  std::string label;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      label.push_back(pattern[i]);
      continue;
    }
    const char c = i + 1 < pattern.size() ? pattern[++i] : '\0';
    if (c == 'n') {
      label += std::to_string(n);
    } else if (c == 'f') {
      label += stem;
    } else if (c == '%') {
      label.push_back('%');
    } else {
      why =
          "a label's pattern takes %n (the image's number), %f (its file name) and %% (a %), "
          "not \"" +
          std::string(pattern) + "\"";
      return std::nullopt;
    }
  }
  return label;
}

SeriesNames ParseSeriesNames(std::string_view text) {
  SeriesNames out;
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    out.errors.push_back(
        {e.source().begin.line, e.source().begin.column, std::string(e.description())});
    return out;
  }
  for (auto&& [key, value] : root) {
    const std::uint32_t line = key.source().begin.line;
    const auto* label = value.as_string();
    if (!label) {
      out.errors.push_back(
          {line, key.source().begin.column,
           "\"" + std::string(key.str()) +
               "\" is given no label: each line is an image's file name and its label, both "
               "in quotes, e.g. \"fan-full.bin\" = \"Fan mode\""});
    } else if (label->get().empty()) {
      out.errors.push_back({line, key.source().begin.column,
                            "\"" + std::string(key.str()) + "\" is given an empty label"});
    } else {
      out.names.push_back({std::string(key.str()), label->get(), line});
    }
  }
  // Tables keep their keys sorted; the file's order is the one a person reads.
  std::stable_sort(out.names.begin(), out.names.end(),
                   [](const SeriesName& a, const SeriesName& b) { return a.line < b.line; });
  std::stable_sort(out.errors.begin(), out.errors.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  if (!out.ok()) out.names.clear();
  return out;
}

}  // namespace zarn::tool
