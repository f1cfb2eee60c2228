#include "app/MessageDetails.h"

#include <QDir>
#include <QStringList>

namespace zarn {
namespace {

// More offsets than this say nothing more to a reader.
constexpr std::size_t kOffsetsShown = 8;

}  // namespace

QString HexOffset(std::uint32_t offset) { return QStringLiteral("0x%1").arg(offset, 0, 16); }

QString UnsupportedDetails(const std::vector<std::uint32_t>& tagged) {
  if (tagged.empty())
    return QStringLiteral(
        "No setup block: the tag \"$S$e$t$u$p$*\" is at no 16-byte boundary of the first 4 MiB.");
  QStringList shown;
  for (std::size_t i = 0; i < tagged.size() && i < kOffsetsShown; ++i)
    shown << HexOffset(tagged[i]);
  QString where = shown.join(QStringLiteral(", "));
  if (tagged.size() > kOffsetsShown)
    where += QStringLiteral(" and %1 more").arg(tagged.size() - kOffsetsShown);
  return QStringLiteral(
             "The setup block tag is at %1, but no tagged block has a checksum that holds (or a "
             "length inside the image): the file is damaged or of another kind.")
      .arg(where);
}

QString MissingSettingsDetails(std::uint32_t blockId, const QString& path) {
  return QStringLiteral("The setup block's id is %1; there is no settings file %2.")
      .arg(QStringLiteral("%1").arg(blockId, 8, 16, QLatin1Char('0')),
           QDir::toNativeSeparators(path));
}

QString CorruptSettingsDetails(const QString& path, const std::optional<SettingsProblem>& problem) {
  const QString file = QDir::toNativeSeparators(path);
  if (!problem) return file;
  return QStringLiteral("%1: %2, at offset %3.")
      .arg(file, QString::fromStdString(problem->message), HexOffset(problem->offset));
}

}  // namespace zarn
