// The graphic EQ page: band drags at the boundary rows, Shift, Alt and no
// button, stereo-link mirroring, what goes out per move, the programmatic
// path, "Flat", True Responce and the gain bars. Mouse events go through the
// window system layer, so grabs and modifiers are as a user makes them.

#define QTEST_QPA_MOUSE_HANDLING
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QtTest>

#include "harness.h"
#include "pages/geq_page.h"
#include "widget_test.h"

namespace geq_page_test {

using namespace testing_support;
using pages::GeqPage;

namespace {

Bytes change(int offset, int value) {
  return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 0x00, 0x00, std::uint8_t(offset), 0x01, std::uint8_t(value), 0xF7};
}
Sent sysex(int port, int offset, int value) { return {port, false, change(offset, value)}; }
Sent cc(int port, int controller, int value) {
  return {port, true, {0xB0, std::uint8_t(controller), std::uint8_t(value)}};
}

// The main window on the GEQ page, input 0 and outputs 0 and 2 ticked, the
// start-up guards run out.
struct OnGeq : Harness {
  OnGeq() {
    tickInput(0);
    tickOutput(0);
    tickOutput(2);
    quiet();
    takeSent();
    form->show();
    form->pageTabs->setCurrentIndex(app::kPageGeq);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  GeqPage& geq() { return form->geqPage(); }

  void press(QWidget* w, int x, int y) { QTest::mousePress(w, Qt::LeftButton, {}, QPoint(x, y)); }
  void release(QWidget* w, int x, int y) { QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(x, y)); }
  void move(QWidget* w, int x, int y, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, keys, QPoint(x, y));
  }
  // A left-button drag over `w` through the rows given. The press is one
  // pixel to the left: a move to where the pointer already is is no move.
  void drag(QWidget* w, std::initializer_list<int> rows, int x = 7) {
    press(w, x - 1, *rows.begin());
    for (int y : rows) move(w, x, y);
    release(w, x, *(rows.end() - 1));
  }
};

}  // namespace

class GeqPageTest : public QObject {
  Q_OBJECT
 private slots:
  void buildsBandsAndGrid();
  void dragCountsOnlyInsideTheActiveRows();
  void stereoLinkMirrorsToThePartnerBand();
  void shiftSetsZeroDecibelsAltCountsAsADrag();
  void oneParameterChangePerValueButAControlChangePerMove();
  void controlChangesWaitForIncomingDataToSettle();
  void systemExclusiveSendOffStillMovesTheBand();
  void programmaticChangeTouchesOnlyItsBand();
  void flatMakesDisplayAndDeviceAgree();
  void flatWithControlChanges();
  void trueResponseIgnoresClicksRightAfterIncomingData();
  void gainBarsSendTheirValue();
  void popupMenuHoldsTheTrafficSwitches();
};

