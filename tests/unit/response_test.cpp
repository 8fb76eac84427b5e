#include "state/tables/response.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using state::FilterKind;
using state::FilterSpec;

double at(const FilterSpec& spec, double hz) { return state::magnitudeDb(state::designBiquad(spec), hz); }

state::PeqBand band(int type, int freqIndex, int gainCode, int bwIndex) {
  state::PeqBand b;
  b.BandType = static_cast<std::uint8_t>(type);
  b.GainIndex = static_cast<std::uint8_t>(gainCode);
  b.BwIndex = static_cast<std::uint8_t>(bwIndex);
  b.setFrequencyIndex(freqIndex);
  return b;
}

TEST(Response, BellAtCentreAndBandEdges) {
  struct Case {
    double gainDb, octaves;
  };
  for (const Case c : {Case{6.0, 1.0}, Case{-12.0, 1.0 / 3}, Case{15.0, 2.0}, Case{6.0, 0.1}}) {
    SCOPED_TRACE(testing::Message() << c.gainDb << " dB, " << c.octaves << " oct");
    const FilterSpec bell{FilterKind::Bell, 1000.0, c.gainDb, c.octaves};
    EXPECT_NEAR(at(bell, 1000.0), c.gainDb, 0.05);
    EXPECT_NEAR(at(bell, 1000.0 * std::pow(2.0, c.octaves / 2)), c.gainDb / 2, 0.15);
    EXPECT_NEAR(at(bell, 1000.0 / std::pow(2.0, c.octaves / 2)), c.gainDb / 2, 0.15);
    EXPECT_NEAR(at(bell, 20.0), 0.0, 0.1);  // far away: flat
  }
}

TEST(Response, ShapesAtTheirCorner) {
  struct Case {
    FilterKind kind;
    double atCorner, low, high;  // dB at the corner, at 20 Hz and at 20 kHz
  };
  const double f0 = 1000.0, g = 12.0;
  const Case cases[] = {
      {FilterKind::LowShelf1, g / 2, g, 0.0},  {FilterKind::LowShelf2, g / 2, g, 0.0},
      {FilterKind::HighShelf1, g / 2, 0.0, g}, {FilterKind::HighShelf2, g / 2, 0.0, g},
      {FilterKind::LowCut, -3.01, -68.0, 0.0}, {FilterKind::HighCut, -3.01, 0.0, -1000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const FilterSpec spec{c.kind, f0, g, 0.0};
    EXPECT_NEAR(at(spec, f0), c.atCorner, 0.05);
    // The first-order shelves approach their end values slowly, the
    // bilinear low-pass falls to zero at Nyquist: compare loosely there.
    if (c.low > -50.0) EXPECT_NEAR(at(spec, 20.0), c.low, 0.6);
    else EXPECT_LT(at(spec, 20.0), -60.0);
    if (c.high > -50.0) EXPECT_NEAR(at(spec, 20000.0), c.high, 1.5);
    else EXPECT_LT(at(spec, 20000.0), -25.0);
  }
  // Second order falls twice as fast: one octave under a low cut's corner.
  EXPECT_NEAR(at({FilterKind::LowCut, f0, 0.0, 0.0}, f0 / 2), -12.3, 0.3);
}

TEST(Response, BandsMapToTheirFilters) {
  // Index 340 is 20 x 10^1.7 = 1002.4 Hz; code 18 is +6 dB; bandwidth 15 is 1 octave.
  const auto bell = state::bandFilter(band(1, 340, 18, 15));
  ASSERT_TRUE(bell);
  EXPECT_EQ(bell->kind, FilterKind::Bell);
  EXPECT_NEAR(bell->freqHz, 1002.37, 0.01);
  EXPECT_DOUBLE_EQ(bell->gainDb, 6.0);
  EXPECT_FLOAT_EQ(static_cast<float>(bell->octaves), 1.0f);

  const FilterKind shapes[] = {FilterKind::LowShelf1,  FilterKind::LowShelf2, FilterKind::HighShelf1,
                               FilterKind::HighShelf2, FilterKind::LowCut,    FilterKind::HighCut};
  for (int bw = 25; bw <= 30; ++bw) {
    const auto shape = state::bandFilter(band(1, 200, 10, bw));
    ASSERT_TRUE(shape) << bw;
    EXPECT_EQ(shape->kind, shapes[bw - 25]) << bw;
  }
  // A feedback destroyer notch: -code dB.
  const auto notch = state::bandFilter(band(2, 300, 9, 2));
  ASSERT_TRUE(notch);
  EXPECT_DOUBLE_EQ(notch->gainDb, -9.0);

  // Nothing to draw: "Off", a 0 dB bell or shelf, codes without a table entry.
  for (const auto& b : {band(0, 340, 18, 15), band(1, 340, 30, 15), band(1, 340, 30, 25), band(5, 340, 18, 15),
                        band(1, 340, 18, 31), band(1, 340, 61, 15)})
    EXPECT_FALSE(state::bandFilter(b));
  state::PeqBand past = band(1, 0, 18, 15);
  past.FreqHigh = 5;  // index 640
  EXPECT_FALSE(state::bandFilter(past));
  // A cut needs no gain.
  EXPECT_TRUE(state::bandFilter(band(1, 340, 30, 29)));
}

TEST(Response, CurvesOverTheFrequencyIndex) {
  state::PeqSide side;
  EXPECT_EQ(state::sideResponse(side), state::ResponseCurve{});  // all "Off": 0 dB everywhere

  *side.band(3) = band(0, 340, 0, 15);  // "Off" with a setting: still nothing
  for (float db : state::sideResponse(side)) EXPECT_EQ(db, 0.0f);

  *side.band(1) = band(1, 340, 18, 15);  // +6 dB, 1 octave at index 340
  const auto one = state::bandResponse(*side.band(1));
  EXPECT_NEAR(one[340], 6.0, 0.01);
  EXPECT_NEAR(one[310], 3.0, 0.15);  // half an octave is 30 steps
  EXPECT_NEAR(one[370], 3.0, 0.15);
  EXPECT_EQ(state::sideResponse(side), one);

  *side.band(7) = band(1, 100, 40, 25);  // -5 dB first-order low shelf
  const auto two = state::bandResponse(*side.band(7));
  const auto sum = state::sideResponse(side);
  for (int i : {0, 100, 250, 340, 600}) EXPECT_NEAR(sum[i], one[i] + two[i], 1e-3) << i;
  EXPECT_NEAR(two[100], -2.5, 0.05);
}

TEST(Response, NearestFrequencyIndex) {
  struct Case {
    double hz;
    int index;
  };
  for (const Case c : {Case{20.0, 0}, Case{1000.0, 340}, Case{1002.4, 340}, Case{63.5, 100}, Case{20000.0, 600},
                       Case{5.0, 0}, Case{30000.0, 600}, Case{std::nan(""), 0}})
    EXPECT_EQ(state::nearestFrequencyIndex(c.hz), c.index) << c.hz;
}

}  // namespace
