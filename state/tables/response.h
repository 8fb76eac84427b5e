#pragma once
// Frequency responses of the parametric bands, as the device's digital
// filters at its sample rate (48 kHz unless told otherwise): one biquad per band, evaluated on the 601 points of the
// frequency index (or at any frequency). Pure C++, no Qt.

#include <array>
#include <optional>

#include "state/tables/band_tables.h"
#include "state/tables/value_tables.h"

namespace state {

inline constexpr double kResponseSampleRate = 48000.0;
inline constexpr int kResponsePoints = kFreqIndexMax + 1;

enum class FilterKind {
  Bell,        // peaking bell: centre, gain, width in octaves
  LowShelf1,   // "Low 6dB": first-order low shelf
  LowShelf2,   // "Low 12dB": second-order low shelf
  HighShelf1,  // "High 6dB": first-order high shelf
  HighShelf2,  // "High 12dB": second-order high shelf
  LowCut,      // "LC": second-order high-pass
  HighCut,     // "HC": second-order low-pass
};

// One filter in physical units. gainDb is ignored by the cuts, octaves is
// used only by the bell.
struct FilterSpec {
  FilterKind kind = FilterKind::Bell;
  double freqHz = 1000.0;
  double gainDb = 0.0;
  double octaves = 1.0;
};

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
struct Biquad {
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Frequency in Hz of frequency index i (0..600): 20 x 10^(i/200), unrounded.
double indexFrequencyHz(double index);
// The nearest frequency index 0..600 of a frequency (held to the range).
int nearestFrequencyIndex(double hz);

// The coefficients of a filter at the given sample rate. Frequencies are held
// below Nyquist; a width of 0 or less counts as 1/60 octave.
Biquad designBiquad(const FilterSpec& spec, double sampleRate = kResponseSampleRate);
// |H| in dB at a frequency.
double magnitudeDb(const Biquad& filter, double hz, double sampleRate = kResponseSampleRate);

// The filter a band stands for, or nothing when the band changes nothing:
// type 0 ("Off"), a code without a table entry, or a bell of 0 dB.
// Type 1: bandwidth 0..24 a bell of 15 - code/2 dB; 25..30 the shapes in the
// order "Low 6dB", "Low 12dB", "High 6dB", "High 12dB", "LC", "HC".
// Types 2..4 (the feedback destroyer's notches): a bell of -code dB.
std::optional<FilterSpec> bandFilter(const PeqBand& band);

// dB at each frequency index 0..600.
using ResponseCurve = std::array<float, kResponsePoints>;

// The sample rate of a clock source item of the I/O page ("44.1", "48",
// "88.2", "96"); 48 kHz for the external clocks, whose rate is not known.
double sampleRateOfClockSource(int item);

// Response of one band (all zero for a band that changes nothing).
ResponseCurve bandResponse(const PeqBand& band, double sampleRate = kResponseSampleRate);
// Combined response of the ten bands of a side: the sum of their dB.
ResponseCurve sideResponse(const PeqSide& side, double sampleRate = kResponseSampleRate);

}  // namespace state
