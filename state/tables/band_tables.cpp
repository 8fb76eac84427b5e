/*
 * Converts between the device's raw band codes and their display values, and looks up bands by
 * number. Frequency indexes are stored as two 7-bit bytes; a parametric gain code is read
 * according to the band type. The refreshDerived overloads write the float and string fields from
 * the codes and report which codes had table entries. Parametric bands are numbered from 1 and
 * dynamic bands from 0; a number out of range gives nullptr.
 */
#include "state/tables/band_tables.h"

#include <algorithm>

#include "state/tables/value_tables.h"

namespace state {

void PeqBand::setFrequencyIndex(int n) {
  n = std::clamp(n, 0, kFreqIndexMax);
  // Splits the index into the two bytes, e.g. 300 becomes FreqHigh 2 and FreqLow 44 (2*128 + 44).
  FreqHigh = static_cast<std::uint8_t>(n / 128);
  FreqLow = static_cast<std::uint8_t>(n % 128);
}

std::optional<float> peqGainDb(int bandType, int gainIndex) {
  if (bandType == 0) return 0.0f;
  if (bandType == 1) return halfDbGain(gainIndex);
  if (bandType >= 2 && bandType <= kPeqTypeMax) return static_cast<float>(-gainIndex);
  return std::nullopt;
}

PeqDerived derivedValues(const PeqBand& band) {
  if (band.BandType == 0) return {};
  return {frequencyHz(band.frequencyIndex()), peqGainDb(band.BandType, band.GainIndex)};
}

PeqDerived refreshDerived(PeqBand& band) {
  const PeqDerived derived = derivedValues(band);
  // The early return leaves FreqHz and GainDb of an Off band holding whatever was there before.
  if (band.BandType == 0) return derived;
  // value_or(0) covers codes without a table entry; the returned derived still tells the caller
  // which ones they were.
  band.FreqHz = derived.freqHz.value_or(0.0f);
  band.GainDb = derived.gainDb.value_or(0.0f);
  return derived;
}

PeqBand* PeqSide::band(int n) {
  if (n < 1 || n > kBands) return nullptr;
  return &bands_[static_cast<std::size_t>(n - 1)];
}

const PeqBand* PeqSide::band(int n) const {
  if (n < 1 || n > kBands) return nullptr;
  return &bands_[static_cast<std::size_t>(n - 1)];
}

bool EditedSides::contains(Side side) const { return std::find(begin(), end(), side) != end(); }

EditedSides editedSides(int modeItem, int shownItem) {
  EditedSides result;
  const bool stereo = modeItem == 0;
  const bool dualMono = modeItem == 1;
  // Left is written before Right, so in Stereo the result is {Left, Right} with count 2.
  if (stereo || (dualMono && shownItem == 0)) result.sides[static_cast<std::size_t>(result.count++)] = Side::Left;
  if (stereo || (dualMono && shownItem == 1)) result.sides[static_cast<std::size_t>(result.count++)] = Side::Right;
  return result;
}

Side shownSide(int shownItem) { return shownItem == 1 ? Side::Right : Side::Left; }

DeqDerived refreshDerived(DeqBand& band) {
  DeqDerived known;
  band.Rgain = halfDbGain(band.mgain);
  const auto freq = frequencyHz(band.frq);
  known.freqKnown = freq.has_value();
  band.Rfreq = freq.value_or(0.0f);
  const auto attack = attackMs(band.attack);
  known.attackKnown = attack.has_value();
  band.rattack = attack.value_or(0.0f);
  const auto ratio = deqRatioLabel(band.ratio);
  known.ratioKnown = ratio.has_value();
  band.sratio = labelOrCode(ratio, band.ratio);
  band.rrelease = releaseMs(band.release).value_or(0.0f);
  return known;
}

std::string deqRowLabel(int index) {
  if (index < 0 || index >= BandTables::kDeqBands) return {};
  return (index < 3 ? "L " : "R ") + std::to_string(index + 1);
}

DeqBand* BandTables::deqBand(int index) {
  if (index < 0 || index >= kDeqBands) return nullptr;
  return &DeqBands[static_cast<std::size_t>(index)];
}

const DeqBand* BandTables::deqBand(int index) const {
  if (index < 0 || index >= kDeqBands) return nullptr;
  return &DeqBands[static_cast<std::size_t>(index)];
}

}  // namespace state
