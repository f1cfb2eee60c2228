// One keystroke in the find box on a board of 2,000 controls: the match over every setting's
// name and values and the refresh of the drop-down, next to a bare QStringList::filter over the
// same names (once per word) shown in a plain list view. Each keystroke is typed for real: a
// character, then a Backspace, in turn. The last query is found only in the lists' choices,
// which the names do not hold: the bare filter finds nothing there, so it has no fair twin.
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QStringListModel>
#include <QTemporaryDir>

#include "BoardFiles.h"
#include "app/FindBox.h"
#include "app/Unit1.h"
#include "settings/SettingSearch.h"

namespace {

using namespace zarn::bench;

// Counts the times a list is drawn: a keystroke that draws nothing measured nothing.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* viewport) { viewport->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Queries as typed: one letter (most settings match), a word, a page and a label word, and a
// value that only the lists hold.
const char* const kQueries[] = {"s", "setting", "page 3 set", "option 12.4"};

// The names the find box searches, as a plain list.
QStringList Names(const TForm1& form) {
  QStringList names;
  for (const zarn::SearchEntry& e : zarn::SearchEntries(form.Plan()))
    names << QString::fromStdString(e.name);
  return names;
}

void Press(QWidget* target, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

void BM_FindKeystroke(benchmark::State& state) {
  LoadedBoard w;
  if (w.form->PageControl->count() != 40) {
    state.SkipWithError("the board did not load");
    return;
  }
  const QString query = QString::fromLatin1(kQueries[state.range(0)]);
  zarn::FindBox& box = *w.form->Finder();
  box.Open();
  QLineEdit* edit = box.Edit();
  for (QChar c : query.left(query.size() - 1)) Press(edit, 0, QString(c));
  QCoreApplication::processEvents();
  const QString last = query.right(1);
  PaintCounter drawn(box.MatchList()->viewport());
  bool typed = false;
  for (auto _ : state) {
    if (typed)
      Press(edit, Qt::Key_Backspace, QString());
    else
      Press(edit, 0, last);
    typed = !typed;
    QCoreApplication::processEvents();
  }
  state.counters["settings"] = static_cast<double>(w.form->Plan().controls.size() - 500);
  state.counters["shown"] = box.MatchTexts().size();
  state.counters["drawn"] = benchmark::Counter(drawn.paints, benchmark::Counter::kAvgIterations);
  state.SetLabel(kQueries[state.range(0)]);
}
BENCHMARK(BM_FindKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FindKeystrokeBareFilter(benchmark::State& state) {
  LoadedBoard w;
  const QStringList names = Names(*w.form);
  w.form.reset();
  const QString query = QString::fromLatin1(kQueries[state.range(0)]);
  const QString shorter = query.left(query.size() - 1);
  QWidget window;
  window.resize(620, 340);
  auto* view = new QListView(&window);
  view->setUniformItemSizes(true);
  view->setGeometry(250, 40, 360, 200);
  QStringListModel model;
  view->setModel(&model);
  window.show();
  // An empty query shows nothing, as in the find box; each further word filters again.
  auto filter = [&names](const QString& q) {
    const QStringList words = q.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringList();
    QStringList found = names.filter(words[0], Qt::CaseInsensitive);
    for (qsizetype i = 1; i < words.size(); ++i)
      found = found.filter(words[i], Qt::CaseInsensitive);
    return found;
  };
  model.setStringList(filter(shorter));
  QCoreApplication::processEvents();
  PaintCounter drawn(view->viewport());
  bool typed = false;
  for (auto _ : state) {
    model.setStringList(filter(typed ? shorter : query));
    if (model.rowCount() > 0) view->setCurrentIndex(model.index(0));
    typed = !typed;
    QCoreApplication::processEvents();
  }
  state.counters["names"] = static_cast<double>(names.size());
  state.counters["drawn"] = benchmark::Counter(drawn.paints, benchmark::Counter::kAvgIterations);
  state.SetLabel(kQueries[state.range(0)]);
}
BENCHMARK(BM_FindKeystrokeBareFilter)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The match alone, and the filter alone.
void BM_FindMatch(benchmark::State& state) {
  LoadedBoard w;
  const zarn::SettingSearch search(zarn::SearchEntries(w.form->Plan()));
  const std::string query = kQueries[state.range(0)];
  std::size_t found = 0;
  for (auto _ : state) {
    auto matches = search.Find(query);
    found = matches.size();
    benchmark::DoNotOptimize(matches);
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetLabel(kQueries[state.range(0)]);
}
BENCHMARK(BM_FindMatch)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_BareFilter(benchmark::State& state) {
  LoadedBoard w;
  const QStringList names = Names(*w.form);
  const QString query = QString::fromLatin1(kQueries[state.range(0)]);
  qsizetype found = 0;
  const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (auto _ : state) {
    QStringList matches = names.filter(words[0], Qt::CaseInsensitive);
    for (qsizetype i = 1; i < words.size(); ++i)
      matches = matches.filter(words[i], Qt::CaseInsensitive);
    found = matches.size();
    benchmark::DoNotOptimize(matches);
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetLabel(kQueries[state.range(0)]);
}
BENCHMARK(BM_BareFilter)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Opening the box: every setting's name and values read from the widgets and folded, once.
void BM_FindOpen(benchmark::State& state) {
  LoadedBoard w;
  zarn::FindBox& box = *w.form->Finder();
  for (auto _ : state) {
    box.Open();
    box.Dismiss();
  }
}
BENCHMARK(BM_FindOpen)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
