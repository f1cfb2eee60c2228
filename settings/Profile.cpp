// Settings profiles: written as TOML, read back with toml++, applied by name with the rules the
// window's controls follow.
// SPDX-License-Identifier: MIT
#include "settings/Profile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "image/Fields.h"
#include "image/Hex.h"
#include "settings/EditDistance.h"
#include "settings/SettingSearch.h"
#include "settings/SettingValue.h"
#include "settings/Text1252.h"
#include "settings/TomlShape.h"

namespace zarn {
namespace {

// Values longer than this are cut in a report, so that a huge value cannot flood it.
constexpr std::size_t kShownValueBytes = 200;
// Past this many unknown names a report suggests no more: each suggestion compares the name
// with every setting of the image.
constexpr std::size_t kMaxSuggested = 20;
// A report names at most this many of the settings that one ambiguous name fits, and counts
// the rest.
constexpr std::size_t kMaxCandidates = 20;

// Hashing for maps keyed by std::string that are searched with a std::string_view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using ByText = std::unordered_map<std::string, std::vector<std::size_t>, TextHash, std::equal_to<>>;

// The names of an image's settings, for finding a profile's names in it. The exact names are
// indexed at once; the looser ways of finding a name (by label, folded) only when a name is
// not found exactly, as a profile of the image's own settings never needs them. Every lookup
// costs about the length of the name, however many settings share it or how many " / " it
// holds; of the settings it fits, it keeps the first kMaxCandidates.
class NameIndex {
 public:
  explicit NameIndex(const PagePlan& plan) : plan_(plan), names_(plan.controls.size()) {
    shownPages_.reserve(plan.pages.size());
    for (const PlannedPage& p : plan.pages) shownPages_.push_back(ShownCaption(p.caption));
    for (std::size_t i = 0; i < plan.controls.size(); ++i) {
      const PlannedControl& c = plan.controls[i];
      if (c.kind == ControlKind::kLabel) continue;
      AppendSettingName(names_[i], plan, i, shownPages_[c.page]);
      settings_.push_back(i);
    }
    // The keys point into names_, which no longer changes.
    exact_.reserve(settings_.size());
    std::vector<std::size_t> shared;
    for (std::size_t i : settings_) {
      auto [it, fresh] = exact_.try_emplace(names_[i], i);
      if (fresh) continue;
      std::vector<std::size_t>& all = sharing_[it->first];
      if (all.empty()) {
        all.push_back(it->second);
        shared.push_back(it->second);
      }
      all.push_back(i);
      shared.push_back(i);
    }
    std::sort(shared.begin(), shared.end());
    shared_ = std::move(shared);
  }

  // The name a setting is known by: "Page / Label", or "Page / #0x1F4" when another setting
  // shares that name.
  std::string UniqueName(std::size_t control) const {
    if (!std::binary_search(shared_.begin(), shared_.end(), control)) return names_[control];
    const PlannedControl& c = plan_.controls[control];
    return shownPages_[c.page] + std::string(kNameSeparator) + RecordNamePart(c.record);
  }

  // Every setting's name, for suggestions.
  std::vector<std::string> AllNames() const {
    std::vector<std::string> all;
    all.reserve(settings_.size());
    for (std::size_t i : settings_) all.push_back(UniqueName(i));
    return all;
  }
  const std::vector<std::size_t>& Settings() const { return settings_; }

