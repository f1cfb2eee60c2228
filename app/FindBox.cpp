// SPDX-License-Identifier: MIT
#include "app/FindBox.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/PageBuilder.h"

namespace zarn {

// The matches of the last query; each row's text is made when the view draws it, so a query that
// matches every setting costs no more than the rows on screen.
class FindMatchModel : public QAbstractListModel {
 public:
  explicit FindMatchModel(QObject* parent) : QAbstractListModel(parent) {}

  void Show(const SettingSearch* search, std::vector<SearchMatch> matches) {
    beginResetModel();
    search_ = search;
    matches_ = std::move(matches);
    endResetModel();
  }
  const std::vector<SearchMatch>& Matches() const { return matches_; }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(matches_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (search_ == nullptr || !index.isValid() || index.row() >= rowCount({})) return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
      return {};
    return QString::fromStdString(
        search_->MatchText(matches_[static_cast<std::size_t>(index.row())]));
  }

 private:
  const SettingSearch* search_ = nullptr;
  std::vector<SearchMatch> matches_;
};

namespace {

// A frame drawn around a chosen control for a moment. It lets every click through.
class FindMark : public QWidget {
 public:
  explicit FindMark(QWidget* page) : QWidget(page) {
    setObjectName(QStringLiteral("FindMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor colour = palette().color(QPalette::Highlight);
    painter.setPen(QPen(colour, 2));
    colour.setAlpha(40);
    painter.setBrush(colour);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
};

constexpr int kBoxWidth = 360;
constexpr int kBoxMargin = 6;

}  // namespace

FindBox::FindBox(QWidget& window, PageTabWidget& pages, Sources sources)
    : QFrame(&window), pages_(&pages), pagesObject_(&pages), sources_(std::move(sources)) {
  setObjectName(QStringLiteral("FindBox"));
  setAccessibleName(QCoreApplication::translate("FindBox", "Find a setting"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAutoFillBackground(true);

  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("FindEdit"));
  edit_->setAccessibleName(QCoreApplication::translate("FindBox", "Find a setting"));
  edit_->setPlaceholderText(QCoreApplication::translate("FindBox", "Find a setting"));
  edit_->setClearButtonEnabled(false);
  // Typing stops where the search stops reading; words past the first kMaxSearchWords
  // different ones are not looked for.
  edit_->setMaxLength(static_cast<int>(kMaxQueryLength));

  // The focus stays in the line edit: the arrows move through the list from there.
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("FindMatches"));
  list_->setAccessibleName(QCoreApplication::translate("FindBox", "Matching settings"));
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setTextElideMode(Qt::ElideMiddle);
  model_ = new FindMatchModel(this);
  list_->setModel(model_);
  list_->hide();

  none_ = new QLabel(QCoreApplication::translate("FindBox", "No setting matches"), this);
  none_->setObjectName(QStringLiteral("FindNone"));
  none_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->setSpacing(2);
  layout->addWidget(edit_);
  layout->addWidget(list_);
  layout->addWidget(none_);
  setFixedWidth(kBoxWidth);
  hide();

  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::textEdited, this, [this] { Refresh(); });
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) Choose(index.row());
  });
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The focus went to another part of the window. A window that is merely deactivated (now is
    // null) keeps its box.
    if (now != nullptr && isVisible() && now != this && !isAncestorOf(now)) Close(nullptr);
  });
  // A load hides the pages before it replaces them.
  pages_->installEventFilter(this);
  // Ctrl+F is the window's Edit > Find..., which calls Open.
}

FindBox::~FindBox() {
  // The window goes on destroying its other children after this box: nothing of it may reach
  // the box from now on.
  disconnect(focusWatch_);
  qApp->removeEventFilter(this);
  if (pages_ != nullptr) pages_->removeEventFilter(this);
  delete mark_.data();
}

