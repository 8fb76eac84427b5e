// The Room EQ window: a measurement in, a fit, Apply through the window's
// sending as one undo step, A/B through the bypass messages, and the view
// following edits of the bands.

#include <cmath>
#include <map>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/menu_bar.h"
#include "app/room_eq_window.h"
#include "app/undo_history.h"
#include "harness.h"
#include "pages/bypass_page.h"
#include "pages/geq_page.h"
#include "state/tables/rew_filters.h"
#include "widget_test.h"

namespace room_eq_window_test {

using namespace testing_support;
using app::RoomEqWindow;

namespace {

// A room as REW exports it: modes on a level of 75 dB, 1/48-octave points.
QByteArray roomExport(const std::vector<state::FilterSpec>& modes) {
  QByteArray text =
      "* Measurement data measured by REW V5.20.13\n"
      "* Format: 1/48 octave smoothing\n"
      "* Freq(Hz), SPL(dB), Phase(degrees)\n";
  for (double hz = 15.0; hz < 22000.0; hz *= std::exp2(1.0 / 48)) {
    double db = 75.0;
    for (const auto& m : modes) db += state::magnitudeDb(state::designBiquad(m), hz);
    text += QByteArray::number(hz, 'f', 3) + ", " + QByteArray::number(db, 'f', 3) + ", 0.0\n";
  }
  return text;
}

// The walk-through's room: +10 dB at 50 Hz (Q 5), +6 dB at 120 Hz (Q 4).
QByteArray twoModes() {
  return roomExport({{state::FilterKind::Bell, 50.0, 10.0, state::octavesFromQ(5.0)},
                     {state::FilterKind::Bell, 120.0, 6.0, state::octavesFromQ(4.0)}});
}

// The left side's parametric bands as the parameter changes of module 1 set them.
struct SentBand {
  int type = -1, freqIndex = -1, gainCode = -1, bw = -1;
};
std::map<int, SentBand> leftBands(const std::vector<Bytes>& sent) {
  std::map<int, SentBand> out;
  for (const Bytes& m : sent) {
    // F0 00 20 32 dev 12 22 module side offset len value [value2] F7
    if (m.size() < 13 || m[6] != 0x22 || m[7] != 1) continue;
    const int offset = m[9];
    if (offset >= 83 && offset <= 92) out[offset - 82].type = m[11];
    if (offset >= 24 && offset <= 42 && offset % 2 == 0) out[(offset - 22) / 2].freqIndex = m[11] * 128 + m[12];
    if (offset >= 63 && offset <= 72) out[offset - 62].gainCode = m[11];
    if (offset >= 3 && offset <= 12) out[offset - 2].bw = m[11];
  }
  return out;
}

struct OnRoomEq : Harness {
  OnRoomEq() {
    tickInput(0);
    tickOutput(0);
    quiet();
    takeSent();
  }
  RoomEqWindow& window() { return form->menu().roomEq(); }
};

}  // namespace

class RoomEqWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void fitPeqCutOnlyApplyAndUndo();
  void abSwitchBypassesTheAppliedEqualiser();
  void fitGeqSendsTheFaders();
  void viewFollowsBandEdits();
  void unreadableMeasurementIsRefused();
  void menuEntryOpensTheWindowAndAsksForTheFile();
};

void RoomEqWindowTest::fitPeqCutOnlyApplyAndUndo() {
  OnRoomEq h;
  RoomEqWindow& w = h.window();
  w.setSide(state::Side::Left);
  QVERIFY(w.setMeasurementText(twoModes(), "room.txt"));
  const state::roomeq::FitError before = w.peqRangeError();
  QVERIFY(before.worstDb > 9.0);

  w.cutOnly->setChecked(true);
  w.fitPeq();
  QVERIFY(w.hasPendingFit());
  QVERIFY(h.takeSysEx().empty());  // a fit alone sends nothing
  const state::roomeq::FitError fitted = w.peqRangeError();
  QVERIFY2(fitted.rmsDb < before.rmsDb / 4.0, qPrintable(QString::number(fitted.rmsDb)));

  QUndoStack& stack = h.f().undoHistory().stack();
  const int steps = stack.count();
  QVERIFY(w.apply());
  QVERIFY(!w.hasPendingFit());
  const auto bands = leftBands(h.takeSysEx());
  bool cut50 = false, cut120 = false;
  for (const auto& [n, b] : bands) {
    if (b.type != 1) continue;
    QVERIFY2(b.gainCode > 30, "cut only");
    const double hz = state::indexFrequencyHz(b.freqIndex);
    if (std::abs(std::log2(hz / 50.0)) < 0.15) cut50 = true;
    if (std::abs(std::log2(hz / 120.0)) < 0.15) cut120 = true;
  }
  QVERIFY(cut50);
  QVERIFY(cut120);
  // The view now shows the device's bands: the error has fallen, and says so.
  QVERIFY(std::abs(w.peqRangeError().rmsDb - fitted.rmsDb) < 1e-9);
  QVERIFY(w.errorLabel->text().contains("Applied: 20 Hz - 500 Hz: RMS"));

  // One undo step takes it all back.
  h.f().undoHistory().closeStep();
  QCOMPARE(stack.count(), steps + 1);
  h.f().undoHistory().undo();
  for (int n = 1; n <= state::PeqSide::kBands; ++n) QCOMPARE(int(h.f().bandTables().PeqLeft.band(n)->BandType), 0);
  QVERIFY(!leftBands(h.takeSysEx()).empty());  // the old values went out again
  w.refresh();
  QVERIFY(std::abs(w.peqRangeError().rmsDb - before.rmsDb) < 1e-9);
}

