// learn: what differs between images of one board, what it most likely is, and the learned
// setting added to a description.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "description/DescriptionFile.h"
#include "description/Learn.h"
#include "description/Series.h"
#include "image/FileIo.h"
#include "image/Hex.h"
#include "image/Limits.h"
#include "image/PathText.h"
#include "settings/PagePlan.h"
#include "settings/Text1252.h"
#include "tools/Commands.h"
#include "tools/Json.h"
#include "tools/Messages.h"

namespace zarn::cli {
namespace {

using tool::Learned;
using tool::LearnedKind;
using tool::LearnedSetting;

// Bytes shown of a run before "…".
constexpr std::size_t kShownBytes = 16;
// Runs listed before the rest are only counted (--all lists them all).
constexpr std::size_t kListedRuns = 1000;

// count bytes from from, the first kShownBytes of them when cut, then "…".
std::string ShownBytes(const Bytes& bytes, std::size_t from, std::size_t count, bool cut) {
  from = std::min(from, bytes.size());
  count = std::min(count, bytes.size() - from);
  if (!cut || count <= kShownBytes) return HexBytes(std::span(bytes).subspan(from, count));
  return HexBytes(std::span(bytes).subspan(from, kShownBytes)) + " …";
}

// One image named on the command line. View() points into bytes, so an Input must neither move nor
// have its bytes changed while a view of it is in use.
struct Input {
  std::string arg;
  Bytes bytes;
  std::optional<SetupBlockPlace> block;
  ByteView View() const { return ByteView(bytes.data(), bytes.size()); }
};

bool ReadImageFile(const std::string& arg, Input& in) {
  in.arg = arg;
  if (!ReadInput(arg, kMaxImageFile, in.bytes)) return false;
  // Found as a load finds it, in the first 4 MiB.
  const ByteView view = in.View();
  in.block = LocateSetupBlock(*view.Sub(0, std::min<std::size_t>(view.size(), kImageBufferSize)));
  if (!in.block) {
    Fail(arg, T("Unsupported BIOS file: no setup block with a good checksum"));
    return false;
  }
  return true;
}

std::string Stem(const std::string& arg) {
  if (arg == "-") return "standard input";
  return TextFromPath(PathFromText(arg).stem());
}

// The places the board's settings file describes, named as show names them; nothing when the
// board has none yet.
std::vector<tool::KnownPlace> SettingsFilePlaces(const Args& args, const Input& base) {
  std::vector<tool::KnownPlace> places;
  // Found as show finds it: --settings DIR, one's own folder, the system's, beside the program.
  const std::string path = FindSettingsFile(SettingsFoldersOf(args), base.block->blockId).Path();
  if (path.empty()) return places;
  FileBytes file = ReadRegularFile(path, kMaxSettingsFile);
  if (file.status.kind == FileStatus::kMissing) return places;
  SettingsFile settings;
  if (!file.status || SettingsFile::Validate(ByteView(file.bytes.data(), file.bytes.size())) ||
      settings.Load(std::move(file.bytes)) != SettingsResult::kLoaded) {
    Fail(path, T("cannot be used to name what is known (%1); every setting is shown as new",
                 file.status ? T("Corrupt .dat file") : file.status.Message()));
    return places;
  }
  auto image = std::make_unique<ImageBuffer>();
  image->LoadBytes(base.View());
  if (!image->FindSetupBlock()) return places;
  const PagePlan plan = PlanPages(settings, *image);
  for (std::size_t i = 0; i < plan.controls.size(); ++i) {
    const PlannedControl& c = plan.controls[i];
    if (c.kind == ControlKind::kLabel || !c.place) continue;
    places.push_back({c.place->imageOffset - base.block->offset, c.place->size,
                      "\"" + OneLine(SettingName(plan, i)) + "\"", SettingName(plan, i)});
  }
  return places;
}

std::string ShownText(const std::string& stored) {
  return "\"" + OneLine(DecodeText(stored)) + "\"";
}

std::string Value(const LearnedSetting& s, std::size_t image) {
  if (s.kind == LearnedKind::kNumber) return std::to_string(s.numbers[image]);
  if (s.kind == LearnedKind::kText) return ShownText(s.texts[image]);
  return ShownBytes(s.bytes[image], 0, s.size, true);
}

// The report's first line: the block.
std::string BaseLine(const SetupBlockPlace& b, const Input& base) {
  char head[160];
  std::snprintf(head, sizeof head,
                ": setup block 0x%08x at image offset %s, %s bytes checksummed\n", b.blockId,
                Hex(b.offset).c_str(), Hex(b.length).c_str());
  return Shown(base.arg) + head;
}

// What differs in one changed image.
std::string DifferenceLine(const tool::ImageDifference& d, const Input& image) {
  return Shown(image.arg) + ": " + std::to_string(d.blockBytes) +
         (d.blockBytes == 1 ? " byte" : " bytes") + " in " + std::to_string(d.runs) +
         (d.runs == 1 ? " run" : " runs") + " of the setup block; checksum byte " +
         (d.checksumDiffers ? Hex(d.checksumBefore, 2) + " -> " + Hex(d.checksumAfter, 2)
                            : std::string("unchanged")) +
         "; " + std::to_string(d.outside) + (d.outside == 1 ? " byte" : " bytes") +
         " outside the block\n";
}

// The report's first lines: the block, and what differs in each image.
std::string HeadText(const Learned& learned, const std::vector<Input>& inputs) {
  std::string out = BaseLine(learned.block, inputs[0]);
  for (std::size_t k = 0; k < learned.images.size(); ++k)
    out += DifferenceLine(learned.images[k], inputs[k + 1]);
  return out;
}

// One setting's lines of the report.
std::string SettingText(const LearnedSetting& s, const SetupBlockPlace& b,
                        const std::vector<Input>& inputs) {
  std::string out;
  out += "\n" + Hex(s.runOffset, 4) + " (image " + Hex(b.offset + s.runOffset) + "), " +
         std::to_string(s.runSize) + (s.runSize == 1 ? " byte: " : " bytes: ");
  if (s.header) {
    out += "the setup block's " + std::string(HeaderPartName(*s.header)) + "\n";
  } else {
    out += std::string(tool::LearnedKindName(s.kind));
    if (s.kind != LearnedKind::kRaw)
      out += ", " + std::to_string(s.size) + " bytes at " + Hex(s.offset);
    out += !s.name.empty()       ? ", already described: " + s.name + "\n"
           : !s.overlaps.empty() ? ", new, over part of " + s.overlaps + "\n"
                                 : ", new\n";
  }
  const std::size_t from = s.runOffset - s.offset;
  if (inputs.size() == 2) {
    out += "    " + Value(s, 0) + " -> " + Value(s, 1) + "\n";
    if (s.kind != LearnedKind::kRaw)
      out += "    bytes " + ShownBytes(s.bytes[0], from, s.runSize, true) + " -> " +
             ShownBytes(s.bytes[1], from, s.runSize, true) + "\n";
  } else {
    for (std::size_t k = 0; k < inputs.size(); ++k)
      out += "    " + Shown(inputs[k].arg) + ": " + Value(s, k) + "\n";
  }
  if (s.kind == LearnedKind::kNumber && inputs.size() > 2) {
    std::vector<std::size_t> order(inputs.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return s.numbers[x] < s.numbers[y]; });
    out += "    choices in index order:";
    for (std::size_t k = 0; k < order.size(); ++k)
      out += std::string(k ? "," : "") + " " + std::to_string(s.numbers[order[k]]) + " " +
             Shown(inputs[order[k]].arg);
    out += "\n";
  }
  return out;
}

// The JSON report up to its list of settings, which the learned settings' objects continue,
// each written as it is learned (two images that differ in every other byte make millions), and
// JsonEnd closes: the library writes every value, this only the frame around the list.
std::string HeadJson(const Learned& learned, const std::vector<Input>& inputs) {
  std::vector<std::string> names;
  for (const Input& in : inputs) names.push_back(ShownPath(Shown(in.arg)));
  std::string head = tool::JsonLine(tool::LearnJson(learned, names));
  head.erase(head.find_last_of('}'));
  return head + ",\"settings\":[\n";
}

// The n-th (from 0) setting's object in the JSON report.
std::string SettingJson(const LearnedSetting& s, std::size_t n, const SetupBlockPlace& b) {
  std::string line = tool::JsonLine(tool::LearnedSettingJson(s, b));
  line.pop_back();
  return (n ? ",\n" : "") + line;
}

// more: the settings that differ but were not listed.
std::string JsonEnd(std::size_t listed, std::size_t more) {
  return std::string(listed ? "\n" : "") + "],\"more_runs\":" + std::to_string(more) + "}\n";
}

// Gives one more item than there are bars, since an item's position is its index in the list:
// "Off||On" keeps an empty item at index 1, and an empty text gives one empty item.
std::vector<std::string> SplitChoices(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = text.find('|', from);
    out.push_back(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) return out;
    from = bar + 1;
  }
}

