// SPDX-License-Identifier: MIT
#include "document/ProfileApply.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>

#include "document/StepWriter.h"
#include "image/Fields.h"
#include "settings/PagePlan.h"

namespace zarn {
namespace {

// A setting's result as a conflict with the profile's setting other.
ProfileResult Conflicted(ProfileResult r, const std::string& other) {
  r.outcome = ProfileOutcome::kConflict;
  r.names = {other};
  r.why = "its field overlaps that of the profile's " + TomlQuoted(other) +
          ", which it gives another value; neither is written";
  return r;
}

// The rounds of the apply below, worked out without a step. Each round writes every setting
// not left out, in order, and leaves out both settings of every conflict it meets, until a
// round meets none; each setting of a conflict is reported with the other. A round differs from
// the one before only where the settings left out were read: so a setting is written again
// only when what it reads (its field's bytes, a name list's names, who last wrote its bytes)
// differs from the round before, on a copy of the image with those bytes as the writes before
// it leave them, and what that changes is passed on to the next setting over the same bytes.
// Many settings over one field then cost a few writes each, not a whole round each.
class Rounds {
 public:
  Rounds(const Document& doc, const Profile& profile, const ProfileTargets& found)
      : doc_(doc), profile_(profile), found_(found) {
    const PagePlan& plan = doc.Plan();
    const std::size_t n = found.order.size();
    entries_.resize(n);
    // Every range a setting reads or writes, cut where any range starts or ends.
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> reads(n);
    std::vector<std::uint32_t> cuts;
    for (std::size_t i = 0; i < n; ++i) {
      const PlannedControl& c = plan.controls[Control(i)];
      auto add = [&](const std::optional<FieldPlace>& place) {
        if (!place || place->size == 0) return;
        reads[i].push_back({place->imageOffset, place->imageOffset + place->size});
        cuts.push_back(place->imageOffset);
        cuts.push_back(place->imageOffset + place->size);
      };
      add(c.place);
      if (c.place && c.place->size) entries_[i].write = {c.place->imageOffset, c.place->size};
      add(ResolveField(doc.Image(), doc.Settings().Data(), c.field));
      if (c.kind == ControlKind::kNameList)
        for (std::uint32_t ref : c.nameFields)
          add(ResolveField(doc.Image(), doc.Settings().Data(), ref));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    cuts_ = cuts;
    segments_.resize(cuts.empty() ? 0 : cuts.size() - 1);
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<std::uint32_t> segs;
      for (const auto& [from, to] : reads[i])
        for (auto k = static_cast<std::uint32_t>(std::lower_bound(cuts.begin(), cuts.end(), from) -
                                                 cuts.begin());
             cuts[k] < to; ++k)
          segs.push_back(k);
      std::sort(segs.begin(), segs.end());
      segs.erase(std::unique(segs.begin(), segs.end()), segs.end());
      Entry& e = entries_[i];
      for (std::uint32_t seg : segs) {
        Segment& s = segments_[seg];
        Touch t;
        t.seg = seg;
        t.written = e.write.second && cuts[seg] >= e.write.first &&
                    cuts[seg + 1] <= e.write.first + e.write.second;
        s.fields += t.written;
        t.at = static_cast<std::uint32_t>(s.entry.size());
        s.entry.push_back(static_cast<std::uint32_t>(i));
        s.touch.push_back(static_cast<std::uint32_t>(e.touches.size()));
        e.touches.push_back(t);
      }
    }
    for (Segment& s : segments_) {
      const auto m = static_cast<std::int64_t>(s.entry.size());
      s.prev.resize(s.entry.size());
      s.next.resize(s.entry.size());
      for (std::int64_t k = 0; k < m; ++k) {
        s.prev[k] = k - 1;
        s.next[k] = k + 1 < m ? k + 1 : -1;
      }
    }
  }

  // Marks what the rounds leave out, and the result each of them is reported with.
  void Run(std::vector<std::uint8_t>& leaveOut,
           std::unordered_map<std::size_t, ProfileResult>& conflicted) {
    // A conflict is between two settings whose fields share bytes: without any, the first
    // round is the last, and the image need not be copied.
    if (std::none_of(segments_.begin(), segments_.end(),
                     [](const Segment& seg) { return seg.fields > 1; }))
      return;
    scratch_.emplace(doc_.Image());
    for (std::size_t i = 0; i < entries_.size(); ++i) Queue(i);
    for (;;) {
      conflicts_.clear();
      while (!queue_.empty()) {
        std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
        const std::size_t i = queue_.back();
        queue_.pop_back();
        entries_[i].queued = false;
        Write(i);
      }
      if (conflicts_.empty()) return;
      std::vector<std::size_t> left;
      for (const auto& [a, b] : conflicts_)
        for (const auto& [self, other] : {std::pair(a, b), std::pair(b, a)}) {
          const std::size_t k = found_.order[self], o = found_.order[other];
          conflicted[k] = Conflicted(found_.report.results[k], profile_.entries[o].name);
          if (!leaveOut[k]) left.push_back(self);
          leaveOut[k] = 1;
        }
      for (std::size_t i : left) entries_[i].out = true;
      for (std::size_t i : left) LeaveOut(i);
    }
  }

