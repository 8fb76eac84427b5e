#include "state/tables/response.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The filters are the usual digital biquads, designed through the bilinear
// transform with the corner frequency pre-warped, at fs = 48 kHz:
//
//   w0 = 2 pi f0 / fs,  cw = cos w0,  sw = sin w0,  A = 10^(G/40),  g = 10^(G/20)
//
// Bell (centre f0, gain G, width BW octaves between the half-gain points):
//   alpha = sw * sinh(ln2/2 * BW * w0/sw)
//   b = (1 + alpha A, -2 cw, 1 - alpha A),  a = (1 + alpha/A, -2 cw, 1 - alpha/A)
//   -> G dB at f0, G/2 dB at f0 * 2^(+-BW/2).
// Second-order shelves (slope 1, alpha = sw / sqrt 2, r = 2 sqrt(A) alpha):
//   low:  b = A((A+1) - (A-1)cw + r, 2((A-1) - (A+1)cw), (A+1) - (A-1)cw - r)
//         a = ((A+1) + (A-1)cw + r, -2((A-1) + (A+1)cw), (A+1) + (A-1)cw - r)
//   high: b = A((A+1) + (A-1)cw + r, -2((A-1) + (A+1)cw), (A+1) + (A-1)cw - r)
//         a = ((A+1) - (A-1)cw + r, 2((A-1) - (A+1)cw), (A+1) - (A-1)cw - r)
//   -> G dB at one end, 0 dB at the other, G/2 dB at f0.
// First-order shelves, from H(s) = (s + wc sqrt g)/(s + wc/sqrt g) (low) and
// H(s) = (s sqrt g + wc)/(s/sqrt g + wc) (high) with K = tan(w0/2):
//   low:  b = (1 + K sqrt g, K sqrt g - 1),  a = (1 + K/sqrt g, K/sqrt g - 1)
//   high: b = (sqrt g + K, K - sqrt g),      a = (1/sqrt g + K, K - 1/sqrt g)
//   -> G/2 dB at f0 too.
// Cuts, second-order Butterworth (Q = 1/sqrt 2, alpha = sw / sqrt 2):
//   low cut (high-pass):  b = ((1+cw)/2, -(1+cw), (1+cw)/2)
//   high cut (low-pass):  b = ((1-cw)/2, 1-cw, (1-cw)/2)
//   both a = (1 + alpha, -2 cw, 1 - alpha)  -> -3 dB at f0.
// Every set is divided by a0 so that a0 = 1.
//
// The magnitude at w = 2 pi f / fs is
//   |H|^2 = (b0^2 + b1^2 + b2^2 + 2(b0 b1 + b1 b2) cos w + 2 b0 b2 cos 2w)
//         / (1 + a1^2 + a2^2 + 2(a1 + a1 a2) cos w + 2 a2 cos 2w).

namespace state {
namespace {

constexpr double kPi = std::numbers::pi;

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// cos w and cos 2w at every frequency index, at one sample rate.
struct PointTable {
  std::array<double, kResponsePoints> c1{};
  std::array<double, kResponsePoints> c2{};
  explicit PointTable(double sampleRate) {
    for (int i = 0; i < kResponsePoints; ++i) {
      const double w = 2.0 * kPi * indexFrequencyHz(i) / sampleRate;
      c1[static_cast<std::size_t>(i)] = std::cos(w);
      c2[static_cast<std::size_t>(i)] = std::cos(2.0 * w);
    }
  }
};

// The tables of the device's four rates are made once; another rate gets a
// table of its own for the call.
const PointTable& points(double sampleRate, std::optional<PointTable>& other) {
  static const PointTable r44(44100.0), r48(48000.0), r88(88200.0), r96(96000.0);
  if (sampleRate == 48000.0) return r48;
  if (sampleRate == 44100.0) return r44;
  if (sampleRate == 88200.0) return r88;
  if (sampleRate == 96000.0) return r96;
  other.emplace(sampleRate);
  return *other;
}

// |H|^2 from the two cosines.
double powerRatio(const Biquad& f, double c1, double c2) {
  const double num = f.b0 * f.b0 + f.b1 * f.b1 + f.b2 * f.b2 + 2.0 * (f.b0 * f.b1 + f.b1 * f.b2) * c1 +
                     2.0 * f.b0 * f.b2 * c2;
  const double den = 1.0 + f.a1 * f.a1 + f.a2 * f.a2 + 2.0 * (f.a1 + f.a1 * f.a2) * c1 + 2.0 * f.a2 * c2;
  return num / den;
}

// Power ratio to dB, with a floor of -300 dB where a cut reaches zero.
double powerDb(double ratio) { return 10.0 * std::log10(std::max(ratio, 1e-30)); }

}  // namespace

double indexFrequencyHz(double index) { return 20.0 * std::pow(10.0, index / 200.0); }

int nearestFrequencyIndex(double hz) {
  if (!(hz > 20.0)) return 0;  // also NaN
  const double index = std::round(200.0 * std::log10(hz / 20.0));
  return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(kFreqIndexMax)));
}

