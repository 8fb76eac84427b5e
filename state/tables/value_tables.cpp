#include "state/tables/value_tables.h"

#include <cmath>
#include <utility>

namespace state {
namespace {

// x rounded half up to `decimals` places (x is never negative here).
double roundHalfUp(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::floor(x * scale + 0.5) / scale;
}

template <std::size_t N>
std::array<float, N> withExceptions(std::array<float, N> table, std::initializer_list<std::pair<int, float>> exceptions) {
  for (const auto& [index, value] : exceptions) table[static_cast<std::size_t>(index)] = value;
  return table;
}

// 20 x 10^(i/200) Hz: one decimal below 100 Hz (rounded half up), whole hertz
// (truncated) from 100 Hz up. Index 55 reads 37.9 on the device.
std::array<float, kFreqIndexMax + 1> makeFreqTable() {
  std::array<float, kFreqIndexMax + 1> table{};
  for (int i = 0; i <= kFreqIndexMax; ++i) {
    const double x = 20.0 * std::pow(10.0, i / 200.0);
    table[static_cast<std::size_t>(i)] = static_cast<float>(x < 100.0 ? roundHalfUp(x, 1) : std::floor(x));
  }
  return withExceptions(table, {{55, 37.9f}});
}

// 201^(i/200) - 1 ms, two decimals rounded half up, and the five entries
// whose values differ from the rule.
std::array<float, kAttackIndexMax + 1> makeAttackTable() {
  std::array<float, kAttackIndexMax + 1> table{};
  for (int i = 0; i <= kAttackIndexMax; ++i)
    table[static_cast<std::size_t>(i)] = static_cast<float>(roundHalfUp(std::pow(201.0, i / 200.0) - 1.0, 2));
  return withExceptions(table, {{106, 16.62f}, {125, 25.51f}, {145, 45.755f}, {154, 58.35f}, {160, 68.57f}});
}

// 20 x 200^(i/255) ms, one decimal rounded half up, and the three entries
// whose values differ from the rule.
std::array<float, kReleaseIndexMax + 1> makeReleaseTable() {
  std::array<float, kReleaseIndexMax + 1> table{};
  for (int i = 0; i <= kReleaseIndexMax; ++i)
    table[static_cast<std::size_t>(i)] = static_cast<float>(roundHalfUp(20.0 * std::pow(200.0, i / 255.0), 1));
  return withExceptions(table, {{128, 258.8f}, {195, 1149.9f}, {204, 1385.3f}});
}

template <typename Table>
auto lookup(const Table& table, int index) -> std::optional<typename Table::value_type> {
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return std::nullopt;
  return table[static_cast<std::size_t>(index)];
}

}  // namespace

const std::array<float, kFreqIndexMax + 1> FreqTable = makeFreqTable();
const std::array<float, kAttackIndexMax + 1> AttackTable = makeAttackTable();
const std::array<float, kReleaseIndexMax + 1> ReleaseTable = makeReleaseTable();

std::optional<float> frequencyHz(int index) { return lookup(FreqTable, index); }
std::optional<float> attackMs(int index) { return lookup(AttackTable, index); }
std::optional<float> releaseMs(int index) { return lookup(ReleaseTable, index); }

std::optional<float> bandwidthOctaves(int index) {
  if (index >= kBandwidthShapeFirst && index <= kBandwidthIndexMax) return 0.0f;
  return lookup(BandwidthOctaves, index);
}

std::optional<int> bandwidthSpan(int index) {
  const auto octaves = bandwidthOctaves(index);
  if (!octaves) return std::nullopt;
  // nearbyint rounds ties to even in the default rounding mode: 60 x 1/8 = 7.5 gives 8.
  return static_cast<int>(std::nearbyint(60.0 * static_cast<double>(*octaves)));
}

std::optional<std::string_view> bandwidthLabel(int index) { return lookup(BandwidthLabels, index); }

std::optional<std::string_view> deqBandwidthLabel(int bndwdth) {
  if (bndwdth < 0 || bndwdth > kDeqBandwidthMax) return std::nullopt;
  return bandwidthLabel(bndwdth + 5);
}

std::optional<std::string_view> peqModeLabel(int bandType) { return lookup(PeqModeLabels, bandType); }
std::optional<std::string_view> deqTypeLabel(int mode) { return lookup(DeqTypeLabels, mode); }
std::optional<std::string_view> deqRatioLabel(int ratio) { return lookup(DeqRatioLabels, ratio); }

std::string labelOrCode(std::optional<std::string_view> label, int code) {
  return label ? std::string(*label) : std::to_string(code);
}

float halfDbGain(int code) { return static_cast<float>(15.0 - code / 2.0); }

}  // namespace state
