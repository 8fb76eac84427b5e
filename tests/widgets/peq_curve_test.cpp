// The response curves on the PEQ field: the combined response of the side
// shown and the selected band's, in the field's own axes (x = frequency index
// + 5, y by the mode's gain rows), following drags, the device's changes, the
// side shown and the mode.

#define QTEST_QPA_MOUSE_HANDLING
#include <QTableWidget>
#include <QtTest>

#include "harness.h"
#include "pages/peq_page.h"
#include "pages/peq_scale.h"
#include "widget_test.h"

namespace peq_curve_test {

using namespace testing_support;
using pages::PeqPage;
using state::ChannelMode;

namespace {

Bytes pairChange(int module, int offset, int high, int low) {
  return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, std::uint8_t(module), 0x00, std::uint8_t(offset), 0x02,
          std::uint8_t(high), std::uint8_t(low), 0xF7};
}

struct OnPeq : Harness {
  OnPeq() {
    tickInput(0);
    tickOutput(0);
    quiet();
    takeSent();
    form->show();
    form->pageTabs->setCurrentIndex(app::kPagePeq);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  PeqPage& peq() { return form->peqPage(); }
  state::BandTables& bands() { return form->bandTables(); }
  ChannelMode& channel() { return form->channelMode(); }
  pages::PeqScale& scale() { return *peq().scale; }
  const QPolygonF& combined() { return scale().combinedCurve(); }
  const QPolygonF& selected() { return scale().selectedCurve(); }

  void clickRow(int row) {
    QTableWidget* grid = peq().bandGrid;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 2)).center());
  }
  void chooseMode(int item) { QTest::mouseClick(peq().Peqmode->button(item), Qt::LeftButton, {}, QPoint(6, 6)); }
  void chooseBandwidth(int item) {
    QTest::mouseClick(peq().peqbandwidth()->button(item), Qt::LeftButton, {}, QPoint(6, 6));
  }
  void move(int x, int y) { QTest::mouseEvent(QTest::MouseMove, &scale(), Qt::NoButton, {}, QPoint(x, y)); }
  void press(int x, int y) { QTest::mousePress(&scale(), Qt::LeftButton, {}, QPoint(x, y)); }
  void release(int x, int y) { QTest::mouseRelease(&scale(), Qt::LeftButton, {}, QPoint(x, y)); }
};

// Every point of a curve on the 0 dB row of the PEQ scale.
bool flat(const QPolygonF& curve, double y = 128.0) {
  if (curve.size() != state::kResponsePoints) return false;
  for (const QPointF& p : curve)
    if (std::abs(p.y() - y) > 1e-3) return false;
  return true;
}

}  // namespace

class PeqCurveTest : public QObject {
  Q_OBJECT
 private slots:
  void curvesFollowADragLive();
  void curvesFollowTheDeviceAndTheSideShown();
  void feedbackDestroyerNotchOnItsScale();
  void shapeAndOffBand();
};

