#pragma once
// The yardstick of every benchmark on a path the user waits on: the time the
// same bytes take on the device's MIDI cable, 31250 baud with ten bits a
// byte, so 320 µs a byte. Three counters go next to the benchmark's time:
//   bytes     MIDI bytes one iteration carries (in or out)
//   cable_us  the cable's time for them
//   wire%     the iteration's wall-clock time as a share of the cable's time
// The editor keeps far ahead of the cable while wire% stays small.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace bench {

inline constexpr double kCableSecondsPerByte = 10.0 / 31250.0;

// Made just before the timed loop; report() just after it sets the counters.
class Wire {
 public:
  explicit Wire(benchmark::State& state) : state_(state) {}

  // Bytes counted as they go (messages sent to the in-memory service).
  void add(std::size_t bytes) { counted_ += bytes; }
  void report() { report(static_cast<double>(counted_) / iterations()); }
  void report(double bytesPerIteration) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
    const double cableSeconds = bytesPerIteration * kCableSecondsPerByte;
    state_.counters["bytes"] = bytesPerIteration;
    state_.counters["cable_us"] = cableSeconds * 1e6;
    if (cableSeconds > 0) state_.counters["wire%"] = 100.0 * took.count() / iterations() / cableSeconds;
  }

 private:
  double iterations() const { return static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1)); }

  benchmark::State& state_;
  std::uint64_t counted_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace bench