 private:
  // What a setting's write leaves in one segment: whose bytes lie there (-1: the image's own),
  // in which of that writer's versions, and who last wrote or kept them (-1: nobody).
  struct After {
    std::int64_t source = -1;
    std::uint32_t version = 0;
    std::int64_t noter = -1;
  };
  struct Touch {
    std::uint32_t seg = 0;
    bool written = false;  // the setting's own field covers the segment
    std::uint32_t at = 0;  // its place in the segment's list
    After after;
  };
  struct Entry {
    std::pair<std::uint32_t, std::uint32_t> write{0, 0};  // its field: offset, size
    std::vector<Touch> touches;                           // by offset
    bool done = false, queued = false, out = false, noted = false, wrote = false;
    std::uint32_t version = 0;
    std::vector<std::uint8_t> bytes;  // its field after its write, without the zeros at its end
    std::uint8_t ByteAt(std::uint32_t offset) const {
      const std::uint32_t k = offset - write.first;
      return k < bytes.size() ? bytes[k] : 0;
    }
  };
  // The settings that read or write a segment's bytes, in order, those left out unlinked.
  struct Segment {
    std::vector<std::uint32_t> entry, touch;
    std::uint32_t fields = 0;  // of the settings, those whose own field covers it
    std::vector<std::int64_t> prev, next;
  };

  class Recorder : public SettingWriter {
   public:
    Recorder(Rounds& r) : r_(r) {}
    std::optional<std::string> Choose(std::size_t control, std::uint32_t index) override {
      Outcome ok = r_.doc_.CheckChoose(control);
      if (!ok) return std::move(ok.why);
      SetField(*r_.scratch_, r_.doc_.Settings().Data(), r_.doc_.Plan().controls[control].field,
               index);
      noted = wrote = true;
      return std::nullopt;
    }
    std::optional<std::string> Type(std::size_t control, std::string_view utf8) override {
      std::string stored;
      Outcome ok = r_.doc_.CheckType(control, utf8, *r_.scratch_, &stored);
      if (!ok) return std::move(ok.why);
      StoreText(*r_.scratch_, r_.doc_.Settings().Data(), r_.doc_.Plan().controls[control].field,
                stored);
      noted = wrote = true;
      return std::nullopt;
    }
    void Keep(std::size_t control) override { noted = noted || r_.doc_.Keeps(control); }
    bool noted = false, wrote = false;

   private:
    Rounds& r_;
  };

  std::size_t Control(std::size_t i) const {
    return *found_.report.results[found_.order[i]].control;
  }
  void Queue(std::size_t i) {
    if (entries_[i].queued || entries_[i].out) return;
    entries_[i].queued = true;
    queue_.push_back(i);
    std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
  }
  // The After of the setting before i in the segment of its touch t, if any is left.
  const After* Before(const Touch& t) const {
    const Segment& s = segments_[t.seg];
    const std::int64_t p = s.prev[t.at];
    if (p < 0) return nullptr;
    return &entries_[s.entry[p]].touches[s.touch[p]].after;
  }
  std::uint8_t SourceByte(const After* before, std::uint32_t offset) const {
    return before && before->source >= 0
               ? entries_[static_cast<std::size_t>(before->source)].ByteAt(offset)
               : doc_.Image().Data()[offset];
  }

  // Whether two Afters of a segment leave it the same: the same last writer, and the same
  // bytes (another setting's write of the same value is the same). A writer that has written
  // other bytes since leaves them unknown, and so not the same.
  bool SameBytes(const After& a, const After& b, std::uint32_t seg) const {
    if (a.noter != b.noter) return false;
    if (a.source == b.source && a.version == b.version) return true;
    for (const After* x : {&a, &b})
      if (x->source >= 0 && entries_[static_cast<std::size_t>(x->source)].version != x->version)
        return false;
    for (std::uint32_t k = cuts_[seg]; k < cuts_[seg + 1]; ++k)
      if (SourceByte(&a, k) != SourceByte(&b, k)) return false;
    return true;
  }

