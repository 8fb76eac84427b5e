/*
 * Checks the reading and writing of filter-settings text against the device's band codes: type,
 * frequency index, gain code and bandwidth index. readRewFilters splits a text into mapped filters
 * and the lines it skipped or could not understand. Each mapped filter records the requested spec,
 * the spec the chosen codes achieve, their differences and any note. writeRewFilters goes the
 * other way, and the round-trip tests feed its output straight back into the reader. Other tests
 * cover Q/octave conversion, shelf corner and centre conversion, decimal and thousands separators,
 * text encodings, headroom warnings, the ten-band limit and the sample rate.
 */
#include "state/tables/rew_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using state::FilterKind;
using state::PeqBand;
using state::PeqSide;

// An export as REW writes it on a machine with a decimal comma, with
// filters of every kind the reader meets.
const char* const kSample =
    "Filter Settings file\r\n"
    "\r\n"
    "Room EQ V5.20\r\n"
    "Dated: 15.12.2026 14:00:00\r\n"
    "\r\n"
    "Notes:Measured at the listening position\r\n"
    "\r\n"
    "Equaliser: Generic\r\n"
    "Averages: 3\r\n"
    "Filter  1: ON  PK       Fc   63,5 Hz  Gain  -5,4 dB  Q  2,93\r\n"
    "Filter  2: ON  PK       Fc   1,25 kHz Gain   3,0 dB  Q  4,32\r\n"
    "Filter  3: OFF None\r\n"
    "Filter  4: ON  LS 6dB   Fc   80,0 Hz  Gain   4,0 dB\r\n"
    "Filter  5: ON  HSC 12 dB Fc 8000 Hz   Gain  -2,5 dB\r\n"
    "Filter  6: ON  HP       Fc   25,0 Hz\r\n"
    "Filter  7: ON  NO       Fc  120,0 Hz\r\n"
    "Filter  8: ON  PK       Fc   15,0 Hz  Gain  20,0 dB  Q 40,0\r\n"
    "Filter  9: ON  PK       Fc   abc Hz  Gain   1,0 dB  Q  1,0\r\n"
    "Filter 10: ON  PK       Fc  200 Hz    Gain   0,0 dB  Q  1,0\r\n"
    "Filter 11: ON  LPQ      Fc 16000 Hz   Q  1,5\r\n"
    "Filter 12: ON  LP1      Fc 12000 Hz\r\n"
    "Filter 13: ON  PK       Fc   1,000 Hz Gain  -3,0 dB  Q  2,0\r\n"
    "some trailing words\r\n";

