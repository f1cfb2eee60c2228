// The Edit menu's Undo and Redo over a document of their own, with no window: what they say and
// whether they act after each move of the document's history, whoever made it; what they ask
// of the view around an undo or a redo; and that a controller that is gone hears nothing.
// SPDX-License-Identifier: MIT
#include <QAction>
#include <QMenu>
#include <QtTest>
#include <memory>
#include <optional>

#include "Builders.h"
#include "app/EditController.h"
#include "document/Document.h"

using namespace zarn;

namespace {

constexpr std::uint32_t kBlockAt = 0x100;

const test::Bytes kBoard = test::MakeImage(0x1000, kBlockAt, 0x5eed0001, 0x200);

SettingsFile Settings() {
  test::SettingsBuilder b;
  b.Page("Main").Label(0, 0, "Mode").FixedList(0, 0, b.Field(0x20, 4), {"Off", "On", "Auto"});
  SettingsFile settings;
  settings.Load(b.Build());
  return settings;
}

ImageBuffer Board() {
  ImageBuffer image;
  image.LoadBytes(ByteView(kBoard.data(), kBoard.size()));
  image.FindSetupBlock();
  return image;
}

// A document of one list, Mode, with its image in memory.
void Open(Document& doc) {
  doc.Adopt(Board(), Settings());
  QVERIFY(doc.HasSettings());
}

// What the view was asked, in order.
struct Asked {
  QStringList calls;
  std::optional<QString> typing;
};

EditController::View ViewOf(Asked& asked) {
  EditController::View view;
  view.typing = [&asked] { return asked.typing; };
  view.storeTyping = [&asked] { asked.calls << QStringLiteral("store"); };
  view.show = [&asked](const BytePatch&) { asked.calls << QStringLiteral("show"); };
  view.moved = [&asked](bool modified) {
    asked.calls << (modified ? QStringLiteral("modified") : QStringLiteral("clean"));
  };
  view.undoneOrRedone = [&asked] { asked.calls << QStringLiteral("after"); };
  return view;
}

// The one-list document opened, and its Edit menu's controller over a menu of its own.
struct Shown {
  Document doc;
  QMenu menu;
  Asked asked;
  EditController edit{menu, Opened(doc), ViewOf(asked)};

  static Document& Opened(Document& doc) {
    Open(doc);
    return doc;
  }
};

}  // namespace

class EditControllerTest : public QObject {
  Q_OBJECT