  struct Resolved {
    std::vector<std::size_t> hits;  // the first kMaxCandidates of them, in record order
    std::size_t count = 0;          // all of them
    bool moved = false;
  };
  // The exact name (or "Page / #0x1F4"); else the same label on another page; else the same
  // name as the find box compares names. More than one hit is for the caller to report, never
  // to choose from.
  Resolved Resolve(std::string_view name) {
    if (auto it = exact_.find(name); it != exact_.end()) {
      auto all = sharing_.find(name);
      if (all == sharing_.end()) return {{it->second}, 1};
      return Capped(all->second);
    }
    if (auto byRecord = ByRecord(name)) return {{*byRecord}, 1};
    if (!loose_) IndexLoosely();
    // Each " / " may end the page: the rest is a label. No setting of that label is on that
    // page (its name would be this one, found exactly above), so every one of them is on
    // another. Only a rest as long as some label is looked up, which keeps the cost linear in
    // the name: each length of label is hashed at one split at most.
    Resolved moved;
    moved.moved = true;
    for (std::size_t at = name.find(kNameSeparator); at != std::string_view::npos;
         at = name.find(kNameSeparator, at + 1)) {
      const std::string_view label = name.substr(at + kNameSeparator.size());
      if (!std::binary_search(labelLengths_.begin(), labelLengths_.end(), label.size())) continue;
      auto it = byLabel_.find(label);
      if (it == byLabel_.end()) continue;
      moved.count += it->second.size();
      // The first hits of each label, merged: the labels are apart, so no setting comes twice.
      const std::size_t kept = moved.hits.size();
      moved.hits.insert(moved.hits.end(), it->second.begin(),
                        it->second.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(it->second.size(), kMaxCandidates)));
      std::inplace_merge(moved.hits.begin(), moved.hits.begin() + static_cast<std::ptrdiff_t>(kept),
                         moved.hits.end());
      if (moved.hits.size() > kMaxCandidates) moved.hits.resize(kMaxCandidates);
    }
    if (moved.count) return moved;
    if (auto it = folded_.find(FoldForSearch(name)); it != folded_.end()) return Capped(it->second);
    return {};
  }

 private:
  static Resolved Capped(const std::vector<std::size_t>& all) {
    Resolved r;
    r.count = all.size();
    r.hits.assign(all.begin(),
                  all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), kMaxCandidates)));
    return r;
  }

  // "Page / #0x1F4": the setting of that record, when it sits on that page.
  std::optional<std::size_t> ByRecord(std::string_view name) const {
    const std::size_t at = name.rfind(kNameSeparator);
    if (at == std::string_view::npos) return std::nullopt;
    const auto record = RecordOfNamePart(name.substr(at + kNameSeparator.size()));
    if (!record) return std::nullopt;
    const auto control = plan_.ControlAt(*record);
    if (!control || plan_.controls[*control].kind == ControlKind::kLabel ||
        shownPages_[plan_.controls[*control].page] != name.substr(0, at))
      return std::nullopt;
    return control;
  }

  void IndexLoosely() {
    loose_ = true;
    for (std::size_t i : settings_) {
      const PlannedControl& c = plan_.controls[i];
      folded_[FoldForSearch(names_[i])].push_back(i);
      if (c.label && !plan_.controls[*c.label].caption.empty()) {
        std::string label = names_[i].substr(shownPages_[c.page].size() + kNameSeparator.size());
        labelLengths_.push_back(label.size());
        byLabel_[std::move(label)].push_back(i);
      }
    }
    std::sort(labelLengths_.begin(), labelLengths_.end());
    labelLengths_.erase(std::unique(labelLengths_.begin(), labelLengths_.end()),
                        labelLengths_.end());
  }

  const PagePlan& plan_;
  std::vector<std::string> names_;  // SettingName of every setting, empty for labels
  std::vector<std::string> shownPages_;
  std::vector<std::size_t> settings_;
  std::unordered_map<std::string_view, std::size_t> exact_;  // the first setting of a name
  // The settings of each name that more than one has, and all of them in order.
  std::unordered_map<std::string_view, std::vector<std::size_t>> sharing_;
  std::vector<std::size_t> shared_;
  bool loose_ = false;
  ByText folded_, byLabel_;
  std::vector<std::size_t> labelLengths_;  // of byLabel_'s keys, sorted
};

// A value as a report shows it: quoted, and cut when it is long.
std::string ShownQuoted(std::string_view utf8) {
  if (utf8.size() <= kShownValueBytes) return TomlQuoted(utf8);
  std::size_t cut = kShownValueBytes;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return TomlQuoted(utf8.substr(0, cut)) + "... (" + std::to_string(utf8.size()) + " bytes)";
}

std::string QuotedList(const std::vector<std::string>& names, std::string_view joint) {
  std::string out;
  for (std::size_t k = 0; k < names.size(); ++k)
    out += (k ? std::string(joint) : std::string()) + ShownQuoted(names[k]);
  return out;
}

