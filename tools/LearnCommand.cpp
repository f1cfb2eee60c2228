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
// Offsets a message names before it counts the rest.
constexpr std::size_t kNamedOffsets = 20;

// count bytes from from, the first kShownBytes of them when cut, then "…".
std::string ShownBytes(const Bytes& bytes, std::size_t from, std::size_t count, bool cut) {
  from = std::min(from, bytes.size());
  count = std::min(count, bytes.size() - from);
  if (!cut || count <= kShownBytes) return HexBytes(std::span(bytes).subspan(from, count));
  return HexBytes(std::span(bytes).subspan(from, kShownBytes)) + " …";
}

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

// The report's first lines: the block, and what differs in each image.
std::string HeadText(const Learned& learned, const std::vector<Input>& inputs) {
  std::string out;
  const SetupBlockPlace& b = learned.block;
  char head[160];
  std::snprintf(head, sizeof head,
                ": setup block 0x%08x at image offset %s, %s bytes checksummed\n", b.blockId,
                Hex(b.offset).c_str(), Hex(b.length).c_str());
  out += Shown(inputs[0].arg) + head;
  for (std::size_t k = 0; k < learned.images.size(); ++k) {
    const tool::ImageDifference& d = learned.images[k];
    out += Shown(inputs[k + 1].arg) + ": " + std::to_string(d.blockBytes) +
           (d.blockBytes == 1 ? " byte" : " bytes") + " in " + std::to_string(d.runs) +
           (d.runs == 1 ? " run" : " runs") + " of the setup block; checksum byte " +
           (d.checksumDiffers ? Hex(d.checksumBefore, 2) + " -> " + Hex(d.checksumAfter, 2)
                              : std::string("unchanged")) +
           "; " + std::to_string(d.outside) + (d.outside == 1 ? " byte" : " bytes") +
           " outside the block\n";
  }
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

// The settings that differ and that nothing describes yet: the first whole, the others by
// their block offsets (the first kNamedOffsets of them), and how many there are.
struct FreshSettings {
  std::size_t differing = 0;  // all the settings that differ, described or not
  std::optional<LearnedSetting> first;
  std::vector<std::uint32_t> offsets;
  std::size_t count = 0;
  void Note(LearnedSetting&& s) {
    ++differing;
    if (!s.name.empty()) return;
    if (count++ < kNamedOffsets) offsets.push_back(s.offset);
    if (!first) first = std::move(s);
  }
};

// Adds the settings to the description at descPath (standard output for "-"), read as
// descText; nothing when they were refused or not written, which is told.
std::optional<tool::LearnedEdit> WriteDescription(
    const std::string& descPath, const std::string& descText,
    const std::vector<tool::LearnedAddition>& additions, std::uint32_t blockLength) {
  tool::DescriptionFileResult done;
  if (IsStandardOutput(descPath)) {
    done.edit = tool::AddLearnedSettings(descText, additions, blockLength);
  } else {
    done = tool::AddToDescriptionFile(descPath, descText, additions, blockLength);
  }
  if (!done.edit.ok()) {
    for (const tool::AdditionError& e : done.edit.errors)
      Fail(e.why.line ? descPath + ":" + std::to_string(e.why.line) : descPath, e.why.message);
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

// Adds the one new setting to the description and checks the result.
// report: where what was done is said (standard error when the description goes to standard
// output, which then holds the description alone).
int Into(const Args& args, const Learned& learned, const FreshSettings& fresh,
         const std::vector<Input>& inputs, const std::string& descPath, const std::string& descText,
         std::ostream& report) {
  if (!fresh.first) {
    Fail(descPath, fresh.differing == 0
                       ? "nothing differs in the setup block; nothing was added"
                       : "every setting that differs is described already; nothing was added");
    return kFailed;
  }
  if (fresh.count > 1) {
    std::string where;
    for (std::uint32_t offset : fresh.offsets) where += (where.empty() ? "" : ", ") + Hex(offset);
    if (fresh.count > fresh.offsets.size())
      where += T(" and %1 more", std::to_string(fresh.count - fresh.offsets.size()));
    Fail(descPath, T("%1 new settings differ (at block offsets %2); --into adds one: compare "
                     "images that differ in one setting; nothing was added",
                     std::to_string(fresh.count), where));
    return kFailed;
  }
  tool::LearnedItem item;
  item.page = *args.page;
  item.label = *args.label;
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
  report << Shown(descPath) << ":" << edit->added[0].line << ": "
         << (s.kind == LearnedKind::kNumber
                 ? T("added a list \"%1\" on page \"%2\", field \"%3\" (%4 bytes at block "
                     "offset %5)",
                     *args.label, *args.page, edit->added[0].field, std::to_string(s.size),
                     Hex(s.offset))
                 : T("added a text field \"%1\" on page \"%2\", field \"%3\" (%4 bytes at "
                     "block offset %5)",
                     *args.label, *args.page, edit->added[0].field, std::to_string(s.size),
                     Hex(s.offset)))
         << "\n";
  // What check finds in the description as it is now, against the base image.
  const tool::CompileResult compiled = tool::Compile(edit->text);
  if (!compiled.ok()) {
    for (const tool::Diagnostic& d : compiled.errors)
      Fail(descPath + ":" + std::to_string(d.line), d.message);
    return kFailed;
  }
  const ByteView base = inputs[0].View();
  const ByteView loaded = *base.Sub(0, std::min<std::size_t>(base.size(), kImageBufferSize));
  const auto findings =
      tool::Check(ByteView(compiled.bytes.data(), compiled.bytes.size()), &loaded);
  for (const tool::Finding& f : findings)
    report << Shown(descPath) << ": " << tool::FormatFinding(f) << "\n";
  if (findings.empty()) report << Shown(descPath) << ": check: no problems found\n";
  report.flush();
  return report ? kDone : kFailed;
}

}  // namespace

int LearnCommand(const Args& args) {
  const bool into = args.into.has_value();
  if (into != (args.page && args.label) ||
      (!into && (args.page || args.label || args.choices || args.at))) {
    Say(
        T("learn: --into DESC.toml goes with --page PAGE and --label LABEL (and --choices and "
          "--at only with them)"));
    return kUsageError;
  }
  if (into && args.json) {
    Say(T("learn: --json lists what differs; it does not go with --into"));
    return kUsageError;
  }
  if (into && RefuseOverwrite(*args.into, args.positional)) return kUsageError;
  // A place out of range is wrong use, told before any image is read.
  if (std::string why; args.at && !ParsePlace(*args.at, why)) {
    Say("learn: " + why);
    return kUsageError;
  }
  std::vector<Input> inputs(args.positional.size());
  for (std::size_t k = 0; k < inputs.size(); ++k)
    if (!ReadImageFile(args.positional[k], inputs[k])) return kFailed;
  const SetupBlockPlace& block = *inputs[0].block;
  for (std::size_t k = 1; k < inputs.size(); ++k) {
    const SetupBlockPlace& other = *inputs[k].block;
    if (other.blockId != block.blockId) {
      Fail(inputs[k].arg, T("holds setup block %1, %2 holds %3; learn compares images of one board",
                            Hex(other.blockId, 8), Shown(inputs[0].arg), Hex(block.blockId, 8)));
      return kFailed;
    }
    if (other.offset != block.offset) {
      Fail(inputs[k].arg, T("holds its setup block at image offset %1, %2 at %3; learn compares "
                            "images of one firmware",
                            Hex(other.offset), Shown(inputs[0].arg), Hex(block.offset)));
      return kFailed;
    }
  }

  std::vector<tool::KnownPlace> known = SettingsFilePlaces(args, inputs[0]);
  std::string descText;
  if (into) {
    Bytes desc;
    if (!ReadInput(*args.into, kMaxDescriptionFile, desc)) return kFailed;
    descText.assign(desc.begin(), desc.end());
    for (tool::KnownPlace& p : tool::DescribedPlaces(descText)) known.push_back(std::move(p));
  }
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
  FreshSettings fresh;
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
  out.flush();
  if (!out) {
    Say(toError ? T("standard error: cannot be written") : T("standard output: cannot be written"));
    return kFailed;
  }
  if (!into) return kDone;
  out << "\n";
  return Into(args, learned, fresh, inputs, *args.into, descText, out);
}

}  // namespace zarn::cli
