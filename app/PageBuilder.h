// Turns a page plan into tab pages of labels, drop-down lists and text fields, each showing the
// current value of its setting in the setup block.
// SPDX-License-Identifier: MIT
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/PageTabs.h"
#include "settings/PagePlan.h"

namespace zarn {

// Every page and control keeps the offset of its record in the settings data under this
// property; the window keeps the other direction in a ControlMap.
inline constexpr char kRecordProperty[] = "zarnRecord";
using ControlMap = std::map<std::uint32_t, QWidget*>;

// A drop-down list without an edit field: fixed-height items, at most eight shown when open.
// Ctrl+Page Up, Ctrl+Page Down and Ctrl+Tab are left to the page control (they switch pages), and
// an Alt+letter that no caption marks changes nothing. The mouse wheel changes the choice only
// while the list has the focus (and gives it none): turned over a list on the way, it goes on
// to the page.
class ListControl : public QComboBox {
 public:
  explicit ListControl(QWidget* parent);
  void showPopup() override;

  // Makes the items show names (single-byte texts as stored), changing only the items whose
  // name differs from what they show. Raises no change event; the selection is left to the
  // caller.
  void ShowNames(const std::vector<std::string_view>& names);

  // What assistive technology hears of the list besides its chosen item (Qt's bridge reports a
  // combo box's value as its name, so the name stays the value): its setting's name, the
  // choices, note (why it takes no edit, or nothing) and the setting's help, as its accessible
  // description. The choices follow the names the list shows.
  void Describe(const QString& settingName, const QString& note, const QString& help);

 private:
  void UpdateDescription();

  bool popupPrepared_ = false;
  std::vector<std::string> shownNames_;  // as stored, for name lists
  QString settingName_;                  // empty until described
  QString note_;
  QString help_;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

// A single-line text field. A character typed into a full field is refused and the field says
// so through onFull (a paste that does not fit is cut, and said so too); an Alt+letter that no
// caption marks types nothing.
class TextControl : public QLineEdit {
 public:
  explicit TextControl(QWidget* parent) : QLineEdit(parent) {}
  // Hears the most characters the field holds, each time typing or a paste would go past them.
  std::function<void(int maxLength)> onFull;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Whether a key pressed with Alt would type a character: such keys are accelerators, and one
// that no caption marks does nothing at all.
bool IsUnmarkedAltKey(const QKeyEvent& event);

// A label that sizes itself to its caption and shows "&" as an accelerator mark: the mark is
// hidden and the next character underlined; "&&" shows one "&". The page control takes the
// marked key (one shortcut per letter for all labels, see PageTabBar::GrabMnemonic), and the key
// gives the focus to the label's control: the one the label names, which is also the label's
// buddy, so that assistive technology reads the control as labelled by it.
class CaptionLabel : public QLabel {
 public:
  CaptionLabel(const QString& caption, QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QWidget* Control() const { return control_; }
  void SetControl(QWidget* control);

 private:
  QWidget* control_ = nullptr;  // a sibling on the same page: goes with it

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// How the window connects each new control to its handler.
struct PageWiring {
  std::function<void(QComboBox*)> fixedList;
  std::function<void(QComboBox*)> nameList;
  std::function<void(QLineEdit*)> text;
  // A text field is full: a typed character was refused or a paste cut.
  std::function<void(QLineEdit*, int maxLength)> textFull;
};

// On the current page of pages, gives the focus to the control of the next label whose caption
// marks key, after the one whose control has the focus. Returns whether some label marks it.
bool FocusMarkedControl(PageTabWidget& pages, const QKeySequence& key);

// The accessible description of a list: its setting's name and choices (apart by "; ", as an
// item may hold a comma), then note and help if any.
QString ListDescription(const QString& settingName, const QStringList& choices, const QString& note,
                        const QString& help = QString());
// A control's help line (empty for none), as its tooltip, the status bar and its accessible
// description show it.
QString HelpText(const PlannedControl& control);
// An accessible description with help after it, a space apart; either may be empty.
QString WithHelp(const QString& description, const QString& help);

// Text of the image or settings file, for the screen.
QString ShownText(std::string_view bytes);
// A stored caption of a tab or label in the form Qt draws with its accelerator: the text
// SplitCaption shows, with its one marked character, so that what is drawn is what the
// accessible name and the setting name say.
QString MarkedCaption(std::string_view stored);

// The record offset a page or control is linked with.
std::optional<std::uint32_t> LinkedRecord(const QObject* control);

// Selects item selection, or nothing. Raises no change event.
void ShowSelection(QComboBox& list, std::optional<std::uint32_t> selection);

// Where a planned control stands in Qt's coordinates: 32-bit places may lie anywhere, and
// Qt's geometry needs room around them. A control this far out is off its page either way.
QPoint ScreenPlace(const PlannedControl& control);

// Qt paints, and marks for painting, the children of one widget by walking its siblings, with
// one nested call per sibling that lies under the painted area: a page of tens of thousands of
// controls runs the stack out, and every control shown walks all the others. A page holds at
// most this many widgets of its own; more controls go into control groups of at most as many,
// nested as deep as needed (two levels take 262,144 controls, three take more than a 64 MiB
// settings file can hold).
inline constexpr std::size_t kMaxChildren = 512;

// A holder of a run of a crowded page's controls, in record order. It stands at the page's
// corner, so its controls have the places and the stacking order they would have on the page
// itself; it draws nothing, takes no focus, and its shape is the union of its controls, so that
// a click reaches whatever control lies under it, in this group or in an earlier one.
class ControlGroup : public QWidget {
 public:
  explicit ControlGroup(QWidget* parent);
  // Sizes the group and sets its shape from its children, once they are all placed.
  void FitToChildren();
};

// The page a control stands on, through any control groups; null for none.
QWidget* PageOf(QWidget* control);

// What the widgets of each page of plan are made from, one text a page: its caption and, for
// each control in order, its kind, place, caption or fixed items, length limit and whether it
// takes typing. Not the values shown nor the records: two pages of the same shape are built
// alike and differ only in what they show and link with.
std::vector<std::string> PageShapes(const PagePlan& plan);

// The pages now on the page control with their shapes (PageShapes, with whatever the caller
// adds to them) and each page's controls in the order of the plan they were built from, taken
// while that plan is still valid: for a build of a new plan to keep the widgets of the pages it
// has again, unchanged.
struct BuiltPages {
  std::vector<std::string> shapes;
  std::vector<QWidget*> pages;
  std::vector<std::vector<QWidget*>> controls;
};
BuiltPages TakeBuiltPages(const PageTabWidget& pages, const PagePlan& plan,
                          const ControlMap& controls, std::vector<std::string> shapes);

// Removes the old pages and builds the plan's pages and controls; the first page is current
// afterwards. Returns record offset to page or control.
//
// With built, a page whose shape (shapes, one per page of plan) is that of a built page keeps
// that page's widgets, linked with the new records and showing the values of the new plan; the
// built pages not kept are deleted. Pages are matched by shape in order, so a page moved keeps
// its widgets too.
ControlMap BuildPageControls(PageTabWidget& pages, const PagePlan& plan, const PageWiring& wiring,
                             BuiltPages* built = nullptr,
                             const std::vector<std::string>* shapes = nullptr);

}  // namespace zarn
