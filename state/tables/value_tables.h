#pragma once
// The constant tables that turn the device's raw codes into display values:
// frequency index -> Hz, attack and release codes -> ms, bandwidth index ->
// octaves and label, and the type and ratio labels.
//
// A code from the device or from a damaged dump can lie outside a table. The
// lookups below never read past a table's end: they return std::nullopt and
// the caller shows the raw code instead (see labelOrCode).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace state {

inline constexpr int kFreqIndexMax = 600;      // 601 steps of 1/60 octave, 20 Hz .. 20 kHz
inline constexpr int kAttackIndexMax = 200;
inline constexpr int kReleaseIndexMax = 255;
inline constexpr int kBandwidthWidthMax = 24;  // highest index with a width in octaves
inline constexpr int kBandwidthIndexMax = 30;  // 25..30 are filter shapes
inline constexpr int kBandwidthShapeFirst = 25;
inline constexpr int kPeqTypeMax = 4;
inline constexpr int kDeqTypeMax = 4;
inline constexpr int kDeqRatioMax = 10;
inline constexpr int kDeqBandwidthMax = 25;    // a DEQ bandwidth b is labelled BandwidthLabels[b + 5]

// Filled once at program start from their rules plus the listed exceptions
// (see value_tables.cpp). Do not read them from another static initialiser.
extern const std::array<float, kFreqIndexMax + 1> FreqTable;
extern const std::array<float, kAttackIndexMax + 1> AttackTable;
extern const std::array<float, kReleaseIndexMax + 1> ReleaseTable;

inline constexpr std::array<float, kBandwidthWidthMax + 1> BandwidthOctaves = {
    1.0f / 60, 2.0f / 60, 3.0f / 60, 4.0f / 60, 5.0f / 60,  // 0..4
    0.1f,      1.0f / 9,  0.125f,    1.0f / 7,  1.0f / 6,   // 5..9
    0.2f,      0.25f,     1.0f / 3,  0.5f,      0.75f,      // 10..14
    1.0f,      1.5f,      2.0f,      3.0f,      4.0f,       // 15..19 (16 is labelled "2/3")
    5.0f,      6.0f,      7.0f,      8.0f,      10.0f,      // 20..24
};

inline constexpr std::array<std::string_view, kBandwidthIndexMax + 1> BandwidthLabels = {
    "1/60", "2/60", "3/60", "4/60", "5/60", "1/10",    "1/9",      "1/8",      "1/7",       "1/6", "1/5",
    "1/4",  "1/3",  "1/2",  "3/4",  "1",    "2/3",     "2",        "3",        "4",         "5",   "6",
    "7",    "8",    "10",   "Low 6dB",      "Low 12dB", "High 6dB", "High 12dB", "LC",       "HC",
};

inline constexpr std::array<std::string_view, kPeqTypeMax + 1> PeqModeLabels = {
    "Off", "Parameter (PEQ)", "Auto (FBD)", "Single (FBD)", "Single LOCK (FBD)"};

inline constexpr std::array<std::string_view, kDeqTypeMax + 1> DeqTypeLabels = {
    "Low 6dB", "Low 12dB", "High 6dB", "High 12dB", "Band Pass"};

inline constexpr std::array<std::string_view, kDeqRatioMax + 1> DeqRatioLabels = {
    "1:2", "1:2.5", "1:3", "1:3.5", "1:4", "1:5", "1:6", "1:8", "1:10", "1:20", "1:100"};

// Numeric lookups; std::nullopt for a code outside the table.
std::optional<float> frequencyHz(int index);   // FreqTable
std::optional<float> attackMs(int index);      // AttackTable
std::optional<float> releaseMs(int index);     // ReleaseTable
// Width in octaves of bandwidth index 0..30; the filter shapes 25..30 have 0.
std::optional<float> bandwidthOctaves(int index);
// Width of bandwidth index 0..30 in frequency-index steps (one step per
// 1/60 octave): 60 x octaves rounded to the nearest integer, ties to even;
// 0 for the filter shapes.
std::optional<int> bandwidthSpan(int index);

// Label lookups; std::nullopt for a code outside the table.
std::optional<std::string_view> bandwidthLabel(int index);     // BandwidthLabels, 0..30
std::optional<std::string_view> deqBandwidthLabel(int bndwdth);  // BandwidthLabels[bndwdth + 5], 0..25
std::optional<std::string_view> peqModeLabel(int bandType);    // PeqModeLabels
std::optional<std::string_view> deqTypeLabel(int mode);        // DeqTypeLabels
std::optional<std::string_view> deqRatioLabel(int ratio);      // DeqRatioLabels

// The label, or the raw code in decimal when the code has no label.
std::string labelOrCode(std::optional<std::string_view> label, int code);

// Gain in dB of a gain code 0..60 on the half-decibel scale: 0 -> +15.0,
// 30 -> 0.0, 60 -> -15.0 (a parametric band of type 1, a dynamic band's mgain).
float halfDbGain(int code);

}  // namespace state
