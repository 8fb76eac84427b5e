// The cost of the response curve the PEQ field draws: ten active bands
// (bells and shapes) over the 601 points of the frequency index.
#include <benchmark/benchmark.h>

#include "state/tables/response.h"

namespace {

state::PeqSide tenBands() {
  state::PeqSide side;
  for (int n = 1; n <= state::PeqSide::kBands; ++n) {
    state::PeqBand& b = *side.band(n);
    b.BandType = 1;
    b.GainIndex = static_cast<std::uint8_t>(6 + 5 * n);
    b.BwIndex = static_cast<std::uint8_t>(n <= 6 ? 8 + 2 * n : 19 + n);  // four bells' widths, then shapes 26..29
    b.setFrequencyIndex(55 * n);
  }
  return side;
}

void BM_SideResponse(benchmark::State& state) {
  const state::PeqSide side = tenBands();
  for (auto _ : state) benchmark::DoNotOptimize(state::sideResponse(side));
}
BENCHMARK(BM_SideResponse)->Unit(benchmark::kMicrosecond);

void BM_BandResponse(benchmark::State& state) {
  const state::PeqSide side = tenBands();
  for (auto _ : state) benchmark::DoNotOptimize(state::bandResponse(*side.band(3)));
}
BENCHMARK(BM_BandResponse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
