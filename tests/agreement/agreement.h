#pragma once
// The state-agreement run: the main window on a built-in virtual device that
// can be unplugged, driven by steps (user gestures as mouse, wheel and key
// events, and device events), with the three views of the setting compared
// after every step: the device's memory, the editor's current setting (what
// Save Setting writes) and what the bound controls show.

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace agreement {

// One step. The arguments mean what the kind says (see kinds() in the
// source); a printed step reads back as the same step.
struct Step {
  std::string kind;
  int a = 0;
  int b = 0;
  int c = 0;
  std::string text() const;
  static std::optional<Step> parse(const std::string& line);
  bool operator==(const Step&) const = default;
};
using Steps = std::vector<Step>;

std::string print(const Steps& steps);
// Steps one a line; blank lines and lines starting with '#' are skipped.
// Nullopt (with the line in `error`) for a line that is no step.
std::optional<Steps> parseSteps(const std::string& text, std::string* error = nullptr);

// A random sequence of `count` steps from `seed`.
Steps generate(std::uint64_t seed, int count);

// What a run found.
struct Finding {
  bool failed = false;
  int step = -1;        // index of the step after which the views disagreed; -1: before the first
  std::string check;    // the check that failed, a stable name
  std::string detail;   // what disagreed
  bool found() const { return failed; }
};

struct Options {
  // Checks whose failures are only counted, not reported (faults known and
  // being mended), by the start of their name ('*' stands for any text). A
  // held-back failure that leaves the views apart makes the run read the
  // device again before it goes on.
  std::set<std::string> heldBack;
  // When set, only this check counts; the others pass unseen.
  std::string only;
};

struct Result {
  Finding failure;                     // the first failure not held back
  std::vector<Finding> heldBackSeen;   // held-back failures met on the way
};

// Runs the steps on a fresh window; stops at the first failure that is not
// held back.
Result run(const Steps& steps, const Options& options);

// The shortest sequence found that still fails the same check.
Steps shrink(const Steps& steps, const Options& options, const std::string& check);

}  // namespace agreement
