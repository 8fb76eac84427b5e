// Room correction fits on synthetic rooms: room modes as resonances of known
// frequency, Q and level on a smooth tilt, on log-spaced points (1/48
// octave) as REW exports them, against a flat target at the room's level.
// The time is the fit of one side; the counters are the errors before and
// after over 20-300 Hz and 20 Hz - 20 kHz, and for the PEQ what the
// device's steps cost against the float fit (RMS of the two EQs' difference).
#include <benchmark/benchmark.h>

#include <cmath>

#include "state/roomeq/fit.h"
#include "state/roomeq/measurement.h"
#include "state/tables/rew_filters.h"

namespace {

using namespace state::roomeq;

struct Mode {
  double hz, db, q;
};
struct Room {
  const char* name;
  std::vector<Mode> modes;
  double tiltDbPerOctave;
};

const Room kRooms[] = {
    {"two modes", {{50.0, 10.0, 5.0}, {120.0, 6.0, 4.0}}, 0.0},
    {"small room", {{38.0, 8.0, 6.0}, {57.0, -7.0, 4.0}, {85.0, 9.0, 8.0}, {142.0, 5.0, 5.0}, {210.0, 4.0, 3.0}}, -0.6},
    {"live room",
     {{31.0, 6.0, 4.0}, {44.0, 11.0, 7.0}, {63.0, -9.0, 5.0}, {77.0, 7.0, 9.0}, {98.0, 5.0, 6.0}, {131.0, -5.0, 4.0},
      {176.0, 6.0, 5.0}, {240.0, 3.0, 3.0}, {1800.0, 3.0, 1.0}, {6000.0, -4.0, 0.7}},
     -1.0},
};

Curve measured(const Room& room) {
  Measurement m;
  for (double hz = 15.0; hz < 22000.0; hz *= std::exp2(1.0 / 48)) {
    double db = 75.0 + room.tiltDbPerOctave * std::log2(hz / 1000.0);
    for (const Mode& mode : room.modes)
      db += state::magnitudeDb(
          state::designBiquad({state::FilterKind::Bell, mode.hz, mode.db, state::octavesFromQ(mode.q)}), hz);
    m.hz.push_back(hz);
    m.spl.push_back(db);
  }
  return measurementCurve(m);
}

Curve flat() {
  Target t;
  t.levelDb = 75.0;
  return targetCurve(t);
}

constexpr Range kBass{20.0, 300.0};
constexpr Range kAll{20.0, 20000.0};

void errors(benchmark::State& state, const Curve& room, const Curve& eq) {
  const Curve target = flat();
  const FitError b300 = fitError(room, target, kBass), bAll = fitError(room, target, kAll);
  const FitError a300 = fitError(plus(room, eq), target, kBass), aAll = fitError(plus(room, eq), target, kAll);
  state.counters["rms300_before"] = b300.rmsDb;
  state.counters["worst300_before"] = b300.worstDb;
  state.counters["rms300_after"] = a300.rmsDb;
  state.counters["worst300_after"] = a300.worstDb;
  state.counters["rmsAll_before"] = bAll.rmsDb;
  state.counters["worstAll_before"] = bAll.worstDb;
  state.counters["rmsAll_after"] = aAll.rmsDb;
  state.counters["worstAll_after"] = aAll.worstDb;
}

void BM_FitPeq(benchmark::State& state) {
  const Room& room = kRooms[state.range(0)];
  const Curve m = measured(room), target = flat();
  PeqFitOptions options;  // 20-500 Hz, boost up to 6 dB
  PeqFit fit;
  for (auto _ : state) benchmark::DoNotOptimize(fit = fitPeq(m, target, options));
  state.SetLabel(room.name);
  errors(state, m, fit.eq);
  state.counters["bands"] = fit.bandsUsed;
  state.counters["steps_cost_rms"] = fit.quantisationCost.rmsDb;
  state.counters["rms_unquantised"] = fit.unquantised.rmsDb;
  state.counters["rms_quantised"] = fit.after.rmsDb;
}
BENCHMARK(BM_FitPeq)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_FitGeq(benchmark::State& state) {
  const Room& room = kRooms[state.range(0)];
  const Curve m = measured(room), target = flat();
  GeqFitOptions options;  // 20 Hz - 20 kHz, True Responce
  GeqFit fit;
  for (auto _ : state) benchmark::DoNotOptimize(fit = fitGeq(m, target, options));
  state.SetLabel(room.name);
  errors(state, m, fit.eq);
}
BENCHMARK(BM_FitGeq)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_FitBoth(benchmark::State& state) {
  const Room& room = kRooms[state.range(0)];
  const Curve m = measured(room), target = flat();
  BothFit fit;
  for (auto _ : state) benchmark::DoNotOptimize(fit = fitBoth(m, target, GeqFitOptions{}, PeqFitOptions{}));
  state.SetLabel(room.name);
  errors(state, m, fit.eq);
}
BENCHMARK(BM_FitBoth)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
