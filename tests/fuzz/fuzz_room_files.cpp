// Arbitrary bytes as a room measurement, a house curve and REW filter text:
// the readers never read past the input, and what they accept holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state/roomeq/measurement.h"
#include "state/tables/rew_filters.h"
#include "tests/fuzz/fuzz_check.h"

// The same bytes are read three ways: as a room measurement, as a house curve and as REW filter
// text. A measurement that reads must have at least two points with positive, strictly rising
// frequencies, finite levels and a phase list that is empty or matches. Its curve must have
// kPoints values, and a rejected measurement must carry an error. A house curve must give a target
// curve without NaN, and the filter reader keeps to kRewMaxFilters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const auto m = state::roomeq::readMeasurement(bytes);
  if (m.ok()) {
    FUZZ_CHECK(m.data.hz.size() >= 2 && m.data.hz.size() == m.data.spl.size());
    FUZZ_CHECK(m.data.phase.empty() || m.data.phase.size() == m.data.hz.size());
    for (std::size_t k = 0; k < m.data.hz.size(); ++k) {
      FUZZ_CHECK(m.data.hz[k] > 0.0 && std::isfinite(m.data.spl[k]));
      FUZZ_CHECK(k == 0 || m.data.hz[k] > m.data.hz[k - 1]);
    }
    const auto curve = state::roomeq::measurementCurve(m.data);
    FUZZ_CHECK(curve.size() == static_cast<std::size_t>(state::roomeq::kPoints));
    const auto smooth = state::roomeq::smoothed(curve, 3);
    // Smoothing may neither fill a gap nor make one: a point is NaN in `smooth` exactly when it is
    // NaN in `curve`.
    for (std::size_t i = 0; i < curve.size(); ++i) FUZZ_CHECK(std::isnan(curve[i]) == std::isnan(smooth[i]));
  } else {
    FUZZ_CHECK(!m.error.empty());
  }

  const auto house = state::roomeq::readHouseCurve(bytes);
  if (house.ok()) {
    FUZZ_CHECK(!house.points.empty());
    state::roomeq::Target target;
    target.kind = state::roomeq::Target::Kind::House;
    target.house = house.points;
    for (double v : state::roomeq::targetCurve(target)) FUZZ_CHECK(!std::isnan(v));
  }

  const auto filters = state::readRewFilters(bytes);
  // Here success and an empty error must go together both ways, while the measurement check above
  // tests only the failing side.
  FUZZ_CHECK(filters.ok() == filters.error.empty());
  FUZZ_CHECK(filters.filters.size() <= static_cast<std::size_t>(state::kRewMaxFilters));
  // `beyondTen` may hold entries only once the filter list is full at kRewMaxFilters.
  FUZZ_CHECK(filters.beyondTen.empty() || filters.filters.size() == static_cast<std::size_t>(state::kRewMaxFilters));
  for (const auto& f : filters.filters) FUZZ_CHECK(f.band.frequencyIndex() <= state::kFreqIndexMax);
  return 0;
}
