// The command line and the window agree: zarn-settings show lists every control the window
// shows on every page of the demo, with the same values, and an image made by zarn-settings set
// loads in the window showing what was set.
//
// By default the built program folder, demo and tool are used. Pointed at an installed program
// (ZARN_PROGRAM_DIR: the folder holding the editor and its Settings folder; ZARN_DEMO: the
// installed demo image; ZARN_SETTINGS_TOOL: the installed zarn-settings) the same checks test
// an installation: one that lost its Settings folder or its demo fails.
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "Builders.h"
#include "app/ChangesPanel.h"
#include "app/FindBox.h"
#include "app/Unit1.h"
#include "settings/PagePlan.h"

using namespace zarn;

namespace {

QString Setting(const char* name, const char* builtIn) {
  const QByteArray value = qgetenv(name);
  return value.isEmpty() ? QString::fromUtf8(builtIn) : QString::fromLocal8Bit(value);
}
// As the program finds its own folder: the real path (on Windows with its drive).
QString ProgramFolder() {
  return QFileInfo(Setting("ZARN_PROGRAM_DIR", ZARN_BUILD_DIR)).canonicalFilePath();
}
QString DemoImage() { return Setting("ZARN_DEMO", ZARN_DEMO_IMAGE); }
QString Tool() { return Setting("ZARN_SETTINGS_TOOL", ZARN_TOOL); }

struct Run {
  int status = -1;
  QByteArray out, err;
};

// The tool as it is run from a shell: its own Settings folder, no --settings.
Run RunTool(const QStringList& args) {
  QProcess p;
  p.start(Tool(), args);
  Run r;
  if (!p.waitForFinished(60000)) return r;
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

// A caption as the tab or label shows it: "&" marks the next letter, "&&" shows one "&".
QString WithoutMarks(const QString& caption) {
  QString shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
        shown += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    shown += caption[i];
  }
  return shown;
}

// A main window of the program folder whose recent files go to a scratch folder.
std::unique_ptr<TForm1> NewWindow() {
  static QTemporaryDir config;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
  return std::make_unique<TForm1>(ProgramFolder());
}

// The main window of the program folder, with the image loaded through its "Load BIOS" dialog.
// Every message it would show is kept.
struct LoadedWindow {
  explicit LoadedWindow(const QString& image) : form(NewWindow()) {
    form->DialogSeam().runDialog = [image](QFileDialog&, QString& file) {
      file = image;
      return true;
    };
    form->DialogSeam().showMessage = [this](const QString& text, const QString&, QMessageBox::Icon,
                                            const QString&) { messages << text; };
    form->show();
    form->LoadBIOS1Click();
  }
  std::unique_ptr<TForm1> form;
  QStringList messages;
};

}  // namespace

class CliWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void showListsEveryControlTheWindowShows() {
    LoadedWindow loaded(DemoImage());
    QVERIFY2(loaded.messages.isEmpty(), qPrintable(loaded.messages.join(QLatin1Char('\n'))));
    TForm1& w = *loaded.form;
    QVERIFY(w.PageControl->count() >= 2);
    const PagePlan plan = PlanPages(w.Settings(), w.Image());