// The label's place that --at gives as X,Y, or why not. The control stands kControlGap to its
// right and kLabelDrop higher, and both places must be 32-bit numbers, as a description's are.
std::optional<std::pair<std::int32_t, std::int32_t>> ParsePlace(const std::string& text,
                                                                std::string& why) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) {
    why = T("--at takes X,Y (two whole numbers), not \"%1\"", text);
    return std::nullopt;
  }
  const WholeNumber x = ParseWholeNumber(std::string_view(text).substr(0, comma), INT32_MIN,
                                         std::int64_t{INT32_MAX} - tool::kControlGap);
  const WholeNumber y = ParseWholeNumber(std::string_view(text).substr(comma + 1),
                                         std::int64_t{INT32_MIN} + tool::kLabelDrop, INT32_MAX);
  for (const auto& [axis, n, part] :
       {std::tuple("X", &x, text.substr(0, comma)), std::tuple("Y", &y, text.substr(comma + 1))})
    if (!n->value) {
      why = n->why == "is not a whole number"
                ? "--at takes X,Y (two whole numbers), not \"" + text + "\""
                : std::string("--at ") + axis + " " + part + " " + n->why;
      return std::nullopt;
    }
  return std::make_pair(static_cast<std::int32_t>(*x.value), static_cast<std::int32_t>(*y.value));
}

