// Undo and redo on the board of 2,000 controls, next to the edit itself and to the edit as it
// was made before there was a history: a list choice by a key on the list, Ctrl+Z and the redo
// key on the window, and the list of changes read afresh with 200 settings changed.
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "BoardFiles.h"
#include "app/ChangesPanel.h"
#include "app/Editing.h"
#include "app/Unit1.h"
#include "image/Fields.h"

namespace {

using namespace zarn;
using namespace zarn::bench;

// The first list of the first page, with the focus.
QComboBox* FirstList(const TForm1& form) {
  for (const PlannedControl& c : form.Plan().controls)
    if (c.kind == ControlKind::kFixedList) {
      auto* list = qobject_cast<QComboBox*>(form.ControlOf(c.record));
      list->setFocus();
      return list;
    }
  return nullptr;
}

// Down then Up, and so on: every key press is a choice.
void Choose(QWidget* list, std::int64_t round) {
  QTest::keyClick(list, round % 2 == 0 ? Qt::Key_Down : Qt::Key_Up);
}

// With the argument 1 or 2, each step also runs the event loop until what it changed is painted:
// the list's new choice and, after the history's steps, the menu and status bar it updates. That
// is the edit as a person sees it; with 0 the key's handling alone is timed. With 1 every other
// choice is the one loaded, so the image turns changed and unchanged in turn; with 2 the list
// moves between two other choices first, and the image stays changed, as while a person edits.
void Painted(benchmark::State& state) {
  if (state.range(0) >= 1) {
    QCoreApplication::processEvents();
    return;
  }
  // Posted events are still delivered, untimed: left to pile up, they would make every later
  // step search a longer queue.
  state.PauseTiming();
  QCoreApplication::processEvents();
  state.ResumeTiming();
}

void StartAwayFromLoaded(const benchmark::State& state, QWidget* list) {
  if (state.range(0) != 2) return;
  QTest::keyClick(list, Qt::Key_Down);
  QCoreApplication::processEvents();
}

void BM_ListEdit(benchmark::State& state) {
  LoadedBoard w;
  QComboBox* list = FirstList(*w.form);
  StartAwayFromLoaded(state, list);
  std::int64_t round = 0;
  for (auto _ : state) {
    Choose(list, round++);
    Painted(state);
  }
  state.counters["steps"] = w.form->History().Count();
}
BENCHMARK(BM_ListEdit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The edit as the window made it before it kept a history: the same key on the same kind of
// list, whose choice is stored into the image.
void BM_ListEditWithoutHistory(benchmark::State& state) {
  LoadedBoard w;
  QComboBox* shown = FirstList(*w.form);
  ImageBuffer image;
  image.ReadImage(w.image.toStdString());
  image.FindSetupBlock();
  const PagePlan plan = PlanPages(w.form->Settings(), image);
  const PlannedControl& planned =
      *std::find_if(plan.controls.begin(), plan.controls.end(),
                    [](const PlannedControl& c) { return c.kind == ControlKind::kFixedList; });
  auto* list = new ListControl(shown->parentWidget());
  for (int i = 0; i < shown->count(); ++i) list->addItem(shown->itemText(i));
  list->setCurrentIndex(shown->currentIndex());
  list->setGeometry(shown->geometry());
  QObject::connect(list, &QComboBox::activated, list, [&](int index) {
    SetField(image, w.form->Settings().Data(), planned.field, static_cast<std::uint32_t>(index));
  });
  list->show();
  list->setFocus();
  QCoreApplication::processEvents();
  StartAwayFromLoaded(state, list);
  std::int64_t round = 0;
  for (auto _ : state) {
    Choose(list, round++);
    Painted(state);
  }
}
BENCHMARK(BM_ListEditWithoutHistory)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

// Ctrl+Z and the redo key in turn, after one list choice.
void BM_ListUndoRedo(benchmark::State& state) {
  LoadedBoard w;
  QComboBox* list = FirstList(*w.form);
  StartAwayFromLoaded(state, list);
  Choose(list, 0);
  QCoreApplication::processEvents();
  const QKeyCombination undo = QKeySequence(QKeySequence::Undo)[0];
  const QKeyCombination redo = QKeySequence(QKeySequence::Redo)[0];
  std::int64_t round = 0;
  for (auto _ : state) {
    const QKeyCombination key = round++ % 2 == 0 ? undo : redo;
    QTest::keyClick(list, key.key(), key.keyboardModifiers());
    Painted(state);
  }
  if (w.form->History().Count() != (state.range(0) == 2 ? 2 : 1))
    state.SkipWithError("the keys made steps of their own");
}
BENCHMARK(BM_ListUndoRedo)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The list of changes read afresh with 200 lists changed since the load.
void BM_ChangesList200(benchmark::State& state) {
  LoadedBoard w;
  w.form->ApplyImageEdit(QStringLiteral("200 choices"), [&](ImageBuffer& image) {
    int changed = 0;
    for (const PlannedControl& c : w.form->Plan().controls)
      if (c.kind == ControlKind::kFixedList && changed++ < 200)
        SetField(image, w.form->Settings().Data(), c.field, (*c.selection + 1) % 8);
  });
  w.form->ShowChanges();
  ChangesPanel* panel = w.form->Changes();
  for (auto _ : state) panel->Refresh();
  state.counters["rows"] = panel->List()->count();
}
BENCHMARK(BM_ChangesList200)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
