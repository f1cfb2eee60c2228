// SPDX-License-Identifier: MIT
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Loads the editor's and Qt's catalogues for a locale. Only the editor's own decides the result;
// Qt's is installed if found and otherwise passed over.
QString TranslationsFolder() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
}

bool InstallTranslators(QTranslator& own, QTranslator& qt, const QLocale& locale,
                        const QString& folder) {
  // Qt's own texts: beside the program where the program carries them (Windows), else Qt's.
  if (qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
      qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qt);
  if (!own.load(locale, QStringLiteral("zarn-setup"), QStringLiteral("_"), folder)) return false;
  // Qt asks the translator installed last first, so the editor's own texts win over Qt's.
  QCoreApplication::installTranslator(&own);
  return true;
}
