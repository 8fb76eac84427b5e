// How long showing a screen dump takes: the message decoded into a picture
// and drawn orange on black. The device needs over a second to send the
// message on a 31250-baud cable; this has to stay far under a millisecond.
// The JPEG encoding for saving is measured alongside, and the whole way
// from the incoming message to the picture on the ScreenDump page.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <QApplication>
#include <QTabWidget>

#include "app/main_window.h"
#include "bench/wire.h"
#include "device/screen_render.h"
#include "midi/memory_service.h"
#include "pages/screendump_page.h"
#include "protocol/screen_dump.h"
#include "state/jpeg_file.h"

namespace {

// A dump of what the virtual device's display shows: a title bar, text and
// dark space.
const std::vector<std::uint8_t>& message() {
  static const std::vector<std::uint8_t> m = [] {
    std::vector<std::uint8_t> bytes{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x36};
    const auto pixels = protocol::screenDumpPixelBytes(
        device::renderDisplay({.menuScreen = "GEQ", .page = 1, .presetName = "Virtual Setup"}));
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    bytes.push_back(0xF7);
    return bytes;
  }();
  return m;
}

double messageBytes() { return static_cast<double>(message().size()); }

void BM_DecodeScreenDump(benchmark::State& state) {
  bench::Wire wire(state);
  for (auto _ : state) benchmark::DoNotOptimize(protocol::decodeScreenDump(message()));
  wire.report(messageBytes());
}
BENCHMARK(BM_DecodeScreenDump)->Unit(benchmark::kMicrosecond);

void BM_DecodeAndRenderScreenDump(benchmark::State& state) {
  bench::Wire wire(state);
  for (auto _ : state) {
    const auto rgb = state::screenRgb(protocol::decodeScreenDump(message()));
    benchmark::DoNotOptimize(rgb.data());
  }
  wire.report(messageBytes());
}
BENCHMARK(BM_DecodeAndRenderScreenDump)->Unit(benchmark::kMicrosecond);

void BM_ScreenJpeg(benchmark::State& state) {
  const auto picture = protocol::decodeScreenDump(message());
  for (auto _ : state) benchmark::DoNotOptimize(state::screenJpeg(picture));
}
BENCHMARK(BM_ScreenJpeg)->Unit(benchmark::kMicrosecond);

// The dispatcher decodes the message and the page shows it in screenView.
void BM_DecodeAndShowScreenDump(benchmark::State& state) {
  midi::MemoryService service{midi::MemoryService::ports("In", 1), midi::MemoryService::ports("Out", 1)};
  app::MainWindow form{service};
  bench::Wire wire(state);
  for (auto _ : state) form.onSysEx(0, message());
  benchmark::DoNotOptimize(form.screenDumpPage().screen().constBits());
  wire.report(messageBytes());
}
BENCHMARK(BM_DecodeAndShowScreenDump)->Unit(benchmark::kMicrosecond);

// As the user sees it: the window shown on the ScreenDump page and painted
// after each message.
void BM_ScreenDumpPainted(benchmark::State& state) {
  midi::MemoryService service{midi::MemoryService::ports("In", 1), midi::MemoryService::ports("Out", 1)};
  app::MainWindow form{service};
  form.show();
  form.pageTabs->setCurrentIndex(app::kPageScreenDump);
  QApplication::processEvents();
  bench::Wire wire(state);
  for (auto _ : state) {
    form.onSysEx(0, message());
    QApplication::processEvents();
  }
  wire.report(messageBytes());
}
BENCHMARK(BM_ScreenDumpPainted)->Unit(benchmark::kMicrosecond);

}  // namespace