void GeqPageTest::buildsBandsAndGrid() {
  OnGeq h;
  auto& g = h.geq();
  QCOMPARE(g.fadersInOrder().size(), std::size_t(62));
  QCOMPARE(g.fadersInOrder()[0]->objectName(), QString("geql0"));
  QCOMPARE(g.fadersInOrder()[1]->objectName(), QString("geqr0"));
  QCOMPARE(g.fadersInOrder()[61]->objectName(), QString("geqr30"));
  QCOMPARE(g.fadersInOrder()[61]->property("Tag").toInt(), 61);
  for (int i = 1; i <= 31; ++i) {
    const int b = 25 * (i - 1);
    const int left = i + 2, right = i + 33;
    QCOMPARE(g.fader(left)->geometry(), QRect(b + 6, 15, 15, 195));
    QCOMPARE(g.fader(right)->geometry(), QRect(b + 6, 240, 15, 195));
    QCOMPARE(g.marker(left)->geometry(), QRect(b + 6, 105, 14, 15));
    QCOMPARE(g.marker(right)->geometry(), QRect(b + 6, 330, 14, 15));
    QCOMPARE(g.valueLabel(left)->geometry(), QRect(b + 3, 1, 22, 15));
    QCOMPARE(g.valueLabel(right)->geometry(), QRect(b + 3, 228, 22, 15));
    QCOMPARE(g.valueLabel(left)->text(), QString("0,0"));
    QCOMPARE(int(g.GeqValues[left]), 30);
    QCOMPARE(int(g.marker(right)->paramOffset), right);
  }
  QCOMPARE(h.f().findChild<QLabel*>("Label78")->text(), QString("20"));
  QCOMPARE(h.f().findChild<QLabel*>("Label134")->text(), QString("20K0"));
  QCOMPARE(h.f().findChild<QLabel*>("Label185")->text(), QString("1K25"));
  QCOMPARE(g.leftGainText->text(), QString("-0.0 dB"));
  QCOMPARE(g.rightGainText->text(), QString("-0.0 dB"));
  QCOMPARE(g.leftGainMarker->pos(), QPoint(336, 456));
  QCOMPARE(g.rightGainMarker->pos(), QPoint(632, 456));

  const QImage grid = g.backdrop->picture().toImage();
  QCOMPARE(grid.pixelColor(400, 23 + 90), QColor(Qt::red));          // 0 dB, left
  QCOMPARE(grid.pixelColor(400, 247 + 90), QColor(Qt::red));         // 0 dB, right
  QCOMPARE(grid.pixelColor(2, 23), QColor(192, 192, 192));           // +15 dB
  QCOMPARE(grid.pixelColor(782, 247 + 180), QColor(192, 192, 192));  // -15 dB
  QCOMPARE(grid.pixelColor(253 + 90, 460), QColor(Qt::red));         // gain tick at 0 dB
  QCOMPARE(grid.pixelColor(549, 474), QColor(192, 192, 192));
  QCOMPARE(grid.pixelColor(25 * 4 + 12, 21), QColor(Qt::black));     // band slots
  QCOMPARE(grid.pixelColor(25 * 4 + 13, 205), QColor(Qt::black));
  QCOMPARE(grid.pixelColor(25 * 30 + 13, 429), QColor(Qt::black));
  QVERIFY(grid.pixelColor(25 * 4 + 14, 100) != QColor(Qt::black));
}

void GeqPageTest::dragCountsOnlyInsideTheActiveRows() {
  OnGeq h;
  auto& g = h.geq();
  g.stereolink->setChecked(false);
  QWidget* band5 = g.fader(7);
  h.drag(band5, {0, 183, 200});
  QVERIFY(h.takeSent().empty());
  QCOMPARE(g.valueLabel(7)->text(), QString("0,0"));

  h.drag(band5, {1});
  QCOMPARE(g.valueLabel(7)->text(), QString("15.0"));
  QCOMPARE(g.marker(7)->y(), 15);
  QCOMPARE(int(g.GeqValues[7]), 0);
  h.drag(band5, {182});
  QCOMPARE(g.valueLabel(7)->text(), QString("-15.0"));
  QCOMPARE(g.marker(7)->y(), 3 * 60 + 15);
  h.drag(band5, {135});  // v = 45
  QCOMPARE(g.valueLabel(7)->text(), QString("-7.5"));
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 7, 0), sysex(0, 7, 0), sysex(2, 7, 60), sysex(0, 7, 60),
                                            sysex(2, 7, 45), sysex(0, 7, 45)}));

  // A plain move without button, Shift or Alt changes nothing.
  h.move(band5, 7, 30);
  QCOMPARE(int(g.GeqValues[7]), 45);
  QVERIFY(h.takeSent().empty());

  // The drag keeps its band when the pointer leaves the fader sideways.
  h.press(band5, 7, 90);
  h.move(band5, 40, 60);
  h.release(band5, 40, 60);
  QCOMPARE(int(g.GeqValues[7]), 20);
  QCOMPARE(int(g.GeqValues[8]), 30);
}

