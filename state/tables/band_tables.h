#pragma once
// The editor's copy of the device's parametric EQ (ten bands per side, shared
// with the feedback destroyer) and of its dynamic EQ (six bands). The raw
// fields hold the codes the device sends and receives; the float and string
// fields are display values recomputed from them by refreshDerived.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace state {

// One parametric band of one side.
struct PeqBand {
  float FreqHz = 0.0f;          // FreqTable[frequency index]
  float GainDb = 0.0f;          // from GainIndex, by BandType
  std::uint8_t BandType = 0;    // 0 Off, 1 parametric, 2..4 feedback destroyer modes
  std::uint8_t GainIndex = 0;   // gain code 0..60
  std::uint8_t BwIndex = 0;     // 0..24 bandwidth, 25..30 filter shape
  std::uint8_t FreqHigh = 0;    // frequency index div 128
  std::uint8_t FreqLow = 0;     // frequency index mod 128

  int frequencyIndex() const { return FreqHigh * 128 + FreqLow; }
  // Stores index n (held to 0..600) as the two 7-bit bytes the device uses.
  void setFrequencyIndex(int n);

  bool operator==(const PeqBand&) const = default;
};

// The display values of a band as far as its codes have table entries.
struct PeqDerived {
  std::optional<float> freqHz;  // empty: frequency index above 600
  std::optional<float> gainDb;  // empty: BandType above 4
};

// FreqHz and GainDb for the band's codes. A band of type 0 ("Off") has no
// derived values: both are empty.
PeqDerived derivedValues(const PeqBand& band);
// GainDb of a gain code by band type: 15 - code/2 for type 1, -code for
// types 2..4, 0 for type 0; empty above type 4.
std::optional<float> peqGainDb(int bandType, int gainIndex);
// Recomputes FreqHz and GainDb of a band that is not "Off" (a field whose
// code has no table entry becomes 0) and returns what it found. A band of
// type 0 is left as it is.
PeqDerived refreshDerived(PeqBand& band);

// The ten bands of one side, addressed by band number 1..10 (also the row of
// the band grid).
class PeqSide {
 public:
  static constexpr int kBands = 10;

  // Band n, or nullptr when n is not 1..10 (0 means "no band selected").
  PeqBand* band(int n);
  const PeqBand* band(int n) const;

  bool operator==(const PeqSide&) const = default;

 private:
  std::array<PeqBand, kBands> bands_{};
};

enum class Side : std::uint8_t { Left, Right };

// The sides a parametric edit changes, left first.
struct EditedSides {
  std::array<Side, 2> sides{};
  int count = 0;

  const Side* begin() const { return sides.data(); }
  const Side* end() const { return sides.data() + count; }
  bool contains(Side side) const;
};

// From the item indexes of the channel-mode selector (0 Stereo, 1 Dual Mono)
// and of the shown side (0 Left, 1 Right): Stereo edits both sides, left
// first; Dual Mono only the side shown. Any other item (none shown) edits
// nothing.
EditedSides editedSides(int modeItem, int shownItem);
// The side the band grid shows: Right when the shown-side selector shows item
// 1, Left otherwise (in Stereo too).
Side shownSide(int shownItem);

// One dynamic EQ band.
struct DeqBand {
  std::uint8_t mgain = 0;     // gain code 0..60
  std::uint8_t threshold = 0;  // threshold -threshold dB, 0..60
  std::uint8_t ratio = 0;     // 0..10, DeqRatioLabels
  std::uint8_t attack = 0;    // 0..200, AttackTable
  std::uint8_t release = 0;   // 0..255, ReleaseTable
  std::uint8_t mode = 0;      // filter type 0..4, DeqTypeLabels
  std::uint8_t bndwdth = 0;   // 0..19, labelled BandwidthLabels[bndwdth + 5]
  std::uint16_t frq = 0;      // frequency index 0..600
  float Rfreq = 0.0f;         // FreqTable[frq], Hz
  float Rgain = 0.0f;         // 15 - mgain/2, dB
  float rattack = 0.0f;       // AttackTable[attack], ms
  float rrelease = 0.0f;      // ReleaseTable[release], ms
  std::string sratio;         // DeqRatioLabels[ratio]

  bool operator==(const DeqBand&) const = default;
};

// Which of a dynamic band's table values exist for its codes.
struct DeqDerived {
  bool freqKnown = true;     // frq <= 600
  bool attackKnown = true;   // attack <= 200
  bool ratioKnown = true;    // ratio <= 10
  // Every release code 0..255 has an entry.
};

// Recomputes Rgain, Rfreq, rattack, sratio and rrelease, in that order. A
// value whose code has no table entry becomes 0 (sratio: the code in
// decimal); the result says which ones those are.
DeqDerived refreshDerived(DeqBand& band);

// Row label of dynamic band 0..5: "L 1", "L 2", "L 3", "R 4", "R 5", "R 6".
std::string deqRowLabel(int index);

// The parametric and dynamic EQ state the main window owns: zeroed at start.
struct BandTables {
  static constexpr int kDeqBands = 6;

  PeqSide PeqLeft;
  PeqSide PeqRight;
  int SelectedPeqBand = 0;  // 1..10 once a grid row was selected; 0: none
  std::array<DeqBand, kDeqBands> DeqBands{};
  int SelectedDeqBand = 0;  // 0..5, as the last full dump reported it

  PeqSide& side(Side s) { return s == Side::Left ? PeqLeft : PeqRight; }
  const PeqSide& side(Side s) const { return s == Side::Left ? PeqLeft : PeqRight; }
  // Band SelectedPeqBand of a side; nullptr while no band is selected.
  PeqBand* selectedPeqBand(Side s) { return side(s).band(SelectedPeqBand); }
  // Dynamic band 0..5, or nullptr.
  DeqBand* deqBand(int index);
  const DeqBand* deqBand(int index) const;
  // Dynamic band SelectedDeqBand, or nullptr when the dump reported none of 0..5.
  DeqBand* selectedDeqBand() { return deqBand(SelectedDeqBand); }
};

}  // namespace state
