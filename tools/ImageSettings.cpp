// Settings of an image by name: listing, lookup, setting and comparing, all read from the page
// plan.
// SPDX-License-Identifier: MIT
#include "tools/ImageSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "description/Descriptions.h"
#include "document/StepWriter.h"
#include "image/Fields.h"
#include "image/Hex.h"
#include "image/SetupHeader.h"
#include "settings/Profile.h"
#include "settings/SettingValue.h"
#include "settings/Text1252.h"
#include "tools/Messages.h"

namespace zarn::tool {
namespace {

std::string Quoted(std::string_view utf8) { return "\"" + OneLine(utf8) + "\""; }

// A control's name by its record offset, which names it alone.
std::string RecordName(const PagePlan& plan, std::size_t control) {
  // The record part tells apart settings that share a page and a caption. LookupProblem prints
  // these names so that the user can paste one back.
  const PlannedControl& c = plan.controls[control];
  return ShownCaption(plan.pages[c.page].caption) + std::string(kNameSeparator) +
         RecordNamePart(c.record);
}

// Why a list took no choice for a value, in set's words.
std::string NotOffered(const ShownValueResult& r, std::string_view value) {
  auto all = [&] {
    std::string list;
    for (std::size_t i = 0; i < r.choices.size(); ++i)
      list += (i ? ", " : "") + Quoted(r.choices[i]) + " (#" + std::to_string(i) + ")";
    return list;
  };
  switch (r.match.kind) {
    case ChoiceMatch::Kind::kFound:
    case ChoiceMatch::Kind::kNotOffered:
      break;
    case ChoiceMatch::Kind::kNoChoices:
      return cli::T("the list offers no choices");
    case ChoiceMatch::Kind::kSeveral: {
      std::string which;
      for (std::size_t k = 0; k < r.match.hits.size(); ++k)
        which += (k ? " and #" : "#") + std::to_string(r.match.hits[k]);
      return Quoted(value) + " is choice " + which + "; give #index";
    }
    case ChoiceMatch::Kind::kOutOfRange:
      return Quoted(value) + " is out of range: the choices are " + all();
  }
  return Quoted(value) + " is not one of the choices " + all();
}

// set writes every value given, one already so included, and refuses a list over the header
// before it looks at the value.
class SetWriter : public StepWriter {
 public:
  SetWriter(Document::Step& step, const Document& doc) : StepWriter(step), doc_(doc) {}
  std::optional<std::string> WhyNoChoice(std::size_t control) override {
    return doc_.WhyReadOnly(control);
  }

 private:
  const Document& doc_;
};

}  // namespace

// Leaves out labels that name another control, as their text already appears in that control's
// name, and keeps free-standing ones. With label 0 naming list 1 and label 2 naming nothing, the
// result is 1, 2.
std::vector<std::size_t> ListedControls(const PagePlan& plan) {
  // One flag per control. The marking pass must finish before the filter pass, because a label may
  // be stored after the control it names.
  std::vector<std::uint8_t> naming(plan.controls.size(), 0);
  for (const PlannedControl& c : plan.controls)
    if (c.label) naming[*c.label] = 1;
  std::vector<std::size_t> listed;
  listed.reserve(plan.controls.size());
  for (std::size_t i = 0; i < plan.controls.size(); ++i)
    if (plan.controls[i].kind != ControlKind::kLabel || !naming[i]) listed.push_back(i);
  return listed;
}

std::string_view ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kFixedList:
      return KindName(itFixedList);
    case ControlKind::kNameList:
      return KindName(itNameList);
    case ControlKind::kText:
      return KindName(itText);
    case ControlKind::kLabel:
      break;
  }
  // Labels end up here, as would a value outside the enumeration, so the function returns a name
  // on each path.
  return KindName(itLabel);
}

std::string ShowText(const PagePlan& plan, const SettingsFile&, const ImageBuffer& image) {
  const std::vector<std::size_t> listed = ListedControls(plan);
  std::string out, name;
  out.reserve(64 * listed.size() + 16 * plan.pages.size());
  std::size_t next = 0;
  for (std::size_t page = 0; page < plan.pages.size(); ++page) {
    const std::string shownPage = ShownCaption(plan.pages[page].caption);
    if (page > 0) out += '\n';
    out += '[';
    AppendEscaped(out, shownPage, Escape::kLine);
    out += "]\n";
    for (; next < listed.size() && plan.controls[listed[next]].page == page; ++next) {
      const std::size_t i = listed[next];
      const PlannedControl& c = plan.controls[i];
      name.clear();
      AppendSettingName(name, plan, i, shownPage);
      AppendEscaped(out, name, Escape::kLine);
      out += ": ";
      const std::size_t valueAt = out.size();
      AppendListedValue(out, c, Escape::kLine);
      if (out.size() == valueAt) out.pop_back();  // no value: no space after the colon
      out += '\n';
      if (c.kind == ControlKind::kFixedList || c.kind == ControlKind::kNameList) {
        out += "    choices:";
        for (std::size_t k = 0; k < c.items.size(); ++k) {
          out += k ? " | " : " ";
          AppendEscaped(out, DecodeText(ListedName(c.items[k])), Escape::kLine);
        }
        if (c.items.empty()) out += " none";
        if (!c.selection) {
          auto number = c.place && c.place->IsNumber() ? image.View().U32(c.place->imageOffset)
                                                       : std::nullopt;
          out += number ? "; the field holds " + std::to_string(*number) + ", no choice"
                        : "; no number field to choose with";
        }
        out += '\n';
      }
      if (const auto shown = ListedDefault(c)) {
        out += "    default:";
        if (!shown->empty()) out += ' ';
        AppendEscaped(out, *shown, Escape::kLine);
        out += '\n';
      }
      if (!c.help.empty()) {
        out += "    help: ";
        AppendEscaped(out, DecodeText(c.help), Escape::kLine);
        out += '\n';
      }
    }
  }
  return out;
}

