// State agreement: random gestures and device events on the main window,
// and after every step the device's memory, the editor's current setting
// and what the controls show must agree (or the window must say why they
// may not). A failure is shrunk and printed as steps that replay it.
//
// Environment:
//   QUORVANE_AGREEMENT_REPLAY=file   replay the steps in the file instead
//   QUORVANE_AGREEMENT_SEEDS=a,b,c   the seeds to run (default: the fixed ones)
//   QUORVANE_AGREEMENT_STEPS=n       steps per seed
//   QUORVANE_AGREEMENT_FINDINGS=dir  write each failure's shrunk steps there
//   QUORVANE_AGREEMENT_STRICT=1      hold nothing back

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include <QDir>
#include <QtTest>

#include "agreement.h"

using namespace agreement;

namespace {

// Checks that fail on faults known and being mended. A run counts them and
// reads the device again; it does not fail. Remove a line when its fault is
// mended.
// (Each entry holds back every check whose name starts with it.)
const std::set<std::string> kKnownBeingMended = {
};

// Checks that fail on faults this test found beyond those; reported, not
// mended yet. Remove a line when its fault is mended.
const std::set<std::string> kFoundNotMended = {
    // Nothing says that an opened setting is not on the device until it is
    // sent, nor that a preset only shown is not the one loaded.
    "the window says when the device may differ (a setting opened and not sent)",
    "the window says when the device may differ (a preset shown, not loaded)",
    // A GEQ drag within 100 ms of incoming SysEx moves the fader but is not
    // sent nor kept in the setting, and nothing says so.
    "the screen shows the setting after panelThenDrag",
    "the setting follows the screen after panelThenDrag",
};

// The fixed seeds of the test command and the steps each runs: about a
// minute in all on a quiet machine.
constexpr std::uint64_t kSeeds[] = {1, 2, 3, 5, 8, 13, 21, 34};
constexpr int kStepsPerSeed = 1000;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

Options options() {
  Options o;
  if (env("QUORVANE_AGREEMENT_STRICT").empty()) {
    o.heldBack = kKnownBeingMended;
    o.heldBack.insert(kFoundNotMended.begin(), kFoundNotMended.end());
  }
  return o;
}

// Shrinks a failure, prints it and keeps it where asked.
std::string reportFailure(const Steps& steps, const Result& result, const std::string& origin) {
  const Steps shortest = shrink(steps, options(), result.failure.check);
  const Result again = run(shortest, options());
  std::ostringstream out;
  out << "# " << origin << "\n# check: " << result.failure.check << "\n# "
      << (result.failure.step < 0 ? std::string("before the first step")
                                  : "at step " + std::to_string(result.failure.step + 1) + " of " + std::to_string(steps.size()))
      << ": " << result.failure.detail << "\n";
  if (again.failure.found()) out << "# shrunk to " << shortest.size() << " steps: " << again.failure.detail << "\n";
  out << print(shortest);
  if (const std::string dir = env("QUORVANE_AGREEMENT_FINDINGS"); !dir.empty()) {
    QDir().mkpath(QString::fromStdString(dir));
    std::ofstream(dir + "/" + origin + ".steps") << out.str();
  }
  return out.str();
}

// Held-back failures by the family of their check (the name before the
// parameter), with how often and one example.
struct HeldBack {
  int count = 0;
  std::set<std::string> parameters;
  std::string example;
};

void countHeldBack(std::map<std::string, HeldBack>& families, const Result& r) {
  for (const Finding& f : r.heldBackSeen) {
    const auto colon = f.check.rfind(": ");
    HeldBack& h = families[f.check.substr(0, colon)];
    ++h.count;
    if (colon != std::string::npos) h.parameters.insert(f.check.substr(colon + 2));
    if (h.example.empty()) h.example = f.detail;
  }
}

void summariseHeldBack(const std::map<std::string, HeldBack>& families) {
  for (const auto& [family, h] : families) {
    std::cout << "held back: " << family << " x" << h.count;
    if (!h.parameters.empty()) std::cout << " (" << h.parameters.size() << " parameters)";
    std::cout << "\n    e.g. " << h.example << "\n";
  }
}

}  // namespace