void RoomEqWindowTest::abSwitchBypassesTheAppliedEqualiser() {
  OnRoomEq h;
  RoomEqWindow& w = h.window();
  w.setSide(state::Side::Left);
  QVERIFY(w.setMeasurementText(twoModes(), "room.txt"));
  QVERIFY(!w.abSwitch->isEnabled());  // nothing applied yet
  w.fitPeq();
  QVERIFY(w.apply());
  h.takeSysEx();
  QVERIFY(w.abSwitch->isEnabled());
  auto bypassChanges = [&h] {
    std::vector<std::pair<int, int>> out;  // offset, value of module 7
    for (const Bytes& m : h.takeSysEx())
      if (m.size() >= 13 && m[6] == 0x22 && m[7] == 7) out.emplace_back(m[9], m[11]);
    return out;
  };
  w.abSwitch->setChecked(true);
  // The parametric EQ of the left channel: the second flag of the block at offset 1.
  QCOMPARE(bypassChanges(), (std::vector<std::pair<int, int>>{{2, 1}}));
  QVERIFY(h.f().bypassPage().bypassed(2));
  w.abSwitch->setChecked(false);
  QCOMPARE(bypassChanges(), (std::vector<std::pair<int, int>>{{2, 0}}));
  QVERIFY(!h.f().bypassPage().bypassed(2));
}

void RoomEqWindowTest::fitGeqSendsTheFaders() {
  OnRoomEq h;
  RoomEqWindow& w = h.window();
  w.setSide(state::Side::Right);
  QVERIFY(w.setMeasurementText(twoModes(), "room.txt"));
  const double before = w.geqRangeError().rmsDb;
  w.fitGeq();
  QVERIFY(w.geqRangeError().rmsDb < before / 2.0);
  // Every band that moved goes out once, whether the GEQ page's "Send" is
  // ticked (the page sends it) or not (the window does).
  for (const bool pageSends : {true, false}) {
    h.f().geqPage().SESend->setChecked(pageSends);
    w.fitGeq();
    QVERIFY(w.apply());
    std::map<int, int> sent;
    for (const Bytes& m : h.takeSysEx()) {
      if (m.size() < 13 || m[6] != 0x22 || m[7] != 0) continue;
      QVERIFY(m[9] >= 34 && m[9] <= 64);  // the right side's bands
      QVERIFY(sent.emplace(m[9], m[11]).second);
    }
    if (pageSends) {
      QVERIFY(sent.size() >= 4 && sent.size() < 31);  // the bands about the modes
      QVERIFY2(sent.at(34 + 4) > 36, qPrintable(QString::number(sent.at(34 + 4))));  // band 5, 50 Hz: more than 3 dB down
    } else {
      QCOMPARE(sent.size(), std::size_t(31));
    }
    for (const auto& [offset, code] : sent) QCOMPARE(int(h.f().geqPage().GeqValues[std::size_t(offset)]), code);
  }
}

void RoomEqWindowTest::viewFollowsBandEdits() {
  OnRoomEq h;
  RoomEqWindow& w = h.window();
  w.setSide(state::Side::Left);
  QVERIFY(w.setMeasurementText(twoModes(), "room.txt"));
  w.followEdits();
  const double before = w.peqRangeError().rmsDb;
  // A band set on the PEQ page: -10 dB at 50 Hz.
  state::PeqBand& band = *h.f().bandTables().PeqLeft.band(1);
  band.BandType = 1;
  band.setFrequencyIndex(80);
  band.GainIndex = 50;
  band.BwIndex = 11;
  state::refreshDerived(band);
  w.followEdits();
  QVERIFY(w.peqRangeError().rmsDb < before - 0.5);
  QVERIFY(w.eq()[80] < -9.0);
}

void RoomEqWindowTest::unreadableMeasurementIsRefused() {
  OnRoomEq h;
  RoomEqWindow& w = h.window();
  QVERIFY(!w.setMeasurementText("20 70\n40 71\n30 72\n", "bad.txt"));
  QCOMPARE(w.statusLabel->text(), QString("The measurement bad.txt was not read: line 3: the frequencies do not rise."));
  QVERIFY(!w.fitPeqButton->isEnabled());
  QTemporaryDir dir;
  QVERIFY(!w.loadMeasurement(dir.filePath("missing.txt")));
  QVERIFY(w.statusLabel->text().startsWith("The measurement missing.txt was not read: "));
}

void RoomEqWindowTest::menuEntryOpensTheWindowAndAsksForTheFile() {
  OnRoomEq h;
  QTemporaryDir dir;
  const QString path = dir.filePath("room-right.txt");
  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(twoModes());
  }
  QAction* entry = h.f().menu().importMeasurement;
  QCOMPARE(entry->text(), QString("Import &Measurement…"));
  RoomEqWindow& w = h.window();
  w.setSide(state::Side::Right);
  QStringList asked;
  w.openFileName = [&](const QString& caption, const QString&) {
    asked << caption;
    return path;
  };
  entry->trigger();
  QCOMPARE(asked, QStringList{"Import Measurement"});
  QVERIFY(w.isVisible());
  QCOMPARE(w.windowTitle(), QString("Room EQ"));
  QCOMPARE(w.fileLabel->text(), QString("room-right.txt"));
  QVERIFY(w.measured()[80] > 83.0);  // the 50 Hz mode, smoothed to 1/24 octave
  w.setSide(state::Side::Left);      // the other side has its own measurement
  QCOMPARE(w.fileLabel->text(), QString("No measurement for this side."));
  w.close();
}

}  // namespace room_eq_window_test

QUORVANE_WIDGET_TEST(room_eq_window_test, room_eq_window_test::RoomEqWindowTest)
#include "room_eq_window_test.moc"
