/*
 * Works with frequency-response curves on a fixed grid of kPoints frequencies (pointHz), where NaN
 * marks an unknown point, and reads the text files of numbers they come from. readNumberLines
 * splits plainText's output into lines; lineNumbers picks each line's separators and parseNumber
 * reads each field. interpolate puts (Hz, dB) pairs onto the grid on a log-frequency scale,
 * smoothed averages over a fractional-octave window, plus adds two curves, and fitError measures
 * their difference within a range.
 */
#include "state/roomeq/curves.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "state/tables/rew_filters.h"

namespace state::roomeq {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One number, whole: optional sign, digits, one decimal separator (point or
// comma), an optional exponent. Parsed by hand: std::strtod follows the C locale.
bool parseNumber(std::string_view s, double& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  double value = 0.0, scale = 1.0;
  int digits = 0;
  bool fraction = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      // More than 30 digits rejects the field.
      if (++digits > 30) return false;
      if (fraction) {
        scale /= 10.0;
        // "2,5" gives 2 + 5 x 0.1 = 2.5; a second separator ends the loop and then fails the
        // trailing-character check.
        value += (c - '0') * scale;
      } else {
        value = value * 10.0 + (c - '0');
      }
    } else if ((c == '.' || c == ',') && !fraction) {
      fraction = true;
    } else {
      break;
    }
  }
  // A bare sign or separator, such as "-" or ",", has no digits.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negExp = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negExp = s[i++] == '-';
    int exponent = 0, expDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      if (++expDigits <= 3) exponent = exponent * 10 + (s[i] - '0');
    if (expDigits == 0 || expDigits > 3) return false;
    // "1,5e3" gives 1500.
    value *= std::pow(10.0, negExp ? -exponent : exponent);
  }
  // Trailing text such as "12dB" rejects the whole field rather than reading 12.
  if (i != s.size() || !std::isfinite(value)) return false;
  out = negative ? -value : value;
  return true;
}

// The numbers of a line, or false when a field is not a number. A line
// with ';' or a tab separates with those (and spaces): a comma is then a
// decimal one. Without them a line with a point separates with commas and
// spaces; one with neither separates with spaces when it has any (a comma
// is decimal), else with commas.
bool lineNumbers(std::string_view line, std::vector<double>& out) {
  out.clear();
  const bool strong = line.find_first_of(";\t") != std::string_view::npos;
  const bool point = line.find('.') != std::string_view::npos;
  std::string_view trimmed = line;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  const bool spaces = trimmed.find(' ') != std::string_view::npos;
  // "20 1,5" (no point, inner space) gives 20 and 1.5; "20,1.5" gives 20 and 1.5; "20,1" (neither)
  // gives 20 and 1.
  const bool commaSeparates = !strong && (point || !spaces);
  std::size_t i = 0;
  while (i < line.size()) {
    auto separator = [&](char c) { return c == ' ' || c == ';' || c == '\t' || (commaSeparates && c == ','); };
    while (i < line.size() && separator(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !separator(line[i])) ++i;
    // This happens only after trailing separators, at the end of the line.
    if (i == start) break;
    double v = 0.0;
    if (!parseNumber(line.substr(start, i - start), v)) return false;
    out.push_back(v);
  }
  return !out.empty();
}

}  // namespace

Curve zeroCurve() { return Curve(kPoints, 0.0); }

double pointHz(int i) { return indexFrequencyHz(i); }

Curve plus(const Curve& a, const Curve& b) {
  // A NaN in either input gives NaN at that point.
  Curve out(kPoints, kNaN);
  for (int i = 0; i < kPoints; ++i) out[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)] + b[static_cast<std::size_t>(i)];
  return out;
}

// The points must ascend by frequency, because k only moves forward.
Curve interpolate(const std::vector<std::pair<double, double>>& points, bool holdEnds) {
  Curve out(kPoints, kNaN);
  if (points.empty()) return out;
  std::size_t k = 0;
  for (int i = 0; i < kPoints; ++i) {
    const double hz = pointHz(i);
    double& v = out[static_cast<std::size_t>(i)];
    if (hz < points.front().first) {
      // Below the first point, the first value is held with holdEnds or a lone point; otherwise
      // the point stays NaN.
      if (holdEnds || points.size() == 1) v = points.front().second;
      continue;
    }
    if (hz > points.back().first) {
      if (holdEnds) v = points.back().second;
      continue;
    }
    while (k + 1 < points.size() && points[k + 1].first < hz) ++k;
    // Reached when a lone point's frequency equals the grid frequency.
    if (k + 1 >= points.size()) {
      v = points.back().second;
      continue;
    }
    const auto& [f0, d0] = points[k];
    const auto& [f1, d1] = points[k + 1];
    // Between 100 Hz at 0 dB and 400 Hz at 6 dB, 200 Hz gives t = log 2 / log 4 = 0.5, so 3 dB.
    const double t = std::log(hz / f0) / std::log(f1 / f0);
    v = d0 + (d1 - d0) * std::clamp(t, 0.0, 1.0);
  }
  return out;
}