void PeqCurveTest::curvesFollowADragLive() {
  OnPeq h;
  QVERIFY(flat(h.combined()));
  QVERIFY(h.selected().isEmpty());  // no band selected yet
  h.clickRow(3);
  h.chooseMode(1);  // bandwidth "1": one octave; the band's codes are still 0 (+15 dB at 20 Hz)
  QCOMPARE(h.selected().size(), qsizetype(state::kResponsePoints));
  QCOMPARE(h.combined(), h.selected());
  QVERIFY(std::abs(h.combined().at(0).y() - 8.0) < 0.2);

  // Index 340, y 80: code 18, +6 dB: 8 rows per dB above row 128.
  h.press(200, 128);
  h.move(345, 80);
  for (const QPolygonF* curve : {&h.combined(), &h.selected()}) {
    QCOMPARE(curve->size(), qsizetype(state::kResponsePoints));
    QCOMPARE(curve->at(340).x(), 345.0);
    QVERIFY(std::abs(curve->at(340).y() - 80.0) < 0.2);
    // Half the gain half an octave (30 steps) away, flat far away.
    QVERIFY(std::abs(curve->at(310).y() - 104.0) < 1.5);
    QVERIFY(std::abs(curve->at(370).y() - 104.0) < 1.5);
    QVERIFY(std::abs(curve->at(0).y() - 128.0) < 0.5);
  }
  h.move(345, 176);  // -6 dB, still dragging
  QVERIFY(std::abs(h.combined().at(340).y() - 176.0) < 0.2);
  h.release(345, 176);

  // A second band adds to the combined curve only; the selected one is band 4's.
  h.clickRow(4);
  h.chooseMode(1);
  h.press(100, 128);
  h.release(105, 48);  // index 100, +10 dB
  QVERIFY(std::abs(h.selected().at(100).y() - 48.0) < 0.2);
  QVERIFY(std::abs(h.selected().at(340).y() - 128.0) < 0.5);
  QVERIFY(std::abs(h.combined().at(100).y() - 48.0) < 0.5);
  QVERIFY(std::abs(h.combined().at(340).y() - 176.0) < 0.5);
}

void PeqCurveTest::curvesFollowTheDeviceAndTheSideShown() {
  OnPeq h;
  h.clickRow(3);
  // Left band 5 from the device: index 341, gain code 6 (+12 dB), 1 octave.
  h.receive(0, pairChange(1, 32, 2, 85));
  h.receive(0, change(1, 67, 6));
  h.receive(0, change(1, 7, 15));
  h.receive(0, change(1, 87, 1));
  QCOMPARE(int(h.bands().PeqLeft.band(5)->BandType), 1);
  QVERIFY(std::abs(h.combined().at(341).y() - (128.0 - 8 * 12.0)) < 0.2);
  QVERIFY(flat(h.selected()));  // band 3 is still "Off"

  // The right side shown: its own (flat) curve; back on the left: the band again.
  h.channel().setMode(ChannelMode::DualMono);
  h.channel().setShownSide(ChannelMode::Right);
  QVERIFY(flat(h.combined()));
  h.channel().setShownSide(ChannelMode::Left);
  QVERIFY(std::abs(h.combined().at(341).y() - 32.0) < 0.2);

  // The device turns the band off.
  h.receive(0, change(1, 87, 0));
  QVERIFY(flat(h.combined()));
}

void PeqCurveTest::feedbackDestroyerNotchOnItsScale() {
  OnPeq h;
  h.clickRow(2);
  h.chooseMode(2);  // Auto (FBD): 0 dB at row 8, 4 rows per dB
  h.press(100, 100);
  h.release(205, 48);  // index 200, q 12: code 10, -10 dB, 1/60 octave
  QVERIFY(std::abs(h.selected().at(200).y() - 48.0) < 0.2);
  QVERIFY(std::abs(h.selected().at(0).y() - 8.0) < 0.1);
  QVERIFY(std::abs(h.combined().at(200).y() - 48.0) < 0.2);
}

void PeqCurveTest::shapeAndOffBand() {
  OnPeq h;
  h.clickRow(1);
  h.chooseMode(1);
  h.press(100, 128);
  h.release(345, 80);  // index 340, +6 dB
  h.chooseBandwidth(22);  // "High 6dB" (index 27): half the gain at the corner
  QCOMPARE(int(h.bands().PeqLeft.band(1)->BwIndex), 27);
  QVERIFY(std::abs(h.combined().at(340).y() - 104.0) < 0.2);
  QVERIFY(h.combined().at(600).y() < 88.0);  // towards +6 dB above the corner
  QVERIFY(std::abs(h.combined().at(0).y() - 128.0) < 1.0);
  h.chooseMode(0);  // "Off": nothing left
  QVERIFY(flat(h.combined()));
  QVERIFY(flat(h.selected()));
}

}  // namespace peq_curve_test

QUORVANE_WIDGET_TEST(peq_curve_test, peq_curve_test::PeqCurveTest)
#include "peq_curve_test.moc"
