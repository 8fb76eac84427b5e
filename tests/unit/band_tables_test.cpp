/*
 * Checks the value tables that turn device codes into physical values and labels, and the band
 * records built on them. Lookups such as frequencyHz, attackMs and bandwidthLabel return an empty
 * optional for codes outside a table, and labelOrCode turns that into the decimal code.
 * refreshDerived fills a PEQ or DEQ band's derived fields from its raw bytes and reports which of
 * them were known. BandTables and editedSides decide which side's bands an edit touches and which
 * side the grid shows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "state/tables/band_tables.h"
#include "state/tables/value_tables.h"

namespace {

using namespace state;

// Indexes i where table[i] does not exceed table[i - 1].
template <typename Table>
std::vector<int> dips(const Table& table) {
  std::vector<int> result;
  // Starts at 1 so that i - 1 is valid; !(a > b) catches equal neighbours as well as falling ones,
  // so an empty result means the table rises strictly.
  for (std::size_t i = 1; i < table.size(); ++i)
    if (!(table[i] > table[i - 1])) result.push_back(static_cast<int>(i));
  return result;
}

// Spot values from the start, the middle and the end of each table, plus the entries that depart
// from the table's rule; the direct FreqTable and AttackTable checks afterwards demand exact float
// equality, where EXPECT_FLOAT_EQ allows a few ulps.
TEST(ValueTables, TellingRowsAndExceptions) {
  struct Row {
    const char* table;
    int index;
    float expected;
  };
  const Row rows[] = {
      {"freq", 0, 20.0f},       {"freq", 1, 20.2f},       {"freq", 2, 20.5f},       {"freq", 54, 37.2f},
      {"freq", 55, 37.9f},  // the rule gives 37.7
      {"freq", 56, 38.1f},      {"freq", 60, 39.9f},      {"freq", 139, 99.1f},     {"freq", 140, 100.0f},
      {"freq", 141, 101.0f},    {"freq", 142, 102.0f},    {"freq", 200, 200.0f},    {"freq", 341, 1013.0f},
      {"freq", 400, 2000.0f},   {"freq", 500, 6324.0f},   {"freq", 596, 19099.0f},  {"freq", 600, 20000.0f},
      {"attack", 0, 0.0f},      {"attack", 1, 0.03f},     {"attack", 2, 0.05f},     {"attack", 10, 0.30f},
      {"attack", 50, 2.77f},    {"attack", 100, 13.18f},  {"attack", 105, 15.19f},   {"attack", 106, 16.62f},
      {"attack", 107, 16.07f},  {"attack", 125, 25.51f},  {"attack", 145, 45.755f}, {"attack", 150, 52.38f},
      {"attack", 154, 58.35f},  {"attack", 160, 68.57f},  {"attack", 199, 194.74f}, {"attack", 200, 200.0f},
      {"release", 0, 20.0f},    {"release", 1, 20.4f},    {"release", 2, 20.8f},    {"release", 127, 279.9f},
      {"release", 128, 258.8f}, {"release", 129, 291.8f}, {"release", 195, 1149.9f}, {"release", 204, 1385.3f},
      {"release", 254, 3917.7f}, {"release", 255, 4000.0f},
  };
  for (const Row& row : rows) {
    const std::string table = row.table;
    // Any table name other than "freq" or "attack" is looked up with releaseMs.
    const std::optional<float> value = table == "freq"     ? frequencyHz(row.index)
                                       : table == "attack" ? attackMs(row.index)
                                                           : releaseMs(row.index);
    // Stops at the first code without an entry, because the next line dereferences the value.
    ASSERT_TRUE(value) << row.table << "[" << row.index << "]";
    EXPECT_FLOAT_EQ(*value, row.expected) << row.table << "[" << row.index << "]";
  }
  EXPECT_EQ(FreqTable[55], 37.9f);
  EXPECT_EQ(FreqTable[600], 20000.0f);
  EXPECT_EQ(AttackTable[145], 45.755f);
}

// The sizes fix the valid codes: frequency 0..600, attack 0..200, release 0..255.
TEST(ValueTables, SizesAndOrder) {
  EXPECT_EQ(FreqTable.size(), 601u);
  EXPECT_EQ(AttackTable.size(), 201u);
  EXPECT_EQ(ReleaseTable.size(), 256u);
  EXPECT_EQ(BandwidthOctaves.size(), 25u);
  // There are 31 labels but only 25 octave values; the six labels after them (Low 6dB through HC)
  // name filter kinds, whose octave value is 0.
  EXPECT_EQ(BandwidthLabels.size(), 31u);
  EXPECT_EQ(PeqModeLabels.size(), 5u);
  EXPECT_EQ(DeqTypeLabels.size(), 5u);
  EXPECT_EQ(DeqRatioLabels.size(), 11u);

  // The frequencies and bandwidths rise strictly; attack and release rise
  // everywhere except right after the entries that depart from their rule.
  EXPECT_EQ(dips(FreqTable), std::vector<int>{});
  EXPECT_EQ(dips(BandwidthOctaves), std::vector<int>{});
  // Attack 107 (16.07) falls below 106 (16.62), and release 128 (258.8) falls below 127 (279.9);
  // these are the exceptions listed in the first test.
  EXPECT_EQ(dips(AttackTable), (std::vector<int>{107, 125}));
  EXPECT_EQ(dips(ReleaseTable), std::vector<int>{128});
}

TEST(ValueTables, Bandwidths) {
  struct Row {
    int index;
    std::string_view label;
    float octaves;
  };
  const Row rows[] = {
      {0, "1/60", 0.016666668f}, {4, "5/60", 5.0f / 60}, {5, "1/10", 0.1f}, {6, "1/9", 1.0f / 9},
      {12, "1/3", 1.0f / 3},     {13, "1/2", 0.5f},      {15, "1", 1.0f},   {16, "2/3", 1.5f},
      {17, "2", 2.0f},           {24, "10", 10.0f},      {25, "Low 6dB", 0.0f}, {28, "High 12dB", 0.0f},
      {29, "LC", 0.0f},          {30, "HC", 0.0f},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(bandwidthLabel(row.index), row.label) << row.index;
    EXPECT_EQ(bandwidthOctaves(row.index), row.octaves) << row.index;
  }

  // Span in 1/60-octave steps: 60 x octaves, ties to even (index 7: 7.5 -> 8).
  const std::vector<int> spans = {1,  2,  3,   4,   5,   6,   7,   8,   9,   10,  12,  15, 20, 30, 45, 60,
                                  90, 120, 180, 240, 300, 360, 420, 480, 600, 0, 0,   0,  0,  0,  0};
  // Entries 25 onward have no span and give 0. Example: index 6 is 1/9 octave, and 60 / 9 = 6.67
  // rounds to 7.
  for (int b = 0; b <= kBandwidthIndexMax; ++b) EXPECT_EQ(bandwidthSpan(b), spans[static_cast<std::size_t>(b)]) << b;

  // A dynamic band's bandwidth b is labelled with entry b + 5.
  EXPECT_EQ(deqBandwidthLabel(0), "1/10");
  // Code 11 shows entry 16, "2/3"; code 25 shows entry 30, "HC", so 26 is the first code without a
  // label.
  EXPECT_EQ(deqBandwidthLabel(11), "2/3");
  EXPECT_EQ(deqBandwidthLabel(19), "10");
  EXPECT_EQ(deqBandwidthLabel(25), "HC");
}

TEST(ValueTables, Labels) {
  EXPECT_EQ(peqModeLabel(0), "Off");
  EXPECT_EQ(peqModeLabel(1), "Parameter (PEQ)");
  EXPECT_EQ(peqModeLabel(4), "Single LOCK (FBD)");
  EXPECT_EQ(deqTypeLabel(0), "Low 6dB");
  EXPECT_EQ(deqTypeLabel(4), "Band Pass");
  EXPECT_EQ(deqRatioLabel(0), "1:2");
  EXPECT_EQ(deqRatioLabel(4), "1:4");
  EXPECT_EQ(deqRatioLabel(10), "1:100");
}

TEST(ValueTables, CodesOutsideTheTablesHaveNoEntry) {
  EXPECT_EQ(frequencyHz(601), std::nullopt);
  EXPECT_EQ(frequencyHz(-1), std::nullopt);
  // 639 is the largest value whose high byte is 4, which is still beyond code 600.
  EXPECT_EQ(frequencyHz(4 * 128 + 127), std::nullopt);
  EXPECT_EQ(attackMs(201), std::nullopt);
  EXPECT_EQ(attackMs(255), std::nullopt);
  EXPECT_EQ(releaseMs(256), std::nullopt);
  EXPECT_EQ(bandwidthLabel(31), std::nullopt);
  EXPECT_EQ(bandwidthOctaves(31), std::nullopt);
  EXPECT_EQ(bandwidthSpan(31), std::nullopt);
  EXPECT_EQ(bandwidthSpan(-1), std::nullopt);
  EXPECT_EQ(deqBandwidthLabel(26), std::nullopt);
  EXPECT_EQ(peqModeLabel(5), std::nullopt);
  EXPECT_EQ(deqTypeLabel(5), std::nullopt);
  EXPECT_EQ(deqRatioLabel(11), std::nullopt);
  EXPECT_EQ(peqGainDb(5, 1), std::nullopt);

  // A missing label is replaced by the code in decimal; a present label is returned unchanged.
  EXPECT_EQ(labelOrCode(deqRatioLabel(11), 11), "11");
  EXPECT_EQ(labelOrCode(deqRatioLabel(4), 4), "1:4");
  EXPECT_EQ(labelOrCode(bandwidthLabel(200), 200), "200");
}

// The index is split as high = index / 128 and low = index % 128; for example 341 gives 2 and 85,
// since 2 * 128 + 85 = 341. Indexes outside 0..600 are clamped first, so 700 is stored like 600
// (4, 88).
TEST(PeqBand, FrequencyIndexAsTwoSevenBitBytes) {
  struct Row {
    int index;
    int high, low;
  };
  const Row rows[] = {{0, 0, 0}, {127, 0, 127}, {128, 1, 0}, {341, 2, 85}, {600, 4, 88},
                      {-5, 0, 0},  // held to 0..600
                      {700, 4, 88}};
  for (const Row& row : rows) {
    PeqBand band;
    band.setFrequencyIndex(row.index);
    EXPECT_EQ(band.FreqHigh, row.high) << row.index;
    EXPECT_EQ(band.FreqLow, row.low) << row.index;
  }

  struct Pair {
    std::uint8_t high, low;
    float hz;
  };
  // refreshDerived both returns the frequency and writes it into FreqHz. BandType is set to 1
  // because an off band derives nothing.
  for (const Pair pair : {Pair{4, 88, 20000.0f}, Pair{0, 0, 20.0f}, Pair{2, 85, 1013.0f}}) {
    PeqBand band;
    band.BandType = 1;
    band.FreqHigh = pair.high;
    band.FreqLow = pair.low;
    EXPECT_EQ(refreshDerived(band).freqHz, pair.hz);
    EXPECT_EQ(band.FreqHz, pair.hz);
  }
}

// Type 1 gives 15 - 0.5 x index (30 gives 0, 60 gives -15); types 2 to 4 give -1 dB per step from
// 0 (type 2 at 30 gives -30).
TEST(PeqBand, GainByType) {
  struct Row {
    int type, gainIndex;
    float db;
  };
  const Row rows[] = {{1, 0, 15.0f},  {1, 1, 14.5f},  {1, 30, 0.0f},  {1, 60, -15.0f}, {2, 0, 0.0f},
                      {3, 1, -1.0f},  {4, 60, -60.0f}, {2, 30, -30.0f}};
  for (const Row& row : rows) {
    PeqBand band;
    band.BandType = static_cast<std::uint8_t>(row.type);
    band.GainIndex = static_cast<std::uint8_t>(row.gainIndex);
    EXPECT_EQ(refreshDerived(band).gainDb, row.db) << row.type << " " << row.gainIndex;
    EXPECT_EQ(band.GainDb, row.db) << row.type << " " << row.gainIndex;
  }
}

// An off band (type 0) keeps its stored values untouched and reports neither frequency nor gain.
TEST(PeqBand, OffBandKeepsItsValuesAndUnknownCodesGiveNoValue) {
  PeqBand off;
  off.FreqHz = 123.0f;
  off.GainDb = -3.0f;
  off.FreqHigh = 2;
  off.FreqLow = 85;
  const PeqBand before = off;
  const PeqDerived none = refreshDerived(off);
  EXPECT_FALSE(none.freqHz);
  EXPECT_FALSE(none.gainDb);
  EXPECT_EQ(off, before);

  PeqBand damaged;
  damaged.BandType = 1;
  // 5 * 128 + 0 = 640 is past code 600, so there is no frequency and FreqHz is reset to 0; the
  // gain is still derived, since type 1 at index 2 gives 14.
  damaged.FreqHigh = 5;  // index 640
  damaged.FreqHz = 99.0f;
  damaged.GainIndex = 2;
  PeqDerived derived = refreshDerived(damaged);
  EXPECT_FALSE(derived.freqHz);
  EXPECT_EQ(damaged.FreqHz, 0.0f);
  EXPECT_EQ(derived.gainDb, 14.0f);

  // An unknown type still gives a frequency (index 0 is 20 Hz), but no gain, and GainDb is reset
  // to 0.
  damaged.BandType = 9;
  damaged.FreqHigh = 0;
  derived = refreshDerived(damaged);
  EXPECT_EQ(derived.freqHz, 20.0f);
  EXPECT_FALSE(derived.gainDb);
  EXPECT_EQ(damaged.GainDb, 0.0f);
}

// A dynamic band's gain follows 15 - 0.5 x mgain, and frq holds the whole frequency index rather
// than a byte pair. The middle and last rows hit the attack and release exceptions 106, 107 and
// 128.
TEST(DeqBand, DerivedValues) {
  struct Row {
    std::uint8_t mgain, attack, release, ratio;
    std::uint16_t frq;
    float gain, attackMs, releaseMs;
    std::string ratioLabel;
    float hz;
  };
  const Row rows[] = {
      {0, 0, 0, 0, 0, 15.0f, 0.0f, 20.0f, "1:2", 20.0f},
      {30, 106, 128, 4, 341, 0.0f, 16.62f, 258.8f, "1:4", 1013.0f},
      {60, 107, 255, 10, 600, -15.0f, 16.07f, 4000.0f, "1:100", 20000.0f},
  };
  for (const Row& row : rows) {
    DeqBand band;
    band.mgain = row.mgain;
    band.attack = row.attack;
    band.release = row.release;
    band.ratio = row.ratio;
    band.frq = row.frq;
    const DeqDerived known = refreshDerived(band);
    EXPECT_TRUE(known.freqKnown && known.attackKnown && known.ratioKnown);
    EXPECT_EQ(band.Rgain, row.gain);
    EXPECT_FLOAT_EQ(band.rattack, row.attackMs);
    EXPECT_FLOAT_EQ(band.rrelease, row.releaseMs);
    EXPECT_EQ(band.sratio, row.ratioLabel);
    EXPECT_EQ(band.Rfreq, row.hz);
  }
}

// Unknown codes reset Rfreq and rattack to 0 and turn the ratio label into its decimal code, while
// the gain is still derived: 15 - 0.5 x 10 = 10.
TEST(DeqBand, CodesOutsideTheTables) {
  DeqBand band;
  band.frq = 601;
  band.attack = 201;
  band.ratio = 11;
  band.mgain = 10;
  band.Rfreq = 5.0f;
  band.rattack = 5.0f;
  const DeqDerived known = refreshDerived(band);
  EXPECT_FALSE(known.freqKnown);
  EXPECT_FALSE(known.attackKnown);
  EXPECT_FALSE(known.ratioKnown);
  EXPECT_EQ(band.Rfreq, 0.0f);
  EXPECT_EQ(band.rattack, 0.0f);
  EXPECT_EQ(band.sratio, "11");
  EXPECT_EQ(band.Rgain, 10.0f);
}

// In Stereo (mode 0) both sides are edited, left first; in Dual Mono (mode 1) only the side that
// is shown. An unknown shown value in Dual Mono, or an unknown mode, edits nothing. The grid shows
// Right only for 1 and falls back to Left otherwise.
TEST(BandTables, EditedAndShownSides) {
  struct Row {
    int mode, shown;
    std::vector<Side> edited;
    Side grid;
  };
  const Row rows[] = {
      {0, 0, {Side::Left, Side::Right}, Side::Left},   // Stereo: both, left first
      {0, 1, {Side::Left, Side::Right}, Side::Right},  // the grid follows "show" in Stereo too
      {1, 0, {Side::Left}, Side::Left},                // Dual Mono: the side shown
      {1, 1, {Side::Right}, Side::Right},
      {0, -1, {Side::Left, Side::Right}, Side::Left},
      {1, -1, {}, Side::Left},
      {-1, 0, {}, Side::Left},
      {-1, 1, {}, Side::Right},
  };
  for (const Row& row : rows) {
    const EditedSides sides = editedSides(row.mode, row.shown);
    EXPECT_EQ(std::vector<Side>(sides.begin(), sides.end()), row.edited) << row.mode << " " << row.shown;
    // contains(Right) must agree with the list above.
    EXPECT_EQ(sides.contains(Side::Right), row.edited.size() == 2 || (row.edited.size() == 1 && row.edited[0] == Side::Right));
    EXPECT_EQ(shownSide(row.shown), row.grid) << row.shown;
  }
}

// PEQ bands are numbered 1..10 and dynamic bands 0..5; anything outside those ranges, including a
// selection of 0 at start or 6 from a damaged dump, gives nullptr instead of a pointer out of
// bounds.
TEST(BandTables, BandsStayWithinTheirSide) {
  BandTables tables;
  const BandTables zero;
  EXPECT_EQ(tables.PeqLeft.band(0), nullptr);
  EXPECT_EQ(tables.PeqLeft.band(11), nullptr);
  EXPECT_EQ(tables.PeqRight.band(-1), nullptr);
  EXPECT_EQ(tables.selectedPeqBand(Side::Left), nullptr);  // no band selected at start
  EXPECT_EQ(tables.deqBand(-1), nullptr);
  EXPECT_EQ(tables.deqBand(6), nullptr);
  tables.SelectedDeqBand = 6;  // a damaged dump
  EXPECT_EQ(tables.selectedDeqBand(), nullptr);

  // Editing band 10 of the right side touches no other band and no dynamic band.
  tables.SelectedPeqBand = 10;
  PeqBand* right10 = tables.selectedPeqBand(Side::Right);
  ASSERT_NE(right10, nullptr);
  EXPECT_EQ(right10, tables.PeqRight.band(10));
  *right10 = PeqBand{1.0f, 2.0f, 3, 4, 5, 4, 88};
  EXPECT_EQ(tables.PeqLeft, zero.PeqLeft);
  // Bands 1 to 9 of the right side are still default-constructed.
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(*tables.PeqRight.band(n), PeqBand{}) << n;
  EXPECT_EQ(tables.DeqBands, zero.DeqBands);

  // And band 10 of the left side leaves the right side as it was.
  const PeqSide right = tables.PeqRight;
  *tables.side(Side::Left).band(10) = PeqBand{1.0f, 2.0f, 1, 1, 1, 1, 1};
  EXPECT_EQ(tables.PeqRight, right);
  EXPECT_NE(tables.PeqLeft, zero.PeqLeft);
}

// Rows 0 to 2 are left bands 1 to 3 and rows 3 to 5 are right bands 4 to 6; any other row gets an
// empty label.
TEST(BandTables, DeqRowLabels) {
  const char* labels[] = {"L 1", "L 2", "L 3", "R 4", "R 5", "R 6"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(deqRowLabel(i), labels[i]);
  EXPECT_EQ(deqRowLabel(6), "");
}

}  // namespace
