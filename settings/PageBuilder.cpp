#include "settings/PageBuilder.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "image/Fields.h"
#include "settings/Text1252.h"

namespace zarn {
namespace {

// Positions come from 32-bit numbers that may add up to anything; Qt's geometry needs some room
// above and below them. A control this far out is off its page either way.
constexpr std::int64_t kPositionLimit = 1 << 20;

// The most characters a QLineEdit holds.
constexpr std::uint32_t kMaxEditLength = 32767;

int ScreenPosition(std::int64_t value) {
  return static_cast<int>(std::clamp(value, -kPositionLimit, kPositionLimit));
}

class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kListItemHeight);
  }
};

// The drawing origin: set by origin records, moved by shift records, kept across pages. The
// arithmetic wraps like the 32-bit numbers it comes from.
struct Origin {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  QPoint Place(std::int32_t left, std::int32_t top) const {
    return QPoint(ScreenPosition(static_cast<std::int32_t>(x + static_cast<std::uint32_t>(left))),
                  ScreenPosition(static_cast<std::int32_t>(y + static_cast<std::uint32_t>(top))));
  }
};

// Some styles open a non-editable combo box as a menu that shows every item; a list shows at
// most eight and scrolls.
class ListPopupStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

QStyle* ListStyle() {
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = new ListPopupStyle();
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

}  // namespace

ListControl::ListControl(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setMaxVisibleItems(kListVisibleItems);
}

void ListControl::showPopup() {
  // The popup's view is made on first use, so lists that are never opened cost nothing here.
  if (!popupPrepared_) {
    setStyle(ListStyle());
    view()->setItemDelegate(new FixedHeightDelegate(this));
    popupPrepared_ = true;
  }
  QComboBox::showPopup();
}

void ListControl::ShowNames(const std::vector<std::string_view>& names) {
  const QSignalBlocker blocker(this);
  const std::size_t keep = std::min(names.size(), shownNames_.size());
  for (std::size_t i = 0; i < keep; ++i) {
    if (shownNames_[i] == names[i]) continue;
    shownNames_[i] = names[i];
    setItemText(static_cast<int>(i), ScreenText(names[i]));
  }
  if (names.size() < shownNames_.size()) {
    if (keep == 0) {
      clear();
    } else {
      for (int i = count() - 1; i >= static_cast<int>(keep); --i) removeItem(i);
    }
    shownNames_.resize(keep);
  } else if (names.size() > shownNames_.size()) {
    QStringList added;
    added.reserve(static_cast<qsizetype>(names.size() - keep));
    for (std::size_t i = keep; i < names.size(); ++i) {
      shownNames_.emplace_back(names[i]);
      added.push_back(ScreenText(names[i]));
    }
    insertItems(count(), added);
  }
}

CaptionLabel::CaptionLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setTextFormat(Qt::PlainText);
  // Opaque: a label drawn over another control hides it.
  setAutoFillBackground(true);
}

QSize CaptionLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  return fontMetrics().size(Qt::TextShowMnemonic, text()).grownBy(m);
}

QSize CaptionLabel::minimumSizeHint() const { return sizeHint(); }

void CaptionLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, palette(), isEnabled(),
                        text(), foregroundRole());
}

QString ScreenText(std::string_view bytes) { return QString::fromStdString(DecodeText(bytes)); }

std::optional<ItemRecord> RecordAt(const SettingsFile& settings, std::uint32_t offset) {
  const ByteView data = settings.Data();
  auto size = data.I32(offset);
  auto kind = data.U8(std::uint64_t{offset} + kRecordKind);
  if (!size || !kind || *size <= 0 || !data.Contains(offset, static_cast<std::uint32_t>(*size)))
    return std::nullopt;
  return ItemRecord{offset, static_cast<std::uint32_t>(*size), *kind};
}

std::optional<std::uint32_t> LinkedRecord(const QObject* control) {
  if (control == nullptr) return std::nullopt;
  const QVariant v = control->property(kRecordProperty);
  if (!v.isValid()) return std::nullopt;
  return v.toUInt();
}

void ShowSelection(QComboBox& list, const SettingsFile& settings, const ImageBuffer& image,
                   const ItemRecord& record) {
  const QSignalBlocker blocker(list);
  auto number = GetNumber(image, settings.Data(), settings.U32(record, kControlField));
  const bool inRange = number && *number < static_cast<std::uint32_t>(list.count());
  list.setCurrentIndex(inRange ? static_cast<int>(*number) : -1);
}