 private slots:
  void theActionsFollowEveryMoveOfTheDocument() {
    Shown shown;
    Document& doc = shown.doc;
    QMenu& menu = shown.menu;
    Asked& asked = shown.asked;
    EditController& edit = shown.edit;
    QAction* undo = edit.UndoAction();
    QAction* redo = edit.RedoAction();
    QCOMPARE(menu.actions(), (QList<QAction*>{undo, redo}));
    const auto says = [&](const char* undoText, bool canUndo, const char* redoText, bool canRedo) {
      return undo->text() == QLatin1String(undoText) && undo->isEnabled() == canUndo &&
             redo->text() == QLatin1String(redoText) && redo->isEnabled() == canRedo;
    };
    QVERIFY(says("Undo", false, "Redo", false));

    // Steps made on the document by anyone: each is shown, then what follows the image moves.
    QVERIFY(doc.StoreChoice(1, 1, "Main / Mode"));
    QVERIFY(doc.StoreChoice(1, 2, "Mode again"));
    QVERIFY(doc.StoreChoice(1, 2, "nothing changes"));
    QCOMPARE(asked.calls, (QStringList{"show", "modified", "show", "modified"}));
    QVERIFY(says("Undo Mode again", true, "Redo", false));
    QCOMPARE(edit.Count(), 2);
    asked.calls.clear();

    // Undo and Redo store the typing first and let the view mark what changed afterwards.
    undo->trigger();
    QCOMPARE(asked.calls, (QStringList{"store", "show", "modified", "after"}));
    QVERIFY(says("Undo Main / Mode", true, "Redo Mode again", true));
    undo->trigger();
    QCOMPARE(asked.calls.at(6), QStringLiteral("clean"));  // back to the image as loaded
    QVERIFY(says("Undo", false, "Redo Main / Mode", true));
    redo->trigger();
    QVERIFY(says("Undo Main / Mode", true, "Redo Mode again", true));
    asked.calls.clear();

    // Typing not stored yet is the next thing Undo takes back; nothing is redone over it.
    asked.typing = QStringLiteral("Main / Owner");
    edit.Update();
    QVERIFY(says("Undo Main / Owner", true, "Redo", false));
    asked.typing.reset();
    edit.Update();
    QVERIFY(says("Undo Main / Mode", true, "Redo Mode again", true));
    // A step after an undo drops the steps undone.
    QVERIFY(doc.StoreChoice(1, 0, "Off"));
    QVERIFY(says("Undo Off", true, "Redo", false));
    QCOMPARE(edit.Count(), 2);
    asked.calls.clear();

    // A new image with the steps kept, then a fresh one: the actions follow, nothing is shown
    // (the view builds its pages anew).
    ImageBuffer same = Board();
    SettingsFile settings = Settings();
    QVERIFY(doc.AdoptKeepingSteps(same, settings));
    QVERIFY(says("Undo Off", true, "Redo", false));
    Open(doc);
    QVERIFY(says("Undo", false, "Redo", false));
    QCOMPARE(edit.Count(), 0);
    QVERIFY(asked.calls.isEmpty());
  }

  // A step's name is shown as written: an "&" in a page's caption or a label ("Power && fans"
  // shows "Power & fans") marks no letter of the menu's Undo or Redo.
  void aStepsNameWithAnAmpersandShowsAsWritten() {
    Shown shown;
    Document& doc = shown.doc;
    Asked& asked = shown.asked;
    EditController& edit = shown.edit;
    QAction* undo = edit.UndoAction();
    QAction* redo = edit.RedoAction();
    const auto noMark = [](const QAction* action) {
      return QKeySequence::mnemonic(action->text()).isEmpty();
    };
    std::uint32_t choice = 1;
    for (const char* name : {"Power & fans / After power loss", "&Boot / Mode", "Tag &"}) {
      const QString escaped = QString::fromUtf8(name).replace(u'&', QStringLiteral("&&"));
      choice = 3 - choice;  // another than the last
      QVERIFY(doc.StoreChoice(1, choice, name));
      QCOMPARE(undo->text(), QStringLiteral("Undo ") + escaped);
      QVERIFY(noMark(undo));
      QVERIFY(doc.Undo());
      QCOMPARE(redo->text(), QStringLiteral("Redo ") + escaped);
      QVERIFY(noMark(redo));
      QVERIFY(doc.Redo());
      // The typing not stored yet is named the same way.
      asked.typing = QString::fromUtf8(name);
      edit.Update();
      QCOMPARE(undo->text(), QStringLiteral("Undo ") + escaped);
      QVERIFY(noMark(undo));
      asked.typing.reset();
    }
  }

  void aControllerThatIsGoneHearsNothing() {
    Document doc;
    Open(doc);
    QMenu menu;
    Asked asked;
    auto edit = std::make_unique<EditController>(menu, doc, ViewOf(asked));
    Asked other;
    EditController stays(menu, doc, ViewOf(other));
    edit.reset();
    QCOMPARE(menu.actions().size(), 2);  // the other's
    QVERIFY(doc.StoreChoice(1, 1, "Main / Mode"));
    QVERIFY(doc.Undo());
    QVERIFY(asked.calls.isEmpty());
    QCOMPARE(other.calls, (QStringList{"show", "modified", "show", "clean"}));
  }
};

QTEST_MAIN(EditControllerTest)
#include "EditControllerTest.moc"