void GeqPageTest::stereoLinkMirrorsToThePartnerBand() {
  OnGeq h;
  auto& g = h.geq();
  QVERIFY(g.stereolink->Checked());
  h.drag(g.fader(7), {60});  // left band 5 to v = 20
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 7, 20), sysex(0, 7, 20), sysex(2, 38, 20), sysex(0, 38, 20)}));
  QCOMPARE(g.marker(38)->y(), 3 * 20 + 240);
  QCOMPARE(g.valueLabel(38)->text(), QString("5.0"));
  QCOMPARE(int(g.GeqValues[38]), 20);

  // From the right band the partner is on the left.
  h.drag(g.fader(64), {3});  // right band 31 to v = 1
  QCOMPARE(g.marker(33)->y(), 3 + 15);
  QCOMPARE(int(g.GeqValues[33]), 1);
  h.takeSent();

  // Clicking "Stereo Link" switches it off and sends nothing.
  QTest::mouseClick(g.stereolink, Qt::LeftButton, {}, QPoint(7, 7));
  QVERIFY(!g.stereolink->Checked());
  QVERIFY(h.takeSent().empty());
  h.drag(g.fader(7), {90});
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 7, 30), sysex(0, 7, 30)}));
  QCOMPARE(int(g.GeqValues[38]), 20);
  QCOMPARE(g.valueLabel(38)->text(), QString("5.0"));
}

void GeqPageTest::shiftSetsZeroDecibelsAltCountsAsADrag() {
  OnGeq h;
  auto& g = h.geq();
  g.stereolink->setChecked(false);
  QWidget* band = g.fader(20);
  h.move(band, 7, 30, Qt::AltModifier);  // no button: Alt alone moves it
  QCOMPARE(int(g.GeqValues[20]), 10);
  h.move(band, 7, 170, Qt::ShiftModifier);  // Shift: 0 dB wherever the pointer is
  QCOMPARE(int(g.GeqValues[20]), 30);
  QCOMPARE(g.valueLabel(20)->text(), QString("0.0"));
  h.move(band, 7, 0, Qt::ShiftModifier);  // still only inside the active rows
  h.move(band, 7, 60, Qt::ControlModifier);  // Ctrl does not count
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 20, 10), sysex(0, 20, 10), sysex(2, 20, 30), sysex(0, 20, 30)}));
}

void GeqPageTest::oneParameterChangePerValueButAControlChangePerMove() {
  OnGeq h;
  auto& g = h.geq();
  g.CCSend->setChecked(true);
  h.f().RemoteState().Channel = 2;
  h.drag(g.fader(7), {30, 31, 32, 33});  // v = 10, 10, 10, 11
  std::vector<Sent> expected;
  for (int v : {10, 10, 10, 11}) {
    if (v == 10 && expected.empty()) {
      for (int offset : {7, 38}) {
        expected.push_back(sysex(2, offset, 10));
        expected.push_back(sysex(0, offset, 10));
      }
    }
    if (v == 11) {
      for (int offset : {7, 38}) {
        expected.push_back(sysex(2, offset, 11));
        expected.push_back(sysex(0, offset, 11));
      }
    }
    for (int port : {2, 0}) {
      expected.push_back({port, true, {0xB2, 5, std::uint8_t(60 - v)}});   // left band 5: controller 5
      expected.push_back({port, true, {0xB2, 37, std::uint8_t(60 - v)}});  // right band 5: controller 37
    }
  }
  QCOMPARE(h.takeSent(), expected);
  QVERIFY(h.f().ccout().isRunning());
}

void GeqPageTest::controlChangesWaitForIncomingDataToSettle() {
  OnGeq h;
  auto& g = h.geq();
  g.CCSend->setChecked(true);
  g.stereolink->setChecked(false);
  h.f().CCin().start();  // incoming data within the last second
  h.drag(g.fader(3), {30});
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 3, 10), sysex(0, 3, 10)}));
  h.f().CCin().elapse();
  h.drag(g.fader(3), {31});
  QCOMPARE(h.takeSent(), (std::vector<Sent>{cc(2, 1, 50), cc(0, 1, 50)}));
}

void GeqPageTest::systemExclusiveSendOffStillMovesTheBand() {
  OnGeq h;
  auto& g = h.geq();
  g.SESend->setChecked(false);
  h.drag(g.fader(10), {150});
  QCOMPARE(int(g.GeqValues[10]), 50);
  QCOMPARE(int(g.GeqValues[41]), 50);
  QCOMPARE(g.marker(10)->y(), 165);
  QCOMPARE(g.valueLabel(10)->text(), QString("-10.0"));
  QVERIFY(h.takeSent().empty());
}

