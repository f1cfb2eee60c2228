/*
 * Applies a settings profile to a document inside one step, so that its values are stored together
 * or not at all. A small adapter passes the settings code's writes to the step. The step then
 * names pairs of overlapping controls, and the loop starts again without them until a round finds
 * no new ones. Only that last step is judged, then committed or cancelled. The overload for a bare
 * image lends it to a temporary document and runs the same path.
 */
#include "document/ProfileApply.h"

#include <unordered_map>

#include "settings/PagePlan.h"

namespace zarn {
namespace {

class StepWriter : public SettingWriter {
 public:
  explicit StepWriter(Document::Step& step) : step_(step) {}
  std::optional<std::string> Choose(std::size_t control, std::uint32_t index) override {
    Outcome done = step_.Choose(control, index);
    // An empty optional means success here, the reverse of Outcome, which is true on success.
    return done ? std::nullopt : std::optional<std::string>(std::move(done.why));
  }
  std::optional<std::string> Type(std::size_t control, std::string_view utf8) override {
    Outcome done = step_.Type(control, utf8);
    return done ? std::nullopt : std::optional<std::string>(std::move(done.why));
  }
  void Keep(std::size_t control) override { step_.Keep(control); }

 private:
  Document::Step& step_;
};

}  // namespace

ProfileReport ApplyProfile(Document& doc, const Profile& profile, const std::string& name,
                           bool keep, bool* changed) {
  std::vector<std::uint8_t> leaveOut(profile.entries.size(), 0);
  std::unordered_map<std::size_t, ProfileResult> conflicted;  // entry -> its result
  for (;;) {
    Document::Step step = doc.Begin(name);
    StepWriter writer(step);
    ProfileReport report =
        ApplyProfile(doc.Image(), doc.Settings(), doc.Plan(), profile, writer, leaveOut);
    bool progress = false;
    if (!step.Conflicts().empty()) {
      // Both settings of every conflict are left out, and the rest is applied again without
      // them: each round leaves out at least two, so this ends.
      std::unordered_map<std::size_t, std::size_t> entryOf;
      // Conflicts name controls, while results are indexed by profile entry, so this maps back.
      // Entries already left out are skipped, and emplace keeps the first entry if two share a
      // control.
      for (std::size_t k = 0; k < report.results.size(); ++k)
        if (report.results[k].control && !leaveOut[k]) entryOf.emplace(*report.results[k].control, k);
      for (const auto& [a, b] : step.Conflicts()) {
        const auto ia = entryOf.find(a), ib = entryOf.find(b);
        if (ia == entryOf.end() || ib == entryOf.end()) continue;
        for (const auto& [self, other] : {std::pair(ia->second, ib->second),
                                          std::pair(ib->second, ia->second)}) {
          ProfileResult r = report.results[self];
          r.outcome = ProfileOutcome::kConflict;
          r.names = {profile.entries[other].name};
          r.why = "its field overlaps that of the profile's " + TomlQuoted(profile.entries[other].name) +
                  ", which it gives another value; neither is written";
          conflicted[self] = std::move(r);
          // Must be read before the flag is set: only a newly left out entry justifies another
          // round, otherwise the loop could repeat without end.
          progress |= !leaveOut[self];
          leaveOut[self] = 1;
        }
      }
      if (progress) {
        step.Cancel();
        continue;
      }
    }
    // Each round builds a fresh report, so conflicts found in earlier rounds are put back here.
    for (auto& [k, r] : conflicted) report.results[k] = r;
    if (changed) *changed = step.Changed();
    Outcome judged = step.Judge();
    if (!judged) {
      report.refused = judged.why;
      if (changed) *changed = false;
      step.Cancel();
    } else if (keep) {
      step.Commit();
    } else {
      step.Cancel();
    }
    return report;
  }
}

ProfileReport ApplyProfile(ImageBuffer& image, const SettingsFile& settings,
                           const Profile& profile) {
  Document doc;
  // The image is moved into the document and is only valid again after Release.
  doc.KeepNoSavedCopy();
  doc.Adopt(std::move(image), settings);
  ProfileReport report = ApplyProfile(doc, profile, "Apply Settings", true);
  image = doc.Release();
  image.FixSetupChecksum();
  return report;
}

}  // namespace zarn