std::string Trimmed(std::string_view s) {
  return std::string(s.substr(0, s.find_last_not_of(' ') + 1));
}

}  // namespace

namespace {

// The characters TOML allows neither in a comment nor as they are in a string: the controls
// U+0000 .. U+001F and U+007F.
bool IsTomlControl(char ch) {
  const auto c = static_cast<std::uint8_t>(ch);
  return c < 0x20 || c == 0x7F;
}

// Appends TomlQuoted(utf8). A TOML basic string takes the escapes of a JSON string, and the
// controls TOML refuses (C0 and DEL) are among those the JSON form escapes.
void AppendTomlQuoted(std::string& out, std::string_view utf8) {
  // A TOML text is UTF-8 throughout: bytes that are not (a file name's, say) are made so.
  std::string valid;
  if (!IsValidUtf8(utf8)) {
    valid = ValidUtf8(utf8);
    utf8 = valid;
  }
  out.push_back('"');
  AppendEscaped(out, utf8, Escape::kJson);
  out.push_back('"');
}

}  // namespace

std::string TomlQuoted(std::string_view utf8) {
  std::string out;
  AppendTomlQuoted(out, utf8);
  return out;
}

ProfileParse ParseProfile(std::string_view text) {
  ProfileParse out;
  auto fail = [&](std::string error, const toml::source_region& at) {
    out.error = std::move(error);
    out.line = at.begin.line;
    out.column = at.begin.column;
    return out;
  };
  // [profile] holds at most four keys; the rest are settings.
  if (auto shape = FindTomlShapeProblem(text, kMaxTomlNesting, kMaxProfileSettings + 4)) {
    out.line = shape->line;
    out.column = shape->column;
    out.error = shape->kind == TomlShapeProblem::Kind::kTooDeep
                    ? TooDeepText()
                    : "the profile holds more than " + std::to_string(kMaxProfileSettings) +
                          " settings, more than any board has";
    return out;
  }
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    return fail(TomlErrorText(e.description(), text, e.source().begin.line), e.source());
  } catch (const std::exception& e) {
    out.error = e.what();
    return out;
  }
  Profile profile;
  const toml::table* settings = nullptr;
  for (auto&& [key, node] : root) {
    if (key.str() == "settings") {
      settings = node.as_table();
      if (!settings)
        return fail("[settings] must be a table of \"Page / Label\" = \"value\"", node.source());
    } else if (key.str() == "profile") {
      const toml::table* header = node.as_table();
      if (!header) return fail("[profile] must be a table", node.source());
      for (auto&& [hk, hv] : *header) {
        if (hk.str() == "block_id") {
          // Only a whole number is asked for its value: toml++ would turn a float into an
          // integer by a cast that overflows for a large one.
          const auto* number = hv.as_integer();
          const std::optional<std::int64_t> id =
              number ? std::optional<std::int64_t>(number->get()) : std::nullopt;
          if (!id || *id < 0 || *id > 0xFFFFFFFF)
            return fail("block_id must be a number from 0 to 0xFFFFFFFF", hv.source());
          profile.blockId = static_cast<std::uint32_t>(*id);
          continue;
        }
        std::string* field = hk.str() == "title"     ? &profile.title
                             : hk.str() == "source"  ? &profile.source
                             : hk.str() == "version" ? &profile.version
                                                     : nullptr;
        if (!field)
          return fail("unknown key \"" + std::string(hk.str()) +
                          "\" in [profile] (block_id, title, source and version are known)",
                      hk.source());
        if (!hv.is_string()) return fail(std::string(hk.str()) + " must be a text", hv.source());
        *field = *hv.value<std::string>();
      }
    } else {
      return fail("unknown table or key \"" + std::string(key.str()) +
                      "\" (a profile holds [profile] and [settings])",
                  key.source());
    }
  }
  if (!settings) {
    out.error = "no [settings] table: a profile names its settings there";
    return out;
  }
  struct Placed {
    toml::source_position at;
    ProfileEntry entry;
  };
  std::vector<Placed> placed;
  placed.reserve(settings->size());
  for (auto&& [key, node] : *settings) {
    if (!node.is_string())
      return fail("the value of " + ShownQuoted(key.str()) +
                      " must be a text in quotes (a list's choice as shown, or a text)",
                  node.source());
    placed.push_back(
        {key.source().begin,
         {std::string(key.str()), *node.value<std::string>(), key.source().begin.line}});
  }
  // A TOML table keeps its keys sorted; the settings are applied in the order they are written.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  profile.entries.reserve(placed.size());
  for (Placed& p : placed) profile.entries.push_back(std::move(p.entry));
  out.profile = std::move(profile);
  return out;
}