class StateAgreementTest : public QObject {
  Q_OBJECT
 private slots:
  void stepsPrintAndReadBack();
  void aFaultIsFoundShrunkAndReplayed();
  void randomGesturesAndDeviceEventsKeepTheViewsInAgreement();
};

// A printed sequence reads back as the same steps; a wrong line is named.
void StateAgreementTest::stepsPrintAndReadBack() {
  const Steps steps = generate(42, 200);
  const auto back = parseSteps("# comment\n\n" + print(steps));
  QVERIFY(back);
  QCOMPARE(*back, steps);
  std::string bad;
  QVERIFY(!parseSteps("geqDrag 3 4 5\nno such step 1\n", &bad));
  QCOMPARE(bad, std::string("no such step 1"));
}

// The checks can fail: a change of the device's memory that never reaches
// the editor (a lost message) is caught right after it, and the failure
// shrinks to that step alone.
void StateAgreementTest::aFaultIsFoundShrunkAndReplayed() {
  const Steps steps = *parseSteps(
      "geqDrag 10 20 150\n"
      "peqRow 3 0 0\n"
      "lostEdit 0 17 0\n"
      "geqDrag 12 20 150\n"
      "panelEdit 40 5 0\n");
  Options o;
  o.only = "the device and the editor agree after lostEdit: geq.trueResponse";
  const Result r = run(steps, o);
  QVERIFY(r.failure.found());
  QCOMPARE(r.failure.step, 2);
  QVERIFY2(r.failure.detail.starts_with("geq.trueResponse[0]: device 1, setting 0, shown 0"), r.failure.detail.c_str());
  QCOMPARE(print(shrink(steps, o, r.failure.check)), std::string("lostEdit 0 17 0\n"));
}

void StateAgreementTest::randomGesturesAndDeviceEventsKeepTheViewsInAgreement() {
  std::map<std::string, HeldBack> heldBack;
  auto count = [&](const Result& r) { countHeldBack(heldBack, r); };
  if (const std::string path = env("QUORVANE_AGREEMENT_REPLAY"); !path.empty()) {
    std::ifstream in(path);
    QVERIFY2(in, ("cannot read " + path).c_str());
    std::stringstream text;
    text << in.rdbuf();
    std::string bad;
    const auto steps = parseSteps(text.str(), &bad);
    QVERIFY2(steps, ("not a step: " + bad).c_str());
    const Result r = run(*steps, options());
    count(r);
    summariseHeldBack(heldBack);
    if (r.failure.found()) {
      QFAIL(("step " + std::to_string(r.failure.step + 1) + ": " + r.failure.check + ": " + r.failure.detail).c_str());
    }
    return;
  }

  std::vector<std::uint64_t> seeds(std::begin(kSeeds), std::end(kSeeds));
  if (const std::string list = env("QUORVANE_AGREEMENT_SEEDS"); !list.empty()) {
    seeds.clear();
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) seeds.push_back(std::stoull(item));
  }
  int stepsPerSeed = kStepsPerSeed;
  if (const std::string n = env("QUORVANE_AGREEMENT_STEPS"); !n.empty()) stepsPerSeed = std::stoi(n);

  std::string failures;
  for (const std::uint64_t seed : seeds) {
    const Steps steps = generate(seed, stepsPerSeed);
    const Result r = run(steps, options());
    count(r);
    if (r.failure.found()) failures += reportFailure(steps, r, "seed-" + std::to_string(seed)) + "\n";
  }
  summariseHeldBack(heldBack);
  if (!failures.empty()) {
    std::cout << failures;
    QFAIL("the views disagreed; the steps above replay it (QUORVANE_AGREEMENT_REPLAY=file)");
  }
}

QTEST_MAIN(StateAgreementTest)
#include "state_agreement_test.moc"
