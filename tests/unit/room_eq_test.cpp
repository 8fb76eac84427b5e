#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "state/roomeq/fit.h"
#include "state/roomeq/measurement.h"
#include "state/tables/rew_filters.h"

namespace {

using namespace state::roomeq;

// A room as REW exports it: modes as resonances of known frequency, Q and
// level on a smooth level, on log-spaced points (1/48 octave).
std::string roomExport(const std::vector<state::FilterSpec>& modes, double levelDb, double tiltDbPerOctave = 0.0) {
  std::string text =
      "* Measurement data measured by REW V5.20.13\r\n"
      "* Source: Left, Umik-1\r\n"
      "* Format: 1/48 octave smoothing\r\n"
      "* Freq(Hz), SPL(dB), Phase(degrees)\r\n";
  for (double hz = 15.0; hz < 22000.0; hz *= std::exp2(1.0 / 48)) {
    double db = levelDb + tiltDbPerOctave * std::log2(hz / 1000.0);
    for (const auto& m : modes) db += state::magnitudeDb(state::designBiquad(m), hz);
    char line[96];
    std::snprintf(line, sizeof line, "%.3f, %.3f, %.1f\r\n", hz, db, 0.0);
    text += line;
  }
  return text;
}

state::FilterSpec mode(double hz, double gain, double q) {
  return {state::FilterKind::Bell, hz, gain, state::octavesFromQ(q)};
}

TEST(RoomMeasurement, ReadsRewTextExportAndFrd) {
  const auto rew = readMeasurement(roomExport({}, 75.0));
  ASSERT_TRUE(rew.ok()) << rew.error;
  EXPECT_NEAR(rew.data.hz.front(), 15.0, 1e-9);
  EXPECT_EQ(rew.data.phase.size(), rew.data.hz.size());
  // FRD with a decimal comma, tabs or semicolons, a text header, no phase.
  for (const char* text : {"Freq SPL\n20\t70,5\n40\t71,5\n80\t72\n", "20;70,5;0\n40;71,5;0\n80;72;0\n",
                           "20 70,5\n40 71,5\n80 72\n", "20.0 70.5\n40.0,71.5\n80, 72\n"}) {
    SCOPED_TRACE(text);
    const auto m = readMeasurement(text);
    ASSERT_TRUE(m.ok()) << m.error;
    ASSERT_EQ(m.data.hz.size(), 3u);
    EXPECT_DOUBLE_EQ(m.data.spl[0], 70.5);
    EXPECT_DOUBLE_EQ(m.data.hz[2], 80.0);
    const Curve c = measurementCurve(m.data);
    EXPECT_NEAR(c[60], 71.5, 0.01);   // 40 Hz is index 60.2
    EXPECT_TRUE(std::isnan(c[200]));  // 200 Hz: not measured
  }
}

TEST(RoomMeasurement, RefusesWhatCannotBeRead) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"20 70\n40 71\n30 72\n", "line 3: the frequencies do not rise"},
      {"20 70\n20 71\n", "line 2: the frequencies do not rise"},
      {"0 70\n40 71\n", "line 1: the frequency is not above 0 Hz"},
      {"20 70\n40 71\nend of data\n", "line 3 is not a line of numbers"},
      {"20 70\n40\n", "line 2 has 1 number(s), 2 expected"},
      {"* only comments\n", "it holds fewer than two lines of frequency and SPL"},
      {"20 70\n", "it holds fewer than two lines of frequency and SPL"},
      {"20 1e999\n40 70\n", "it holds fewer than two lines of frequency and SPL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readMeasurement(c.text).error, c.error);
  }
}

TEST(RoomTarget, FlatTiltAndHouseCurve) {
  Target flat;
  flat.levelDb = 75.0;
  EXPECT_DOUBLE_EQ(targetCurve(flat)[300], 75.0);
  Target tilt;
  tilt.kind = Target::Kind::Tilt;
  tilt.tiltDbPerOctave = -1.0;
  const Curve t = targetCurve(tilt);
  EXPECT_NEAR(t[340], 0.0, 0.01);           // 1 kHz
  EXPECT_NEAR(t[0], std::log2(1000.0 / 20.0), 1e-9);  // 20 Hz: +5.6 dB
  // REW's house curve text: frequency and dB, log-interpolated, held at the ends.
  const auto house = readHouseCurve("* my house curve\n20 6\n200 0\n20000 -4\n");
  ASSERT_TRUE(house.ok()) << house.error;
  Target h;
  h.kind = Target::Kind::House;
  h.house = house.points;
  h.levelDb = 70.0;
  const Curve hc = targetCurve(h);
  EXPECT_NEAR(hc[0], 76.0, 1e-9);
  EXPECT_NEAR(hc[100], 73.0, 1e-9);  // 63.2 Hz: half way on a log scale
  EXPECT_NEAR(hc[600], 66.0, 1e-9);
  EXPECT_FALSE(readHouseCurve("200 0\n20 6\n").ok());
  // The level that sits the target on a measurement.
  Curve m = zeroCurve();
  for (double& v : m) v = 80.0;
  EXPECT_NEAR(matchingLevel(m, h, {20.0, 200.0}), 80.0 - 3.0, 0.1);
  // A mode far above the rest does not lift it: the median.
  for (int i = 60; i < 80; ++i) m[static_cast<std::size_t>(i)] = 100.0;
  EXPECT_NEAR(matchingLevel(m, flat, {20.0, 20000.0}), 80.0, 1e-9);  // the shape's level, without the target's own
}

