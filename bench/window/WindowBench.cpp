// The page builder and the name-list refresh, each next to the same work done with bare Qt
// widgets: the difference is what the editor adds on top of Qt.
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTemporaryDir>

#include "BoardFiles.h"
#include "app/Unit1.h"
#include "settings/PagePlan.h"

namespace {

using namespace zarn::bench;

void RemoveBarePages(QTabWidget& tabs) {
  while (tabs.count() > 0) {
    QWidget* page = tabs.widget(0);
    tabs.removeTab(0);
    delete page;
  }
}

// The same pages and controls, with the same properties, made straight from prepared texts.
void BuildBare(QTabWidget& tabs, const Board& board) {
  tabs.setVisible(false);
  RemoveBarePages(tabs);
  int listHeight = -1, textHeight = -1;
  for (const BoardPage& p : board.pages) {
    auto* page = new QWidget();
    page->setObjectName(p.name);
    tabs.addTab(page, p.caption);
    for (const BoardControl& c : p.controls) {
      switch (c.kind) {
        case BoardControl::kLabel: {
          auto* label = new QLabel(c.caption, page);
          label->move(c.left, c.top);
          label->resize(label->sizeHint());
          break;
        }
        case BoardControl::kList: {
          auto* list = new QComboBox(page);
          if (listHeight < 0) listHeight = list->sizeHint().height();
          list->move(c.left, c.top);
          list->resize(145, listHeight);
          list->setMaxVisibleItems(8);
          {
            const QSignalBlocker blocker(list);
            list->addItems(c.items);
            list->setCurrentIndex(c.selection);
          }
          break;
        }
        case BoardControl::kText: {
          auto* edit = new QLineEdit(page);
          if (textHeight < 0) textHeight = edit->sizeHint().height();
          edit->move(c.left, c.top);
          edit->setText(c.text);
          edit->resize(250, textHeight);
          edit->setMaxLength(c.maxLength);
          break;
        }
      }
    }
  }
  tabs.setCurrentIndex(0);
  tabs.setVisible(true);
}

void BM_BuildPages(benchmark::State& state) {
  LoadedBoard w;
  if (w.form->PageControl->count() != 40) state.SkipWithError("the board did not load");
  for (auto _ : state) {
    w.form->BuildPages();
    QCoreApplication::processEvents();
  }
  state.counters["controls"] = 2000;
}
BENCHMARK(BM_BuildPages)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// What the user waits for on opening the board: LoadBios of its image (the read, the scan for
// the setup block, the settings file) and the pages built from it.
void BM_LoadBios(benchmark::State& state) {
  LoadedBoard w;
  const QString image = QFile::decodeName(w.form->Image().ImagePath().c_str());
  for (auto _ : state) {
    w.form->LoadBios(image);
    QCoreApplication::processEvents();
  }
  if (w.form->PageControl->count() != 40) state.SkipWithError("the board did not load");
  state.counters["controls"] = 2000;
}
BENCHMARK(BM_LoadBios)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The page plan alone: the walk of the records and everything it reads from the image.
void BM_PlanPages(benchmark::State& state) {
  LoadedBoard w;
  for (auto _ : state) {
    zarn::PagePlan plan = zarn::PlanPages(w.form->Settings(), w.form->Image());
    benchmark::DoNotOptimize(plan.controls.data());
  }
  state.counters["controls"] = 2000;
}
BENCHMARK(BM_PlanPages)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_BuildPagesBareWidgets(benchmark::State& state) {
  const Board board = MakeLargeBoard();
  QWidget window;
  window.resize(620, 340);
  auto* tabs = new QTabWidget(&window);
  tabs->setGeometry(0, 20, 620, 320);
  window.show();
  BuildBare(*tabs, board);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    BuildBare(*tabs, board);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_BuildPagesBareWidgets)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Page records alone: the cost of making and laying out the tabs, which must grow with their
// number, not its square. Compare the time per page of 1,000 and 10,000 (the counter), and
// the bare tab widget next to it.
void BM_BuildManyPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  LoadedBoard w(MakeManyPagesBoard(pages));
  if (w.form->PageControl->count() != pages) state.SkipWithError("the board did not load");
  for (auto _ : state) {
    w.form->PageControl->setVisible(false);
    w.form->BuildPages();
    w.form->PageControl->setVisible(true);
    QCoreApplication::processEvents();
  }
  state.counters["per_page"] =
      benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildManyPages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildManyPagesBareWidgets(benchmark::State& state) {
  const Board board = MakeManyPagesBoard(static_cast<int>(state.range(0)));
  QWidget window;
  window.resize(620, 340);
  auto* tabs = new QTabWidget(&window);
  tabs->setGeometry(0, 20, 620, 320);
  window.show();
  for (auto _ : state) {
    BuildBare(*tabs, board);
    QCoreApplication::processEvents();
  }
  state.counters["per_page"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A QTabWidget's tabs and stacked pages grow as N squared: 10,000 take minutes, so the bare
// widgets are measured up to 2,000 only.
BENCHMARK(BM_BuildManyPagesBareWidgets)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Leaving the text field that every name list shows first: 0 with its name unchanged, 1
// renaming it (every list changes one item), 2 emptying and restoring it in turn (every list
// loses all its items, then gets all 32 back).
void BM_EditExit(benchmark::State& state) {
  LoadedBoard w(MakeNameListBoard());
  auto* edit = qobject_cast<QLineEdit*>(w.form->ControlOf(w.board.offsets.back()));
  if (edit == nullptr) {
    state.SkipWithError("the board did not load");
    return;
  }
  const QString names[2][2] = {{QStringLiteral("Shared drive"), QStringLiteral("Shared drive")},
                               {QStringLiteral("Drive A"), QStringLiteral("Drive B")}};
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    if (state.range(0) == 2)
      edit->setText(flip ? QString() : QStringLiteral("Shared drive"));
    else
      edit->setText(names[state.range(0)][flip]);
    w.form->EditExit(edit);
  }
}
BENCHMARK(BM_EditExit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_EditExitBareRefill(benchmark::State& state) {
  const Board board = MakeNameListBoard();
  QWidget window;
  std::vector<QComboBox*> lists;
  for (const BoardControl& c : board.pages[0].controls) {
    auto* list = new QComboBox(&window);
    list->addItems(c.items);
    lists.push_back(list);
  }
  window.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
      const BoardControl& c = board.pages[0].controls[i];
      const QSignalBlocker blocker(lists[i]);
      lists[i]->clear();
      lists[i]->addItems(c.items);
      lists[i]->setCurrentIndex(c.selection);
    }
  }
}
BENCHMARK(BM_EditExitBareRefill)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
