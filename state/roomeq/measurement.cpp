/*
 * Turns the text of a REW measurement export or of a house curve into checked frequency and dB
 * data through readNumberLines, and puts a measurement on the grid. It also builds target curves
 * and finds the level that lines a target's shape up with a measurement. Each reader returns the
 * first error found, whether from parsing, too few rows or bad frequencies, and leaves its data
 * empty when there is one.
 */
#include "state/roomeq/measurement.h"

#include <algorithm>
#include <cmath>

namespace state::roomeq {
namespace {

// Checks rising, positive frequencies; the error names the line.
std::string checkFrequencies(const NumberLines& lines) {
  for (std::size_t k = 0; k < lines.rows.size(); ++k) {
    const double hz = lines.rows[k][0];
    // Written as !(hz > 0) so that a NaN frequency fails too; the message names the file line from
    // lineOfRow.
    if (!(hz > 0.0)) return "line " + std::to_string(lines.lineOfRow[k]) + ": the frequency is not above 0 Hz";
    // Equal frequencies fail as well: each must be strictly above the one before.
    if (k > 0 && !(hz > lines.rows[k - 1][0]))
      return "line " + std::to_string(lines.lineOfRow[k]) + ": the frequencies do not rise";
  }
  return {};
}

}  // namespace

MeasurementRead readMeasurement(std::string_view bytes) {
  MeasurementRead out;
  const NumberLines lines = readNumberLines(bytes, 2, kMaxMeasurementPoints);
  out.error = lines.error;
  // Errors are chained so that the first one found is the one reported.
  if (out.error.empty() && lines.rows.size() < 2) out.error = "it holds fewer than two lines of frequency and SPL";
  if (out.error.empty()) out.error = checkFrequencies(lines);
  if (!out.error.empty()) return out;
  // Phase is kept only when every row has a third column, so phase is either empty or as long as
  // hz.
  const bool phase = std::all_of(lines.rows.begin(), lines.rows.end(), [](const auto& r) { return r.size() >= 3; });
  for (const auto& row : lines.rows) {
    out.data.hz.push_back(row[0]);
    out.data.spl.push_back(row[1]);
    if (phase) out.data.phase.push_back(row[2]);
  }
  return out;
}

Curve measurementCurve(const Measurement& m) {
  std::vector<std::pair<double, double>> points;
  points.reserve(m.hz.size());
  // Pairs up to the shorter of hz and spl; without held ends the grid is NaN beyond the first and
  // last frequency.
  for (std::size_t k = 0; k < m.hz.size() && k < m.spl.size(); ++k) points.emplace_back(m.hz[k], m.spl[k]);
  return interpolate(points, false);
}

HouseCurveRead readHouseCurve(std::string_view bytes) {
  HouseCurveRead out;
  // A house curve may have a single row; it is held at both ends when interpolated.
  const NumberLines lines = readNumberLines(bytes, 2, 100'000);
  out.error = lines.error;
  if (out.error.empty() && lines.rows.empty()) out.error = "it holds no line of frequency and dB";
  if (out.error.empty()) out.error = checkFrequencies(lines);
  if (!out.error.empty()) return out;
  for (const auto& row : lines.rows) out.points.emplace_back(row[0], row[1]);
  return out;
}

Curve targetCurve(const Target& target) {
  Curve out;
  switch (target.kind) {
    case Target::Kind::Flat: out = zeroCurve(); break;
    case Target::Kind::Tilt:
      out = zeroCurve();
      for (int i = 0; i < kPoints; ++i)
        out[static_cast<std::size_t>(i)] = target.tiltDbPerOctave * std::log2(pointHz(i) / 1000.0);
      break;
    // An empty house curve falls back to flat.
    case Target::Kind::House: out = target.house.empty() ? zeroCurve() : interpolate(target.house, true); break;
  }
  for (double& v : out) v += target.levelDb;
  return out;
}

double matchingLevel(const Curve& measured, const Target& target, const Range& range) {
  // The shape alone, with its level set to 0, so that the result is the level to use.
  Target shape = target;
  shape.levelDb = 0.0;
  const Curve t = targetCurve(shape);
  std::vector<double> d;
  for (int i = 0; i < kPoints; ++i) {
    const double v = measured[static_cast<std::size_t>(i)] - t[static_cast<std::size_t>(i)];
    if (range.contains(pointHz(i)) && !std::isnan(v)) d.push_back(v);
  }
  if (d.empty()) return 0.0;
  // The median: room modes stand far above and below it without moving it.
  const auto mid = d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2);
  // Picks the element at size/2: for an even count this is the upper of the two middle values.
  std::nth_element(d.begin(), mid, d.end());
  return *mid;
}

}  // namespace state::roomeq