    // What the window shows, written the way show lists it. Labels that name the control after
    // them appear as that control's name; the others stand on their own line.
    std::vector<bool> naming(plan.controls.size(), false);
    for (const PlannedControl& c : plan.controls)
      if (c.label) naming[*c.label] = true;
    QStringList expected;
    for (int page = 0; page < w.PageControl->count(); ++page) {
      const QWidget* tab = w.PageControl->widget(page);
      const QString caption = WithoutMarks(w.PageControl->tabText(page));
      if (page > 0) expected << QString();
      expected << QLatin1Char('[') + caption + QLatin1Char(']');
      int onPage = 0;
      for (std::size_t i = 0; i < plan.controls.size(); ++i) {
        const PlannedControl& c = plan.controls[i];
        if (c.page != static_cast<std::size_t>(page)) continue;
        QWidget* widget = w.ControlOf(c.record);
        QVERIFY2(widget && widget->parentWidget() == tab && widget->isVisibleTo(tab),
                 qPrintable(QString::number(c.record)));
        ++onPage;
        // The name: the page's tab and the label shown just before the control.
        QString label = QStringLiteral("#0x") + QString::number(c.record, 16).toUpper();
        if (c.label) {
          auto* shown = qobject_cast<QLabel*>(w.ControlOf(plan.controls[*c.label].record));
          QVERIFY(shown);
          if (!WithoutMarks(shown->text()).isEmpty()) label = WithoutMarks(shown->text());
        }
        const QString name = caption + QStringLiteral(" / ") + label;
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
          QVERIFY(list->currentIndex() >= 0);
          expected << name + QStringLiteral(": ") + list->currentText();
          QStringList items;
          for (int k = 0; k < list->count(); ++k) items << list->itemText(k);
          expected << QStringLiteral("    choices: ") + items.join(QStringLiteral(" | "));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
          expected << name + QLatin1Char(':') +
                          (edit->text().isEmpty() ? QString() : QLatin1Char(' ') + edit->text());
        } else if (auto* text = qobject_cast<QLabel*>(widget)) {
          if (!naming[i])
            expected << QStringLiteral("%1 / #0x%2: %3")
                            .arg(caption)
                            .arg(QString::number(c.record, 16).toUpper())
                            .arg(WithoutMarks(text->text()));
        } else {
          QFAIL("a control that is neither a label, a list nor a text field");
        }
      }
      // Every control on the page is one the plan knows.
      const auto shownControls = tab->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
      int controls = 0;
      for (QWidget* child : shownControls)
        controls += qobject_cast<QLabel*>(child) || qobject_cast<QComboBox*>(child) ||
                    qobject_cast<QLineEdit*>(child);
      QCOMPARE(controls, onPage);
    }
    const Run show = RunTool({QStringLiteral("show"), DemoImage()});
    QVERIFY2(show.status == 0, show.err.constData());
    QStringList listed = QString::fromUtf8(show.out).split(QLatin1Char('\n'));
    // First the settings file it read, the one the window read, and the folders looked in
    // before it.
    QVERIFY(!listed.isEmpty());
    QCOMPARE(listed.takeFirst(), QStringLiteral("# settings file: %1 (beside the program)")
                                     .arg(QString::fromStdString(w.LastLookup().Path())));
    while (!listed.isEmpty() && listed.constFirst().startsWith(QLatin1String("# not found: ")))
      listed.removeFirst();
    // A setting's default and help come from the settings file, not from what a widget shows.
    listed.removeIf([](const QString& line) {
      return line.startsWith(QLatin1String("    default:")) ||
             line.startsWith(QLatin1String("    help: "));
    });
    QCOMPARE(listed, expected + QStringList{QString()});
  }

  void anImageMadeBySetShowsTheNewValues() {
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("set.bin"));
    const Run set =
        RunTool({QStringLiteral("set"), DemoImage(), QStringLiteral("Boot / Boot mode=Legacy"),
                 QStringLiteral("Boot / Device 4 name=Caf\u00e9 disk"),
                 QStringLiteral("Boot / Second boot device=Caf\u00e9 disk"),
                 QStringLiteral("Power & fans / Fan mode=#2"), QStringLiteral("-o"), made});
    QVERIFY2(set.status == 0, set.err.constData());

    LoadedWindow loaded(made);
    QVERIFY2(loaded.messages.isEmpty(), qPrintable(loaded.messages.join(QLatin1Char('\n'))));
    TForm1& w = *loaded.form;
    const PagePlan plan = PlanPages(w.Settings(), w.Image());
    auto widgetNamed = [&](const std::string& name) -> QWidget* {
      for (std::size_t i = 0; i < plan.controls.size(); ++i)
        if (plan.controls[i].kind != ControlKind::kLabel && SettingName(plan, i) == name)
          return w.ControlOf(plan.controls[i].record);
      return nullptr;
    };
    auto* mode = qobject_cast<QComboBox*>(widgetNamed("Boot / Boot mode"));
    auto* device = qobject_cast<QLineEdit*>(widgetNamed("Boot / Device 4 name"));
    auto* second = qobject_cast<QComboBox*>(widgetNamed("Boot / Second boot device"));
    auto* fan = qobject_cast<QComboBox*>(widgetNamed("Power & fans / Fan mode"));
    QVERIFY(mode && device && second && fan);
    QCOMPARE(mode->currentText(), QStringLiteral("Legacy"));
    QCOMPARE(device->text(), QStringLiteral("Caf\u00e9 disk"));
    QCOMPARE(second->currentIndex(), 3);
    QCOMPARE(second->currentText(), QStringLiteral("Caf\u00e9 disk"));
    QCOMPARE(fan->currentText(), QStringLiteral("Full speed"));

    // Saved again by the window without an edit, the file stays byte for byte what set wrote.
    const test::Bytes before = test::ReadFile(made.toStdString());
    w.SaveBIOS1Click();
    QVERIFY(loaded.messages.isEmpty());
    QCOMPARE(test::ReadFile(made.toStdString()), before);
  }

  // The list of changes shows what zarn-settings diff prints for the loaded file and the image
  // in memory saved elsewhere: settings by name, a name a list shows, and other bytes.
  void theListOfChangesIsWhatDiffPrints() {
    QTemporaryDir dir;
    const QString loadedPath = dir.filePath(QStringLiteral("demo.bin"));
    const QString memoryPath = dir.filePath(QStringLiteral("memory.bin"));
    QVERIFY(QFile::copy(DemoImage(), loadedPath));
    LoadedWindow loaded(loadedPath);
    TForm1& w = *loaded.form;
    w.ApplyImageEdit(QStringLiteral("Edits"), [](ImageBuffer& image) {
      const auto block = static_cast<std::uint32_t>(image.SetupBlockOffset());
      PutU32(image.Bytes().data() + (block + 0x20), 0);                  // Boot / Boot mode
      std::memcpy(image.Bytes().data() + (block + 0x70), "Caf\xE9", 5);  // Boot / Device 4 name
      image.Bytes()[block + 0xF0] ^= 0xFF;                               // in the block, no setting
      image.Bytes()[0x10] ^= 0xFF;                                       // outside it
    });
    w.ShowChanges();
    const QStringList shown = w.Changes()->Lines();
    QCOMPARE(shown.size(), 3);
    w.DialogSeam().runDialog = [memoryPath](QFileDialog&, QString& file) {
      file = memoryPath;
      return true;
    };
    w.SaveBIOSAs1Click();
    QVERIFY(w.ImageChanged());
    QCOMPARE(w.Changes()->Lines(), shown);
    const Run diff = RunTool({QStringLiteral("diff"), loadedPath, memoryPath});
    QCOMPARE(diff.status, 1);
    QCOMPARE(QString::fromUtf8(diff.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), shown);
  }

  // A name the find box offers is one a script can use: each match of a few queries, read
  // back with get, gives the value its control shows in the window.
  void namesFoundInTheWindowWorkWithGet() {
    LoadedWindow loaded(DemoImage());
    TForm1& w = *loaded.form;
    QVERIFY(w.isVisible());
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const PagePlan plan = PlanPages(w.Settings(), w.Image());
    int checked = 0;
    for (const QString& query :
         {QStringLiteral("boot mode"), QStringLiteral("fan"), QStringLiteral("device name")}) {
      const QKeyCombination find = QKeySequence(QKeySequence::Find)[0];
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, find.key(),
                      find.keyboardModifiers());
      FindBox& box = *w.Finder();
      QVERIFY2(box.isVisible(), qPrintable(query));
      box.Edit()->clear();
      QTest::keyClicks(box.Edit(), query);
      const QStringList matches = box.MatchTexts();
      QVERIFY2(!matches.isEmpty(), qPrintable(query));
      for (const QString& match : matches) {
        // A value match reads "Page / Label: value"; the name is what stands before the value.
        QString name = match;
        for (std::size_t i = 0; i < plan.controls.size(); ++i) {
          const QString known = QString::fromStdString(SettingName(plan, i));
          if (plan.controls[i].kind == ControlKind::kLabel || !match.startsWith(known)) continue;
          if (match.size() != known.size() && !match.mid(known.size()).startsWith(u": ")) continue;
          name = known;
          QWidget* control = w.ControlOf(plan.controls[i].record);
          QString shown;
          if (auto* list = qobject_cast<QComboBox*>(control)) shown = list->currentText();
          if (auto* edit = qobject_cast<QLineEdit*>(control)) shown = edit->text();
          const Run get = RunTool({QStringLiteral("get"), DemoImage(), name});
          QVERIFY2(get.status == 0, get.err.constData());
          QCOMPARE(QString::fromUtf8(get.out), shown + QLatin1Char('\n'));
          ++checked;
          break;
        }
      }
      QTest::keyClick(box.Edit(), Qt::Key_Escape);
    }
    QVERIFY(checked >= 3);
  }
};

QTEST_MAIN(CliWindowTest)
#include "CliWindowTest.moc"
