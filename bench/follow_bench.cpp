// Following the device: decoding its full dump and applying it to every page,
// one incoming parameter change (decoded, and applied through the window),
// and the meter stream shown on the RTA page. Each time is also shown as a
// share of the time the same bytes take on the device's MIDI cable (the
// wire% counter): the editor must keep far ahead of it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>

#include "bench/bench_editor.h"
#include "bench/wire.h"
#include "device/virtual_deq2496.h"
#include "protocol/decoders.h"

namespace {

struct Editor : bench::BenchEditor {
  Editor() : BenchEditor(true) {}
};

// Two dumps that differ in every band, so each application moves controls.
std::array<midi::Bytes, 2> twoDumps() {
  device::VirtualDeq2496 a(0x00), b(0x00);
  for (int band = 0; band < 31; ++band) {
    const std::uint8_t v = static_cast<std::uint8_t>(band % 61);
    b.edit(0, static_cast<std::uint8_t>(3 + band), std::span(&v, 1));
  }
  const std::uint8_t peq[] = {1};
  for (int n = 0; n < 10; ++n) b.edit(1, static_cast<std::uint8_t>(83 + n), peq);
  return {a.fullDump(), b.fullDump()};
}

// Left delay to alternating values: the slider, its texts and handlers.
const midi::Bytes kChanges[2] = {{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 5, 0, 11, 2, 10, 0, 0xF7},
                                 {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 5, 0, 11, 2, 20, 0, 0xF7}};

void BM_FullDumpDecode(benchmark::State& state) {
  const auto dumps = twoDumps();
  bench::Wire wire(state);
  for (auto _ : state) benchmark::DoNotOptimize(protocol::decodeFullDump(dumps[0]));
  wire.report(static_cast<double>(dumps[0].size()));
}
BENCHMARK(BM_FullDumpDecode)->Unit(benchmark::kMicrosecond);

void BM_FullDumpDecodeAndApply(benchmark::State& state) {
  Editor editor;
  const auto dumps = twoDumps();
  std::size_t n = 0;
  bench::Wire wire(state);
  for (auto _ : state) {
    // Through the window's own path: dispatch, decode, apply, compare.
    editor.form.onSysEx(0, dumps[n++ % 2]);
  }
  wire.report(static_cast<double>(dumps[0].size()));
  if (!editor.service.takeSent().empty()) state.SkipWithError("a dump was echoed to the device");
}
BENCHMARK(BM_FullDumpDecodeAndApply)->Unit(benchmark::kMicrosecond);

// The window shown on its GEQ page and the dump painted after each
// application, as the user sees it.
void BM_FullDumpShown(benchmark::State& state) {
  Editor editor;
  editor.form.show();
  editor.form.pageTabs->setCurrentIndex(app::kPageGeq);
  QApplication::processEvents();
  const auto dumps = twoDumps();
  std::size_t n = 0;
  bench::Wire wire(state);
  for (auto _ : state) {
    editor.form.onSysEx(0, dumps[n++ % 2]);
    QApplication::processEvents();
  }
  wire.report(static_cast<double>(dumps[0].size()));
}
BENCHMARK(BM_FullDumpShown)->Unit(benchmark::kMicrosecond);

void BM_ParamChangeDecode(benchmark::State& state) {
  std::size_t n = 0;
  bench::Wire wire(state);
  for (auto _ : state) {
    std::optional<protocol::IncomingValue> value;
    if (const auto change = protocol::decodeParamChange(kChanges[n++ % 2])) value = protocol::resolve(*change);
    benchmark::DoNotOptimize(value);
  }
  wire.report(static_cast<double>(kChanges[0].size()));
}
BENCHMARK(BM_ParamChangeDecode);

void BM_ParamChangeApply(benchmark::State& state) {
  Editor editor;
  std::size_t n = 0;
  bench::Wire wire(state);
  for (auto _ : state) editor.form.onSysEx(0, kChanges[n++ % 2]);
  wire.report(static_cast<double>(kChanges[0].size()));
}
BENCHMARK(BM_ParamChangeApply)->Unit(benchmark::kMicrosecond);

// One message of the device's meter stream, with the window shown on the
// "RTA & Meter" page and the events it leaves processed.
void BM_MeterApply(benchmark::State& state) {
  Editor editor;
  editor.form.show();
  editor.form.pageTabs->setCurrentIndex(app::kPageRta);
  QApplication::processEvents();
  const device::VirtualDeq2496 device(0x00);
  const midi::Bytes meters[2] = {device.meters(40, 200, 120), device.meters(200, 40, 60)};
  std::int64_t n = 0;
  bench::Wire wire(state);
  for (auto _ : state) {
    editor.form.onSysEx(0, meters[n % 2]);
    QApplication::processEvents();
    editor.trim(++n);
  }
  wire.report(static_cast<double>(meters[0].size()));
}
BENCHMARK(BM_MeterApply)->Unit(benchmark::kMicrosecond);

}  // namespace
