/*
 * Fits the parametric and the graphic equaliser to the gap between a measured and a target curve.
 * Points caches the usable grid points with their residual and the cosines that biquadDb needs.
 * PeqFitter keeps its bells, their curves at those points and the sum total_ in step, so a change
 * is scored by swapping one curve instead of summing them all. fitPeq grows bells with addBell,
 * takes the float response, then calls quantiseAndRefit before side(), which reads the codes that
 * call leaves. fitGeq sets faders from a third-octave smoothed residual, rounds them to 0.5 dB and
 * nudges them. fitBoth runs fitGeq, then fitPeq on what remains.
 */
#include "state/roomeq/fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "state/tables/rew_filters.h"
#include "state/tables/value_tables.h"

namespace state::roomeq {
namespace {

// The grid points a fit works on: in the range, measured and targeted.
struct Points {
  // Parallel arrays, one entry per kept point; index is the grid position, which lets widths be
  // measured in grid steps even when NaN points were skipped.
  std::vector<int> index;
  std::vector<double> hz, c1, c2;
  std::vector<double> residual;  // measured - target: what the EQ must take away

  // step thins the grid (fitGeq passes 4, every fourth point); a point is dropped when it lies
  // outside range or when measured or target is NaN there.
  Points(const Curve& measured, const Curve& target, const Range& range, double sampleRate, int step = 1) {
    for (int i = 0; i < kPoints; i += step) {
      const double r = measured[static_cast<std::size_t>(i)] - target[static_cast<std::size_t>(i)];
      if (!range.contains(pointHz(i)) || std::isnan(r)) continue;
      // Normalised angular frequency; cos w and cos 2w are all that biquadDb needs per point, so
      // they are computed once here and not per trial filter.
      const double w = 2.0 * std::numbers::pi * pointHz(i) / sampleRate;
      index.push_back(i);
      hz.push_back(pointHz(i));
      c1.push_back(std::cos(w));
      c2.push_back(std::cos(2.0 * w));
      residual.push_back(r);
    }
  }
  std::size_t size() const { return index.size(); }
};

// |H| in dB of a biquad at the points (the formula of the response tables).
void biquadDb(const Biquad& f, const Points& p, std::vector<double>& out) {
  out.resize(p.size());
  for (std::size_t k = 0; k < p.size(); ++k) {
    // Squared magnitude of numerator and denominator on the unit circle, written with cos w and
    // cos 2w only.
    const double num = f.b0 * f.b0 + f.b1 * f.b1 + f.b2 * f.b2 + 2.0 * (f.b0 * f.b1 + f.b1 * f.b2) * p.c1[k] +
                       2.0 * f.b0 * f.b2 * p.c2[k];
    const double den = 1.0 + f.a1 * f.a1 + f.a2 * f.a2 + 2.0 * (f.a1 + f.a1 * f.a2) * p.c1[k] + 2.0 * f.a2 * p.c2[k];
    // num/den is |H|², so 10·log10 gives dB; the 1e-30 floor keeps a zero or rounding-negative
    // ratio finite at −300 dB.
    out[k] = 10.0 * std::log10(std::max(num / den, 1e-30));
  }
}

struct Bell {
  // Fractional during polish; quantiseAndRefit rounds it to a whole index.
  double index = 0.0;  // frequency index, continuous
  double gainDb = 0.0;
  double octaves = 1.0;
  FilterSpec spec() const { return {FilterKind::Bell, indexFrequencyHz(index), gainDb, octaves}; }
};

// Width bounds for polish: one grid step up to ten octaves.
constexpr double kMinOctaves = 1.0 / 60.0;
constexpr double kMaxOctaves = 10.0;

// The bandwidth index 0..24 nearest to a width, on a log scale.
int nearestWidth(double octaves) {
  // Compares |log(ratio)|, so distance is on a log scale; on a tie the lower index is kept.
  int best = 0;
  for (int i = 1; i <= kBandwidthWidthMax; ++i)
    if (std::abs(std::log(BandwidthOctaves[static_cast<std::size_t>(i)] / octaves)) <
        std::abs(std::log(BandwidthOctaves[static_cast<std::size_t>(best)] / octaves)))
      best = i;
  return best;
}

// The bells of a PEQ fit with their curves at the points and their sum.
class PeqFitter {
 public:
  PeqFitter(const Points& points, const PeqFitOptions& o) : p_(points), sampleRate_(o.sampleRate) {
    // cutOnly gives 0, so no bell may boost; otherwise the boost limit is held to 0..15 dB, which
    // matches the gain codes.
    maxGain_ = o.cutOnly ? 0.0 : std::clamp(o.maxBoostDb, 0.0, 15.0);
    total_.assign(p_.size(), 0.0);
  }

