#pragma once
// Filter settings as REW (Room EQ Wizard) writes them for a "Generic"
// equaliser, read into parametric bands of the device and written from
// them. Pure C++, no Qt.
//
// The text is a few header lines, then one line per filter:
//
//   Filter  1: ON  PK       Fc   63,5 Hz  Gain  -5,4 dB  Q  2,93
//   Filter  2: ON  LS 6dB   Fc   80.0 Hz  Gain   3.0 dB
//   Filter  3: ON  HP       Fc   25.0 Hz
//   Filter  4: OFF None
//
// with a decimal comma or a decimal point, frequencies in Hz or kHz.
// A peaking filter (PK) becomes a band of type 1 with the nearest frequency
// index, gain code and bandwidth; the shelves and cuts become the nearest of
// the device's six filter shapes. Filters that are off or have no
// equivalent are skipped with a reason; lines that cannot be read are
// listed as such, never guessed at.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/tables/band_tables.h"
#include "state/tables/response.h"

namespace state {

// One filter of the file as the device will do it.
struct RewMappedFilter {
  int line = 0;            // 1-based line of the file
  int number = 0;          // REW's filter number
  std::string type;        // REW's type as written ("PK", "LS 6dB", "HPQ", ...)
  FilterSpec requested;    // what REW asks for (octaves from Q for a bell)
  std::optional<double> requestedQ;
  PeqBand band;            // type 1, frequency index, gain code, bandwidth index or shape
  FilterSpec achieved;     // what that band does (frequency as the device shows it)
  std::string note;        // what had to give way: held ranges, fixed slopes, ...

  bool isBell() const { return requested.kind == FilterKind::Bell; }
  bool isCut() const { return requested.kind == FilterKind::LowCut || requested.kind == FilterKind::HighCut; }
  // Achieved minus requested.
  double frequencyErrorHz() const { return achieved.freqHz - requested.freqHz; }
  double gainErrorDb() const { return achieved.gainDb - requested.gainDb; }
  double bandwidthErrorOctaves() const { return achieved.octaves - requested.octaves; }
};

// A line that gives no band: skipped (off, no equivalent, no effect) or not
// understood.
struct RewLine {
  int line = 0;
  std::string text;    // the line as it stands in the file (without line end)
  std::string reason;
};

struct RewImport {
  std::vector<RewMappedFilter> filters;    // in file order
  std::vector<RewLine> skipped;
  std::vector<RewLine> notUnderstood;
  // Why nothing can be imported; empty when at least one filter maps.
  std::string error;

  bool ok() const { return !filters.empty(); }
};

// Reads REW's filter text. Never throws; the result says what it found.
RewImport readRewFilters(std::string_view text);

// The ten bands of a side as REW's "Generic" filter text, so REW can import
// them as an equaliser: a bell as PK with its Q, the shelves as LS/HS 6dB
// or 12dB, the cuts as HP/LP, a feedback-destroyer band as the notch (PK)
// it is now, "Off" and bands whose codes have no table entry as OFF.
// `decimal` is the decimal separator written ('.' or ',').
std::string writeRewFilters(const PeqSide& side, std::string_view title, char decimal = '.');

// Q of a bell of `octaves` between its half-gain points, and back:
// BW = 2/ln2 * asinh(1/(2Q)),  Q = sqrt(2^BW) / (2^BW - 1).
double octavesFromQ(double q);
double qFromOctaves(double octaves);

// The bandwidth index 5..24 whose width is nearest to `octaves` (on a
// logarithmic scale: 0.1 and 0.2 octave are as far apart as 5 and 10).
int nearestBandwidthIndex(double octaves);
// The gain code 0..60 nearest to `gainDb` (0.5 dB steps, held to +-15 dB).
int nearestGainCode(double gainDb);

// The combined response at the 601 frequency indexes of a set of filters
// (the sum of their dB).
ResponseCurve filtersResponse(const std::vector<FilterSpec>& filters);

}  // namespace state
