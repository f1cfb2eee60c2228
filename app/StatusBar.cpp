// SPDX-License-Identifier: MIT
#include "app/StatusBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>

namespace zarn {

void ElidedLabel::SetFullText(const QString& text) {
  // Every edit shows the target again; the text is measured again only when it changes (or
  // the label's width does).
  if (text == full_) return;
  full_ = text;
  setToolTip(text);
  Elide();
}

QSize ElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

QSize ElidedLabel::sizeHint() const { return QSize(0, QLabel::sizeHint().height()); }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void ElidedLabel::Elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width())); }

ImageStatus::ImageStatus(QStatusBar& bar) : bar_(bar) {
  target_ = new ElidedLabel(&bar);
  target_->setObjectName(QStringLiteral("StatusTarget"));
  modified_ = new QLabel(QCoreApplication::translate("StatusBar", "Modified"), &bar);
  modified_->setObjectName(QStringLiteral("StatusModified"));
  // The word keeps its place while it comes and goes, so the path beside it neither moves nor
  // is shortened again at every edit that makes the image differ or match the file.
  modified_->setMinimumWidth(modified_->sizeHint().width());
  modified_->clear();
  bar.addWidget(target_, 1);
  bar.addPermanentWidget(modified_);
  bar.setSizeGripEnabled(false);
  noteGone_ = QObject::connect(&bar, &QStatusBar::messageChanged, &bar, [this](const QString& m) {
    if (m.isEmpty()) bar_.setToolTip(QString());
  });
}

ImageStatus::~ImageStatus() { QObject::disconnect(noteGone_); }

void ImageStatus::ShowTarget(const QString& path, bool exists, bool modified) {
  if (path.isEmpty())
    target_->SetFullText(QString());
  else
    target_->SetFullText(exists ? QDir::toNativeSeparators(path) : NewFileText(path));
  modified_->setText(modified ? QCoreApplication::translate("StatusBar", "Modified") : QString());
}

void ImageStatus::ShowHelp(const QString& help) {
  if (help.isEmpty()) {
    if (helpShown_) bar_.clearMessage();
    helpShown_ = false;
    return;
  }
  // Until the focus leaves the control, or a note of something done takes its place.
  bar_.showMessage(help);
  bar_.setToolTip(help);
  helpShown_ = true;
}

void ImageStatus::Note(const QString& text, const QString& details) {
  helpShown_ = false;
  note_ = text;
  // The room the bar gives a message: its width but that of the word on the right, and a
  // margin on each side.
  const int room = bar_.contentsRect().width() - modified_->minimumWidth() - 16;
  const QString shown =
      bar_.isVisible() ? bar_.fontMetrics().elidedText(text, Qt::ElideRight, room) : text;
  bar_.showMessage(shown, kNoteMilliseconds);
  QString tip = shown == text ? QString() : text;
  if (!details.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n\n")) + details;
  bar_.setToolTip(tip);
}

QString NewFileText(const QString& path) {
  return QCoreApplication::translate("StatusBar", "New file: %1: Save BIOS will create it")
      .arg(QDir::toNativeSeparators(path));
}

QString SavedText(const QString& path) {
  return QCoreApplication::translate("StatusBar", "Saved to %1")
      .arg(QDir::toNativeSeparators(path));
}

QString RefusedCharacterText(char32_t c) {
  const QString shown = QString::fromUcs4(&c, 1);
  // Control characters and lone surrogates would show as nothing.
  const bool printable = QChar::isPrint(c) && !QChar::isSurrogate(c);
  return QCoreApplication::translate(
             "StatusBar",
             "%1U+%2 cannot be stored: a text field holds only Windows-1252 characters")
      .arg(printable ? QStringLiteral("\u201C%1\u201D ").arg(shown) : QString(),
           QStringLiteral("%1").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0')).toUpper());
}

QString FullFieldText(const QString& settingName, int maxLength) {
  return QCoreApplication::translate("StatusBar", "%1 holds at most %2")
      .arg(settingName.isEmpty() ? QCoreApplication::translate("StatusBar", "This field")
                                 : settingName,
           maxLength == 1
               ? QCoreApplication::translate("StatusBar", "1 character")
               : QCoreApplication::translate("StatusBar", "%1 characters").arg(maxLength));
}

QString WrongValuesText(int count) {
  return count == 1
             ? QCoreApplication::translate(
                   "StatusBar", "1 setting holds a value with no choice or a text without its NUL")
             : QCoreApplication::translate(
                   "StatusBar", "%1 settings hold a value with no choice or a text without its NUL")
                   .arg(count);
}

QString WrongValuesDetails(const QStringList& lines) {
  QStringList shown = lines.mid(0, kMaxListedWrong);
  if (lines.size() > kMaxListedWrong)
    shown << QCoreApplication::translate("StatusBar",
                                         "and %1 more (zarn-settings check lists them all)")
                 .arg(lines.size() - kMaxListedWrong);
  return QCoreApplication::translate("StatusBar", "Already so in the image:\n") +
         shown.join(QLatin1Char('\n'));
}

}  // namespace zarn