  double cost() const { return costOf(total_, nullptr, nullptr); }
  std::size_t bands() const { return bells_.size(); }
  const std::vector<Bell>& bells() const { return bells_; }

  // Adds a bell on the largest error that a bell may take away; false when
  // none would help.
  bool addBell() {
    // The error is residual + total_: positive means too loud and can always be cut; negative can
    // be lifted only when boosts are allowed.
    std::size_t at = 0;
    double worst = 0.0;
    for (std::size_t k = 0; k < p_.size(); ++k) {
      const double e = p_.residual[k] + total_[k];
      const double fixable = e > 0.0 ? e : (maxGain_ > 0.0 ? -e : 0.0);
      if (fixable > worst) {
        worst = fixable;
        at = k;
      }
    }
    // Below 0.25 dB no bell is placed and fitting ends.
    if (worst < 0.25) return false;
    // The loops below widen [lo, hi] while a neighbour's error has e's sign and exceeds e/4: with
    // e = 8, a neighbour of 2.5 gives 20 > 16 and is taken, while 2 gives 16 and stops.
    const double e = p_.residual[at] + total_[at];
    // The width: where the error falls to half on either side.
    std::size_t lo = at, hi = at;
    while (lo > 0 && (p_.residual[lo - 1] + total_[lo - 1]) * e > e * e / 4.0) --lo;
    while (hi + 1 < p_.size() && (p_.residual[hi + 1] + total_[hi + 1]) * e > e * e / 4.0) ++hi;
    Bell b;
    b.index = p_.index[at];
    // The bell starts by cancelling the peak, held to −15 dB and the boost limit.
    b.gainDb = std::clamp(-e, -15.0, maxGain_);
    // Index steps are 1/60 octave: a span of 12 steps gives 0.2 octave; a single point gives 0,
    // raised to 0.05.
    b.octaves = std::clamp((p_.index[hi] - p_.index[lo]) / 60.0, 0.05, kMaxOctaves);
    // Taken before the bell goes in, so the test below compares with the fit without it.
    const double before = cost();
    bells_.push_back(b);
    curves_.emplace_back();
    curveOf(b, curves_.back());
    for (std::size_t k = 0; k < p_.size(); ++k) total_[k] += curves_.back()[k];
    // Polishing the new bell, then each older one, then the new one again lets neighbours adapt to
    // it.
    polish(bells_.size() - 1);
    for (std::size_t k = 0; k + 1 < bells_.size(); ++k) polish(k);
    polish(bells_.size() - 1);
    // The bell must lower the mean squared error by at least 0.2%: from 4.0 it must end below
    // 3.992, else it is removed and fitting stops.
    if (cost() > before * 0.998) {
      remove(bells_.size() - 1);
      return false;
    }
    return true;
  }

