// Following the device: decoding its full dump and applying it to every page,
// and one incoming parameter change. Each time is also shown as a share of
// the time the same bytes take on the device's 31250-baud MIDI cable (ten
// bits a byte), the "wire%" counter: the editor must keep far ahead of it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <QApplication>
#include <QListWidget>

#include "bench/bench_editor.h"
#include "device/virtual_deq2496.h"
#include "protocol/decoders.h"

namespace {

constexpr double kCableSecondsPerByte = 10.0 / 31250.0;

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

// Times the loop itself and reports one iteration as a percentage of the
// cable's time for the same bytes.
class WireShare {
 public:
  WireShare(benchmark::State& state, std::size_t bytes) : state_(state), bytes_(bytes) {}
  ~WireShare() {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
    const double perIteration = took.count() / static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
    state_.counters["wire%"] = 100.0 * perIteration / (static_cast<double>(bytes_) * kCableSecondsPerByte);
  }

 private:
  benchmark::State& state_;
  std::size_t bytes_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void BM_FullDumpDecode(benchmark::State& state) {
  const auto dumps = twoDumps();
  {
    WireShare share(state, dumps[0].size());
    for (auto _ : state) benchmark::DoNotOptimize(protocol::decodeFullDump(dumps[0]));
  }
}
BENCHMARK(BM_FullDumpDecode)->Unit(benchmark::kMicrosecond);

void BM_FullDumpDecodeAndApply(benchmark::State& state) {
  Editor editor;
  const auto dumps = twoDumps();
  std::size_t n = 0;
  {
    WireShare share(state, dumps[0].size());
    for (auto _ : state) {
      // Through the window's own path: dispatch, decode, apply, compare.
      editor.form.DoSysExData(0, dumps[n++ % 2]);
    }
  }
  if (!editor.service.takeSent().empty()) state.SkipWithError("a dump was echoed to the device");
}
BENCHMARK(BM_FullDumpDecodeAndApply)->Unit(benchmark::kMicrosecond);

void BM_ParamChangeApply(benchmark::State& state) {
  Editor editor;
  // Left delay to alternating values: the slider, its texts and handlers.
  const midi::Bytes changes[2] = {{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 5, 0, 11, 2, 10, 0, 0xF7},
                                  {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 5, 0, 11, 2, 20, 0, 0xF7}};
  std::size_t n = 0;
  {
    WireShare share(state, changes[0].size());
    for (auto _ : state) editor.form.DoSysExData(0, changes[n++ % 2]);
  }
}
BENCHMARK(BM_ParamChangeApply)->Unit(benchmark::kMicrosecond);

}  // namespace