void FindBox::Open() {
  if (pages_ == nullptr) return;
  const PagePlan& plan = sources_.plan();
  if (plan.pages.empty() || pages_->count() == 0 || !pages_->isVisible()) return;
  if (isVisible()) {
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
    return;
  }
  returnTo_ = QApplication::focusWidget();
  edit_->clear();
  model_->Show(nullptr, {});
  list_->hide();
  none_->hide();
  shownRows_ = 0;
  Place();
  show();
  raise();
  qApp->installEventFilter(this);
  // Taking the focus stores a text field being edited, as leaving it for any other control
  // does, and the name lists follow it. Only then are the texts read from the controls.
  edit_->setFocus(Qt::ShortcutFocusReason);

  std::vector<SearchEntry> entries = SearchEntries(plan);
  controls_.clear();
  controls_.reserve(entries.size());
  for (SearchEntry& e : entries) {
    QWidget* control = sources_.controlOf(plan.controls[e.control].record);
    controls_.emplace_back(control);
    if (auto* list = qobject_cast<QComboBox*>(control)) {
      e.values.clear();
      e.values.reserve(static_cast<std::size_t>(list->count()));
      for (int i = 0; i < list->count(); ++i) e.values.push_back(list->itemText(i).toStdString());
    } else if (auto* text = qobject_cast<QLineEdit*>(control)) {
      e.values.assign(1, text->text().toStdString());
    }
  }
  search_ = SettingSearch(std::move(entries));
}

void FindBox::Dismiss() {
  QWidget* back = returnTo_;
  if (back != nullptr && !(back->isVisible() && back->isEnabled())) back = nullptr;
  // Back as it was: a text field gets its cursor again, not its whole text selected.
  Close(back, Qt::OtherFocusReason);
}

void FindBox::Close(QWidget* focusTo, Qt::FocusReason reason) {
  if (!isVisible() || closing_) return;
  closing_ = true;
  // The focus is put in its place before the box hides: hiding the focused edit would hand the
  // focus to whatever control comes next, and leaving a text field stores it.
  if (isAncestorOf(QApplication::focusWidget())) {
    if (focusTo == nullptr || !focusTo->isVisible()) focusTo = pages_;
    if (focusTo != nullptr) focusTo->setFocus(reason);
  }
  hide();
  qApp->removeEventFilter(this);
  closing_ = false;
}

QStringList FindBox::MatchTexts() const {
  QStringList texts;
  for (int row = 0; row < model_->rowCount({}); ++row)
    texts << model_->data(model_->index(row), Qt::DisplayRole).toString();
  return texts;
}

void FindBox::Refresh() {
  const QString query = edit_->text();
  model_->Show(&search_, search_.Find(query.toStdString()));
  const int rows = model_->rowCount({});
  if (rows > 0) {
    list_->setCurrentIndex(model_->index(0));
    list_->scrollToTop();
  }
  const bool none = rows == 0 && !SearchWords(query.toStdString()).empty();
  // Most keystrokes change the matches, not the box: its size is only worked out again when the
  // rows it shows change in number.
  const int shown = std::min(rows, kShownRows);
  if (shown == shownRows_ && none == none_->isVisibleTo(this)) return;
  shownRows_ = shown;
  list_->setVisible(rows > 0);
  none_->setVisible(none);
  Place();
}

void FindBox::Place() {
  if (pages_ == nullptr) return;
  const QRect window = parentWidget()->rect();
  const QRect control = QRect(pages_->mapTo(parentWidget(), QPoint(0, 0)), pages_->size());
  QWidget* page = pages_->currentWidget();
  QRect area =
      page != nullptr ? QRect(page->mapTo(parentWidget(), QPoint(0, 0)), page->size()) : control;
  // Over the page, where the matches are; over the tabs too when rows of tabs leave the page
  // too little room for the box, and never outside the window.
  const int rowHeight = std::max(1, list_->sizeHintForRow(0));
  const int editHeight = edit_->sizeHint().height();
  const int least = 2 * kBoxMargin + editHeight + 12 + 3 * rowHeight;
  if (area.height() < least || area.width() < 120 + 2 * kBoxMargin) area = control;
  area &= window;
  if (area.height() < least || area.width() < 120 + 2 * kBoxMargin) area = window;
  const int width = std::max(std::min(kBoxWidth, area.width() - 2 * kBoxMargin), 120);
  if (list_->isVisibleTo(this)) {
    const int room = area.height() - 2 * kBoxMargin - editHeight - 12;
    const int rows =
        std::clamp(model_->rowCount({}), 1, std::max(1, std::min(kShownRows, room / rowHeight)));
    list_->setFixedHeight(rows * rowHeight + 2 * list_->frameWidth());
  }
  // One change of geometry, so the page under the box is drawn again only once.
  setFixedWidth(width);
  const int left = std::max(area.left(), area.right() + 1 - kBoxMargin - width);
  setGeometry(left, area.top() + kBoxMargin, width, sizeHint().height());
}