  // Puts every bell on the device's steps and fits again on them.
  void quantiseAndRefit() {
    // Builds codes_ afresh from the float bells; side() reads only codes_, so this must run before
    // it.
    codes_.clear();
    for (std::size_t k = 0; k < bells_.size(); ++k) {
      // Gain code c means 15 − c/2 dB (see bellOf), so 0 is +15, 30 is 0 and 60 is −15 dB.
      Code c{static_cast<int>(std::clamp(std::lround(bells_[k].index), 0L, static_cast<long>(kFreqIndexMax))),
             std::clamp(nearestGainCode(bells_[k].gainDb), minCode(), 60), nearestWidth(bells_[k].octaves)};
      codes_.push_back(c);
      setBell(k, bellOf(c));
    }
    // Coordinate descent on the integer codes: for each bell all 18 single moves are scored and
    // the best is kept.
    static constexpr int kIndexMoves[] = {-8, -4, -2, -1, 1, 2, 4, 8};
    static constexpr int kGainMoves[] = {-4, -2, -1, 1, 2, 4};
    static constexpr int kWidthMoves[] = {-2, -1, 1, 2};
    std::vector<double> trial;
    // At most 40 passes; a pass in which no bell changes ends the search.
    for (int pass = 0; pass < 40; ++pass) {
      bool moved = false;
      for (std::size_t k = 0; k < codes_.size(); ++k) {
        Code best = codes_[k];
        double bestCost = cost();
        auto attempt = [&](Code c) {
          if (c.index < 0 || c.index > kFreqIndexMax || c.gain < minCode() || c.gain > 60 || c.width < 0 ||
              c.width > kBandwidthWidthMax)
            return;
          curveOf(bellOf(c), trial);
          // The cost with bell k's current curve swapped for the trial one, without touching
          // total_.
          const double v = costOf(total_, &curves_[k], &trial);
          if (v < bestCost - 1e-12) {
            bestCost = v;
            best = c;
          }
        };
        for (int d : kIndexMoves) attempt({codes_[k].index + d, codes_[k].gain, codes_[k].width});
        for (int d : kGainMoves) attempt({codes_[k].index, codes_[k].gain + d, codes_[k].width});
        for (int d : kWidthMoves) attempt({codes_[k].index, codes_[k].gain, codes_[k].width + d});
        // A move is taken only if it beat the current cost by more than 1e-12.
        if (!(best == codes_[k])) {
          codes_[k] = best;
          setBell(k, bellOf(best));
          moved = true;
        }
      }
      if (!moved) break;
    }
  }

  PeqSide side() const {
    PeqSide s;
    int n = 0;
    for (const Code& c : codes_) {
      if (c.gain == 30) continue;  // 0 dB: the band would do nothing
      // Bands are filled from 1 in fit order, so a skipped 0 dB code leaves no gap; bands not
      // reached keep the defaults of PeqSide.
      PeqBand& b = *s.band(++n);
      b.BandType = 1;
      b.setFrequencyIndex(c.index);
      b.GainIndex = static_cast<std::uint8_t>(c.gain);
      b.BwIndex = static_cast<std::uint8_t>(c.width);
      refreshDerived(b);
    }
    return s;
  }

 private:
  // The device's steps for one bell; the default gain 30 is 0 dB.
  struct Code {
    int index = 0, gain = 30, width = 15;
    bool operator==(const Code&) const = default;
  };

  // The smallest gain code allowed, i.e. the largest boost: maxGain_ 6 gives code 18 (+6 dB), 5.3
  // gives ceil(19.4) = 20 (+5 dB), so rounding never exceeds the limit; the 1e-9 keeps an exact
  // whole number from rounding up.
  int minCode() const { return static_cast<int>(std::ceil(30.0 - 2.0 * maxGain_ - 1e-9)); }
  static Bell bellOf(const Code& c) {
    return {static_cast<double>(c.index), 15.0 - c.gain / 2.0,
            static_cast<double>(BandwidthOctaves[static_cast<std::size_t>(c.width)])};
  }

  // A 0 dB bell is flat, so its curve is zeros and no filter is designed.
  void curveOf(const Bell& b, std::vector<double>& out) const {
    if (b.gainDb == 0.0) {
      out.assign(p_.size(), 0.0);
      return;
    }
    biquadDb(designBiquad(b.spec(), sampleRate_), p_, out);
  }

  // The mean squared error with `total`, one curve swapped for another.
  double costOf(const std::vector<double>& total, const std::vector<double>* out, const std::vector<double>* in) const {
    double sum = 0.0;
    for (std::size_t k = 0; k < p_.size(); ++k) {
      double e = p_.residual[k] + total[k];
      // When out is given, in must be too: the curve out is taken off and in put on.
      if (out) e += (*in)[k] - (*out)[k];
      sum += e * e;
    }
    // No points gives a cost of 0.
    return p_.size() ? sum / static_cast<double>(p_.size()) : 0.0;
  }

