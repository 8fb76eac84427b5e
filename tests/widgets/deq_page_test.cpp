// The dynamic EQ page: the grid's start state and cell texts, the gain
// slider editing the band the device reported as selected, and the gain
// readout following that band only.

#define QTEST_QPA_MOUSE_HANDLING
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "app/setting_files.h"
#include "harness.h"
#include "pages/deq_page.h"
#include "widget_test.h"

namespace deq_page_test {

using namespace testing_support;
using pages::DeqPage;

namespace {

using Messages = std::vector<Bytes>;

// Ticks only output 0 and waits for the window to be exposed; no test here needs the window to be
// active.
struct OnDeq : Harness {
  OnDeq() {
    tickOutput(0);
    quiet();
    takeSent();
    form->show();
    form->pageTabs->setCurrentIndex(app::kPageDeq);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  DeqPage& deq() { return form->deqPage(); }
  state::BandTables& bands() { return form->bandTables(); }
  // Reads the cells of row r from column 1 up to the last grid column, leaving out column 0, which
  // holds the band label.
  QStringList row(int r) {
    QStringList cells;
    for (int c = 1; c < DeqPage::kGridColumns; ++c) cells << deq().cell(c, r);
    return cells;
  }
};

}  // namespace

class DeqPageTest : public QObject {
  Q_OBJECT
 private slots:
  void startState();
  void sliderEditsTheSelectedBand_data();
  void sliderEditsTheSelectedBand();
  void arrowKeyMovesOneStep();
  void gridClickDoesNotChangeTheSelectedBand();
  void rowShowsEveryColumn_data();
  void rowShowsEveryColumn();
  void readoutFollowsTheSelectedBandOnly();
  void gainsFromTheDeviceAreFollowed();
};

void DeqPageTest::startState() {
  OnDeq h;
  DeqPage& d = h.deq();
  const QStringList headers{"Deq nr", "M-Gain", "Treshold", "Ratio", "Attack", "Release", "Mode", "Frequency", "BW"};
  // Row 0 holds the headers, one per column.
  for (int c = 0; c < 9; ++c) QCOMPARE(d.cell(c, 0), headers[c]);
  // Column 0 labels the six bands: three for the left side and three for the right, numbered 1 to
  // 6 across both.
  const QStringList labels{"L 1", "L 2", "L 3", "R 4", "R 5", "R 6"};
  for (int r = 1; r <= 6; ++r) {
    QCOMPARE(d.cell(0, r), labels[r - 1]);
    // A band that was never reported shows empty cells in all eight data columns.
    QCOMPARE(h.row(r), QStringList(8, QString()));
  }
  // The slider runs 0..60 and starts at 28; nothing is sent for the start state.
  QCOMPARE(d.Deq_gain->value(), 28);
  QCOMPARE(d.Deq_gain->maximum(), 60);
  QCOMPARE(d.bandGainText->text(), QString("-0.0 dBu"));
  QCOMPARE(int(d.Deq_gain->paramModule), 2);
  QVERIFY(h.takeSysEx().empty());
}

void DeqPageTest::sliderEditsTheSelectedBand_data() {
  QTest::addColumn<int>("selected");
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("mgain");
  QTest::addColumn<QString>("gain");
  // The slider position is reversed into the stored code, mgain = 60 − position, and the gain
  // shown is 15 − mgain / 2 dB: position 59 gives code 1 and 14.5 dB.
  QTest::newRow("60") << 0 << 60 << 0 << "15.0 dB";
  QTest::newRow("30") << 0 << 30 << 30 << "0.0 dB";
  QTest::newRow("0") << 0 << 0 << 60 << "-15.0 dB";
  QTest::newRow("R 5 at 59") << 4 << 59 << 1 << "14.5 dB";
  QTest::newRow("R 6 at 0") << 5 << 0 << 60 << "-15.0 dB";
}

void DeqPageTest::sliderEditsTheSelectedBand() {
  QFETCH(int, selected);
  QFETCH(int, position);
  QFETCH(int, mgain);
  QFETCH(QString, gain);
  OnDeq h;
  DeqPage& d = h.deq();
  // The selection is set straight in the band tables, as a device report would set it; the slider
  // then edits only that band.
  h.bands().SelectedDeqBand = selected;
  d.Deq_gain->setValue(position);
  QCOMPARE(int(h.bands().DeqBands[std::size_t(selected)].mgain), mgain);
  QCOMPARE(d.cell(1, selected + 1), gain);
  QCOMPARE(d.bandGainText->text(), gain);
  // Band b's gain goes to module 2 at offset b + 3 as a one-byte change of its code.
  QCOMPARE(h.takeSysEx(), (Messages{change(2, selected + 3, mgain)}));
  // The grid's current row follows the edited band; row 0 holds the headers, so band b sits in row
  // b + 1.
  QCOMPARE(d.DEQGrid->currentRow(), selected + 1);
  for (int b = 0; b < 6; ++b) {
    // The other five bands stay default-constructed.
    if (b != selected) QCOMPARE(h.bands().DeqBands[std::size_t(b)], state::DeqBand{});
  }
}

void DeqPageTest::arrowKeyMovesOneStep() {
  OnDeq h;
  DeqPage& d = h.deq();
  d.Deq_gain->setFocus();
  // Right moves the slider by one single step, 28 to 29: code 60 − 29 = 31, shown as 15 − 15.5 =
  // −0.5 dB in band 0's row.
  QTest::keyClick(d.Deq_gain, Qt::Key_Right);
  QCOMPARE(d.Deq_gain->value(), 29);
  QCOMPARE(h.takeSysEx(), (Messages{change(2, 3, 31)}));
  QCOMPARE(d.cell(1, 1), QString("-0.5 dB"));
}

void DeqPageTest::gridClickDoesNotChangeTheSelectedBand() {
  OnDeq h;
  DeqPage& d = h.deq();
  h.bands().SelectedDeqBand = 1;
  QTableWidget* grid = d.DEQGrid;
  // Clicks the middle of row 5, column 3: the grid's current row moves, but the selection stays at
  // band 1 and nothing is sent.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(5, 3)).center());
  QCOMPARE(grid->currentRow(), 5);
  QCOMPARE(h.bands().SelectedDeqBand, 1);
  QVERIFY(h.takeSysEx().empty());
  d.Deq_gain->setValue(40);
  // Position 40 gives code 20 and 15 − 10 = 5.0 dB, written only to band 1 (row 2); band 4, the
  // clicked row, stays empty.
  QCOMPARE(int(h.bands().DeqBands[1].mgain), 20);
  QCOMPARE(h.bands().DeqBands[4], state::DeqBand{});
  QCOMPARE(h.takeSysEx(), (Messages{change(2, 4, 20)}));
  QCOMPARE(d.cell(1, 2), QString("5.0 dB"));
  QCOMPARE(d.cell(1, 5), QString());
}

void DeqPageTest::rowShowsEveryColumn_data() {
  QTest::addColumn<state::DeqBand>("band");
  QTest::addColumn<QStringList>("cells");
  // Builds a band from raw codes, each narrowed to the width of its field.
  auto band = [](int mgain, int threshold, int ratio, int attack, int release, int mode, int bndwdth, int frq) {
    state::DeqBand r;
    r.mgain = std::uint8_t(mgain);
    r.threshold = std::uint8_t(threshold);
    r.ratio = std::uint8_t(ratio);
    r.attack = std::uint8_t(attack);
    r.release = std::uint8_t(release);
    r.mode = std::uint8_t(mode);
    r.bndwdth = std::uint8_t(bndwdth);
    r.frq = std::uint16_t(frq);
    return r;
  };
  // Gain code 1 shows as 14.5 dB; the threshold code is shown negated, so 30 is -30 dB and 0 is -0
  // dB.
  QTest::newRow("typical") << band(1, 30, 4, 1, 0, 4, 7, 341)
                           << QStringList{"14.5 dB", "-30 dB", "1:4", "0.03ms", "20.0ms", "Band Pass", "1013.0", "1/3"};
  QTest::newRow("low ends") << band(0, 0, 0, 0, 255, 0, 11, 0)
                            << QStringList{"15.0 dB", "-0 dB", "1:2", "0.00ms", "4000.0ms", "Low 6dB", "20.0", "2/3"};
  QTest::newRow("high ends") << band(60, 60, 10, 200, 128, 3, 19, 600)
                             << QStringList{"-15.0 dB", "-60 dB", "1:100", "200.00ms", "258.8ms", "High 12dB",
                                            "20000.0", "10"};
  QTest::newRow("three-decimal attack") << band(30, 12, 9, 145, 127, 1, 0, 55)
                                        << QStringList{"0.0 dB", "-12 dB", "1:20", "45.76ms", "279.9ms", "Low 12dB",
                                                       "37.9", "1/10"};
  // Codes without a table entry show as they are.
  QTest::newRow("beyond the tables") << band(30, 70, 11, 201, 1, 9, 26, 700)
                                     << QStringList{"0.0 dB", "-70 dB", "11", "201", "20.4ms", "9", "700", "26"};
}

void DeqPageTest::rowShowsEveryColumn() {
  QFETCH(state::DeqBand, band);
  QFETCH(QStringList, cells);
  OnDeq h;
  h.bands().DeqBands[3] = band;
  // With false the slider keeps its start value of 28; only band 3's row, grid row 4, is
  // rewritten, and nothing is sent.
  h.deq().updateDEQrow(3, false);
  QCOMPARE(h.row(4), cells);
  QCOMPARE(h.deq().Deq_gain->value(), 28);  // the slider stays without the flag
  QVERIFY(h.takeSysEx().empty());
}

void DeqPageTest::readoutFollowsTheSelectedBandOnly() {
  OnDeq h;
  DeqPage& d = h.deq();
  h.bands().SelectedDeqBand = 2;
  // Band 2's code 10 moves the slider to 60 − 10 = 50 and its readout to 15 − 5 = 10.0 dB; band
  // 5's 60 shows as −15.0 dB only in its own row.
  const int gains[6] = {0, 4, 10, 20, 40, 60};
  for (int b = 0; b < 6; ++b) h.bands().DeqBands[std::size_t(b)].mgain = std::uint8_t(gains[b]);
  // As after a full dump: every row refreshed, the slider moved for the
  // selected band, the echo held back by the receive guard.
  h.f().Sysexin().start();
  // The flag is true only for band 2, the selected one, so only band 2 moves the slider.
  for (int b = 0; b < 6; ++b) d.updateDEQrow(b, b == 2);
  QCOMPARE(d.Deq_gain->value(), 50);
  QCOMPARE(d.bandGainText->text(), QString("10.0 dB"));
  QCOMPARE(d.cell(1, 6), QString("-15.0 dB"));
  QCOMPARE(int(h.bands().DeqBands[2].mgain), 10);
  // The grid's current row follows the selected band: band 2 is row 3.
  QCOMPARE(d.DEQGrid->currentRow(), 3);
  QVERIFY(h.takeSysEx().empty());
  // Out of range, the slider edits nothing and sends nothing.
  h.quiet();
  // 6 is past the last band index, 5.
  h.bands().SelectedDeqBand = 6;
  d.Deq_gain->setValue(10);
  QVERIFY(h.takeSysEx().empty());
  // The readout keeps band 2's text from before.
  QCOMPARE(d.bandGainText->text(), QString("10.0 dB"));
}


// A band gain the device reports goes into the band's record, its row and
// the current setting, and moves the slider when it edits that band;
// nothing is sent back.
void DeqPageTest::gainsFromTheDeviceAreFollowed() {
  OnDeq h;
  DeqPage& d = h.deq();
  h.tickInput(0);
  // A full dump from the virtual device sets the bands and the selected band to the device's
  // values before the changes below.
  h.receive(0, h.virtualDevice->device().fullDump());
  h.quiet();
  h.takeSent();
  const int selected = h.bands().SelectedDeqBand;
  // Adding 2 modulo 6 always gives a band other than the selected one.
  const int other = (selected + 2) % 6;
  const int sliderBefore = d.Deq_gain->value();
  // Code 10 for the other band shows 15 − 5 = 10.0 dB; code 40 for the selected one shows 15 − 20
  // = −5.0 dB and moves the slider to 60 − 40 = 20.
  h.receive(0, change(2, other + 3, 10));
  h.receive(0, change(2, selected + 3, 40));
  h.quiet();
  QCOMPARE(int(h.bands().DeqBands[std::size_t(other)].mgain), 10);
  QCOMPARE(d.cell(1, other + 1), QString("10.0 dB"));
  QCOMPARE(int(h.bands().DeqBands[std::size_t(selected)].mgain), 40);
  QCOMPARE(d.cell(1, selected + 1), QString("-5.0 dB"));
  QCOMPARE(d.Deq_gain->value(), 20);
  // Confirms that the slider really moved and was not already at 20.
  QVERIFY(sliderBefore != 20);
  QCOMPARE(d.bandGainText->text(), QString("-5.0 dB"));
  QVERIFY(h.takeSysEx().empty());
  const auto& setting = h.f().settingFiles().currentSetting();
  // The current setting keeps each band's gain code at byte 189 + 11 × band, eleven bytes per
  // band.
  QCOMPARE(int(setting[std::size_t(189 + 11 * other)]), 10);
  QCOMPARE(int(setting[std::size_t(189 + 11 * selected)]), 40);
}

}  // namespace deq_page_test

QUORVANE_WIDGET_TEST(deq_page_test, deq_page_test::DeqPageTest)
#include "deq_page_test.moc"