  void Write(std::size_t i) {
    Entry& e = entries_[i];
    std::uint8_t* image = scratch_->Bytes().data();
    for (const Touch& t : e.touches) {
      const After* before = Before(t);
      for (std::uint32_t b = cuts_[t.seg]; b < cuts_[t.seg + 1]; ++b)
        image[b] = SourceByte(before, b);
    }
    ProfileResult result = found_.report.results[found_.order[i]];
    Recorder recorder(*this);
    ApplyProfileSetting(*scratch_, doc_.Settings(), doc_.Plan(), Control(i), recorder, result);
    // Who wrote the bytes it changed last is the other side of a conflict, once a stretch.
    if (recorder.noted)
      for (const Touch& t : e.touches) {
        const After* before = Before(t);
        if (!t.written || !recorder.wrote || !before || before->noter < 0 ||
            static_cast<std::size_t>(before->noter) == i)
          continue;
        bool same = true;
        for (std::uint32_t b = cuts_[t.seg]; b < cuts_[t.seg + 1] && same; ++b)
          same = image[b] == SourceByte(before, b);
        const auto pair = std::pair(static_cast<std::size_t>(before->noter), i);
        if (!same && (conflicts_.empty() || conflicts_.back() != pair)) conflicts_.push_back(pair);
      }
    std::vector<std::uint8_t> bytes;
    if (recorder.wrote) {
      bytes.assign(image + e.write.first, image + e.write.first + e.write.second);
      while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    }
    if (!e.done || recorder.wrote != e.wrote || bytes != e.bytes) ++e.version;
    e.noted = recorder.noted;
    e.wrote = recorder.wrote;
    e.bytes = std::move(bytes);
    for (Touch& t : e.touches) {
      const After* before = Before(t);
      After after = before ? *before : After{};
      if (t.written && e.wrote)
        after.source = static_cast<std::int64_t>(i), after.version = e.version;
      if (t.written && e.noted) after.noter = static_cast<std::int64_t>(i);
      const bool same = e.done && SameBytes(after, t.after, t.seg);
      t.after = after;
      if (same) continue;
      const Segment& s = segments_[t.seg];
      if (s.next[t.at] >= 0) Queue(s.entry[s.next[t.at]]);
    }
    e.done = true;
  }

  // Takes i, marked out, out of every segment: the settings after it read what lies before it.
  void LeaveOut(std::size_t i) {
    for (const Touch& t : entries_[i].touches) {
      Segment& s = segments_[t.seg];
      const std::int64_t p = s.prev[t.at], q = s.next[t.at];
      if (p >= 0) s.next[p] = q;
      if (q >= 0) {
        s.prev[q] = p;
        Queue(s.entry[q]);
      }
    }
  }

  const Document& doc_;
  const Profile& profile_;
  const ProfileTargets& found_;
  // The bytes each setting reads, as the writes before it leave them.
  std::optional<ImageBuffer> scratch_;
  std::vector<std::uint32_t> cuts_;
  std::vector<Segment> segments_;
  std::vector<Entry> entries_;      // in the order written
  std::vector<std::size_t> queue_;  // a heap of the settings to write, the first on top
  std::vector<std::pair<std::size_t, std::size_t>> conflicts_;  // this round's, in order
};

}  // namespace

ProfileReport ApplyProfile(Document& doc, const Profile& profile, const std::string& name,
                           bool keep, bool* changed) {
  std::vector<std::uint8_t> leaveOut(profile.entries.size(), 0);
  std::unordered_map<std::size_t, ProfileResult> conflicted;  // entry -> its result
  {
    const ProfileTargets found = FindProfileSettings(doc.Image(), doc.Plan(), profile);
    Rounds(doc, profile, found).Run(leaveOut, conflicted);
  }
  // The last round, written. Should it meet a conflict all the same, the rounds go on here.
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
      for (std::size_t k = 0; k < report.results.size(); ++k)
        if (report.results[k].control && !leaveOut[k])
          entryOf.emplace(*report.results[k].control, k);
      for (const auto& [a, b] : step.Conflicts()) {
        const auto ia = entryOf.find(a), ib = entryOf.find(b);
        if (ia == entryOf.end() || ib == entryOf.end()) continue;
        for (const auto& [self, other] :
             {std::pair(ia->second, ib->second), std::pair(ib->second, ia->second)}) {
          conflicted[self] = Conflicted(report.results[self], profile.entries[other].name);
          progress |= !leaveOut[self];
          leaveOut[self] = 1;
        }
      }
      if (progress) {
        step.Cancel();
        continue;
      }
    }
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
