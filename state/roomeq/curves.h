#pragma once
// Room correction: the curves it works on. Pure C++, no Qt.
//
// Every curve is in dB on the device's own frequency grid, the 601 points of
// the parametric EQ's frequency index (20 Hz .. 20 kHz, 1/60 octave apart),
// so a measurement, a target and an EQ can be added point by point. A point
// the measurement does not cover is NaN and counts nowhere.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/tables/response.h"

namespace state::roomeq {

inline constexpr int kPoints = kResponsePoints;
using Curve = std::vector<double>;  // kPoints values

// A frequency range, both ends included.
struct Range {
  double lowHz = 20.0;
  double highHz = 20000.0;
  bool contains(double hz) const { return hz >= lowHz * 0.9999 && hz <= highHz * 1.0001; }
};

Curve zeroCurve();
// Hz of grid point i.
double pointHz(int i);

// Point by point a + b (NaN where either is).
Curve plus(const Curve& a, const Curve& b);

// Log-frequency linear interpolation of (Hz, dB) pairs with rising Hz onto
// the grid. Outside the pairs: the end values when `holdEnds`, else NaN.
Curve interpolate(const std::vector<std::pair<double, double>>& points, bool holdEnds);

// Fractional-octave smoothing: the mean of the dB within 1/fraction octave
// around each point (0: none). NaN points are left out of the means.
Curve smoothed(const Curve& curve, int fraction);

// RMS and largest absolute difference of `predicted` against `target` over
// the grid points in `range` where both are known.
struct FitError {
  double rmsDb = 0.0;
  double worstDb = 0.0;
  int points = 0;
};
FitError fitError(const Curve& predicted, const Curve& target, const Range& range);

// The number lines of a text file (REW's measurement export, FRD, a house
// curve): read by readNumberLines. Columns are separated by commas, spaces,
// tabs or semicolons; the decimal separator is a point or a comma.
struct NumberLines {
  std::vector<std::vector<double>> rows;
  std::vector<int> lineOfRow;  // 1-based line of each row
  std::string error;           // with the line it names
};
// Lines starting with '*', '#' or '//' and text lines before the first row
// are skipped; a text line after the first row is an error, as is a row of
// fewer than `minColumns` numbers. At most `maxRows` rows.
NumberLines readNumberLines(std::string_view bytes, int minColumns, std::size_t maxRows);

}  // namespace state::roomeq