std::string WriteProfile(const Profile& profile,
                         const std::vector<std::vector<std::string>>& choices) {
  // A version read from a profile may hold a line break or another control character, which
  // would end the comment and let the rest be read as keys: such a version is quoted.
  const bool plainVersion =
      std::none_of(profile.version.begin(), profile.version.end(), IsTomlControl) &&
      IsValidUtf8(profile.version);
  std::string out = "# Settings profile of " + TomlQuoted(profile.title) +
                    ", written by Zarn Setup " +
                    (plainVersion ? profile.version : TomlQuoted(profile.version)) +
                    ".\n"
                    "# Change a value between its quotes: a list takes one of the choices named\n"
                    "# above it, a text field any text that fits. A setting left out is not\n"
                    "# changed; a line starting with # is a comment.\n\n[profile]\n";
  if (profile.blockId) out += "block_id = " + Hex(*profile.blockId, 8) + "\n";
  out += "title = " + TomlQuoted(profile.title) + "\nsource = " + TomlQuoted(profile.source) +
         "\nversion = " + TomlQuoted(profile.version) + "\n\n[settings]\n";
  out.reserve(out.size() + 64 * profile.entries.size());
  for (std::size_t i = 0; i < profile.entries.size(); ++i) {
    const ProfileEntry& e = profile.entries[i];
    if (i < choices.size() && !choices[i].empty()) {
      out += "# choices:";
      for (std::size_t k = 0; k < choices[i].size(); ++k) {
        out += k ? " | " : " ";
        AppendTomlQuoted(out, choices[i][k]);
      }
      out += "\n";
    }
    AppendTomlQuoted(out, e.name);
    out += " = ";
    AppendTomlQuoted(out, e.value);
    out += "\n";
  }
  return out;
}

ExportedProfile ExportProfile(const PagePlan& plan, const SettingsFile& settings,
                              const ImageBuffer& image, std::string_view source,
                              std::string_view version) {
  ExportedProfile out;
  Profile& p = out.profile;
  p.blockId = image.BlockId();
  p.title = DecodeText(settings.SettingsTitle());
  p.source = source;
  p.version = version;
  const NameIndex names(plan);
  p.entries.reserve(names.Settings().size());
  out.choices.reserve(names.Settings().size());
  out.controls.reserve(names.Settings().size());
  for (std::size_t i : names.Settings()) {
    const PlannedControl& c = plan.controls[i];
    p.entries.push_back({names.UniqueName(i), ShownValue(c), 0});
    out.controls.push_back(i);
    std::vector<std::string>& shown = out.choices.emplace_back();
    if (c.kind == ControlKind::kFixedList || c.kind == ControlKind::kNameList) {
      shown.reserve(c.items.size());
      for (std::string_view item : c.items) shown.push_back(DecodeText(item));
    }
  }
  return out;
}

std::string_view OutcomeText(ProfileOutcome outcome) {
  switch (outcome) {
    case ProfileOutcome::kSet:
      return "set";
    case ProfileOutcome::kAlreadySo:
      return "already so";
    case ProfileOutcome::kMoved:
      return "moved";
    case ProfileOutcome::kNotInImage:
      return "not in this image";
    case ProfileOutcome::kAmbiguous:
      return "ambiguous";
    case ProfileOutcome::kNotOffered:
      return "value not offered";
    case ProfileOutcome::kConflict:
      return "conflict";
    case ProfileOutcome::kDoesNotFit:
      break;
  }
  return "does not fit";
}