// Turns every comma into a point. This gives kSample in its other decimal style, and it works
// because kSample has no commas outside its numbers.
std::string withDecimalPoint(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

PeqBand band(int type, int freqIndex, int gainCode, int bwIndex) {
  PeqBand b;
  b.BandType = static_cast<std::uint8_t>(type);
  b.GainIndex = static_cast<std::uint8_t>(gainCode);
  b.BwIndex = static_cast<std::uint8_t>(bwIndex);
  b.setFrequencyIndex(freqIndex);
  return b;
}

// The codes of a band, for comparing what matters to the device.
std::tuple<int, int, int, int> codes(const PeqBand& b) {
  // Band type is 1 for every filter read in these tests. The shape lives in the bandwidth index
  // instead: 25..30 are the shelves and cuts, and lower indices are bell widths.
  return {b.BandType, b.frequencyIndex(), b.GainIndex, b.BwIndex};
}

TEST(RewFilters, SampleExportInBothDecimalStyles) {
  for (const std::string& text : {std::string(kSample), withDecimalPoint(kSample)}) {
    // The trace shows 60 characters starting at the first filter line, so a failure shows which
    // decimal style was being read.
    SCOPED_TRACE(text.substr(text.find("Filter  1"), 60));
    const state::RewImport read = state::readRewFilters(text);
    ASSERT_TRUE(read.ok()) << read.error;

    struct Expected {
      int number, line;
      FilterKind kind;
      int freqIndex, gainCode, bwIndex;
    };
    // Only the mapped filters appear here, in file order. Gain codes run 0.5 dB per step from 30
    // at 0 dB, with cuts above it: -5.4 dB rounds to -5.5, which is code 41. The frequency index i
    // stands for 20 x 10^(i/200) Hz, so 63.5 Hz is nearest index 100.
    const Expected expected[] = {
        {1, 10, FilterKind::Bell, 100, 41, 13},       // 63.5 Hz, -5.4 dB, Q 2.93 = 0.49 octave
        {2, 11, FilterKind::Bell, 359, 24, 12},       // 1.25 kHz, +3 dB, Q 4.32 = 1/3 octave
        {4, 13, FilterKind::LowShelf1, 140, 22, 25},  // "Low 6dB": corner 80 Hz, centre 100.7 Hz
        {5, 14, FilterKind::HighShelf2, 520, 35, 28}, // "High 12dB"
        {6, 15, FilterKind::LowCut, 19, 30, 29},      // "LC"
        {8, 17, FilterKind::Bell, 0, 0, 5},           // held to 20 Hz, +15 dB, 1/10 octave
        {11, 20, FilterKind::HighCut, 581, 30, 30},   // "HC"
    };
    ASSERT_EQ(read.filters.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
      const Expected& e = expected[k];
      const state::RewMappedFilter& f = read.filters[k];
      SCOPED_TRACE(e.number);
      EXPECT_EQ(f.number, e.number);
      EXPECT_EQ(f.line, e.line);
      EXPECT_EQ(f.requested.kind, e.kind);
      // Every mapped filter gets type 1, and its shape is carried by the bandwidth index.
      EXPECT_EQ(codes(f.band), std::make_tuple(1, e.freqIndex, e.gainCode, e.bwIndex));
    }

    // Requested against achieved, with the errors.
    const state::RewMappedFilter& first = read.filters[0];
    EXPECT_EQ(first.type, "PK");
    EXPECT_DOUBLE_EQ(first.requested.freqHz, 63.5);
    EXPECT_DOUBLE_EQ(first.requested.gainDb, -5.4);
    EXPECT_NEAR(first.requested.octaves, 0.490, 1e-3);
    // The achieved values come from the codes: index 100 is 20 x 10^0.5 = 63.2 Hz, code 41 is -5.5
    // dB, and index 13 is 0.5 octave. Each error is achieved minus requested: 63.2 - 63.5 = -0.3
    // Hz, -5.5 - (-5.4) = -0.1 dB, and 0.5 - 0.490 = 0.010 octave.
    EXPECT_NEAR(first.achieved.freqHz, 63.2, 1e-4);
    EXPECT_DOUBLE_EQ(first.achieved.gainDb, -5.5);
    EXPECT_DOUBLE_EQ(first.achieved.octaves, 0.5);
    EXPECT_NEAR(first.frequencyErrorHz(), -0.3, 1e-4);
    EXPECT_NEAR(first.gainErrorDb(), -0.1, 1e-9);
    EXPECT_NEAR(first.bandwidthErrorOctaves(), 0.010, 1e-3);
    EXPECT_TRUE(first.note.empty());
    // The type text is kept as written, inner spaces included.
    EXPECT_EQ(read.filters[3].type, "HSC 12 dB");
    EXPECT_TRUE(read.filters[3].note.empty()) << read.filters[3].note;  // HSC gives the centre
    // cornerHz is set only for types that give a shelf's corner: "HSC" gives the centre, while "LS
    // 6dB" gives the corner.
    EXPECT_FALSE(read.filters[3].cornerHz);
    EXPECT_EQ(read.filters[2].cornerHz, 80.0);  // LS 6dB gives the corner
    // Filter 8 asks for 15 Hz, +20 dB and Q 40, and is held to the edge of each range. The three
    // notes are joined with "; ".
    EXPECT_EQ(read.filters[5].note, "frequency held to 20 Hz; gain held to +15 dB; bandwidth held to 1/10 octave");
    EXPECT_NE(read.filters[6].note.find("Q not adjustable"), std::string::npos);

    // Skipped with a reason; not understood, listed and not guessed.
    ASSERT_EQ(read.skipped.size(), 4u);
    EXPECT_EQ(read.skipped[0].line, 12);
    EXPECT_EQ(read.skipped[0].reason, "off in the file");
    EXPECT_EQ(read.skipped[1].line, 16);
    EXPECT_EQ(read.skipped[1].reason, "type NO has no equivalent on the device");
    EXPECT_EQ(read.skipped[2].line, 19);
    EXPECT_EQ(read.skipped[2].reason, "0 dB: changes nothing");
    EXPECT_EQ(read.skipped[3].line, 21);
    EXPECT_NE(read.skipped[3].reason.find("first-order"), std::string::npos);
    ASSERT_EQ(read.notUnderstood.size(), 3u);
    EXPECT_EQ(read.notUnderstood[0].line, 18);
    EXPECT_EQ(read.notUnderstood[0].reason, "cannot read the value of fc");
    // "1,000" stays ambiguous in both decimal styles, so the reader refuses to pick 1 Hz or 1000
    // Hz.
    EXPECT_EQ(read.notUnderstood[1].line, 22);  // 1,000 Hz: 1 Hz or 1000 Hz?
    EXPECT_NE(read.notUnderstood[1].reason.find("cannot tell"), std::string::npos);
    EXPECT_EQ(read.notUnderstood[2].line, 23);
    // The reported text has its line end removed.
    EXPECT_EQ(read.notUnderstood[2].text, "some trailing words");
    EXPECT_EQ(read.notUnderstood[2].reason, "not a filter line");
  }
}

TEST(RewFilters, LinesThatAreNotGuessed) {
  struct Case {
    const char* line;
    const char* reason;
  };
  // Each case has exactly one defect, and its reason must match word for word. Frequency key and
  // unit words come back lower-cased, as "fc" and "mhz" show.
  const Case cases[] = {
      {"Filter 1: ON PK Fc 100 Hz Gain -3 dB", "no Q"},
      {"Filter 1: ON PK Fc 100 Hz Q 2", "no gain"},
      {"Filter 1: ON PK Gain -3 dB Q 2", "no frequency (Fc)"},
      {"Filter 1: ON PK Fc 1.000.5 Hz Gain -3 dB Q 2", "cannot read the value of fc"},
      {"Filter 1: ON PK Fc 1,00.5 Hz Gain -3 dB Q 2", "cannot read the value of fc"},
      {"Filter 1: ON PK Fc 100 MHz Gain -3 dB Q 2", "unknown frequency unit \"mhz\""},
      {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2 Fc 200 Hz", "fc given twice"},
      {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 0", "Q is not above 0"},
      {"Filter 1: MAYBE PK Fc 100 Hz", "ON or OFF expected, found \"MAYBE\""},
      {"Filter 1: ON LS steep Fc 100 Hz Gain 3 dB", "cannot read the type \"LS steep\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto read = state::readRewFilters(c.line);
    EXPECT_FALSE(read.ok());
    ASSERT_EQ(read.notUnderstood.size(), 1u);
    EXPECT_EQ(read.notUnderstood[0].reason, c.reason);
  }
  // Units written with the number, a bandwidth in octaves and a byte order
  // mark before the first line are read.
  for (const char* line : {"Filter 1 : on pk Fc 1.00kHz Gain -6dB BW 1 oct\n",
                           "\xEF\xBB\xBF" "Filter 1: ON PK Fc 1000 Hz Gain -6,0 dB BW Oct 1,0\r\n"}) {
    SCOPED_TRACE(line);
    const auto read = state::readRewFilters(line);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(codes(read.filters[0].band), std::make_tuple(1, 340, 42, 15));
  }
  // An ON filter of type None is skipped with its own reason, which is not the reason given for an
  // OFF line.
  const auto none = state::readRewFilters("Filter 1: ON None\n");
  ASSERT_EQ(none.skipped.size(), 1u);
  EXPECT_EQ(none.skipped[0].reason, "no filter set");
}

TEST(RewFilters, FileWithoutUsableFilterIsRefused) {
  const auto none = state::readRewFilters("Filter Settings file\n\nEqualiser: Generic\n");
  EXPECT_FALSE(none.ok());
  EXPECT_NE(none.error.find("no REW filter line"), std::string::npos);

  // Three filter lines give two skipped and one not understood, and the error counts all three
  // filter lines.
  const auto unusable = state::readRewFilters(
      "Equaliser: Generic\nFilter  1: OFF None\nFilter  2: ON  NO  Fc 100 Hz\nFilter  3: ON  PK  Fc x Hz\n");
  EXPECT_FALSE(unusable.ok());
  EXPECT_TRUE(unusable.filters.empty());
  EXPECT_EQ(unusable.error, "none of its 3 filter line(s) gives a filter the device can do.");
  EXPECT_EQ(unusable.skipped.size(), 2u);
  EXPECT_EQ(unusable.notUnderstood.size(), 1u);

  EXPECT_FALSE(state::readRewFilters("").ok());
  // The explicit length keeps the leading NUL byte, which a C string would cut off.
  EXPECT_FALSE(state::readRewFilters(std::string("\0\xff\nFilter\n", 10)).ok());
}

TEST(RewFilters, ExportImportRoundTripOfTenBands) {
  PeqSide side;
  // The codes cover bells, both range ends (index 0 at +15 dB and index 600 at -15 dB) and each
  // shape index from 25 to 30.
  const PeqBand bands[PeqSide::kBands] = {
      band(1, 100, 41, 13), band(1, 359, 24, 12), band(1, 0, 0, 6),    band(1, 600, 60, 24),
      band(1, 120, 22, 25), band(1, 150, 38, 26), band(1, 450, 20, 27), band(1, 520, 35, 28),
      band(1, 19, 30, 29),  band(1, 581, 30, 30),
  };
  for (int n = 1; n <= PeqSide::kBands; ++n) *side.band(n) = bands[n - 1];

  for (const char decimal : {'.', ','}) {
    SCOPED_TRACE(decimal);
    const std::string text = state::writeRewFilters(side, "Quorvane: left side", decimal);
    EXPECT_NE(text.find("Equaliser: Generic"), std::string::npos);
    // The export uses fixed column widths and writes the achieved values: index 100 as 63.2 Hz and
    // code 41 as -5.5 dB, both with the chosen separator.
    EXPECT_NE(text.find(std::string("Filter  1: ON  PK       Fc     63") + decimal + "2 Hz  Gain  -5" + decimal + "5 dB"),
              std::string::npos)
        << text;
    const auto read = state::readRewFilters(text);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.filters.size(), 10u) << text;
    EXPECT_TRUE(read.skipped.empty());
    EXPECT_TRUE(read.notUnderstood.empty());
    for (int n = 1; n <= PeqSide::kBands; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(read.filters[static_cast<std::size_t>(n - 1)].number, n);
      EXPECT_EQ(codes(read.filters[static_cast<std::size_t>(n - 1)].band), codes(bands[n - 1]));
    }
  }

  // Every bandwidth of a bell and every frequency index come back as they were.
  for (int bw = 5; bw <= state::kBandwidthWidthMax; ++bw) {
    PeqSide one;
    *one.band(1) = band(1, 7 * bw, bw, bw);
    const auto read = state::readRewFilters(state::writeRewFilters(one, "bw"));
    ASSERT_EQ(read.filters.size(), 1u) << bw;
    EXPECT_EQ(codes(read.filters[0].band), codes(*one.band(1))) << bw;
    EXPECT_EQ(read.skipped.size(), 9u);  // the bands that are off
  }
  // Every frequency index must survive export and re-reading. This needs the written frequency to
  // be precise enough to round back to the same index.
  for (int index = 0; index <= state::kFreqIndexMax; ++index) {
    PeqSide one;
    *one.band(4) = band(1, index, 20, 15);
    const auto read = state::readRewFilters(state::writeRewFilters(one, "f"));
    ASSERT_EQ(read.filters.size(), 1u) << index;
    ASSERT_EQ(read.filters[0].band.frequencyIndex(), index);
  }
}

TEST(RewFilters, ExportWritesNotchesAsBellsAndInactiveBandsOff) {
  PeqSide side;
  *side.band(1) = band(3, 341, 12, 0);   // a feedback-destroyer notch: -12 dB, 1/60 octave
  *side.band(2) = band(1, 341, 30, 15);  // 0 dB bell: does nothing
  *side.band(3) = band(1, 0, 20, 15);
  // A 0 dB bell, a frequency index without a table entry, and bands never set are all written as
  // "OFF None".
  side.band(3)->FreqHigh = 5;  // frequency index 700: no table entry
  const std::string text = state::writeRewFilters(side, "t");
  EXPECT_NE(text.find("Filter  1: ON  PK       Fc   1014.0 Hz  Gain -12.0 dB  Q 86.561"), std::string::npos) << text;
  EXPECT_NE(text.find("Filter  2: OFF None"), std::string::npos);
  EXPECT_NE(text.find("Filter  3: OFF None"), std::string::npos);
  EXPECT_NE(text.find("Filter 10: OFF None"), std::string::npos);
}

// Q = sqrt(2) is one octave, and conversion both ways returns the same value. Bandwidth rounding
// works on a log scale: 1.2 octaves is log2 0.263 from 1 and log2 0.322 from 1.5, so it picks 1
// octave. 1.3 octaves is nearer 1.5. Values outside the range clamp to 5 and 24, and gains clamp
// to codes 60 and 0.
TEST(RewFilters, QAndOctaves) {
  EXPECT_NEAR(state::octavesFromQ(1.4142), 1.0, 1e-4);
  EXPECT_NEAR(state::qFromOctaves(1.0), 1.41421, 1e-4);
  EXPECT_NEAR(state::qFromOctaves(1.0 / 3), 4.3185, 1e-3);
  for (double oct : {0.1, 0.5, 2.0, 10.0}) EXPECT_NEAR(state::octavesFromQ(state::qFromOctaves(oct)), oct, 1e-9);
  EXPECT_EQ(state::nearestBandwidthIndex(0.01), 5);
  EXPECT_EQ(state::nearestBandwidthIndex(1.2), 15);   // nearer 1 than 1.5 on a log scale
  EXPECT_EQ(state::nearestBandwidthIndex(1.3), 16);   // 1.5 octaves ("2/3")
  EXPECT_EQ(state::nearestBandwidthIndex(50.0), 24);
  EXPECT_EQ(state::nearestGainCode(-5.4), 41);
  EXPECT_EQ(state::nearestGainCode(-99.0), 60);
  EXPECT_EQ(state::nearestGainCode(15.2), 0);
}

TEST(RewFilters, RequestedCurveSumsTheFilters) {
  const std::vector<state::FilterSpec> filters = {{FilterKind::Bell, 1000.0, 6.0, 1.0},
                                                  {FilterKind::Bell, 1000.0, -2.0, 1.0}};
  // Gains in dB add: +6 and -2 at the same centre give 4 dB. Index 380 is checked against the sum
  // of each bell computed directly.
  const state::ResponseCurve curve = state::filtersResponse(filters);
  EXPECT_NEAR(curve[340], 4.0, 0.05);  // 1000 Hz is index 339.8
  const double at = state::indexFrequencyHz(380);
  EXPECT_NEAR(curve[380], state::magnitudeDb(state::designBiquad(filters[0]), at) +
                              state::magnitudeDb(state::designBiquad(filters[1]), at), 1e-4);
  EXPECT_NEAR(curve[0], 0.0, 0.05);
}

}  // namespace

namespace {

// Expects exactly one filter, and on failure prints the first not-understood reason. With no
// filter it returns a default one, so the caller can go on without indexing an empty vector.
state::RewMappedFilter only(const state::RewImport& read) {
  EXPECT_EQ(read.filters.size(), 1u) << (read.notUnderstood.empty() ? "" : read.notUnderstood[0].reason);
  return read.filters.empty() ? state::RewMappedFilter{} : read.filters[0];
}

TEST(RewFilters, ModalFilterIsAPeakingFilter) {
  const auto read = state::readRewFilters(
      "Equaliser: Generic\r\n"
      "Filter  3: ON  Modal    Fc   41,0 Hz  Gain  -9,5 dB  Q  6,00 T60 target 300 ms\r\n");
  // Modal is read as a bell, and the trailing T60 text is ignored. -9.5 dB gives code 30 + 19 =
  // 49.
  const auto f = only(read);
  EXPECT_EQ(f.number, 3);
  EXPECT_EQ(f.requested.kind, FilterKind::Bell);
  EXPECT_DOUBLE_EQ(f.requested.freqHz, 41.0);
  EXPECT_DOUBLE_EQ(f.requested.gainDb, -9.5);
  EXPECT_NEAR(f.requested.octaves, state::octavesFromQ(6.0), 1e-12);
  EXPECT_EQ(codes(f.band), std::make_tuple(1, 62, 49, 11));  // 41.0 Hz, -9.5 dB, 1/4 octave
}

TEST(RewFilters, QVariantTypesAndAllPass) {
  struct Case {
    const char* line;
    FilterKind kind;
    int bwIndex;
    const char* note;
  };
  // The Q versions of the cuts map to fixed Q 0.71 cuts, and the Q shelves map to second-order
  // shelves. A Q that differs from the fixed one (1.2, 0.9) gets a note, while 0.707 gets none.
  const Case cases[] = {
      {"Filter  1: ON  LP Q     Fc 15000 Hz  Q 0,707", FilterKind::HighCut, 30, ""},
      {"Filter  2: ON  HP Q     Fc   30,0 Hz  Q 1,20", FilterKind::LowCut, 29, "Q not adjustable: the device's cut has Q 0.71"},
      {"Filter  3: ON  LS Q     Fc  100,0 Hz  Gain   4,0 dB  Q 0,707", FilterKind::LowShelf2, 26, ""},
      {"Filter  4: ON  HS Q     Fc 5000 Hz  Gain  -3,0 dB  Q 0,9", FilterKind::HighShelf2, 28, "Q not adjustable on a shelf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto f = only(state::readRewFilters(c.line));
    EXPECT_EQ(f.requested.kind, c.kind);
    EXPECT_EQ(f.band.BwIndex, c.bwIndex);
    EXPECT_EQ(f.note, c.note);
    EXPECT_FALSE(f.cornerHz);  // the Q shelves give their centre
  }
  // Both spellings of all pass are skipped as having no equivalent on the device, not reported as
  // unreadable.
  for (const char* line : {"Filter  5: ON  All pass Fc  200,0 Hz  Q 0,50", "Filter  5: ON  AP  Fc  200,0 Hz  Q 0,50"}) {
    SCOPED_TRACE(line);
    const auto read = state::readRewFilters(line);
    ASSERT_EQ(read.skipped.size(), 1u);
    EXPECT_NE(read.skipped[0].reason.find("has no equivalent on the device"), std::string::npos);
    EXPECT_TRUE(read.notUnderstood.empty());
  }
}

// A 12 dB low shelf at 6 dB/oct has S = 0.5, so the exponent is 12 / 40 = 0.3 and the centre is
// 100 x 10^0.3 = 199.5 Hz. A high shelf divides by the factor instead of multiplying.
TEST(RewFilters, ShelfCornerIsConvertedToTheCentre) {
  // centre = corner x 10^(|G| / (80 S)), S = 0.5 for 6 dB/oct, 1 for 12 dB/oct.
  EXPECT_NEAR(state::shelfCentreFromCorner(100.0, 12.0, 6.0, true), 100.0 * std::pow(10.0, 0.3), 1e-9);
  EXPECT_NEAR(state::shelfCentreFromCorner(1000.0, -6.0, 12.0, false), 1000.0 / std::pow(10.0, 6.0 / 80.0), 1e-9);
  EXPECT_NEAR(state::shelfCornerFromCentre(100.0 * std::pow(10.0, 0.3), 12.0, 6.0, true), 100.0, 1e-9);

  const auto ls = only(state::readRewFilters("Filter  1: ON  LS 6dB   Fc  100,0 Hz  Gain  12,0 dB\n"));
  EXPECT_EQ(ls.cornerHz, 100.0);
  EXPECT_NEAR(ls.requested.freqHz, 199.5, 0.1);
  // 199.5 Hz is nearest index 200, and 20 x 10^(200/200) is exactly 200 Hz.
  EXPECT_EQ(ls.band.frequencyIndex(), 200);  // 200 Hz
  EXPECT_EQ(ls.note, "corner 100.0 Hz is the centre 199.5 Hz");
  // The device's shelf now lies where REW's does: taking the corner as the
  // centre was 3.5 dB off.
  const state::FilterSpec rew{FilterKind::LowShelf1, 199.5, 12.0, 0.0};
  const state::FilterSpec cornerAsCentre{FilterKind::LowShelf1, 100.0, 12.0, 0.0};
  const auto want = state::filtersResponse({rew});
  const auto wrong = state::filtersResponse({cornerAsCentre});
  const auto got = state::filtersResponse({ls.achieved});
  // These are the largest differences over the whole curve. Reading the corner as the centre
  // misses by more than 3.4 dB, and the converted band stays within 0.15 dB.
  float worstWrong = 0.0f, worstGot = 0.0f;
  for (std::size_t i = 0; i < want.size(); ++i) {
    worstWrong = std::max(worstWrong, std::abs(wrong[i] - want[i]));
    worstGot = std::max(worstGot, std::abs(got[i] - want[i]));
  }
  EXPECT_GT(worstWrong, 3.4f);
  EXPECT_LT(worstGot, 0.15f);

  const auto hs = only(state::readRewFilters("Filter  2: ON  HS 12dB  Fc 8000 Hz  Gain  -6,0 dB\n"));
  EXPECT_NEAR(hs.requested.freqHz, 8000.0 / std::pow(10.0, 6.0 / 80.0), 1e-6);
  const auto plain = only(state::readRewFilters("Filter  2: ON  HS  Fc 8000 Hz  Gain  -6,0 dB\n"));
  // A plain HS is read as the second-order shelf given by its corner, so it gets the same codes as
  // "HS 12dB". HSC gives the centre and is used unchanged.
  EXPECT_EQ(plain.band, hs.band);  // plain HS is the second-order shelf by its corner
  const auto centre = only(state::readRewFilters("Filter  2: ON  HSC 12dB Fc 8000 Hz  Gain  -6,0 dB\n"));
  EXPECT_DOUBLE_EQ(centre.requested.freqHz, 8000.0);

  // The export writes the corner, so REW draws the same shelf.
  PeqSide side;
  *side.band(1) = ls.band;
  const std::string text = state::writeRewFilters(side, "t");
  // The corner is written back from the band's centre: 200 Hz / 10^0.3 = 100.24 Hz.
  EXPECT_NE(text.find("LS 6dB   Fc   100.24 Hz"), std::string::npos) << text;
}

// A point followed by three digits counts as a thousands group only when the file's decimal
// separator is the comma. The separator is judged from the other lines.
TEST(RewFilters, ThousandsGroupInFrequencies) {
  // Decimal comma in the file: "20.000" is 20 kHz, an LP there passes the band.
  const auto grouped = state::readRewFilters(
      "Filter  1: ON  PK       Fc   63,5 Hz  Gain  -5,4 dB  Q  2,93\n"
      "Filter  2: ON  LP       Fc 20.000 Hz\n"
      "Filter  3: ON  PK       Fc  1.250,5 Hz  Gain  -2,0 dB  Q  2,00\n");
  ASSERT_EQ(grouped.filters.size(), 3u);
  EXPECT_DOUBLE_EQ(grouped.filters[1].requested.freqHz, 20000.0);
  // 20000 Hz is the top of the index range, 20 x 10^3.
  EXPECT_EQ(grouped.filters[1].band.frequencyIndex(), 600);
  EXPECT_DOUBLE_EQ(grouped.filters[2].requested.freqHz, 1250.5);
  // Nothing else in the file tells: a group.
  EXPECT_DOUBLE_EQ(only(state::readRewFilters("Filter 1: ON LP Fc 20,000 Hz\n")).requested.freqHz, 20000.0);
  // Decimal point in the file: "20.000" could be 20 Hz. Refused, and named.
  const auto ambiguous = state::readRewFilters(
      "Filter  1: ON  PK       Fc   63.5 Hz  Gain  -5.4 dB  Q  2.93\n"
      "Filter  2: ON  LP       Fc 20.000 Hz\n");
  ASSERT_EQ(ambiguous.filters.size(), 1u);
  ASSERT_EQ(ambiguous.notUnderstood.size(), 1u);
  EXPECT_EQ(ambiguous.notUnderstood[0].line, 2);
  EXPECT_EQ(ambiguous.notUnderstood[0].reason,
            "cannot tell whether \"20.000\" is 20.000 Hz or 20000 Hz: the file uses \".\" as its decimal separator");
  // "1,250 kHz" is a decimal.
  EXPECT_DOUBLE_EQ(only(state::readRewFilters("Filter 1: ON PK Fc 1,250 kHz Gain -2 dB Q 2\n")).requested.freqHz, 1250.0);
}

// Encodes ASCII text as UTF-16 with a byte order mark. A zero byte goes after each character for
// little-endian and before it for big-endian, which is only valid for ASCII input.
std::string utf16(const std::string& ascii, bool littleEndian) {
  std::string out = littleEndian ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
  for (char c : ascii) {
    if (littleEndian) {
      out += c;
      out += '\0';
    } else {
      out += '\0';
      out += c;
    }
  }
  return out;
}

TEST(RewFilters, LineEndsEncodingsAndFiltersWithoutNumber) {
  const std::string lines[] = {"Filter Settings file", "Equaliser: Generic",
                               "Filter  1: ON  PK       Fc   63,5 Hz  Gain  -5,4 dB  Q  2,93",
                               "Filter  2: ON  PK       Fc  120,0 Hz  Gain  -3,0 dB  Q  4,00"};
  std::string cr, lf;
  for (const std::string& l : lines) {
    cr += l + "\r";
    lf += l + "\n";
  }
  for (const std::string& text : {cr, utf16(lf, true), utf16(cr + "\n", false)}) {
    const auto read = state::readRewFilters(text);
    ASSERT_EQ(read.filters.size(), 2u) << read.error;
    EXPECT_EQ(read.filters[1].line, 4);
    EXPECT_EQ(read.filters[1].band.frequencyIndex(), 156);
    EXPECT_TRUE(read.notUnderstood.empty());
  }
  // A UTF-16 little-endian surrogate pair must decode to one four-byte UTF-8 sequence.
  EXPECT_EQ(state::plainText(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)), "\xF0\x9F\x98\x80");  // a surrogate pair

  // Equalizer APO and AutoEQ: no number, a preamp line.
  const auto apo = state::readRewFilters(
      "Preamp: -7.5 dB\n"
      "Filter: ON PK Fc 105 Hz Gain 5.8 dB Q 1.41\n"
      "Filter: ON LSC Fc 105 Hz Gain 2.0 dB Q 0.70\n");
  ASSERT_EQ(apo.filters.size(), 2u);
  EXPECT_EQ(apo.filters[0].number, 1);
  EXPECT_EQ(apo.filters[1].number, 2);
  EXPECT_EQ(apo.preampDb, -7.5);
  EXPECT_GT(apo.peakBoostDb, 5.8);
  EXPECT_TRUE(apo.headroomWarning.empty()) << apo.headroomWarning;
}

TEST(RewFilters, BoostWithoutPreampIsWarned) {
  const auto none = state::readRewFilters("Filter  1: ON  PK  Fc 100 Hz  Gain 4.0 dB  Q 2.00\n");
  EXPECT_NEAR(none.peakBoostDb, 4.0, 0.05);
  EXPECT_EQ(none.headroomWarning,
            "the filters boost up to 4.0 dB and the file has no preamp to give headroom: lower the level by 4.0 dB "
            "to avoid clipping");
  // A preamp of -1.5 dB against a 4 dB boost is still warned about, and a file with only cuts gets
  // no warning.
  const auto little = state::readRewFilters("Preamp: -1.5 dB\nFilter  1: ON  PK  Fc 100 Hz  Gain 4.0 dB  Q 2.00\n");
  EXPECT_NE(little.headroomWarning.find("the preamp of -1.5 dB leaves too little headroom"), std::string::npos);
  const auto cuts = state::readRewFilters("Filter  1: ON  PK  Fc 100 Hz  Gain -4.0 dB  Q 2.00\n");
  EXPECT_TRUE(cuts.headroomWarning.empty());
}

TEST(RewFilters, MoreThanTenFiltersKeepTheLargestEffects) {
  std::string text = "Equaliser: Generic\n";
  // The ten narrow -1 dB treble bells and the two deeper bass bells make twelve filters. Only ten
  // are kept, and those stay in file order.
  for (int n = 1; n <= 10; ++n)
    text += "Filter " + std::to_string(n) + ": ON PK Fc " + std::to_string(4000 + 1000 * n) + " Hz Gain -1.0 dB Q 4.0\n";
  text += "Filter 11: ON PK Fc 42.0 Hz Gain -10.0 dB Q 5.0\n";
  text += "Filter 12: ON PK Fc 63.0 Hz Gain -8.0 dB Q 3.0\n";
  const auto read = state::readRewFilters(text);
  ASSERT_EQ(read.filters.size(), 10u);
  ASSERT_EQ(read.beyondTen.size(), 2u);
  EXPECT_EQ(read.filters[8].number, 11);  // still in file order
  EXPECT_EQ(read.filters[9].number, 12);
  // The two highest treble filters have the narrowest effect on a log scale.
  EXPECT_EQ(read.beyondTen[0].number, 9);
  EXPECT_EQ(read.beyondTen[1].number, 10);
  // Effect area is measured on a log frequency scale, so the deep 42 Hz cut outweighs the narrow
  // 13 and 14 kHz bells by more than five times.
  EXPECT_GT(read.filters[8].effectArea, 5.0 * read.beyondTen[0].effectArea);
}

TEST(RewFilters, CurvesAtTheDeviceSampleRate) {
  // Only some clock source codes give a known rate, and code 5 falls back to 48 kHz.
  EXPECT_EQ(state::sampleRateOfClockSource(0), 44100.0);
  EXPECT_EQ(state::sampleRateOfClockSource(3), 96000.0);
  EXPECT_EQ(state::sampleRateOfClockSource(5), 48000.0);  // an external clock: not known
  const std::vector<state::FilterSpec> high = {{FilterKind::Bell, 16000.0, -6.0, 1.0}};
  const auto at44 = state::filtersResponse(high, 44100.0);
  const auto at96 = state::filtersResponse(high, 96000.0);
  // Near Nyquist the bilinear transform bends the bell: at 44.1 kHz it is
  // wider below the centre and falls back sooner above it than at 96 kHz.
  EXPECT_LT(at44[520] - at96[520], -1.0f);  // 7.9 kHz
  EXPECT_GT(at44[600] - at96[600], 1.0f);   // 20 kHz
  EXPECT_NEAR(at44[580], at96[580], 0.01f);  // the centre: -6 dB at both
  PeqSide side;
  *side.band(1) = band(1, 580, 42, 15);
  // With a single band, the side curve equals that band's curve, and it changes between 44.1 and
  // 48 kHz.
  EXPECT_EQ(state::sideResponse(side, 44100.0)[590], state::bandResponse(*side.band(1), 44100.0)[590]);
  EXPECT_NE(state::sideResponse(side, 44100.0)[590], state::sideResponse(side, 48000.0)[590]);
  const auto ranked = state::readRewFilters("Filter 1: ON PK Fc 18000 Hz Gain -6 dB Q 1\n", 44100.0);
  const auto ranked96 = state::readRewFilters("Filter 1: ON PK Fc 18000 Hz Gain -6 dB Q 1\n", 96000.0);
  // The effect area used to rank filters depends on the sample rate given to the reader.
  EXPECT_NE(ranked.filters[0].effectArea, ranked96.filters[0].effectArea);
}

}  // namespace
