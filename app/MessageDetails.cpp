// SPDX-License-Identifier: MIT
#include "app/MessageDetails.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "settings/Changes.h"

namespace zarn {
namespace {

// More offsets than this say nothing more to a reader.
constexpr std::size_t kOffsetsShown = 8;

}  // namespace

void FitDetails(QMessageBox& box, const QString& details) {
  if (!details.contains(QLatin1String("<nobr>"))) return;
  for (QLabel* label : box.findChildren<QLabel*>()) {
    if (label->text() != details) continue;
    // The widest run kept on one line, laid out as the label lays it out.
    qreal widest = 0;
    static const QRegularExpression kUnbroken(QStringLiteral("<nobr>.*?</nobr>"));
    for (auto match = kUnbroken.globalMatch(details); match.hasNext();) {
      QTextDocument doc;
      doc.setDocumentMargin(0);
      doc.setDefaultFont(label->font());
      doc.setHtml(match.next().captured());
      widest = std::max(widest, doc.idealWidth());
    }
    const QScreen* screen = box.screen();
    // Room for the icon and the box's margins beside the text.
    const int room = screen ? screen->availableGeometry().width() - 160 : widest;
    label->setMinimumWidth(std::min(static_cast<int>(std::ceil(widest)) + 2, room));
  }
}

QString HexOffset(std::uint32_t offset) { return QStringLiteral("0x%1").arg(offset, 0, 16); }

QString UnsupportedDetails(const std::vector<std::uint32_t>& tagged) {
  if (tagged.empty())
    return QCoreApplication::translate(
        "MessageDetails",
        "No setup block: the tag \"$S$e$t$u$p$*\" is at no 16-byte boundary of the first 4 MiB.");
  QStringList shown;
  for (std::size_t i = 0; i < tagged.size() && i < kOffsetsShown; ++i)
    shown << HexOffset(tagged[i]);
  QString where = shown.join(QStringLiteral(", "));
  if (tagged.size() > kOffsetsShown)
    where += QCoreApplication::translate("MessageDetails", " and %1 more")
                 .arg(tagged.size() - kOffsetsShown);
  return QCoreApplication::translate(
             "MessageDetails",
             "The setup block tag is at %1, but no tagged block has a checksum that holds (or a "
             "length inside the image): the file is damaged or of another kind.")
      .arg(where);
}

namespace {

// A path in rich text that a message never breaks inside: it wraps only between paths.
QString UnbrokenPath(const QString& path) {
  return QStringLiteral("<nobr>%1</nobr>").arg(QDir::toNativeSeparators(path).toHtmlEscaped());
}
QString UnbrokenPath(const std::string& path) {
  return UnbrokenPath(QFile::decodeName(path.c_str()));
}

}  // namespace

QString MissingSettingsDetails(std::uint32_t blockId, const SettingsLookup& lookup,
                               const FileStatus& readStatus, const QString& ownFolder) {
  const QString id = QStringLiteral("%1").arg(blockId, 8, 16, QLatin1Char('0'));
  const QString name = QString::fromStdString(SettingsFileName(blockId));
  QString text =
      QCoreApplication::translate("MessageDetails", "<p>The setup block's id is %1.").arg(id);
  if (lookup.found) {
    // Something of the name is there but is no file that can be read: the folders after it
    // were not looked in, so that it is not passed over for another file unseen.
    text += QCoreApplication::translate("MessageDetails",
                                        " Its settings file cannot be read (%1):</p><p>%2</p>")
                .arg(QString::fromStdString(readStatus.Message()).toHtmlEscaped(),
                     UnbrokenPath(lookup.Path()));
  } else {
    QStringList paths;
    for (const std::string& path : lookup.lookedFor) paths << UnbrokenPath(path);
    text += QCoreApplication::translate("MessageDetails",
                                        " No settings file %1 was found; looked for:</p><p>%2</p>")
                .arg(name, paths.join(QStringLiteral("<br>")));
  }
  // The command and the path on lines of their own: a line may still break after a hyphen
  // inside <nobr>, which only keeps spaces from breaking.
  text += QCoreApplication::translate(
      "MessageDetails",
      "<p>To edit images of this block, write a description of its settings and compile it "
      "into your own folder:<br><nobr><tt>zarn-settings compile DESC.toml --install</tt></nobr>");
  if (!ownFolder.isEmpty())
    text += QCoreApplication::translate("MessageDetails", "<br>or put <tt>%1</tt> into<br>%2")
                .arg(name, UnbrokenPath(ownFolder));
  return text + QCoreApplication::translate("MessageDetails", ". Then load the image again.</p>");
}

QString CorruptSettingsDetails(const QString& path, const std::optional<SettingsProblem>& problem) {
  const QString file = QDir::toNativeSeparators(path);
  if (!problem) return file;
  return QCoreApplication::translate("MessageDetails", "%1: %2, at offset %3.")
      .arg(file, QString::fromStdString(problem->message), HexOffset(problem->offset));
}

QString SaveFailureDetails(const FileStatus& status) {
  return QCoreApplication::translate("TForm1", "The file was left as it was: %1.")
      .arg(QString::fromStdString(status.Message()));
}

QStringList ChangeLines(const std::optional<ImageChanges>& changes) {
  QStringList lines;
  if (!changes) return lines;
  for (const SettingChange& c : changes->changes) lines << QString::fromStdString(ChangeLine(c));
  if (!changes->Empty() && (changes->otherInBlock > 0 || changes->otherOutside > 0))
    lines << QString::fromStdString(OtherBytesLine(*changes));
  return lines;
}

}  // namespace zarn
