// How long one mouse move over a graphic EQ band takes: marker, value label
// and the parameter change out to a ticked port. A drag must never stutter,
// so this stays well under a millisecond.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMouseEvent>

#include "bench/bench_editor.h"
#include "pages/geq_page.h"

namespace {

// The main window with one output ticked and the start-up guards run out.
struct Editor : bench::BenchEditor {
  Editor(bool stereoLink, bool logging) {
    form.geqPage().stereolink->setChecked(stereoLink);
    form.logging->setChecked(logging);
    service.takeSent();
  }
};

void BM_BandMoveHandler(benchmark::State& state) {
  Editor editor(state.range(0) != 0, state.range(1) != 0);
  auto& geq = editor.form.geqPage();
  state::MouseShape* fader = geq.fader(7);
  state::ShiftState left;
  left.left = true;
  std::int64_t n = 0;
  bench::Wire wire(state);
  editor.countInto(wire);
  for (auto _ : state) {
    // Every move a new value: the marker, the label and a message each time.
    geq.onFaderDrag(fader, left, 7, 30 + 3 * static_cast<int>(n % 2));
    editor.trim(++n);
  }
  state.SetItemsProcessed(state.iterations());
  editor.countSent();
  wire.report();
}
BENCHMARK(BM_BandMoveHandler)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"stereolink", "logging"})
    ->Unit(benchmark::kMicrosecond);

void BM_BandMouseMoveEvent(benchmark::State& state) {
  Editor editor(true, false);
  state::MouseShape* fader = editor.form.geqPage().fader(20);
  std::int64_t n = 0;
  bench::Wire wire(state);
  editor.countInto(wire);
  for (auto _ : state) {
    const QPointF at(7, 30 + 3 * static_cast<int>(n % 2));
    QMouseEvent move(QEvent::MouseMove, at, fader->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fader, &move);
    editor.trim(++n);
  }
  state.SetItemsProcessed(state.iterations());
  editor.countSent();
  wire.report();
}
BENCHMARK(BM_BandMouseMoveEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
