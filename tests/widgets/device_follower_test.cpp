// Following the device: its full dump applied to the pages, the preset name
// and title, Dump Compare, incoming control changes; none of it echoed back.

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QtTest>

#include "app/device_follower.h"
#include "device/virtual_deq2496.h"
#include "harness.h"
#include "pages/deq_page.h"
#include "pages/delay_page.h"
#include "pages/peq_page.h"
#include "pages/rta_page.h"
#include "state/number_format.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "widget_test.h"

namespace device_follower_test {

using namespace testing_support;

namespace {

// A dump as the virtual device would send it, with `edit` applied.
Bytes dumpWith(const std::function<void(Bytes&)>& edit = nullptr) {
  Bytes d = device::VirtualDeq2496(0x00).fullDump();
  if (edit) edit(d);
  return d;
}

struct Connected : Harness {
  Connected() {
    tickInput(0);
    tickOutput(0);
    quiet();
    takeSent();
  }
  // A dump arrives; the guards are let run out afterwards, so that any
  // message a handler queued would be visible.
  void dump(const Bytes& d) {
    receive(0, d);
  }
};

}  // namespace

class DeviceFollowerTest : public QObject {
  Q_OBJECT
 private slots:
  void shortDumpsChangeNothing();
  void dumpSetsBandsSelectionsAndFlagsWithoutEcho();
  void presetNameAndTitle();
  void dumpFillsTheBandTablesAndGrids();
  void dumpCompareListsChangedBytes();
  void incomingControlChangesAreNotEchoed();
  void deviceModeAndMeters();
};

void DeviceFollowerTest::shortDumpsChangeNothing() {
  Connected h;
  auto& geq = h.f().geqPage();
  const Bytes full = dumpWith([](Bytes& d) { d[13] = 0; });
  auto cut = [&](int length) {
    Bytes m(full.begin(), full.begin() + length - 1);
    m.push_back(0xF7);
    return m;
  };
  h.dump(cut(74));
  QCOMPARE(int(geq.GeqValues[3]), 30);
  QCOMPARE(h.f().presetname->text(), QString("Empty"));
  // 75 bytes reach the bands: decoded as far as they go.
  h.dump(cut(75));
  QCOMPARE(int(geq.GeqValues[3]), 0);
  QCOMPARE(h.f().presetname->text(), QString("Empty"));
}

void DeviceFollowerTest::dumpSetsBandsSelectionsAndFlagsWithoutEcho() {
  Connected h;
  auto& geq = h.f().geqPage();
  auto& io = h.f().ioPage();
  geq.sysExReceive->setChecked(false);  // a dump sets the bands all the same
  h.dump(dumpWith([](Bytes& d) {
    d[13] = 0;     // left band 1: +15 dB
    d[14] = 60;    // right band 1: -15 dB
    d[73] = 30;    // left band 31: 0 dB
    d[75] = 10;    // left gain +10 dB
    d[11] = 0;     // true response off
    d[311] = 2;    // digout
    d[313] = 9;    // clock source beyond the list: the last item
    d[316] = 3;    // noise shaper: only exactly 1 is on
    d[318] = 0;    // delay path Aux
    d[359] = 0;    // dual mono: Stereo Link off
  }));
  QCOMPARE(int(geq.GeqValues[3]), 0);
  QCOMPARE(int(geq.GeqValues[34]), 60);
  QCOMPARE(int(geq.GeqValues[33]), 30);
  QCOMPARE(geq.valueLabel(3)->text(), QString("15,0").replace(',', QLocale().decimalPoint()));
  QCOMPARE(geq.leftGainText->text(), QString("10,0 dB").replace(',', QLocale().decimalPoint()));
  QVERIFY(!geq.trueResponse->Checked());
  QCOMPARE(io.digout->ItemIndex(), 2);
  QCOMPARE(io.clksource->ItemIndex(), io.clksource->count() - 1);
  QVERIFY(!io.Noiseshaper->isChecked());
  QCOMPARE(h.f().delayPage().Delaypath->ItemIndex(), 0);
  QVERIFY(!geq.stereolink->Checked());

  h.dump(dumpWith([](Bytes& d) {
    d[316] = 1;
    d[359] = 1;
  }));
  QVERIFY(io.Noiseshaper->isChecked());
  QVERIFY(geq.stereolink->Checked());
  // Every handler that ran was held back: nothing went to the device.
  QVERIFY(h.takeSent().empty());
  QVERIFY(h.errors.isEmpty());
}

void DeviceFollowerTest::dumpFillsTheBandTablesAndGrids() {
  Connected h;
  auto& bands = h.f().bandTables();
  auto& deq = h.f().deqPage();
  h.f().sideShown->setItemIndex(1);  // the grid shows the right side
  h.takeSent();
  h.dump(dumpWith([](Bytes& d) {
    d[188] = 4;                        // selected dynamic band
    d[189 + 11 * 4] = 10;              // its gain: +10 dB, slider at 50
    d[192] = 2;                        // band 0 attack pair (2, 0): kept to 8 bits
    d[193] = 0;
    d[132 + 5 * 2 + 4] = 1;            // right band 3: type Parameter (PEQ)
    d[132 + 5 * 2 + 3] = 20;           // gain code 20
    d[82 + 5 * 2 + 4] = 0;             // left band 3 off
  }));
  QCOMPARE(bands.SelectedDeqBand, 4);
  QCOMPARE(int(bands.DeqBands[0].attack), 0);
  QCOMPARE(deq.Deq_gain->value(), 50);
  QCOMPARE(int(bands.PeqRight.band(3)->BandType), 1);
  QCOMPARE(int(bands.PeqRight.band(3)->GainIndex), 20);
  // The grid shows the right side's band 3: type and gain (15 - 20/2 dB).
  QCOMPARE(h.f().peqPage().cell(1, 3), QString("Parameter (PEQ)"));
  QCOMPARE(h.f().peqPage().cell(4, 3), state::fixedText(5.0, 1));

  // A selected band outside 0..5 leaves the selection as it was.
  h.dump(dumpWith([](Bytes& d) { d[188] = 9; }));
  QCOMPARE(bands.SelectedDeqBand, 4);
  QVERIFY(h.takeSent().empty());
}

void DeviceFollowerTest::presetNameAndTitle() {
  Connected h;
  h.dump(dumpWith([](Bytes& d) {
    const std::string name = "Living Room     ";
    std::copy(name.begin(), name.end(), d.begin() + 360);
  }));
  QCOMPARE(h.f().presetname->text(), QString("Living Room     "));
  QCOMPARE(app::MainWindow::applicationTitle(), QString("Living Room     "));
  // Qt's display name stays unset: the window system would append it to the caption.
  QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  // Bytes that are no printable characters show as a placeholder.
  h.dump(dumpWith([](Bytes& d) {
    const std::string name = "A\x01\x0a" "B            ";
    std::copy(name.begin(), name.end(), d.begin() + 360);
  }));
  QCOMPARE(h.f().presetname->text(), QString("A") + QChar(0x00B7) + QChar(0x00B7) + QString("B            "));
}

void DeviceFollowerTest::dumpCompareListsChangedBytes() {
  Connected h;
  QPlainTextEdit* memo = h.f().dumpCompareText;
  h.f().dumpcompare->setChecked(true);
  const Bytes first = dumpWith();
  h.dump(first);
  // Against nothing: every non-zero byte, F7 included.
  const QStringList against0 = memo->toPlainText().split('\n');
  int nonZero = 0;
  for (std::uint8_t b : first) nonZero += b != 0;
  QCOMPARE(against0.size(), nonZero);
  QCOMPARE(against0.first(), QString("0 old= 0 new= 240"));

  h.dump(first);
  QCOMPARE(memo->toPlainText(), QString());
  h.dump(dumpWith([](Bytes& d) { d[311] = 2; }));
  QCOMPARE(memo->toPlainText(), QString("311 old= 0 new= 2"));

  h.f().showAllBox->setChecked(true);  // Show All
  h.dump(first);
  QCOMPARE(memo->toPlainText().split('\n').size(), int(first.size()));
  QVERIFY(memo->toPlainText().contains("311 old= 2 new= 0"));

  // Unticked, a dump empties the copy: the next comparison starts from zero.
  h.f().dumpcompare->setChecked(false);
  h.dump(first);
  QVERIFY(h.f().DumpCopy.empty());
}

void DeviceFollowerTest::incomingControlChangesAreNotEchoed() {
  Connected h;
  auto& geq = h.f().geqPage();
  geq.ccReceive->setChecked(true);
  h.quiet();
  // Controller 7 to 0: the band at offset 7 to -15 dB.
  h.receive(0, {0xB0, 0x07, 0x00});
  QCOMPARE(int(geq.GeqValues[7]), 60);
  QVERIFY(h.takeSent().empty());
  // An edit of the user's own afterwards is sent again.
  h.quiet();
  geq.onFaderDrag(geq.fader(9), state::ShiftState{false, false, false, true}, 0, 30);
  QCOMPARE(h.takeSysEx().size(), std::size_t(2));  // Stereo Link: both sides
}

void DeviceFollowerTest::deviceModeAndMeters() {
  Connected h;
  auto& io = h.f().ioPage();
  auto change = [](std::uint8_t v) {
    return Bytes{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 11, 0x00, 1, 1, v, 0xF7};
  };
  // Module 11, offset 1: 2 is dual mono with "show" enabled ...
  h.receive(0, change(2));
  QCOMPARE(io.Mode->ItemIndex(), 1);
  QVERIFY(h.f().sideShown->isEnabled());
  // ... 1 stereo showing the right side, 0 stereo showing the left, "show" disabled.
  h.receive(0, change(1));
  QCOMPARE(io.Mode->ItemIndex(), 0);
  QCOMPARE(h.f().sideShown->ItemIndex(), 1);
  QVERIFY(!h.f().sideShown->isEnabled());
  h.receive(0, change(0));
  QCOMPARE(h.f().sideShown->ItemIndex(), 0);
  QCOMPARE(h.f().channelMode().shownSide(), 0);
  h.receive(0, change(7));  // other values change nothing
  QCOMPARE(io.Mode->ItemIndex(), 0);

  // The dump's stereo byte: 0 dual mono, 1 stereo.
  h.dump(dumpWith([](Bytes& d) { d[359] = 0; }));
  QCOMPARE(io.Mode->ItemIndex(), 1);
  QCOMPARE(h.f().channelMode().mode(), int(state::ChannelMode::DualMono));
  h.dump(dumpWith([](Bytes& d) { d[359] = 1; }));
  QCOMPARE(io.Mode->ItemIndex(), 0);

  // Meters: pairs at 8/9, 10/11, 12/13; 1, 112 is full scale.
  h.receive(0, {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x26, 0x00, 0x01, 0x70, 0x00, 0x05, 0x00, 0x00, 0xF7});
  QCOMPARE(h.f().rtaPage().meterLevel1->value(), 240);
  QCOMPARE(h.f().rtaPage().meterLevel2->value(), 5);
  QCOMPARE(h.f().rtaPage().meterLevel3->value(), 0);
  // Too short: ignored.
  h.receive(0, {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x26, 0x00, 0x00, 0x07, 0xF7});
  QCOMPARE(h.f().rtaPage().meterLevel1->value(), 240);
  QVERIFY(h.takeSent().empty());
}

}  // namespace device_follower_test

QUORVANE_WIDGET_TEST(device_follower_test, device_follower_test::DeviceFollowerTest)
#include "device_follower_test.moc"