Biquad designBiquad(const FilterSpec& spec, double sampleRate) {
  const double f0 = std::clamp(spec.freqHz, 1.0, 0.49 * sampleRate);
  const double w0 = 2.0 * kPi * f0 / sampleRate;
  const double cw = std::cos(w0);
  const double sw = std::sin(w0);
  const double A = std::pow(10.0, spec.gainDb / 40.0);
  const double sqrtG = A;  // sqrt(10^(G/20)) = 10^(G/40)
  const double K = std::tan(w0 / 2.0);
  switch (spec.kind) {
    case FilterKind::Bell: {
      const double bw = spec.octaves > 0.0 ? spec.octaves : 1.0 / 60.0;
      const double alpha = sw * std::sinh(std::numbers::ln2 / 2.0 * bw * w0 / sw);
      return normalised(1.0 + alpha * A, -2.0 * cw, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cw, 1.0 - alpha / A);
    }
    case FilterKind::LowShelf2:
    case FilterKind::HighShelf2: {
      const double r = 2.0 * std::sqrt(A) * sw / std::numbers::sqrt2;
      const double p = A + 1.0, m = A - 1.0;
      if (spec.kind == FilterKind::LowShelf2)
        return normalised(A * (p - m * cw + r), 2.0 * A * (m - p * cw), A * (p - m * cw - r), p + m * cw + r,
                          -2.0 * (m + p * cw), p + m * cw - r);
      return normalised(A * (p + m * cw + r), -2.0 * A * (m + p * cw), A * (p + m * cw - r), p - m * cw + r,
                        2.0 * (m - p * cw), p - m * cw - r);
    }
    case FilterKind::LowShelf1:
      return normalised(1.0 + K * sqrtG, K * sqrtG - 1.0, 0.0, 1.0 + K / sqrtG, K / sqrtG - 1.0, 0.0);
    case FilterKind::HighShelf1:
      return normalised(sqrtG + K, K - sqrtG, 0.0, 1.0 / sqrtG + K, K - 1.0 / sqrtG, 0.0);
    case FilterKind::LowCut:
    case FilterKind::HighCut: {
      const double alpha = sw / std::numbers::sqrt2;
      if (spec.kind == FilterKind::LowCut)
        return normalised((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
      return normalised((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    }
  }
  return {};
}

double magnitudeDb(const Biquad& filter, double hz, double sampleRate) {
  const double w = 2.0 * kPi * hz / sampleRate;
  return powerDb(powerRatio(filter, std::cos(w), std::cos(2.0 * w)));
}

std::optional<FilterSpec> bandFilter(const PeqBand& band) {
  if (band.BandType == 0 || band.BandType > kPeqTypeMax) return std::nullopt;
  if (band.frequencyIndex() > kFreqIndexMax || band.GainIndex > 60) return std::nullopt;
  const auto gain = peqGainDb(band.BandType, band.GainIndex);
  if (!gain) return std::nullopt;
  FilterSpec spec;
  spec.freqHz = indexFrequencyHz(band.frequencyIndex());
  spec.gainDb = *gain;
  const int bw = band.BwIndex;
  if (band.BandType == 1 && bw >= kBandwidthShapeFirst && bw <= kBandwidthIndexMax) {
    static constexpr std::array<FilterKind, 6> kShapes = {FilterKind::LowShelf1,  FilterKind::LowShelf2,
                                                          FilterKind::HighShelf1, FilterKind::HighShelf2,
                                                          FilterKind::LowCut,     FilterKind::HighCut};
    spec.kind = kShapes[static_cast<std::size_t>(bw - kBandwidthShapeFirst)];
    const bool cut = spec.kind == FilterKind::LowCut || spec.kind == FilterKind::HighCut;
    if (!cut && spec.gainDb == 0.0) return std::nullopt;
    return spec;
  }
  const auto octaves = bandwidthOctaves(bw);
  if (!octaves || bw > kBandwidthWidthMax || spec.gainDb == 0.0) return std::nullopt;
  spec.kind = FilterKind::Bell;
  spec.octaves = *octaves;
  return spec;
}

double sampleRateOfClockSource(int item) {
  static constexpr double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};
  return item >= 0 && item < 4 ? kRates[item] : kResponseSampleRate;
}

ResponseCurve bandResponse(const PeqBand& band, double sampleRate) {
  ResponseCurve curve{};
  const auto spec = bandFilter(band);
  if (!spec) return curve;
  const Biquad f = designBiquad(*spec, sampleRate);
  std::optional<PointTable> other;
  const PointTable& t = points(sampleRate, other);
  for (std::size_t i = 0; i < curve.size(); ++i)
    curve[i] = static_cast<float>(powerDb(powerRatio(f, t.c1[i], t.c2[i])));
  return curve;
}

ResponseCurve sideResponse(const PeqSide& side, double sampleRate) {
  std::array<Biquad, PeqSide::kBands> filters{};
  int count = 0;
  for (int n = 1; n <= PeqSide::kBands; ++n)
    if (const auto spec = bandFilter(*side.band(n)))
      filters[static_cast<std::size_t>(count++)] = designBiquad(*spec, sampleRate);
  ResponseCurve curve{};
  if (count == 0) return curve;
  std::optional<PointTable> other;
  const PointTable& t = points(sampleRate, other);
  // The product of the power ratios, one logarithm per point: ten cuts at
  // their steepest stay far above the smallest double.
  for (std::size_t i = 0; i < curve.size(); ++i) {
    double ratio = 1.0;
    for (int k = 0; k < count; ++k) ratio *= powerRatio(filters[static_cast<std::size_t>(k)], t.c1[i], t.c2[i]);
    curve[i] = static_cast<float>(powerDb(ratio));
  }
  return curve;
}

}  // namespace state