TEST(RoomCurves, SmoothingAndErrors) {
  Curve c = zeroCurve();
  c[300] = 12.0;
  const Curve s = smoothed(c, 6);  // 1/6 octave: 11 points
  EXPECT_NEAR(s[300], 12.0 / 11.0, 1e-9);
  EXPECT_NEAR(s[305], 12.0 / 11.0, 1e-9);
  EXPECT_EQ(s[306], 0.0);
  EXPECT_EQ(smoothed(c, 0), c);
  const FitError e = fitError(c, zeroCurve(), {20.0, 20000.0});
  EXPECT_EQ(e.points, kPoints);
  EXPECT_NEAR(e.worstDb, 12.0, 1e-12);
  EXPECT_NEAR(e.rmsDb, 12.0 / std::sqrt(601.0), 1e-9);
  EXPECT_EQ(fitError(c, zeroCurve(), {20.0, 100.0}).worstDb, 0.0);
}

// The room of the walk-through: +10 dB at 50 Hz (Q 5), +6 dB at 120 Hz (Q 4).
Curve twoModeRoom() {
  const auto read = readMeasurement(roomExport({mode(50.0, 10.0, 5.0), mode(120.0, 6.0, 4.0)}, 75.0));
  EXPECT_TRUE(read.ok());
  return measurementCurve(read.data);
}

TEST(RoomFit, PeqCutOnlyTakesTheModesOutOnTheDeviceSteps) {
  const Curve room = twoModeRoom();
  Target target;
  target.levelDb = 75.0;
  PeqFitOptions options;
  options.cutOnly = true;
  const PeqFit fit = fitPeq(room, targetCurve(target), options);
  EXPECT_GT(fit.before.worstDb, 9.5);
  EXPECT_LT(fit.after.rmsDb, 0.3);
  EXPECT_LT(fit.after.worstDb, 1.5);
  EXPECT_LT(fit.quantisationCost.rmsDb, 0.5);
  bool near50 = false, near120 = false;
  for (int n = 1; n <= state::PeqSide::kBands; ++n) {
    const auto& b = *fit.side.band(n);
    if (b.BandType == 0) continue;
    EXPECT_EQ(b.BandType, 1);
    EXPECT_GE(b.GainIndex, 30) << "cut only";  // code 30 is 0 dB, higher codes cut
    EXPECT_LE(b.BwIndex, state::kBandwidthWidthMax);
    if (std::abs(std::log2(b.FreqHz / 50.0)) < 0.1 && b.GainDb <= -8.0) near50 = true;
    if (std::abs(std::log2(b.FreqHz / 120.0)) < 0.1 && b.GainDb <= -4.5) near120 = true;
  }
  EXPECT_TRUE(near50);
  EXPECT_TRUE(near120);
  // The curve of the bands is the device's own response of them.
  EXPECT_EQ(fit.eq, peqCurve(fit.side));
}

TEST(RoomFit, PeqBoostIsHeldToTheLimit) {
  // A dip of 12 dB: with at most 3 dB of boost no band lifts more.
  const Curve room = measurementCurve(readMeasurement(roomExport({mode(80.0, -12.0, 3.0)}, 75.0)).data);
  Target target;
  target.levelDb = 75.0;
  PeqFitOptions options;
  options.maxBoostDb = 3.0;
  const PeqFit fit = fitPeq(room, targetCurve(target), options);
  ASSERT_GE(fit.bandsUsed, 1);
  for (int n = 1; n <= fit.bandsUsed; ++n) EXPECT_LE(fit.side.band(n)->GainDb, 3.0f);
  EXPECT_LT(fit.after.rmsDb, fit.before.rmsDb);
  options.cutOnly = true;
  EXPECT_EQ(fitPeq(room, targetCurve(target), options).bandsUsed, 0);  // nothing to cut
}

TEST(RoomFit, GeqMeetsABroadShapeWithTrueResponse) {
  // A tilt of -1 dB per octave and a 6 dB bass hump: the faders straighten it.
  const Curve room = measurementCurve(readMeasurement(roomExport({mode(60.0, 6.0, 0.7)}, 75.0, -1.0)).data);
  Target target;
  target.levelDb = 75.0;
  for (const bool trueResponse : {true, false}) {
    SCOPED_TRACE(trueResponse);
    GeqFitOptions options;
    options.trueResponse = trueResponse;
    options.maxBoostDb = 12.0;
    const GeqFit fit = fitGeq(room, targetCurve(target), options);
    EXPECT_GT(fit.before.rmsDb, 3.0);
    EXPECT_LT(fit.after.rmsDb, 0.8);
    for (std::size_t j = 0; j < fit.faders.size(); ++j) {
      EXPECT_EQ(fit.faders[j], geqFaderDb(fit.codes[j]));  // on the 0.5 dB steps
      EXPECT_LE(fit.faders[j], 12.0);
    }
    EXPECT_EQ(fit.eq, geqCurve(fit.faders, trueResponse));
  }
}

TEST(RoomFit, BothPutsTheBroadShapeOnTheGeqAndPeaksOnThePeq) {
  const Curve room =
      measurementCurve(readMeasurement(roomExport({mode(50.0, 10.0, 5.0), mode(120.0, 6.0, 4.0)}, 75.0, -1.0)).data);
  Target target;
  target.levelDb = 75.0;
  GeqFitOptions geq;
  geq.maxBoostDb = 12.0;
  PeqFitOptions peq;
  peq.cutOnly = true;
  const BothFit fit = fitBoth(room, targetCurve(target), geq, peq);
  EXPECT_LT(fit.after.rmsDb, 0.8);
  EXPECT_LT(fit.after.rmsDb, fitGeq(room, targetCurve(target), geq).after.rmsDb);
  EXPECT_GE(fit.peq.bandsUsed, 2);
  EXPECT_GT(fit.geq.faders[30], 3.0);  // the treble lifted by the GEQ
}

}  // namespace
