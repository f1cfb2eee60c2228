// Turns the item records of a settings file into tab pages of labels, drop-down lists and text
// fields, each showing the current value of its setting in the setup block.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/ImageBuffer.h"
#include "settings/NameLists.h"
#include "settings/SettingsFile.h"

namespace zarn {

// Every page and control keeps the offset of its record in the settings data under this
// property; the window keeps the other direction in a ControlMap.
inline constexpr char kRecordProperty[] = "zarnRecord";
using ControlMap = std::map<std::uint32_t, QWidget*>;

// Geometry of the controls, in pixels.
inline constexpr int kListWidth = 145;
inline constexpr int kListItemHeight = 16;
inline constexpr int kListVisibleItems = 8;
inline constexpr int kTextWidth = 250;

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

// The record that starts at offset in the loaded settings data.
std::optional<ItemRecord> RecordAt(const SettingsFile& settings, std::uint32_t offset);
// The record offset a page or control is linked with.
std::optional<std::uint32_t> LinkedRecord(const QObject* control);

// Selects the item that the list's selection field names; a number outside the items, or a
// field that is not a 4-byte number, selects nothing. Raises no change event.
void ShowSelection(QComboBox& list, const SettingsFile& settings, const ImageBuffer& image,
                   const ItemRecord& record);

// Destroys every page with the controls on it.
void RemovePages(QTabWidget& pages);

// Removes the old pages and builds the new ones from the item records; the first page is
// current afterwards. Records before the first page record are skipped. Returns record offset
// to page or control.
ControlMap BuildPageControls(QTabWidget& pages, const SettingsFile& settings,
                             const ImageBuffer& image, const PageWiring& wiring);

}  // namespace zarn