// The new settings' block offsets as a message lists them: the first few, then how many more.
std::string OffsetsText(const tool::NewSettings& fresh) {
  std::string where;
  for (std::uint32_t offset : fresh.offsets) where += (where.empty() ? "" : ", ") + Hex(offset);
  if (fresh.count > fresh.offsets.size())
    where += T(" and %1 more", std::to_string(fresh.count - fresh.offsets.size()));
  return where;
}

// Adds the settings to the description at descPath (standard output for "-"), read as
// descText; nothing when they were refused or not written, which is told. about: for each
// setting, the image a refusal names (a series), or nothing.
std::optional<tool::LearnedEdit> WriteDescription(
    const std::string& descPath, const std::string& descText,
    const std::vector<tool::LearnedAddition>& additions, std::uint32_t blockLength,
    const std::vector<std::string>& about = {}) {
  tool::DescriptionFileResult done;
  if (IsStandardOutput(descPath)) {
    done.edit = tool::AddLearnedSettings(descText, additions, blockLength);
  } else {
    done = tool::AddToDescriptionFile(descPath, descText, additions, blockLength);
  }
  if (!done.edit.ok()) {
    for (const tool::AdditionError& e : done.edit.errors)
      Fail(e.why.line ? descPath + ":" + std::to_string(e.why.line) : descPath,
           (e.addition && *e.addition < about.size() ? about[*e.addition] + ": " : "") +
               e.why.message);
    Fail(descPath, T("nothing was added"));
    return std::nullopt;
  }
  if (IsStandardOutput(descPath)) {
    const std::string& text = done.edit.text;
    if (!WriteOutput(descPath,
                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
      return std::nullopt;
    return std::move(done.edit);
  }
  if (done.outcome == tool::DescriptionWrite::kChangedMeanwhile) {
    Fail(descPath, T("changed by another program while this command ran; nothing was written"));
    return std::nullopt;
  }
  if (!Written(descPath, done.status)) return std::nullopt;
  return std::move(done.edit);
}

// What was added, setting by setting, and what check finds in the description as it is now,
// against the base image.
int ReportAdded(const std::vector<tool::LearnedAddition>& additions, const tool::LearnedEdit& edit,
                const Input& base, const std::string& descPath, std::ostream& report) {
  for (std::size_t i = 0; i < additions.size(); ++i) {
    const LearnedSetting& s = additions[i].setting;
    const tool::LearnedItem& item = additions[i].item;
    report << Shown(descPath) << ":" << edit.added[i].line << ": "
           << (s.kind == LearnedKind::kNumber
                   ? T("added a list \"%1\" on page \"%2\", field \"%3\" (%4 bytes at block "
                       "offset %5)",
                       item.label, item.page, edit.added[i].field, std::to_string(s.size),
                       Hex(s.offset))
                   : T("added a text field \"%1\" on page \"%2\", field \"%3\" (%4 bytes at "
                       "block offset %5)",
                       item.label, item.page, edit.added[i].field, std::to_string(s.size),
                       Hex(s.offset)))
           << "\n";
  }
  const tool::CompileResult compiled = tool::Compile(edit.text);
  if (!compiled.ok()) {
    for (const tool::Diagnostic& d : compiled.errors)
      Fail(descPath + ":" + std::to_string(d.line), d.message);
    return kFailed;
  }
  const ByteView image = base.View();
  const ByteView loaded = *image.Sub(0, std::min<std::size_t>(image.size(), kImageBufferSize));
  const auto findings =
      tool::Check(ByteView(compiled.bytes.data(), compiled.bytes.size()), &loaded);
  for (const tool::Finding& f : findings)
    report << Shown(descPath) << ": " << tool::FormatFinding(f) << "\n";
  if (findings.empty()) report << Shown(descPath) << ": check: no problems found\n";
  report.flush();
  return report ? kDone : kFailed;
}

// Adds the one new setting to the description and checks the result.
// report: where what was done is said (standard error when the description goes to standard
// output, which then holds the description alone).
int Into(const Args& args, const Learned& learned, const tool::NewSettings& fresh,
         const std::vector<Input>& inputs, const std::string& descPath, const std::string& descText,
         std::ostream& report) {
  if (!fresh.first) {
    Fail(descPath, fresh.differing == 0
                       ? "nothing differs in the setup block; nothing was added"
                       : "every setting that differs is described already; nothing was added");
    return kFailed;
  }
  if (fresh.count > 1) {
    Fail(descPath, T("%1 new settings differ (at block offsets %2); --into adds one: compare "
                     "images that differ in one setting; nothing was added",
                     std::to_string(fresh.count), OffsetsText(fresh)));
    return kFailed;
  }
  tool::LearnedItem item;
  item.page = *args.page;
  item.label = *args.label;
  item.defaultFromBase = args.defaultFromBase;
  if (args.at) {
    std::string why;
    item.at = ParsePlace(*args.at, why);
    if (!item.at) {
      Say("learn: " + why);
      return kUsageError;
    }
  }
  const LearnedSetting& s = *fresh.first;
  if (args.choices) {
    item.choices = SplitChoices(*args.choices);
  } else if (s.kind == LearnedKind::kNumber) {
    // Each index as the name of the image that holds it; an index no image holds by number.
    const std::uint32_t most = *std::max_element(s.numbers.begin(), s.numbers.end());
    for (std::uint32_t i = 0; i <= most; ++i) {
      std::string name = "#" + std::to_string(i);
      for (std::size_t k = 0; k < inputs.size(); ++k)
        if (s.numbers[k] == i) {
          name = Stem(inputs[k].arg);
          break;
        }
      item.choices.push_back(name);
    }
  }
  const std::vector<tool::LearnedAddition> additions{{s, item}};
  const std::optional<tool::LearnedEdit> edit =
      WriteDescription(descPath, descText, additions, learned.block.length);
  if (!edit) return kFailed;
  return ReportAdded(additions, *edit, inputs[0], descPath, report);
}

// ---------------------------------------------------------------------------------------------
// A series: each changed image against the base alone.

// How an image that shows no one new setting is told, in the report and as the reason a
// series is not added; nothing for an image that shows one.
std::optional<std::string> SeriesVerdict(const tool::SeriesImage& image, const Input& input) {
  const tool::NewSettings& fresh = image.settings;
  switch (image.Outcome()) {
    case tool::SeriesOutcome::kOne:
      return std::nullopt;
    case tool::SeriesOutcome::kNothing:
      return T("%1: no setting differs from the base image; a series image changes one setting",
               Shown(input.arg));
    case tool::SeriesOutcome::kOnlyDescribed: {
      std::string names;
      for (const std::string& n : fresh.described)
        names += (names.empty() ? "\"" : ", \"") + OneLine(n) + "\"";
      if (fresh.differing > fresh.described.size())
        names += T(" and %1 more", std::to_string(fresh.differing - fresh.described.size()));
      return T(
          "%1: only settings described already differ (%2); a series image changes one "
          "new setting",
          Shown(input.arg), names);
    }
    case tool::SeriesOutcome::kSeveral:
      break;
  }
  return T(
      "%1: %2 new settings differ (at block offsets %3); a series image changes one "
      "setting",
      Shown(input.arg), std::to_string(fresh.count), OffsetsText(fresh));
}

// A reason a series is not added: the file it is about ("FILE" or "FILE:LINE"), and why.
using Reason = std::pair<std::string, std::string>;

// An image's file name without its folder, as a names file gives it.
std::string FileName(const std::string& arg) {
  if (arg == "-") return arg;
  return TextFromPath(PathFromText(arg).filename());
}

// The label of each changed image's setting, from --label's pattern or --names' file, and
// every reason one is missing (an image the names file has no label for, a name that is no
// image's). Nothing when the pattern or the file is wrong as a whole, which is told.
std::optional<std::vector<std::string>> SeriesLabels(const Args& args,
                                                     const std::vector<Input>& inputs,
                                                     std::vector<Reason>& reasons) {
  std::vector<std::string> labels;
  if (args.label) {
    for (std::size_t k = 1; k < inputs.size(); ++k) {
      std::string why;
      const auto label = tool::SeriesLabel(*args.label, k, Stem(inputs[k].arg), why);
      if (!label) {
        Say("learn: " + why);
        return std::nullopt;
      }
      labels.push_back(*label);
    }
    return labels;
  }
  Bytes bytes;
  if (!ReadInput(*args.names, kMaxDescriptionFile, bytes)) return std::nullopt;
  const tool::SeriesNames names = tool::ParseSeriesNames(std::string(bytes.begin(), bytes.end()));
  for (const tool::Diagnostic& d : names.errors)
    Fail(d.line ? *args.names + ":" + std::to_string(d.line) : *args.names, d.message);
  if (!names.ok()) return std::nullopt;
  std::vector<bool> used(names.names.size(), false);
  for (std::size_t k = 1; k < inputs.size(); ++k) {
    const std::string file = FileName(inputs[k].arg);
    std::string label;
    for (std::size_t n = 0; n < names.names.size(); ++n)
      if (names.names[n].file == file && label.empty()) {
        label = names.names[n].label;
        used[n] = true;
      }
    if (label.empty()) reasons.push_back({*args.names, T("gives no label for %1", OneLine(file))});
    labels.push_back(label);
  }
  for (std::size_t n = 0; n < names.names.size(); ++n)
    if (!used[n])
      reasons.push_back({*args.names + ":" + std::to_string(names.names[n].line),
                         T("\"%1\" names none of the images", OneLine(names.names[n].file))});
  return labels;
}

// The report of a series, image by image, in text: what differs in each, its settings, and
// how an image that shows no one new setting is told; series gets each image's settings.
bool SeriesText(const Args& args, const std::vector<Input>& inputs,
                const std::vector<tool::KnownPlace>& known, std::ostream& out,
                std::vector<tool::SeriesImage>& series) {
  const SetupBlockPlace& block = *inputs[0].block;
  out << BaseLine(block, inputs[0]);
  std::size_t listed = 0, more = 0;
  for (std::size_t k = 1; k < inputs.size() && out; ++k) {
    tool::SettingsLearner learner(inputs[0].View(), {inputs[k].View()}, block, known);
    tool::SeriesImage image;
    image.difference = learner.Head().images.at(0);
    out << "\n" << DifferenceLine(image.difference, inputs[k]);
    // The two images by name, as a setting's lines name them (not their bytes again).
    std::vector<Input> pair(2);
    pair[0].arg = inputs[0].arg;
    pair[1].arg = inputs[k].arg;
    while (auto s = learner.Next()) {
      if (!out) break;
      if (listed < kListedRuns || args.all) {
        out << SettingText(*s, block, pair);
        ++listed;
      } else {
        ++more;
      }
      image.settings.Note(std::move(*s));
    }
    if (const auto verdict = SeriesVerdict(image, inputs[k])) out << *verdict << "\n";
    series.push_back(std::move(image));
  }
  if (more) out << "\n" << T("… and %1 more runs; --all lists them", std::to_string(more)) << "\n";
  out.flush();
  return static_cast<bool>(out);
}

// Adds the series' settings to the description in one write, or nothing with every reason.
int SeriesInto(const Args& args, const std::vector<Input>& inputs,
               const std::vector<tool::SeriesImage>& series, const std::vector<std::string>& labels,
               std::vector<Reason> reasons, const std::string& descText, std::ostream& report) {
  const std::string& descPath = *args.into;
  std::vector<tool::LearnedAddition> additions;
  std::vector<std::string> about;
  for (std::size_t k = 0; k < series.size(); ++k) {
    if (auto verdict = SeriesVerdict(series[k], inputs[k + 1])) {
      reasons.push_back({descPath, std::move(*verdict)});
      continue;
    }
    tool::LearnedAddition a;
    a.setting = *series[k].settings.first;
    a.item.page = *args.page;
    a.item.label = labels[k];
    a.item.defaultFromBase = args.defaultFromBase;
    additions.push_back(std::move(a));
    about.push_back(Shown(inputs[k + 1].arg));
  }
  const std::uint32_t blockLength = inputs[0].block->length;
  if (!reasons.empty()) {
    for (const auto& [where, why] : reasons) Fail(where, why);
    // And what the others would meet, so that every reason is told at once.
    if (!additions.empty())
      for (const tool::AdditionError& e :
           tool::AddLearnedSettings(descText, additions, blockLength).errors)
        Fail(e.why.line ? descPath + ":" + std::to_string(e.why.line) : descPath,
             (e.addition ? about[*e.addition] + ": " : "") + e.why.message);
    Fail(descPath, T("nothing was added"));
    return kFailed;
  }
  const auto edit = WriteDescription(descPath, descText, additions, blockLength, about);
  if (!edit) return kFailed;
  return ReportAdded(additions, *edit, inputs[0], descPath, report);
}

int Series(const Args& args, const std::vector<Input>& inputs,
           const std::vector<tool::KnownPlace>& known, const std::string& descText) {
  const bool into = args.into.has_value();
  std::vector<Reason> reasons;
  std::vector<std::string> labels;
  if (into) {
    auto got = SeriesLabels(args, inputs, reasons);
    if (!got) return args.names ? kFailed : kUsageError;
    labels = std::move(*got);
  }
  std::vector<tool::SeriesImage> series;
  if (args.json) {
    std::vector<ByteView> changed;
    std::vector<std::string> names;
    for (const Input& in : inputs) names.push_back(ShownPath(Shown(in.arg)));
    for (std::size_t k = 1; k < inputs.size(); ++k) changed.push_back(inputs[k].View());
    series = tool::LearnSeries(inputs[0].View(), changed, *inputs[0].block, known);
    return PrintJson(tool::JsonText(tool::LearnSeriesJson(*inputs[0].block, series, names)))
               ? kDone
               : kFailed;
  }
  const bool toError = into && IsStandardOutput(*args.into);
  std::ostream& out = toError ? std::cerr : std::cout;
  if (!SeriesText(args, inputs, known, out, series)) {
    SayCannotWrite(out);
    return kFailed;
  }
  if (!into) return kDone;
  out << "\n";
  return SeriesInto(args, inputs, series, labels, std::move(reasons), descText, out);
}

// Whether the options go together; says why not.
bool UsedRightly(const Args& args) {
  const bool into = args.into.has_value();
  if (args.series) {
    if (args.choices || args.at) {
      Say(
          T("learn: --choices and --at go with one setting, not with --series (a series' lists "
            "get the choices #0, #1 …, each setting a row under the page's last)"));
      return false;
    }
    if (into != (args.page && (args.label.has_value() != args.names.has_value())) ||
        (!into && (args.page || args.label || args.names))) {
      Say(
          T("learn: --series --into DESC.toml goes with --page PAGE and either --label PATTERN or "
            "--names NAMES.toml"));
      return false;
    }
  } else {
    if (into != (args.page && args.label) ||
        (!into && (args.page || args.label || args.choices || args.at))) {
      Say(
          T("learn: --into DESC.toml goes with --page PAGE and --label LABEL (and --choices and "
            "--at only with them)"));
      return false;
    }
    if (args.names) {
      Say(T("learn: --names NAMES.toml goes with --series --into"));
      return false;
    }
  }
  if (args.defaultFromBase && !into) {
    Say(T("learn: --default-from-base goes with --into"));
    return false;
  }
  if (into && args.json) {
    Say(T("learn: --json lists what differs; it does not go with --into"));
    return false;
  }
  if (into && RefuseOverwrite(*args.into, args.positional)) return false;
  // A place or a pattern out of range is wrong use, told before any image is read.
  if (std::string why; args.at && !ParsePlace(*args.at, why)) {
    Say("learn: " + why);
    return false;
  }
  if (std::string why; args.series && args.label && !tool::SeriesLabel(*args.label, 1, "", why)) {
    Say("learn: " + why);
    return false;
  }
  return true;
}

// The images, each with its setup block, all of one board and firmware; says why not.
bool ReadImages(const Args& args, std::vector<Input>& inputs) {
  inputs.resize(args.positional.size());
  for (std::size_t k = 0; k < inputs.size(); ++k)
    if (!ReadImageFile(args.positional[k], inputs[k])) return false;
  const SetupBlockPlace& block = *inputs[0].block;
  for (std::size_t k = 1; k < inputs.size(); ++k) {
    const SetupBlockPlace& other = *inputs[k].block;
    if (other.blockId != block.blockId) {
      Fail(inputs[k].arg, T("holds setup block %1, %2 holds %3; learn compares images of one board",
                            Hex(other.blockId, 8), Shown(inputs[0].arg), Hex(block.blockId, 8)));
      return false;
    }
    if (other.offset != block.offset) {
      Fail(inputs[k].arg, T("holds its setup block at image offset %1, %2 at %3; learn compares "
                            "images of one firmware",
                            Hex(other.offset), Shown(inputs[0].arg), Hex(block.offset)));
      return false;
    }
  }
  return true;
}

}  // namespace

int LearnCommand(const Args& args) {
  if (!UsedRightly(args)) return kUsageError;
  std::vector<Input> inputs;
  if (!ReadImages(args, inputs)) return kFailed;
  const SetupBlockPlace& block = *inputs[0].block;
  const bool into = args.into.has_value();
  std::vector<tool::KnownPlace> known = SettingsFilePlaces(args, inputs[0]);
  std::string descText;
  if (into) {
    Bytes desc;
    if (!ReadInput(*args.into, kMaxDescriptionFile, desc)) return kFailed;
    descText.assign(desc.begin(), desc.end());
    for (tool::KnownPlace& p : tool::DescribedPlaces(descText)) known.push_back(std::move(p));
  }
  if (args.series) return Series(args, inputs, known, descText);
  std::vector<ByteView> changed;
  for (std::size_t k = 1; k < inputs.size(); ++k) changed.push_back(inputs[k].View());
  tool::SettingsLearner learner(inputs[0].View(), changed, block, known);
  const Learned& learned = learner.Head();

  // Written a setting at a time as it is learned: two images that differ in every other byte
  // make millions of runs, and a report hundreds of times the images' size. With the
  // description going to standard output (--into -), the report goes to standard error, as
  // apply's does when its image goes to standard output.
  const bool toError = into && IsStandardOutput(*args.into);
  std::ostream& out = toError ? std::cerr : std::cout;
  if (args.json)
    PrintJson(HeadJson(learned, inputs));
  else
    out << HeadText(learned, inputs);
  tool::NewSettings fresh;
  std::size_t listed = 0, more = 0;
  while (auto s = learner.Next()) {
    if (!out) break;
    if (listed < kListedRuns || args.all) {
      out << (args.json ? SettingJson(*s, listed, block) : SettingText(*s, block, inputs));
      ++listed;
    } else {
      ++more;
    }
    if (into) fresh.Note(std::move(*s));
  }
  if (args.json)
    out << JsonEnd(listed, more);
  else if (listed == 0)
    out << T("no setting differs") << "\n";
  else if (more)
    out << "\n" << T("… and %1 more runs; --all lists them", std::to_string(more)) << "\n";
  if (!Flushed(out)) return kFailed;
  if (!into) return kDone;
  out << "\n";
  return Into(args, learned, fresh, inputs, *args.into, descText, out);
}

}  // namespace zarn::cli
