// Turns a page plan into tab pages of labels, drop-down lists and text fields, each showing the
// current value of its setting in the setup block.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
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
class ListControl : public QComboBox {
 public:
  explicit ListControl(QWidget* parent);
  void showPopup() override;

  // Makes the items show names (single-byte texts as stored), changing only the items whose
  // name differs from what they show. Raises no change event; the selection is left to the
  // caller.
  void ShowNames(const std::vector<std::string_view>& names);

 private:
  bool popupPrepared_ = false;
  std::vector<std::string> shownNames_;  // as stored, for name lists
};

// A label that sizes itself to its caption and shows "&" as an accelerator mark: the mark is
// hidden and the next character underlined; "&&" shows one "&". No shortcut is taken.
class CaptionLabel : public QLabel {
 public:
  CaptionLabel(const QString& caption, QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// How the window connects each new control to its handler.
struct PageWiring {
  std::function<void(QComboBox*)> fixedList;
  std::function<void(QComboBox*)> nameList;
  std::function<void(QLineEdit*)> text;
};

// Text of the image or settings file, for the screen.
QString ScreenText(std::string_view bytes);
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

// Removes the old pages and builds the plan's pages and controls; the first page is current
// afterwards. Returns record offset to page or control.
ControlMap BuildPageControls(PageTabWidget& pages, const PagePlan& plan, const PageWiring& wiring);

}  // namespace zarn