void FindBox::MoveCurrent(int delta) {
  const int rows = model_->rowCount({});
  if (rows == 0) return;
  const int row = std::clamp(list_->currentIndex().row() + delta, 0, rows - 1);
  list_->setCurrentIndex(model_->index(row));
  list_->scrollTo(model_->index(row));
}

void FindBox::Choose(int row) {
  const auto& matches = model_->Matches();
  if (row < 0 || static_cast<std::size_t>(row) >= matches.size()) return;
  QWidget* control = controls_.at(matches[static_cast<std::size_t>(row)].entry);
  // Built for pages that are gone: nothing to show.
  QWidget* page = PageOf(control);
  if (control == nullptr || pages_ == nullptr || pages_->indexOf(page) < 0) {
    Close(nullptr);
    return;
  }
  pages_->setCurrentWidget(page);
  // A list gets the focus without being opened; a text field gets it with its whole text
  // selected, as when it is entered with the keyboard. A text field that takes no input cannot
  // have it, and the page control takes it instead.
  Close(control->isEnabled() ? control : nullptr, Qt::ShortcutFocusReason);
  Mark(control);
}

void FindBox::ShowControl(QWidget* control) {
  QWidget* page = PageOf(control);
  if (control == nullptr || pages_ == nullptr || pages_->indexOf(page) < 0) return;
  pages_->setCurrentWidget(page);
  // From outside the box (the list of changes, say): the focus goes as Choose gives it.
  QWidget* focus = control->isEnabled() ? control : pages_.data();
  focus->window()->activateWindow();
  focus->setFocus(Qt::ShortcutFocusReason);
  Mark(control);
}

void FindBox::Mark(QWidget* control) {
  delete mark_.data();
  // On the page itself, over every control group of a crowded page.
  QWidget* page = PageOf(control);
  auto* mark = new FindMark(page);
  mark->setGeometry(
      QRect(control->mapTo(page, QPoint(0, 0)), control->size()).adjusted(-3, -3, 3, 3));
  mark->show();
  mark->raise();
  mark_ = mark;
  QTimer::singleShot(kMarkMilliseconds, mark, [mark] { mark->deleteLater(); });
}

bool FindBox::eventFilter(QObject* watched, QEvent* event) {
  // Compared as the object it was given as: while the page control is destroyed, the events it
  // still sends come from a QWidget that is no page control any more.
  if (watched == pagesObject_) {
    if (event->type() == QEvent::Hide) Close(nullptr);
    return false;
  }
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const int page = std::max(1, list_->height() / std::max(1, list_->sizeHintForRow(0)) - 1);
    switch (key->key()) {
      case Qt::Key_Escape:
        Dismiss();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Choose(list_->currentIndex().isValid() ? list_->currentIndex().row() : 0);
        return true;
      case Qt::Key_Down:
        MoveCurrent(1);
        return true;
      case Qt::Key_Up:
        MoveCurrent(-1);
        return true;
      case Qt::Key_PageDown:
        MoveCurrent(page);
        return true;
      case Qt::Key_PageUp:
        MoveCurrent(-page);
        return true;
      default:
        return false;
    }
  }
  if (event->type() == QEvent::MouseButtonPress && isVisible()) {
    // A click anywhere else in the window takes the box away, even where nothing takes the
    // focus (a page's empty area, a label).
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == window() && widget != this &&
        !isAncestorOf(widget))
      Close(nullptr);
  }
  return false;
}

}  // namespace zarn