std::string NameSuggestions::For(std::string_view name) {
  // Counts calls, not hits: after kMaxSuggested unknown names further ones get no suggestion,
  // which bounds the cost of a long list of bad names.
  if (asked_++ >= kMaxSuggested) return {};
  // The names are gathered at the first call and kept for later ones. Labels are left out, as
  // suggesting one would lead to a name that cannot be set.
  if (names_.empty())
    for (std::size_t i : ListedControls(plan_))
      if (plan_.controls[i].kind != ControlKind::kLabel) names_.push_back(SettingName(plan_, i));
  const std::vector<std::string> close = ClosestNames(name, names_);
  std::string out;
  // Continues the caller's message, hence the leading semicolon: two hits give ; did you mean "A"
  // or "B"? and none give an empty string.
  for (std::size_t k = 0; k < close.size(); ++k)
    out += (k ? " or " : "; did you mean ") + Quoted(close[k]);
  return close.empty() ? out : out + "?";
}

std::vector<std::string> ApplySettings(Document& doc, const std::vector<std::string>& assignments) {
  std::vector<std::string> problems;
  const PagePlan& plan = doc.Plan();
  const SettingNames names(plan);
  NameSuggestions suggestions(plan);
  std::set<std::size_t> done;
  Document::Step step = doc.Begin("set");
  for (const std::string& arg : assignments) {
    const std::string label = Quoted(arg);
    const std::size_t firstEq = arg.find('=');
    if (firstEq == std::string::npos) {
      problems.push_back(label + ": not NAME=VALUE");
      continue;
    }
    // A name may hold "=" itself: the first split whose left side names something counts.
    // Only a left side as long as some name is looked up, so that an argument of many "="
    // costs its length.
    FoundSetting found;
    std::string value;
    for (std::size_t eq = firstEq; eq != std::string::npos; eq = arg.find('=', eq + 1)) {
      if (!names.MayName(eq)) continue;
      found = names.Find(std::string_view(arg).substr(0, eq));
      if (found.kind != NameLookup::kUnknown) {
        value = arg.substr(eq + 1);
        break;
      }
    }
    if (found.kind == NameLookup::kUnknown) {
      const std::string name = arg.substr(0, firstEq);
      problems.push_back(Quoted(name) + ": " + LookupProblem(plan, found) + suggestions.For(name));
      continue;
    }
    if (found.kind == NameLookup::kAmbiguous) {
      problems.push_back(label + ": " + LookupProblem(plan, found));
      continue;
    }
    const std::size_t control = *found.control;
    const PlannedControl& c = plan.controls[control];
    if (!done.insert(control).second) {
      problems.push_back(label + ": " + Quoted(SettingName(plan, control)) +
                         " is given more than once");
      continue;
    }
    if (c.kind == ControlKind::kLabel) {
      problems.push_back(label + ": a label, not a setting");
      continue;
    }
    SetWriter writer(step, doc);
    const ShownValueResult set = SetShownValue(doc.Image(), doc.Settings(), plan, control, value,
                                               writer, /*keepWhatIsSo=*/false);
    if (set.kind == ShownValueResult::Kind::kNotOffered)
      problems.push_back(label + ": " + NotOffered(set, value));
    else if (set.kind == ShownValueResult::Kind::kRefused)
      problems.push_back(label + ": " + set.why);
  }
  for (const auto& [a, b] : step.Conflicts())
    problems.push_back(
        cli::T("%1 and %2: their fields share bytes of the image and they were "
               "given different values",
               Quoted(SettingName(plan, a)), Quoted(SettingName(plan, b))));
  if (!problems.empty()) return problems;
  if (Outcome kept = step.Commit(); !kept) problems.push_back(kept.why);
  return problems;
}

// Runs the assignments on a temporary Document that takes the image over. The plan argument goes
// unused because the other overload asks the document for its plan.
std::vector<std::string> ApplySettings(ImageBuffer& image, const SettingsFile& settings,
                                       const PagePlan&,
                                       const std::vector<std::string>& assignments) {
  Document doc;
  doc.KeepNoSavedCopy();
  doc.Adopt(std::move(image), settings);
  std::vector<std::string> problems = ApplySettings(doc, assignments);
  // The image was moved into the document, so it has to be taken back whether or not there were
  // problems; otherwise the caller would be left with a moved-from buffer.
  image = doc.Release();
  // The checksum is brought up to date only after success; with problems it is left alone.
  if (problems.empty()) image.FixSetupChecksum();
  return problems;
}

std::string LookupProblem(const PagePlan& plan, const FoundSetting& found) {
  if (found.kind != NameLookup::kAmbiguous) return cli::T("no such setting");
  std::string which;
  for (std::size_t k = 0; k < found.candidates.size(); ++k) {
    const std::string name = Quoted(RecordName(plan, found.candidates[k]));
    which += k ? cli::T(" or %1", name) : name;
  }
  return cli::T("names %1 settings; say which: %2", std::to_string(found.candidates.size()), which);
}

}  // namespace zarn::tool