Curve smoothed(const Curve& curve, int fraction) {
  if (fraction <= 0) return curve;
  // Half the window in grid steps of 1/60 octave.
  const int half = std::max(1, static_cast<int>(std::lround(30.0 / fraction)));
  // Prefix sums of known values and their count make each window's average two subtractions.
  std::vector<double> sum(kPoints + 1, 0.0);
  std::vector<int> count(kPoints + 1, 0);
  for (int i = 0; i < kPoints; ++i) {
    const double v = curve[static_cast<std::size_t>(i)];
    const bool known = !std::isnan(v);
    sum[static_cast<std::size_t>(i) + 1] = sum[static_cast<std::size_t>(i)] + (known ? v : 0.0);
    count[static_cast<std::size_t>(i) + 1] = count[static_cast<std::size_t>(i)] + (known ? 1 : 0);
  }
  Curve out(kPoints, kNaN);
  for (int i = 0; i < kPoints; ++i) {
    // Point i itself is known, so the count difference is at least 1 and the division is defined.
    if (std::isnan(curve[static_cast<std::size_t>(i)])) continue;
    const auto lo = static_cast<std::size_t>(std::max(0, i - half));
    // Windows are clipped at the ends, so edge averages use fewer points.
    const auto hi = static_cast<std::size_t>(std::min(kPoints, i + half + 1));
    out[static_cast<std::size_t>(i)] = (sum[hi] - sum[lo]) / (count[hi] - count[lo]);
  }
  return out;
}

FitError fitError(const Curve& predicted, const Curve& target, const Range& range) {
  FitError e;
  double squares = 0.0;
  for (int i = 0; i < kPoints; ++i) {
    if (!range.contains(pointHz(i))) continue;
    const double d = predicted[static_cast<std::size_t>(i)] - target[static_cast<std::size_t>(i)];
    // A NaN in either curve leaves the point out of both measures.
    if (std::isnan(d)) continue;
    squares += d * d;
    e.worstDb = std::max(e.worstDb, std::abs(d));
    ++e.points;
  }
  // With no comparable point, rmsDb keeps its initial value.
  if (e.points > 0) e.rmsDb = std::sqrt(squares / e.points);
  return e;
}

NumberLines readNumberLines(std::string_view bytes, int minColumns, std::size_t maxRows) {
  NumberLines out;
  const std::string text = plainText(bytes);
  std::vector<double> numbers;
  int lineNumber = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(pos, end - pos);
    // A last line without a newline ends at the text's end.
    pos = end + 1;
    ++lineNumber;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // Blank lines and lines starting with '*', '#' or "//" are comments.
    if (line.empty() || line.front() == '*' || line.front() == '#' || line.substr(0, 2) == "//") continue;
    if (!lineNumbers(line, numbers)) {
      // Once data has begun, such a line ends the read with an error.
      if (out.rows.empty()) continue;  // a header before the data
      out.error = "line " + std::to_string(lineNumber) + " is not a line of numbers";
      return out;
    }
    // Extra columns are allowed; fewer than minColumns is an error.
    if (static_cast<int>(numbers.size()) < minColumns) {
      out.error = "line " + std::to_string(lineNumber) + " has " + std::to_string(numbers.size()) +
                  " number(s), " + std::to_string(minColumns) + " expected";
      return out;
    }
    // The check comes before the push, so maxRows rows are accepted and one more is an error.
    if (out.rows.size() >= maxRows) {
      out.error = "it has more than " + std::to_string(maxRows) + " lines of numbers";
      return out;
    }
    out.rows.push_back(numbers);
    // lineOfRow runs parallel to rows and holds each row's 1-based line in the text.
    out.lineOfRow.push_back(lineNumber);
  }
  return out;
}

}  // namespace state::roomeq
