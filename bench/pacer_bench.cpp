// The pacer's cost per message: pushing a parameter change (with the search
// for a waiting one to replace) and releasing it.

#include <benchmark/benchmark.h>

#include <chrono>

#include "midi/pacer.h"

namespace {

midi::Bytes param(std::uint8_t offset, std::uint8_t value) {
  return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 0x02, 0x00, offset, 0x01, value, 0xF7};
}

// Messages that leave at once: time moves on a cable's worth per message.
void BM_PushAndRelease(benchmark::State& state) {
  midi::Pacer::Clock::time_point now{};
  midi::Pacer pacer([&] { return now; });
  std::size_t sent = 0;
  const auto release = [&](int, const midi::Pacer::Message&) { ++sent; };
  std::uint8_t i = 0;
  for (auto _ : state) {
    pacer.push(0, {param(static_cast<std::uint8_t>(i % 31), i & 0x7F), {}});
    pacer.releaseDue(release);
    now += std::chrono::microseconds(13 * 320);
    ++i;
  }
  benchmark::DoNotOptimize(sent);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushAndRelease);

// A fast drag while the queue is full: each change replaces a waiting one
// among `range(0)` waiting addresses.
void BM_CoalesceIntoWaitingQueue(benchmark::State& state) {
  midi::Pacer::Clock::time_point now{};
  midi::Pacer pacer([&] { return now; });
  const auto waiting = static_cast<int>(state.range(0));
  pacer.releaseDue([](int, const midi::Pacer::Message&) {});
  for (int k = 0; k < 20; ++k) pacer.push(0, {param(static_cast<std::uint8_t>(100 + k), 0), {}});
  pacer.releaseDue([](int, const midi::Pacer::Message&) {});
  for (int k = 0; k < waiting; ++k) pacer.push(0, {param(static_cast<std::uint8_t>(k), 0), {}});
  std::uint8_t i = 0;
  for (auto _ : state) {
    pacer.push(0, {param(static_cast<std::uint8_t>(i % waiting), i & 0x7F), {}});
    ++i;
  }
  benchmark::DoNotOptimize(pacer.waiting());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoalesceIntoWaitingQueue)->Arg(1)->Arg(31)->Arg(120);

}  // namespace

BENCHMARK_MAIN();
