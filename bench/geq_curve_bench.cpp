// What the GEQ page's curve costs when a fader moves while it is shown: the
// response of 31 bands at the page's 781 pixel columns, without and with
// "True Responce" (which first solves the bells' gains).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "pages/geq_curve.h"

namespace {

void BM_GeqCurve(benchmark::State& state) {
  pages::GeqGains faders{};
  for (int i = 0; i < pages::kGeqBandCount; ++i) faders[std::size_t(i)] = 8.0 * std::sin(i / 2.0) + (i % 2 ? -2.5 : 2.5);
  std::vector<double> columns;
  for (int x = 2; x <= 782; ++x) columns.push_back(pages::geqCentreHz(1) * std::pow(2.0, (x - 13.0) / 75.0));
  const bool trueResponse = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(pages::geqResponse(faders, trueResponse, columns));
}
BENCHMARK(BM_GeqCurve)->Arg(0)->Arg(1)->ArgName("trueResponse")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