bool ProfileReport::AllApplied() const {
  return !refused && std::all_of(results.begin(), results.end(),
                                 [](const ProfileResult& r) { return Applied(r.outcome); });
}

std::size_t ProfileReport::Count(ProfileOutcome outcome) const {
  return static_cast<std::size_t>(
      std::count_if(results.begin(), results.end(),
                    [&](const ProfileResult& r) { return r.outcome == outcome; }));
}

ProfileTargets FindProfileSettings(const ImageBuffer& image, const PagePlan& plan,
                                   const Profile& profile,
                                   const std::vector<std::uint8_t>& leaveOut) {
  ProfileTargets found;
  ProfileReport& report = found.report;
  if (profile.blockId && *profile.blockId != image.BlockId()) {
    char note[160];
    std::snprintf(note, sizeof note,
                  "the profile was taken from setup block 0x%08X, this image holds 0x%08X: "
                  "its settings are applied by name",
                  *profile.blockId, image.BlockId());
    report.note = note;
  }
  NameIndex names(plan);
  std::vector<std::string> allNames;
  std::size_t suggested = 0;
  std::vector<std::optional<std::size_t>> target(profile.entries.size());
  std::unordered_map<std::size_t, std::size_t> claimedBy;  // control -> entry
  report.results.reserve(profile.entries.size());
  for (std::size_t k = 0; k < profile.entries.size(); ++k) {
    const ProfileEntry& e = profile.entries[k];
    ProfileResult& r = report.results.emplace_back();
    r.name = e.name;
    r.value = e.value;
    r.line = e.line;
    if (k < leaveOut.size() && leaveOut[k]) continue;
    const NameIndex::Resolved found = names.Resolve(e.name);
    if (found.hits.empty()) {
      r.outcome = ProfileOutcome::kNotInImage;
      if (suggested++ < kMaxSuggested) {
        if (allNames.empty()) allNames = names.AllNames();
        r.names = ClosestNames(e.name, allNames);
      }
      continue;
    }
    if (found.count > 1) {
      r.outcome = ProfileOutcome::kAmbiguous;
      for (std::size_t i : found.hits) r.names.push_back(names.UniqueName(i));
      r.moreNames = found.count - found.hits.size();
      continue;
    }
    const std::size_t control = found.hits[0];
    const std::string name = names.UniqueName(control);
    if (name != e.name) r.foundAs = name;
    if (auto [it, fresh] = claimedBy.emplace(control, k); !fresh) {
      r.outcome = ProfileOutcome::kAmbiguous;
      r.names = {name};
      r.why =
          "the profile's " + ShownQuoted(profile.entries[it->second].name) + " is that setting too";
      report.results[it->second].outcome = ProfileOutcome::kAmbiguous;
      report.results[it->second].names = {name};
      report.results[it->second].why =
          "the profile's " + ShownQuoted(e.name) + " is that setting too";
      target[it->second].reset();
      continue;
    }
    r.outcome = found.moved ? ProfileOutcome::kMoved : ProfileOutcome::kSet;
    r.control = control;
    target[k] = control;
  }
  // Texts first: a name list then offers the names the profile gives.
  for (const bool texts : {true, false})
    for (std::size_t k = 0; k < target.size(); ++k)
      if (target[k] && (plan.controls[*target[k]].kind == ControlKind::kText) == texts)
        found.order.push_back(k);
  return found;
}

void ApplyProfileSetting(const ImageBuffer& image, const SettingsFile& settings,
                         const PagePlan& plan, std::size_t control, SettingWriter& writer,
                         ProfileResult& result) {
  const ShownValueResult set =
      SetShownValue(image, settings, plan, control, result.value, writer, /*keepWhatIsSo=*/true);
  using Kind = ShownValueResult::Kind;
  switch (set.kind) {
    case Kind::kWritten:
    case Kind::kAlreadySo:
      // A setting found by a name it had before keeps that outcome, which tells the name.
      if (result.outcome != ProfileOutcome::kMoved)
        result.outcome =
            set.kind == Kind::kWritten ? ProfileOutcome::kSet : ProfileOutcome::kAlreadySo;
      break;
    case Kind::kNotOffered:
      result.outcome = ProfileOutcome::kNotOffered;
      result.names = set.choices;
      if (set.match.kind == ChoiceMatch::Kind::kSeveral)
        result.why = "it names more than one choice";
      break;
    case Kind::kRefused:
      result.outcome = ProfileOutcome::kDoesNotFit;
      result.why = set.why;
      break;
  }
}

