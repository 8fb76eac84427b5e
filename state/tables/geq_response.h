#pragma once
// The response of the graphic EQ's 31 bands of one side, for the curve the
// GEQ page draws over its faders and the room correction fits. Pure C++,
// no Qt.
//
// Each band is modelled as a peaking bell one third of an octave wide
// (between its half-gain points) at its ISO centre, from the biquads of
// response.h at 48 kHz; the side's response is the sum of the
// bands' dB. Neighbouring bells overlap, so a row of faders at +6 dB gives
// more than +6 dB between them. With "True Responce" the device corrects
// for that overlap: the model then sets the bells' gains so that the
// response at every centre equals its fader's gain (as far as bells of at
// most +-30 dB can).

#include <array>
#include <vector>

namespace state {

inline constexpr int kGeqBandCount = 31;
using GeqGains = std::array<double, kGeqBandCount>;  // dB, band 1 (20 Hz) first

// Centre of band i (1..31): 1 kHz x 2^((i - 18)/3), the exact value behind
// the captions 20, 25, 31.5 ... 20K0.
double geqCentreHz(int band);

// The bells' gains that give `faders` at the centres: `faders` themselves
// without true response, the corrected gains with it.
GeqGains geqBellGains(const GeqGains& faders, bool trueResponse);

// The side's response in dB at each frequency.
std::vector<double> geqResponse(const GeqGains& faders, bool trueResponse, const std::vector<double>& frequenciesHz);

}  // namespace state