void GeqPageTest::programmaticChangeTouchesOnlyItsBand() {
  OnGeq h;
  auto& g = h.geq();
  QVERIFY(g.stereolink->Checked());
  g.setBandFromDevice(40, 0);
  QCOMPARE(g.marker(40)->y(), 240);
  QCOMPARE(g.valueLabel(40)->text(), QString("15.0"));
  QCOMPARE(int(g.GeqValues[40]), 0);
  QCOMPARE(int(g.GeqValues[9]), 30);
  QCOMPARE(g.valueLabel(9)->text(), QString("0,0"));
  // No control changes from code, even with them switched on.
  g.CCSend->setChecked(true);
  g.setBandFromDevice(3, 60);
  QCOMPARE(g.marker(3)->y(), 195);
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 40, 0), sysex(0, 40, 0), sysex(2, 3, 60), sysex(0, 3, 60)}));
  // An offset that is not a band changes nothing.
  g.setBandFromDevice(65, 30);
  g.setBandFromDevice(2, 30);
  QVERIFY(h.takeSent().empty());
}

void GeqPageTest::flatMakesDisplayAndDeviceAgree() {
  OnGeq h;
  auto& g = h.geq();
  // Everything flat already: Flat sends nothing at all.
  g.Flat1->trigger();
  QVERIFY(h.takeSent().empty());

  h.drag(g.fader(5), {30});   // left and right band 3 to v = 10
  h.drag(g.fader(60), {120}); // right and left band 27 to v = 40
  h.takeSent();
  g.Flat1->trigger();
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 5, 30), sysex(0, 5, 30), sysex(2, 29, 30), sysex(0, 29, 30),
                                            sysex(2, 36, 30), sysex(0, 36, 30), sysex(2, 60, 30), sysex(0, 60, 30)}));
  for (int o = GeqPage::kFirstBand; o <= GeqPage::kLastBand; ++o) {
    QCOMPARE(int(g.GeqValues[o]), 30);
    QCOMPARE(g.marker(o)->y(), o > 33 ? 330 : 105);
    QCOMPARE(g.valueLabel(o)->text(), QString("0.0"));
  }
  // A band dragged back to its earlier value is sent again.
  h.drag(g.fader(5), {30});
  QCOMPARE(h.takeSent().size(), std::size_t(4));
}

void GeqPageTest::flatWithControlChanges() {
  OnGeq h;
  auto& g = h.geq();
  h.tickOutput(2, false);
  h.takeSent();
  g.CCSend->setChecked(true);
  h.f().RemoteState().Channel = 15;
  g.Flat1->trigger();
  const auto sent = h.takeSent();
  QCOMPARE(sent.size(), std::size_t(62));
  for (int o = GeqPage::kFirstBand; o <= GeqPage::kLastBand; ++o) {
    const int controller = o <= 33 ? o - 2 : o - 1;
    QCOMPARE(sent[std::size_t(o - 3)], (Sent{0, true, {0xBF, std::uint8_t(controller), 30}}));
  }
  QVERIFY(h.f().ccout().isRunning());
  // While incoming data settles, Flat sends no control changes.
  h.f().CCin().start();
  g.Flat1->trigger();
  QVERIFY(h.takeSent().empty());
}

void GeqPageTest::trueResponseIgnoresClicksRightAfterIncomingData() {
  OnGeq h;
  auto& g = h.geq();
  QVERIFY(g.trueResponse->Checked());
  QTest::mouseClick(g.trueResponse, Qt::LeftButton, {}, QPoint(7, 7));
  QVERIFY(!g.trueResponse->Checked());
  QTest::mouseClick(g.trueResponse, Qt::LeftButton, {}, QPoint(7, 7));
  QVERIFY(g.trueResponse->Checked());
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 1, 0), sysex(0, 1, 0), sysex(2, 1, 1), sysex(0, 1, 1)}));

  h.receive(0, {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x7E, 0xF7});
  QTest::mouseClick(g.trueResponse, Qt::LeftButton, {}, QPoint(7, 7));
  QVERIFY(g.trueResponse->Checked());
  QVERIFY(h.takeSent().empty());
  h.f().Sysexin().elapse();
  QTest::mouseClick(g.trueResponse, Qt::LeftButton, {}, QPoint(7, 7));
  QVERIFY(!g.trueResponse->Checked());
}

