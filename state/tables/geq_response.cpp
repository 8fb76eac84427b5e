#include "state/tables/geq_response.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "state/tables/response.h"

namespace state {
namespace {

constexpr double kBandOctaves = 1.0 / 3.0;
constexpr int kCorrectionRounds = 12;
constexpr double kMaxBellGain = 30.0;

std::array<Biquad, kGeqBandCount> bells(const GeqGains& gains) {
  std::array<Biquad, kGeqBandCount> out{};
  for (int i = 0; i < kGeqBandCount; ++i) {
    const double g = gains[static_cast<std::size_t>(i)];
    if (g == 0.0) continue;  // the default biquad passes everything
    out[static_cast<std::size_t>(i)] =
        designBiquad({FilterKind::Bell, geqCentreHz(i + 1), g, kBandOctaves});
  }
  return out;
}

// cos w and cos 2w of a frequency at 48 kHz.
struct Point {
  double c1, c2;
};
Point pointAt(double hz) {
  const double w = 2.0 * std::numbers::pi * hz / kResponseSampleRate;
  return {std::cos(w), std::cos(2.0 * w)};
}

// |H|^2 of a biquad at a point (the formula of state/tables/response.cpp).
double powerRatio(const Biquad& f, const Point& p) {
  const double num = f.b0 * f.b0 + f.b1 * f.b1 + f.b2 * f.b2 + 2.0 * (f.b0 * f.b1 + f.b1 * f.b2) * p.c1 +
                     2.0 * f.b0 * f.b2 * p.c2;
  const double den = 1.0 + f.a1 * f.a1 + f.a2 * f.a2 + 2.0 * (f.a1 + f.a1 * f.a2) * p.c1 + 2.0 * f.a2 * p.c2;
  return num / den;
}

double db(double ratio) { return 10.0 * std::log10(std::max(ratio, 1e-30)); }

const std::array<Point, kGeqBandCount>& centrePoints() {
  static const auto points = [] {
    std::array<Point, kGeqBandCount> p{};
    for (int i = 0; i < kGeqBandCount; ++i) p[static_cast<std::size_t>(i)] = pointAt(geqCentreHz(i + 1));
    return p;
  }();
  return points;
}

// The sum of the bells' dB at a point: one logarithm of the product of
// their power ratios.
double sumAt(const std::array<Biquad, kGeqBandCount>& filters, const Point& p) {
  double ratio = 1.0;
  for (const Biquad& f : filters) ratio *= powerRatio(f, p);
  return db(ratio);
}

}  // namespace

double geqCentreHz(int band) { return 1000.0 * std::pow(2.0, (band - 18) / 3.0); }

GeqGains geqBellGains(const GeqGains& faders, bool trueResponse) {
  if (!trueResponse) return faders;
  // The response at centre j is sum_i s_ij g_i, where s_ij is what bell i
  // gives at centre j per dB of its gain. s depends a little on the gains
  // themselves, so the system is solved again with the shares of the last
  // solution until the gains settle. Settings that would need absurd bells
  // (neighbours far apart) are held to +-kMaxBellGain.
  GeqGains gains = faders;
  constexpr int n = kGeqBandCount;
  for (int round = 0; round < kCorrectionRounds; ++round) {
    std::array<std::array<double, n + 1>, n> a{};  // rows: centres; last column: the fader
    for (int i = 0; i < n; ++i) {
      double g = gains[static_cast<std::size_t>(i)];
      if (std::abs(g) < 0.5) g = g < 0 ? -0.5 : 0.5;
      const Biquad bell = designBiquad({FilterKind::Bell, geqCentreHz(i + 1), g, kBandOctaves});
      for (int j = 0; j < n; ++j)
        a[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] =
            db(powerRatio(bell, centrePoints()[static_cast<std::size_t>(j)])) / g;
    }
    for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(j)][n] = faders[static_cast<std::size_t>(j)];
    // Gaussian elimination with partial pivoting.
    for (int c = 0; c < n; ++c) {
      int pivot = c;
      for (int r = c + 1; r < n; ++r)
        if (std::abs(a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) >
            std::abs(a[static_cast<std::size_t>(pivot)][static_cast<std::size_t>(c)]))
          pivot = r;
      std::swap(a[static_cast<std::size_t>(c)], a[static_cast<std::size_t>(pivot)]);
      const auto& row = a[static_cast<std::size_t>(c)];
      if (std::abs(row[static_cast<std::size_t>(c)]) < 1e-12) return gains;
      for (int r = c + 1; r < n; ++r) {
        auto& other = a[static_cast<std::size_t>(r)];
        const double k = other[static_cast<std::size_t>(c)] / row[static_cast<std::size_t>(c)];
        for (int col = c; col <= n; ++col) other[static_cast<std::size_t>(col)] -= k * row[static_cast<std::size_t>(col)];
      }
    }
    GeqGains next{};
    for (int r = n - 1; r >= 0; --r) {
      const auto& row = a[static_cast<std::size_t>(r)];
      double v = row[n];
      for (int col = r + 1; col < n; ++col) v -= row[static_cast<std::size_t>(col)] * next[static_cast<std::size_t>(col)];
      next[static_cast<std::size_t>(r)] = v / row[static_cast<std::size_t>(r)];
    }
    double moved = 0.0;
    for (int i = 0; i < n; ++i) {
      auto& g = next[static_cast<std::size_t>(i)];
      g = std::clamp(g, -kMaxBellGain, kMaxBellGain);
      moved = std::max(moved, std::abs(g - gains[static_cast<std::size_t>(i)]));
    }
    gains = next;
    if (moved < 0.005) break;
  }
  return gains;
}

std::vector<double> geqResponse(const GeqGains& faders, bool trueResponse, const std::vector<double>& frequenciesHz) {
  const auto filters = bells(geqBellGains(faders, trueResponse));
  std::vector<double> out;
  out.reserve(frequenciesHz.size());
  for (double hz : frequenciesHz) out.push_back(sumAt(filters, pointAt(hz)));
  return out;
}

}  // namespace state
