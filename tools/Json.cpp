// SPDX-License-Identifier: MIT
#include "tools/Json.h"

#include <algorithm>
#include <span>

#include "image/Hex.h"
#include "image/SetupHeader.h"
#include "settings/Text1252.h"
#include "tools/ImageSettings.h"

namespace zarn::tool {
namespace {

Json OrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }
Json OrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json DiagnosticsJson(const std::vector<Diagnostic>& list) {
  Json out = Json::array();
  for (const Diagnostic& d : list)
    out.push_back({{"line", d.line ? Json(d.line) : Json(nullptr)},
                   {"column", d.column ? Json(d.column) : Json(nullptr)},
                   {"message", d.message}});
  return out;
}

}  // namespace

Json JsonReport() { return {{"schema_version", kSchemaVersion}}; }

Json JsonError(std::string_view message) {
  Json out = JsonReport();
  out["error"] = message;
  return out;
}

std::string BlockIdJson(std::uint32_t blockId) { return PaddedHex(blockId); }

// ASCII only: every character past it, DEL and the C1 controls too, is written as \uXXXX, so a
// control character stays visible and never reaches a terminal. Bytes that are not UTF-8 (none
// should reach here: names go through ShownPath) are replaced, never a reason to fail.
std::string JsonText(const Json& json) {
  return json.dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
}

std::string JsonLine(const Json& json) {
  return json.dump(-1, ' ', true, Json::error_handler_t::replace) + "\n";
}

Json ShowJson(const PagePlan& plan, const SettingsFile& settings, const ImageBuffer& image,
              Json out) {
  out["title"] = DecodeText(settings.SettingsTitle());
  out["block_id"] = BlockIdJson(image.BlockId());
  Json& pages = out["pages"] = Json::array();
  for (const PlannedPage& p : plan.pages) pages.push_back(ShownCaption(p.caption));
  Json& list = out["settings"] = Json::array();
  const ByteView view = image.View();
  for (std::size_t i : ListedControls(plan)) {
    const PlannedControl& c = plan.controls[i];
    Json s = {{"page", ShownCaption(plan.pages[c.page].caption)},
              {"name", SettingName(plan, i)},
              {"kind", ControlKindName(c.kind)},
              {"record", c.record}};
    if (c.kind != ControlKind::kLabel) {
      if (c.place) {
        const std::uint32_t blockOffset =
            c.place->imageOffset - static_cast<std::uint32_t>(image.SetupBlockOffset());
        s["field"] = {{"offset", blockOffset}, {"size", c.place->size}};
      } else {
        s["field"] = nullptr;
      }
      if (c.place && c.place->IsNumber()) {
        s["raw"] = *view.U32(c.place->imageOffset);
      } else if (c.place) {
        const std::uint32_t shown = std::min(c.place->size, kMaxRawBytes);
        s["raw"] = HexBytes(std::span(view.data() + c.place->imageOffset, shown));
        if (shown < c.place->size) s["raw_cut"] = true;
      } else {
        s["raw"] = nullptr;
      }
    }
    s["value"] = ListedValue(c);
    if (c.kind == ControlKind::kFixedList || c.kind == ControlKind::kNameList) {
      s["choice"] = c.selection ? Json(*c.selection) : Json(nullptr);
      Json& choices = s["choices"] = Json::array();
      for (const auto& item : c.items) choices.push_back(DecodeText(ListedName(item)));
    }
    if (c.kind == ControlKind::kText) {
      s["editable"] = c.editable;
      s["max_length"] = c.place && c.place->size > 0 ? c.place->size - 1 : 0;
    }
    s["default"] = OrNull(ListedDefault(c));
    s["help"] = OrNull(DecodeText(c.help));
    list.push_back(std::move(s));
  }
  return out;
}

Json DiffJson(const ImageChanges& changes) {
  Json out = JsonReport();
  Json& list = out["changes"] = Json::array();
  for (const SettingChange& c : changes.changes)
    list.push_back({{"name", c.name}, {"old", c.before}, {"new", c.after}});
  out["other_bytes"] = {{"setup_block", changes.otherInBlock}, {"outside", changes.otherOutside}};
  return out;
}

Json GetJson(const std::string& image, const std::vector<GotSetting>& settings) {
  Json out = JsonReport();
  out["image"] = image;
  Json& list = out["settings"] = Json::array();
  for (const GotSetting& s : settings) list.push_back({{"name", s.name}, {"value", s.value}});
  return out;
}

Json CheckJson(const std::string& file, const std::optional<std::string>& image,
               const std::vector<Finding>& findings) {
  Json out = JsonReport();
  out["file"] = file;
  out["image"] = OrNull(image);
  Json& list = out["findings"] = Json::array();
  for (const Finding& f : findings)
    list.push_back({{"offset", f.offset},
                    {"record", f.record ? Json(*f.record) : Json(nullptr)},
                    {"kind", f.record ? Json(KindName(f.kind)) : Json(nullptr)},
                    {"message", f.message}});
  return out;
}

Json BuildJson(const std::optional<std::string>& written, std::optional<std::uint32_t> blockId,
               const std::vector<Diagnostic>& errors, const std::vector<Diagnostic>& warnings) {
  Json out = JsonReport();
  out["written"] = OrNull(written);
  out["block_id"] = blockId ? Json(BlockIdJson(*blockId)) : Json(nullptr);
  out["errors"] = DiagnosticsJson(errors);
  out["warnings"] = DiagnosticsJson(warnings);
  return out;
}