void GeqPageTest::gainBarsSendTheirValue() {
  OnGeq h;
  auto& g = h.geq();
  h.drag(g.leftGainBar, {0}, 91);  // the row does not matter, X does
  QCOMPARE(g.leftGainMarker->x(), 336);
  QCOMPARE(g.leftGainText->text(), QString("0.0 dB"));
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 65, 30), sysex(0, 65, 30)}));
  QVERIFY(h.f().ccout().isRunning());

  h.drag(g.rightGainBar, {5}, 1);  // left end: -15 dB
  QCOMPARE(g.rightGainMarker->x(), 542);
  QCOMPARE(g.rightGainText->text(), QString("-15.0 dB"));
  h.drag(g.rightGainBar, {5}, 182);  // right end: +15 dB
  QCOMPARE(g.rightGainMarker->x(), 3 * 60 + 542);
  QCOMPARE(g.rightGainText->text(), QString("15.0 dB"));
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 66, 60), sysex(0, 66, 60), sysex(2, 66, 0), sysex(0, 66, 0)}));

  // Outside 1..182, or without the left button (Shift does not count): nothing.
  h.drag(g.leftGainBar, {5}, 0);
  h.drag(g.leftGainBar, {5}, 183);
  h.move(g.leftGainBar, 60, 5, Qt::ShiftModifier);
  QCOMPARE(g.leftGainMarker->x(), 336);
  QVERIFY(h.takeSent().empty());

  // Gains are sent whatever "Send" under "System Exclusive" says, but not
  // while incoming data settles; the display follows anyway.
  g.SESend->setChecked(false);
  h.drag(g.leftGainBar, {5}, 30);
  QCOMPARE(h.takeSent(), (std::vector<Sent>{sysex(2, 65, 50), sysex(0, 65, 50)}));
  h.f().CCin().start();
  h.drag(g.leftGainBar, {5}, 60);
  QCOMPARE(g.leftGainText->text(), QString("-5.0 dB"));
  QVERIFY(h.takeSent().empty());

  // From the device: the gain and its value.
  g.setGainFromDevice(66, 0);
  QCOMPARE(g.rightGainMarker->x(), 3 * 60 + 542);
  QCOMPARE(g.rightGainText->text(), QString("15.0 dB"));
}

void GeqPageTest::popupMenuHoldsTheTrafficSwitches() {
  OnGeq h;
  auto& g = h.geq();
  QStringList top;
  for (QAction* a : g.geqmenu->actions()) top << a->text();
  QCOMPARE(top, (QStringList{"Flat", "Control Changes", "System Exclusive", "Channel", "Recieve Module Data"}));
  QCOMPARE(g.ccReceive->text(), QString("Recieve"));
  QCOMPARE(g.CCSend->text(), QString("Send"));
  QVERIFY(g.CCSend->isCheckable());
  QCOMPARE(g.sysExReceive->text(), QString("Recieve"));
  QCOMPARE(g.SESend->text(), QString("Send"));
  QMenu* channels = g.Channel1->menu();
  QCOMPARE(channels->actions().size(), 16);
  QVERIFY(channels->actions().first()->isChecked());
  QCOMPARE(channels->actions().last()->text(), QString("16"));
  // Items with check marks toggle on each use.
  g.ccReceive->trigger();
  QVERIFY(g.ccReceive->isChecked());
  g.ccReceive->trigger();
  QVERIFY(!g.ccReceive->isChecked());
  // "Recieve Module Data" does nothing.
  g.receiveGeq->trigger();
  QVERIFY(h.takeSent().empty());
}

}  // namespace geq_page_test

QUORVANE_WIDGET_TEST(geq_page_test, geq_page_test::GeqPageTest)
#include "geq_page_test.moc"