ProfileReport ApplyProfile(const ImageBuffer& image, const SettingsFile& settings,
                           const PagePlan& plan, const Profile& profile, SettingWriter& writer,
                           const std::vector<std::uint8_t>& leaveOut) {
  ProfileTargets found = FindProfileSettings(image, plan, profile, leaveOut);
  for (std::size_t k : found.order)
    ApplyProfileSetting(image, settings, plan, *found.report.results[k].control, writer,
                        found.report.results[k]);
  return std::move(found.report);
}

std::string ReportText(const ProfileReport& report) {
  std::string out;
  if (report.note) out += "note: " + *report.note + "\n";
  for (const ProfileResult& r : report.results) {
    out += std::string(OutcomeText(r.outcome)) + ": " + ShownQuoted(r.name);
    switch (r.outcome) {
      case ProfileOutcome::kSet:
        out += " = " + ShownQuoted(r.value);
        break;
      case ProfileOutcome::kAlreadySo:
        break;
      case ProfileOutcome::kMoved:
        out += " = " + ShownQuoted(r.value);
        break;
      case ProfileOutcome::kNotInImage:
        if (!r.names.empty()) out += " (did you mean " + QuotedList(r.names, " or ") + "?)";
        break;
      case ProfileOutcome::kAmbiguous:
        out += r.why.empty() ? " fits " + QuotedList(r.names, " and ") : ": " + r.why;
        if (r.moreNames) out += " and " + std::to_string(r.moreNames) + " more";
        out += "; nothing is written for it";
        break;
      case ProfileOutcome::kNotOffered:
        out += " = " + ShownQuoted(r.value) +
               (r.names.empty() ? "; the list offers no choices"
                                : "; the choices are " + QuotedList(r.names, ", "));
        break;
      case ProfileOutcome::kDoesNotFit:
      case ProfileOutcome::kConflict:
        out += " = " + ShownQuoted(r.value) + ": " + r.why;
        break;
    }
    if (!r.foundAs.empty() && Applied(r.outcome)) out += " (here " + ShownQuoted(r.foundAs) + ")";
    out += "\n";
  }
  std::string counts;
  for (ProfileOutcome o :
       {ProfileOutcome::kSet, ProfileOutcome::kAlreadySo, ProfileOutcome::kMoved,
        ProfileOutcome::kNotInImage, ProfileOutcome::kAmbiguous, ProfileOutcome::kNotOffered,
        ProfileOutcome::kConflict, ProfileOutcome::kDoesNotFit})
    if (const std::size_t n = report.Count(o))
      counts +=
          (counts.empty() ? "" : ", ") + std::to_string(n) + " " + std::string(OutcomeText(o));
  out += "in all: " + (counts.empty() ? std::string("no settings") : counts) + "\n";
  return out;
}

std::vector<std::string> ClosestNames(std::string_view wanted,
                                      const std::vector<std::string>& names, std::size_t max) {
  constexpr std::size_t kLongest = 256;  // longer names are not worth an edit distance
  const std::string folded = Trimmed(FoldForSearch(wanted));
  if (folded.empty() || folded.size() > kLongest) return {};
  const std::size_t limit = folded.size() <= 3 ? 1 : folded.size() <= 12 ? 2 : 3;
  std::vector<std::pair<std::size_t, std::size_t>> near;  // distance, index
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string other = FoldForSearch(names[i]);
    if (other.size() > kLongest + limit) continue;
    const std::size_t d = EditDistance(folded, other, limit);
    if (d <= limit) near.push_back({d, i});
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (std::size_t k = 0; k < near.size() && out.size() < max; ++k)
    if (names[near[k].second] != wanted) out.push_back(names[near[k].second]);
  return out;
}

}  // namespace zarn