void RemovePages(QTabWidget& pages) {
  while (pages.count() > 0) {
    QWidget* page = pages.widget(0);
    pages.removeTab(0);
    delete page;
  }
}

ControlMap BuildPageControls(QTabWidget& pages, const SettingsFile& settings,
                             const ImageBuffer& image, const PageWiring& wiring) {
  // Controls are made on a hidden page control, so nothing is laid out or drawn until the
  // whole build is done.
  const bool wasVisible = pages.isVisible();
  if (wasVisible) pages.setVisible(false);
  RemovePages(pages);

  ControlMap controls;
  const ByteView data = settings.Data();
  Origin origin;
  QWidget* page = nullptr;
  int pageCounter = 0;
  int listHeight = -1;
  int textHeight = -1;

  auto link = [&controls](QWidget* control, const ItemRecord& record) {
    control->setProperty(kRecordProperty, record.offset);
    controls[record.offset] = control;
  };
  auto place = [&](QWidget* control, const ItemRecord& record) {
    control->move(
        origin.Place(settings.I32(record, kControlLeft), settings.I32(record, kControlTop)));
  };
  auto newList = [&](const ItemRecord& record) {
    auto* list = new ListControl(page);
    if (listHeight < 0) listHeight = list->sizeHint().height();
    place(list, record);
    list->resize(kListWidth, listHeight);
    return list;
  };

  for (auto record = settings.FirstItem(); record; record = settings.NextItem(*record)) {
    // A control needs a page to sit on; records before the first page record are skipped.
    const bool needsPage = record->kind == itLabel || record->kind == itFixedList ||
                           record->kind == itNameList || record->kind == itText;
    if (needsPage && page == nullptr) continue;

    switch (record->kind) {
      case itPage: {
        page = new QWidget();
        page->setObjectName(QStringLiteral("Page_%1").arg(pageCounter++));
        // Pages have the window's colour, like the opaque labels on them.
        page->setAutoFillBackground(true);
        link(page, *record);
        pages.addTab(page, ScreenText(settings.Text(*record, kPageCaption)));
        break;
      }
      case itOrigin:
        origin.x = settings.U32(*record, kOriginX);
        origin.y = settings.U32(*record, kOriginY);
        break;
      case itShift:
        origin.x += settings.U32(*record, kOriginX);
        origin.y += settings.U32(*record, kOriginY);
        break;
      case itLabel: {
        auto* label = new CaptionLabel(ScreenText(settings.Text(*record, kControlField)), page);
        place(label, *record);
        label->resize(label->sizeHint());
        link(label, *record);
        break;
      }
      case itFixedList:
      case itNameList: {
        ListControl* list = newList(*record);
        {
          const QSignalBlocker blocker(list);
          if (record->kind == itFixedList) {
            QStringList texts;
            for (std::string_view t : settings.FixedListTexts(*record))
              texts.push_back(ScreenText(t));
            list->addItems(texts);
          } else {
            list->ShowNames(NameListNames(settings, image, *record));
          }
        }
        ShowSelection(*list, settings, image, *record);
        link(list, *record);
        if (record->kind == itFixedList) {
          if (wiring.fixedList) wiring.fixedList(list);
        } else if (wiring.nameList) {
          wiring.nameList(list);
        }
        break;
      }
      case itText: {
        const std::uint32_t ref = settings.U32(*record, kControlField);
        const std::uint32_t size = FieldSize(image, data, ref);
        auto* edit = new QLineEdit(page);
        if (textHeight < 0) textHeight = edit->sizeHint().height();
        place(edit, *record);
        // A field that holds a number, has no bytes or cannot be reached shows an empty edit
        // that takes no input.
        auto text = GetText(image, data, ref);
        // A text longer than an edit can hold would be cut when stored back: it is shown but
        // not edited.
        const bool usable = text && size > 0 && text->size() <= kMaxEditLength;
        if (text && size > 0) edit->setText(ScreenText(text->substr(0, kMaxEditLength)));
        edit->resize(kTextWidth, textHeight);
        if (usable && size - 1 > 0)
          edit->setMaxLength(static_cast<int>(std::min<std::uint32_t>(size - 1, kMaxEditLength)));
        if (!usable) edit->setEnabled(false);
        link(edit, *record);
        if (wiring.text) wiring.text(edit);
        break;
      }
      default:
        break;
    }
  }
  if (pages.count() > 0) pages.setCurrentIndex(0);
  if (wasVisible) pages.setVisible(true);
  return controls;
}

}  // namespace zarn
