#pragma once
// A room measurement as REW exports it as text ("Export measurement as
// text"), which is also the FRD format, and the house curves REW reads.
// Pure C++, no Qt.
//
//   * Measurement data measured by REW V5.20
//   * Source: ...
//   * Format: 1/48 octave smoothing
//   * Freq(Hz), SPL(dB), Phase(degrees)
//   20.000, 78.341, -12.4
//   20.293, 78.512, -13.1
//
// Comment lines (starting with '*') and text lines before the data are
// skipped. The columns are frequency, SPL and an optional phase, separated
// by commas, spaces, tabs or semicolons, with a decimal point or comma.
// Frequencies must rise.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/roomeq/curves.h"

namespace state::roomeq {

struct Measurement {
  std::vector<double> hz;
  std::vector<double> spl;
  std::vector<double> phase;  // empty when the file has none
};

struct MeasurementRead {
  Measurement data;
  std::string error;  // why the file cannot be used; empty when it can
  bool ok() const { return error.empty(); }
};

// Most points read from one file.
inline constexpr std::size_t kMaxMeasurementPoints = 1'000'000;

MeasurementRead readMeasurement(std::string_view bytes);

// The measurement on the grid (log-interpolated; NaN outside what it covers).
Curve measurementCurve(const Measurement& m);

// A house curve: frequency and dB pairs with rising frequencies.
struct HouseCurveRead {
  std::vector<std::pair<double, double>> points;
  std::string error;
  bool ok() const { return error.empty(); }
};
HouseCurveRead readHouseCurve(std::string_view bytes);

// The target a correction aims at.
struct Target {
  enum class Kind { Flat, Tilt, House };
  Kind kind = Kind::Flat;
  double tiltDbPerOctave = 0.0;  // Tilt: dB per octave about 1 kHz (negative falls)
  std::vector<std::pair<double, double>> house;  // House: log-interpolated, held beyond its ends
  double levelDb = 0.0;          // added to the shape
};

// The target on the grid.
Curve targetCurve(const Target& target);

// The level that puts the target's shape on the measurement: the median of
// measured minus shape over the range.
double matchingLevel(const Curve& measured, const Target& target, const Range& range);

}  // namespace state::roomeq
