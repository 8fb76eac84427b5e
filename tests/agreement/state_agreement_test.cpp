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
    // Save Setting misses the device's own edits.
    "the setting follows the screen after ",
    "the setting follows the device after ",
    // Being disconnected, or showing a file or preset not on the device, is
    // invisible: there is no status line yet.
    "the window says when the device may differ",
    // "show" is not disabled by the device's mode message.
    "\"show\" enabled exactly in Dual Mono",
    // A preset is recalled by a key press or the wheel on the preset boxes.
    "the preset boxes act only on a choice",
    "a preset recalled only by the user's choice",
    // A dump shorter than the full setting is opened as if whole.
    "the current setting is whole",
    // Ctrl+Z within 100 ms of incoming SysEx changes the screen, sends nothing.
    "the screen shows the setting after panelThenUndo",
    "the setting follows the screen after panelThenUndo",
    "the screen shows the device after panelThenUndo",
    // The PEQ selectors do not follow the selected band: a later drag writes
    // the band with what they still show.
    "the screen shows the setting after peqDrag: peq.",
};

// Checks that fail on faults this test found beyond those; reported, not
// mended yet. Remove a line when its fault is mended.
const std::set<std::string> kFoundNotMended = {
    // A bandwidth choice relabels the grid row but leaves its code column.
    "the PEQ grid's code columns match its labels",
    // A DEQ band gain changed on the device is ignored: the page and the
    // setting keep the old gain.
    "the device and the editor agree after panel*: deq.band.gain",
};

// The fixed seeds of the test command and the steps each runs: about a
// minute in all on a quiet machine.
constexpr std::uint64_t kSeeds[] = {1, 2, 3, 5, 8, 13, 21, 34};
constexpr int kStepsPerSeed = 60;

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
  out << "# " << origin << "\n# check: " << result.failure.check << "\n# at step " << result.failure.step + 1
      << " of " << steps.size() << ": " << result.failure.detail << "\n";
  if (again.failure.found()) out << "# shrunk to " << shortest.size() << " steps: " << again.failure.detail << "\n";
  out << print(shortest);
  if (const std::string dir = env("QUORVANE_AGREEMENT_FINDINGS"); !dir.empty()) {
    QDir().mkpath(QString::fromStdString(dir));
    std::ofstream(dir + "/" + origin + ".steps") << out.str();
  }
  return out.str();
}

void summariseHeldBack(const std::map<std::string, int>& counts) {
  for (const auto& [check, n] : counts) std::cout << "held back: " << check << " x" << n << "\n";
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
  std::map<std::string, int> heldBack;
  auto count = [&](const Result& r) {
    for (const Finding& f : r.heldBackSeen) ++heldBack[f.check];
  };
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