  // Every change to a bell goes through here or remove so that total_ always equals the sum of
  // curves_.
  void setBell(std::size_t k, const Bell& b) {
    for (std::size_t i = 0; i < p_.size(); ++i) total_[i] -= curves_[k][i];
    bells_[k] = b;
    curveOf(b, curves_[k]);
    for (std::size_t i = 0; i < p_.size(); ++i) total_[i] += curves_[k][i];
  }

  // Leaves codes_ alone; it is only used by addBell, before codes exist.
  void remove(std::size_t k) {
    for (std::size_t i = 0; i < p_.size(); ++i) total_[i] -= curves_[k][i];
    bells_.erase(bells_.begin() + static_cast<std::ptrdiff_t>(k));
    curves_.erase(curves_.begin() + static_cast<std::ptrdiff_t>(k));
  }

  // A pattern search on one bell's frequency, gain and width.
  void polish(std::size_t k) {
    // di is in grid steps (4 = 1/15 octave) and dw scales the width by 2^dw.
    double di = 4.0, dg = 1.0, dw = 0.25;  // index steps, dB, log2 of the width
    std::vector<double> trial;
    double current = cost();
    // Steps halve after each round with no gain; from 4 they reach 0.125 after five halvings,
    // which ends the search, as does the limit of 300 rounds.
    for (int round = 0; round < 300 && di >= 0.2; ++round) {
      const Bell b = bells_[k];
      const Bell candidates[] = {
          {std::min(b.index + di, double(kFreqIndexMax)), b.gainDb, b.octaves},
          {std::max(b.index - di, 0.0), b.gainDb, b.octaves},
          {b.index, std::min(b.gainDb + dg, maxGain_), b.octaves},
          {b.index, std::max(b.gainDb - dg, -15.0), b.octaves},
          {b.index, b.gainDb, std::min(b.octaves * std::exp2(dw), kMaxOctaves)},
          {b.index, b.gainDb, std::max(b.octaves * std::exp2(-dw), kMinOctaves)},
      };
      bool improved = false;
      // The first candidate that helps is taken, and the round starts again from the moved bell
      // with the same steps.
      for (const Bell& c : candidates) {
        curveOf(c, trial);
        const double v = costOf(total_, &curves_[k], &trial);
        if (v < current - 1e-12) {
          current = v;
          setBell(k, c);
          improved = true;
          break;
        }
      }
      if (!improved) {
        di /= 2.0;
        dg /= 2.0;
        dw /= 2.0;
      }
    }
  }