Json ProfileJson(const Profile& profile, const std::vector<std::vector<std::string>>& choices) {
  Json out = JsonReport();
  out["block_id"] = profile.blockId ? Json(BlockIdJson(*profile.blockId)) : Json(nullptr);
  out["title"] = profile.title;
  out["source"] = profile.source;
  out["version"] = profile.version;
  Json& list = out["settings"] = Json::array();
  for (std::size_t i = 0; i < profile.entries.size(); ++i) {
    Json s = {{"name", profile.entries[i].name}, {"value", profile.entries[i].value}};
    if (i < choices.size() && !choices[i].empty()) s["choices"] = choices[i];
    list.push_back(std::move(s));
  }
  return out;
}

Json ApplyJson(const std::string& image, const ProfileReport* report, bool written,
               const std::optional<std::string>& error) {
  Json out = JsonReport();
  out["image"] = image;
  out["written"] = written;
  out["all_applied"] = report && report->AllApplied();
  out["note"] = report ? OrNull(report->note) : Json(nullptr);
  if (error) out["error"] = *error;
  Json& list = out["settings"] = Json::array();
  if (!report) return out;
  for (const ProfileResult& r : report->results) {
    Json s = {{"name", r.name},
              {"value", r.value},
              {"line", r.line},
              {"outcome", OutcomeText(r.outcome)}};
    if (!r.foundAs.empty()) s["found_as"] = r.foundAs;
    if (!r.names.empty() || r.moreNames) {
      s[r.outcome == ProfileOutcome::kNotOffered   ? "choices"
        : r.outcome == ProfileOutcome::kNotInImage ? "did_you_mean"
                                                   : "candidates"] = r.names;
      if (r.moreNames) s["more_candidates"] = r.moreNames;
    }
    if (!r.why.empty()) s["why"] = r.why;
    list.push_back(std::move(s));
  }
  return out;
}

namespace {

Json DifferenceJson(const ImageDifference& d, const std::string& image) {
  return {{"image", image},
          {"block_bytes", d.blockBytes},
          {"runs", d.runs},
          {"checksum", d.checksumDiffers
                           ? Json{{"before", d.checksumBefore}, {"after", d.checksumAfter}}
                           : Json(nullptr)},
          {"outside", d.outside}};
}

Json LearnHeadJson(const SetupBlockPlace& b, const std::vector<std::string>& images) {
  Json out = JsonReport();
  out["base"] = images.empty() ? std::string() : images[0];
  out["block_id"] = BlockIdJson(b.blockId);
  out["block_offset"] = b.offset;
  out["block_length"] = b.length;
  return out;
}

// By SeriesOutcome, in its order.
constexpr std::string_view kOutcomeNames[] = {"one", "nothing", "described", "several"};

}  // namespace

Json LearnJson(const Learned& learned, const std::vector<std::string>& images) {
  Json out = LearnHeadJson(learned.block, images);
  Json& list = out["images"] = Json::array();
  for (std::size_t k = 0; k < learned.images.size(); ++k)
    list.push_back(
        DifferenceJson(learned.images[k], k + 1 < images.size() ? images[k + 1] : std::string()));
  return out;
}

Json LearnSeriesJson(const SetupBlockPlace& block, const std::vector<SeriesImage>& series,
                     const std::vector<std::string>& images) {
  Json out = LearnHeadJson(block, images);
  Json& list = out["series"] = Json::array();
  for (std::size_t k = 0; k < series.size(); ++k) {
    const NewSettings& fresh = series[k].settings;
    Json image =
        DifferenceJson(series[k].difference, k + 1 < images.size() ? images[k + 1] : std::string());
    image["outcome"] = kOutcomeNames[static_cast<std::size_t>(series[k].Outcome())];
    image["setting"] = series[k].Outcome() == SeriesOutcome::kOne
                           ? LearnedSettingJson(*fresh.first, block)
                           : Json(nullptr);
    image["new_settings"] = fresh.count;
    image["new_offsets"] = fresh.offsets;
    image["described"] = fresh.described;
    list.push_back(std::move(image));
  }
  return out;
}

Json LearnedSettingJson(const LearnedSetting& s, const SetupBlockPlace& block) {
  Json values = Json::array(), bytes = Json::array();
  for (std::size_t k = 0; k < s.bytes.size(); ++k) {
    const std::string hex = HexBytes(s.bytes[k]);
    if (s.kind == LearnedKind::kNumber && k < s.numbers.size())
      values.push_back(s.numbers[k]);
    else if (s.kind == LearnedKind::kText && k < s.texts.size())
      values.push_back(DecodeText(s.texts[k]));
    else
      values.push_back(hex);
    bytes.push_back(hex);
  }
  return {{"kind", s.kind == LearnedKind::kNumber ? "number"
                   : s.kind == LearnedKind::kText ? "text"
                                                  : "raw"},
          {"block_offset", s.offset},
          {"image_offset", std::uint64_t{block.offset} + s.offset},
          {"size", s.size},
          {"run", {{"block_offset", s.runOffset}, {"size", s.runSize}}},
          {"values", std::move(values)},
          {"bytes", std::move(bytes)},
          {"name", OrNull(s.shownName)},
          {"overlaps", OrNull(s.shownOverlaps)},
          {"header", s.header ? Json(HeaderPartName(*s.header)) : Json(nullptr)}};
}

}  // namespace zarn::tool
