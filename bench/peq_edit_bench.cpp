// How long the parametric EQ field takes per pointer event: a move over the
// field (readouts and markers; with the left button also the band records
// and the grid row) and a release, which in Stereo sends eight parameter
// changes. Both must stay well under a millisecond.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

#include "bench/bench_editor.h"
#include "pages/peq_page.h"
#include "pages/peq_scale.h"

namespace {

// The main window with one output ticked, the start-up guards run out and
// band 3 selected as a parametric band.
struct Editor : bench::BenchEditor {
  explicit Editor(bool logging) {
    form.bandTables().SelectedPeqBand = 3;
    form.peqPage().Peqmode->setItemIndex(1);
    form.logging->setChecked(logging);
    service.takeSent();
  }
};

void BM_PeqRelease(benchmark::State& state) {
  Editor editor(state.range(0) != 0);
  pages::PeqPage& peq = editor.form.peqPage();
  std::int64_t n = 0;
  bench::Wire wire(state);
  editor.countInto(wire);
  for (auto _ : state) {
    peq.scaleMouseRelease(Qt::LeftButton, {}, 346 + static_cast<int>(n % 2), 130);
    editor.trim(++n);
  }
  state.SetItemsProcessed(state.iterations());
  editor.countSent();
  wire.report();
}
BENCHMARK(BM_PeqRelease)->Arg(0)->Arg(1)->ArgName("logging")->Unit(benchmark::kMicrosecond);

void BM_PeqPointerMove(benchmark::State& state) {
  Editor editor(false);
  pages::PeqScale* scale = editor.form.peqPage().scale;
  const Qt::MouseButtons buttons = state.range(0) != 0 ? Qt::LeftButton : Qt::NoButton;
  std::int64_t n = 0;
  bench::Wire wire(state);
  editor.countInto(wire);
  for (auto _ : state) {
    const QPointF at(100 + static_cast<int>(n % 400), 20 + static_cast<int>(n % 200));
    QMouseEvent move(QEvent::MouseMove, at, scale->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(scale, &move);
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeqPointerMove)->Arg(0)->Arg(1)->ArgName("left")->Unit(benchmark::kMicrosecond);

}  // namespace