  // A reference: the Points passed in must outlive the fitter.
  const Points& p_;
  double sampleRate_;
  double maxGain_ = 0.0;
  std::vector<Bell> bells_;
  // curves_[k] is bells_[k]'s dB at each point; total_ is their sum, point by point.
  std::vector<std::vector<double>> curves_;
  std::vector<double> total_;
  std::vector<Code> codes_;
};

// The GEQ centres as (continuous) grid positions.
double centreIndex(int band) { return 200.0 * std::log10(geqCentreHz(band) / 20.0); }

// Linear interpolation between the two grid neighbours of a fractional position, clamped to the
// grid: 339.8 gives 0.2·c[339] + 0.8·c[340]; NaN at either neighbour gives NaN.
double valueAt(const Curve& c, double index) {
  const double i = std::clamp(index, 0.0, double(kPoints - 1));
  const auto lo = static_cast<std::size_t>(std::floor(i));
  const std::size_t hi = std::min<std::size_t>(lo + 1, kPoints - 1);
  const double t = i - static_cast<double>(lo);
  return c[lo] * (1.0 - t) + c[hi] * t;
}

}  // namespace

Curve peqCurve(const PeqSide& side, double sampleRate) {
  const ResponseCurve r = sideResponse(side, sampleRate);
  return Curve(r.begin(), r.end());
}

Curve geqCurve(const GeqGains& faders, bool trueResponse) {
  std::vector<double> hz(kPoints);
  for (int i = 0; i < kPoints; ++i) hz[static_cast<std::size_t>(i)] = pointHz(i);
  return geqResponse(faders, trueResponse, hz);
}

double geqFaderDb(int code) { return 15.0 - std::clamp(code, 0, 60) / 2.0; }
int geqFaderCode(double db) { return nearestGainCode(db); }

PeqFit fitPeq(const Curve& measured, const Curve& target, const PeqFitOptions& options) {
  PeqFit fit;
  const Points points(measured, target, options.range, options.sampleRate);
  PeqFitter fitter(points, options);
  // Band counts are held to 0..kBands; the loop also stops when addBell finds nothing worth
  // adding.
  const int bands = std::clamp(options.bands, 0, PeqSide::kBands);
  while (static_cast<int>(fitter.bands()) < bands && fitter.addBell()) {
  }
  std::vector<FilterSpec> specs;
  for (const auto& b : fitter.bells()) specs.push_back(b.spec());
  // Taken before quantiseAndRefit moves the bells onto the device's steps.
  const ResponseCurve unquantised = filtersResponse(specs, options.sampleRate);
  fit.unquantisedEq.assign(unquantised.begin(), unquantised.end());
  fitter.quantiseAndRefit();
  fit.side = fitter.side();
  // Counts the bands side() switched on; 0 dB codes were left out.
  for (int n = 1; n <= PeqSide::kBands; ++n) fit.bandsUsed += fit.side.band(n)->BandType != 0;
  fit.eq = peqCurve(fit.side, options.sampleRate);
  fit.before = fitError(measured, target, options.range);
  fit.after = fitError(plus(measured, fit.eq), target, options.range);
  fit.unquantised = fitError(plus(measured, fit.unquantisedEq), target, options.range);
  // The float EQ with NaN where the measurement is NaN, so quantisationCost is judged only where
  // there is a measurement.
  Curve known(kPoints, 0.0);
  for (int i = 0; i < kPoints; ++i)
    known[static_cast<std::size_t>(i)] = std::isnan(measured[static_cast<std::size_t>(i)]) ? NAN : fit.unquantisedEq[static_cast<std::size_t>(i)];
  fit.quantisationCost = fitError(fit.eq, known, options.range);
  return fit;
}

GeqFit fitGeq(const Curve& measured, const Curve& target, const GeqFitOptions& options) {
  GeqFit fit;
  // The boost limit, 0 when cutOnly; every fader is held to −15..top.
  const double top = options.cutOnly ? 0.0 : std::clamp(options.maxBoostDb, 0.0, 15.0);
  Curve residual(kPoints, NAN);
  for (int i = 0; i < kPoints; ++i)
    residual[static_cast<std::size_t>(i)] = measured[static_cast<std::size_t>(i)] - target[static_cast<std::size_t>(i)];
  // The residual smoothed to 1/3 octave; faders are set from it, while the later refinement uses
  // the raw residual.
  const Curve broad = smoothed(residual, 3);
  // A fader acts where its centre lies in the range (a sixth of an octave of slack).
  std::array<bool, kGeqBandCount> active{};
  for (int b = 1; b <= kGeqBandCount; ++b) {
    const double hz = geqCentreHz(b);
    // centreIndex places a band on the grid at 200 positions per decade from 20 Hz: 1 kHz gives
    // 200·log10(50) ≈ 339.8. A NaN there means the smoothed residual is unknown at that centre, so
    // the band stays inactive.
    const double v = valueAt(broad, centreIndex(b));
    active[static_cast<std::size_t>(b - 1)] =
        hz >= options.range.lowHz * 0.89 && hz <= options.range.highHz * 1.12 && !std::isnan(v);
  }
  // Rounds to 0.5 dB, then limits: −3.3 gives round(−6.6)/2 = −3.5.
  auto quantised = [&](double db) { return std::clamp(std::round(db * 2.0) / 2.0, -15.0, top); };
  GeqGains faders{};
  for (int b = 1; b <= kGeqBandCount; ++b)
    if (active[static_cast<std::size_t>(b - 1)]) faders[static_cast<std::size_t>(b - 1)] = -valueAt(broad, centreIndex(b));
  // Without true response the bells overlap: correct at the centres a few times.
  std::vector<double> centres;
  for (int b = 1; b <= kGeqBandCount; ++b) centres.push_back(geqCentreHz(b));
  // The unclamped wish is kept as the goal of the correction below; inactive faders stay at 0.
  GeqGains wanted = faders;
  for (auto& g : faders) g = std::clamp(g, -15.0, top);
  if (!options.trueResponse) {
    // Each round compares the summed response at every centre with the wish and moves the fader
    // 0.8 of the gap, damped because neighbours overlap.
    for (int round = 0; round < 8; ++round) {
      const auto at = geqResponse(faders, false, centres);
      for (std::size_t j = 0; j < faders.size(); ++j)
        if (active[j]) faders[j] = std::clamp(faders[j] + 0.8 * (wanted[j] - at[j]), -15.0, top);
    }
  }
  for (auto& g : faders) g = quantised(g);
  // Refined on the steps over the whole range, on points 1/15 octave apart.
  const Points points(measured, target, options.range, kResponseSampleRate, 4);
  // A sum, not a mean, of squared error; it only compares fader sets over the same points.
  auto cost = [&](const GeqGains& f) {
    const auto eq = geqResponse(f, options.trueResponse, points.hz);
    double sum = 0.0;
    for (std::size_t k = 0; k < points.size(); ++k) sum += (points.residual[k] + eq[k]) * (points.residual[k] + eq[k]);
    return sum;
  };
  if (points.size() > 0) {
    double current = cost(faders);
    for (int pass = 0; pass < 2; ++pass) {
      bool moved = false;
      // Computed once per pass, so each fader's error uses the response from the start of the
      // pass, not the moves made earlier in it.
      const auto eq = geqResponse(faders, options.trueResponse, centres);
      for (std::size_t j = 0; j < faders.size(); ++j) {
        if (!active[j]) continue;
        // The step the error at the centre asks for.
        const double e = valueAt(residual, centreIndex(static_cast<int>(j) + 1)) + eq[j];
        if (std::isnan(e) || std::abs(e) < 0.25) continue;
        GeqGains trial = faders;
        // One 0.5 dB step against the error; a fader at its limit yields no change and is skipped.
        trial[j] = quantised(faders[j] + (e > 0 ? -0.5 : 0.5));
        if (trial[j] == faders[j]) continue;
        const double v = cost(trial);
        if (v < current) {
          current = v;
          faders = trial;
          moved = true;
        }
      }
      if (!moved) break;
    }
  }
  fit.faders = faders;
  for (std::size_t j = 0; j < faders.size(); ++j) fit.codes[j] = geqFaderCode(faders[j]);
  fit.eq = geqCurve(faders, options.trueResponse);
  fit.before = fitError(measured, target, options.range);
  fit.after = fitError(plus(measured, fit.eq), target, options.range);
  return fit;
}

BothFit fitBoth(const Curve& measured, const Curve& target, const GeqFitOptions& geqOptions,
                const PeqFitOptions& peqOptions) {
  BothFit fit;
  // The GEQ sees the broad shape only; the PEQ the rest.
  fit.geq = fitGeq(smoothed(measured, 1), target, geqOptions);
  // The PEQ sees the raw measurement plus the GEQ, so the narrow features that the smoothing hid
  // are left for it.
  fit.peq = fitPeq(plus(measured, fit.geq.eq), target, peqOptions);
  fit.eq = plus(fit.geq.eq, fit.peq.eq);
  const Range all{std::min(geqOptions.range.lowHz, peqOptions.range.lowHz),
                  std::max(geqOptions.range.highHz, peqOptions.range.highHz)};
  fit.before = fitError(measured, target, all);
  fit.after = fitError(plus(measured, fit.eq), target, all);
  // fitGeq judged the smoothed measurement; these judge the GEQ against the raw one.
  fit.geq.before = fitError(measured, target, geqOptions.range);
  fit.geq.after = fitError(plus(measured, fit.geq.eq), target, geqOptions.range);
  return fit;
}

}  // namespace state::roomeq
