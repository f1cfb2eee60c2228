// The window in the desktop's language: German through the catalogue the build makes, as main
// installs it; English and C install nothing and leave every text as written. The board's own
// captions are never translated, even where they read like one of the window's texts.
// SPDX-License-Identifier: MIT
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTranslator>
#include <QtTest>

#include "ShownMenus.h"
#include "WindowFixture.h"
#include "app/Translations.h"

using namespace zarn::test;

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void catalogueForTheLocale_data();
  void catalogueForTheLocale();
  void windowInGerman();
};

void TranslationTest::catalogueForTheLocale_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<bool>("german");
  QTest::newRow("C") << "C" << false;
  QTest::newRow("English (US)") << "en_US" << false;
  QTest::newRow("English (GB)") << "en_GB" << false;
  QTest::newRow("German") << "de_DE" << true;
  QTest::newRow("Austrian German") << "de_AT" << true;
}

// Which catalogue a locale gets, and that Qt's own texts (the message boxes' buttons) come with
// the editor's.
void TranslationTest::catalogueForTheLocale() {
  QFETCH(QString, locale);
  QFETCH(bool, german);
  QTranslator own;
  QTranslator qt;
  QCOMPARE(InstallTranslators(own, qt, QLocale(locale), QStringLiteral(ZARN_TRANSLATIONS)), german);
  QCOMPARE(QCoreApplication::translate("TForm1", "Load BIOS"),
           german ? QStringLiteral("BIOS laden") : QStringLiteral("Load BIOS"));
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
           german ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
}

void TranslationTest::windowInGerman() {
  QTranslator own;
  QTranslator qt;
  QVERIFY(InstallTranslators(own, qt, QLocale(QStringLiteral("de_DE")),
                             QStringLiteral(ZARN_TRANSLATIONS)));
  WindowFixture f;
  TForm1& w = f.Window();
  QCOMPARE(ShownMenus(*w.MainMenu1), (QStringList{"Datei", "Bearbeiten", "EEProm", "Hilfe"}));
  QCOMPARE(w.LoadBIOS1->text(), QStringLiteral("BIOS laden"));
  QCOMPARE(w.SaveBIOSAs1->text(), QStringLiteral("BIOS speichern unter"));
  QCOMPARE(w.About1->text(), QStringLiteral("Über Zarn Setup"));

  // A message, with its caption.
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  QCOMPARE(f.messages.size(), 1u);
  QCOMPARE(f.messages[0].text, QStringLiteral("Keine .dat für dieses BIOS"));
  QCOMPARE(f.messages[0].caption, QStringLiteral("Einstellungsdatei"));

  // A board whose page and label are named like texts of the window's: shown as the board has
  // them.
  SettingsBuilder s;
  s.Page("Changes").Label(8, 8, "Modified").Text(8, 30, s.Field(0x100, 9));
  f.PutSettings(kBlockId, s.Build());
  w.LoadBios(f.PutImage("b.bin", BlockImage(kBlockId, {{0x100, TextBytes("text", 9)}})));
  QCOMPARE(w.PageControl->count(), 1);
  QCOMPARE(w.PageControl->tabText(0), QStringLiteral("Changes"));
  QStringList labels;
  for (QLabel* label : w.PageControl->widget(0)->findChildren<QLabel*>()) labels << label->text();
  QVERIFY2(labels.contains(QStringLiteral("Modified")), qPrintable(labels.join(u", ")));
}

QTEST_MAIN(TranslationTest)
#include "TranslationTest.moc"
