#pragma once
// Fitting the device's equalisers to a measurement. Pure C++, no Qt.
//
// PEQ: up to ten bells per side, placed one at a time on the largest error,
// each then moved, widened and levelled (all bands together) to the least
// squared error over the range; then put on the device's steps (frequency
// index, 0.5 dB, the bandwidth list) and fitted again on those steps, so the
// result is the best the device can do and not a rounded float fit.
// GEQ: 31 faders, set so that the response the device makes of them (with
// or without "True Responce") meets the target at the band centres, then
// refined on the 0.5 dB steps over the whole range.
// Both: the GEQ takes the broad shape (the error smoothed to one octave),
// the PEQ the narrow peaks that remain.

#include <array>

#include "state/roomeq/curves.h"
#include "state/tables/band_tables.h"
#include "state/tables/geq_response.h"

namespace state::roomeq {

struct PeqFitOptions {
  Range range{20.0, 500.0};
  bool cutOnly = false;
  double maxBoostDb = 6.0;  // the largest boost of a band (0..15)
  int bands = PeqSide::kBands;
  double sampleRate = kResponseSampleRate;
};

struct PeqFit {
  PeqSide side;               // the bands as the device takes them; unused ones "Off"
  int bandsUsed = 0;
  Curve eq;                   // what the bands do
  Curve unquantisedEq;        // what the float fit did, before the steps
  FitError before, after;     // measured and measured + eq against the target
  FitError unquantised;       // measured + unquantisedEq against the target
  FitError quantisationCost;  // eq against unquantisedEq
};

struct GeqFitOptions {
  Range range{20.0, 20000.0};
  bool cutOnly = false;
  double maxBoostDb = 6.0;
  bool trueResponse = true;
};

struct GeqFit {
  std::array<int, kGeqBandCount> codes{};  // fader codes 0..60 (15 - code/2 dB), band 1 first
  GeqGains faders{};                       // dB
  Curve eq;
  FitError before, after;
};

struct BothFit {
  GeqFit geq;
  PeqFit peq;
  Curve eq;  // GEQ and PEQ together
  FitError before, after;
};

// The response of a side's bands on the grid.
Curve peqCurve(const PeqSide& side, double sampleRate = kResponseSampleRate);
// The response of 31 faders on the grid.
Curve geqCurve(const GeqGains& faders, bool trueResponse);
// Fader code and dB.
double geqFaderDb(int code);
int geqFaderCode(double db);

PeqFit fitPeq(const Curve& measured, const Curve& target, const PeqFitOptions& options);
GeqFit fitGeq(const Curve& measured, const Curve& target, const GeqFitOptions& options);
BothFit fitBoth(const Curve& measured, const Curve& target, const GeqFitOptions& geqOptions,
                const PeqFitOptions& peqOptions);

}  // namespace state::roomeq
