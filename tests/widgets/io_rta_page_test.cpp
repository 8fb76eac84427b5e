// The "IO | Util" and "RTA & Meter" pages: the sliders' value texts and sent
// values at their ends, the input source, and the channel mode switching the
// window between Stereo and Dual Mono (side byte, "show", delay lock,
// bypass layout), with the first-show rule.

#include <QAbstractSlider>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "device/virtual_deq2496.h"
#include "harness.h"
#include "pages/bypass_page.h"
#include "pages/delay_page.h"
#include "pages/io_page.h"
#include "pages/rta_page.h"
#include "state/number_format.h"
#include "widget_test.h"

namespace io_rta_page_test {

using namespace testing_support;

namespace {

Bytes change(int module, int side, int offset, int value) {
  return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, std::uint8_t(module), std::uint8_t(side), std::uint8_t(offset),
          0x01, std::uint8_t(value), 0xF7};
}
using Changes = std::vector<Bytes>;

struct Connected : Harness {
  Connected() {
    tickInput(0);
    tickOutput(0);
    quiet();
    takeSent();
    form->show();
  }
  void click(state::ChoiceGroup* select, int index) {
    // The tab page the control lies on, also inside a panel.
    QWidget* page = select;
    while (page && form->pageTabs->indexOf(page) < 0) page = page->parentWidget();
    form->pageTabs->setCurrentWidget(page);
    QTest::mouseClick(select->button(index), Qt::LeftButton, {}, QPoint(6, select->button(index)->height() / 2));
  }
  // Clicks an item of the "show" selector under the pages.
  void show(int side) {
    auto* s = form->sideShown;
    QTest::mouseClick(s->button(side), Qt::LeftButton, {}, QPoint(6, s->button(side)->height() / 2));
  }
  // A user edit that carries the side byte: Dither's next item.
  // Column 0 of the parametric EQ's band grid, rows 0..10.
  QStringList gridLabels() {
    QStringList out;
    auto* grid = form->findChild<QTableWidget*>("StringGrid1");
    for (int r = 0; grid && r <= 10; ++r) out << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString());
    return out;
  }
  static QStringList labels(const QString& prefix) {
    QStringList out{"Peq nr"};
    for (int r = 1; r <= 10; ++r) out << prefix + QString::number(r);
    return out;
  }
  Bytes anEdit() {
    auto* dither = form->ioPage().Dither;
    const int item = (dither->ItemIndex() + 1) % dither->count();
    click(dither, item);
    const Changes sent = takeSysEx();
    return sent.size() == 1 ? sent[0] : Bytes{};
  }
};

}  // namespace

class IoRtaPageTest : public QObject {
  Q_OBJECT
 private slots:
  void startTextsAndCaptions();
  void slidersShowAndSendTheirValue_data();
  void slidersShowAndSendTheirValue();
  void deviceValuesMoveSlidersWithoutSending();
  void gainTextFollowsTheDeviceAlsoAtTheSamePosition();
  void inputEnablesTheClockSourceOnlyForMainIn();
  void sideByteStaysZeroUntilTheModeReallyChanges();
  void modeSwitchesTheWindow();
  void showSelectsTheSideInDualMono();
  void deviceStereoDisablesShowAlsoWhenStereoIsShown();
};

void IoRtaPageTest::startTextsAndCaptions() {
  Connected h;
  auto& io = h.f().ioPage();
  auto& rta = h.f().rtaPage();
  QCOMPARE(io.Mode->parentWidget(), static_cast<QWidget*>(io.gainPanel));
  QCOMPARE(io.gain->parentWidget(), static_cast<QWidget*>(io.gainPanel));
  QCOMPARE(io.Mode->title(), QString("Mode"));
  QCOMPARE(io.Mode->itemText(0), QString("Stereo"));
  QCOMPARE(io.Mode->itemText(1), QString("Dual Mono"));
  QCOMPARE(io.Mode->ItemIndex(), 0);
  QCOMPARE(io.gain->value(), 30);
  QCOMPARE(io.gain->maximum(), 60);
  QCOMPARE(io.gainCaption->text(), QString("Gain Offset"));
  QCOMPARE(io.input->title(), QString("Input"));
  QCOMPARE(io.input->itemText(3), QString("Digital In  Optical"));
  struct Start {
    QAbstractSlider* slider;
    int position;
    int maximum;
    QLabel* text;
    const char* shown;
  };
  for (const Start& s : {Start{io.gain, 30, 60, io.gainText, "-60 dB"},
                         Start{rta.linesensi, 28, 72, rta.lineSensitivityText, "-0.0 dBu"},
                         Start{rta.micsensi, 0, 72, rta.micSensitivityText, "-42.0 dBV/Pa"},
                         Start{rta.noisegain, 0, 60, rta.noiseGainText, "-60 dB"},
                         Start{rta.levelmax, 12, 12, rta.levelMaxText, "-60 dB"},
                         Start{rta.rtamax, 12, 12, rta.rtaMaxText, "-60 dB"}}) {
    QCOMPARE(s.slider->value(), s.position);
    QCOMPARE(s.slider->minimum(), 0);
    QCOMPARE(s.slider->maximum(), s.maximum);
    QCOMPARE(s.text->text(), QString(s.shown));
  }
  QCOMPARE(rta.levelmax->orientation(), Qt::Vertical);
  QVERIFY(rta.levelmax->invertedAppearance());  // 0 at the top
  QCOMPARE(rta.levelMaxCaption->text(), QString("Level M."));
  QCOMPARE(rta.rtaMaxCaption->text(), QString("RTA/Mic M."));
  QWidget* page = h.f().page(app::kPageRta);
  for (const char* caption : {"Line sesitivity", "Mic sensitivity", "Noise Gain"}) {
    bool found = false;
    for (QLabel* l : page->findChildren<QLabel*>()) found = found || l->text() == caption;
    QVERIFY2(found, caption);
  }
  for (QProgressBar* bar : {rta.meterLevel1, rta.meterLevel2, rta.meterLevel3}) {
    QCOMPARE(bar->maximum(), 240);
    QCOMPARE(bar->value(), 100);
    QVERIFY(bar->isHidden());
  }
  QVERIFY(h.takeSent().empty());
}

void IoRtaPageTest::slidersShowAndSendTheirValue_data() {
  QTest::addColumn<QString>("slider");
  QTest::addColumn<int>("position");  // the ends by the Home and End keys
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<Changes>("sent");
  QTest::newRow("gain 0") << "gain" << 0 << "StaticText64" << "-15.0 dB" << Changes{change(5, 0, 5, 60)};
  QTest::newRow("gain 60") << "gain" << 60 << "StaticText64" << "15.0 dB" << Changes{change(5, 0, 5, 0)};
  QTest::newRow("gain 31") << "gain" << 31 << "StaticText64" << "0.5 dB" << Changes{change(5, 0, 5, 29)};
  QTest::newRow("noisegain 60") << "noisegain" << 60 << "StaticText78" << "0 dB" << Changes{change(5, 0, 17, 0)};
  QTest::newRow("noisegain 0") << "noisegain" << 0 << "StaticText78" << "-60 dB" << Changes{change(5, 0, 17, 60)};
  QTest::newRow("levelmax 12") << "levelmax" << 12 << "StaticText65" << "-60 dB" << Changes{change(9, 0, 2, 12)};
  QTest::newRow("levelmax 0") << "levelmax" << 0 << "StaticText65" << "0 dB" << Changes{change(9, 0, 2, 0)};
  QTest::newRow("rtamax 0") << "rtamax" << 0 << "StaticText67" << "0 dB" << Changes{};
  QTest::newRow("rtamax 12") << "rtamax" << 12 << "StaticText67" << "-60 dB" << Changes{};
  QTest::newRow("linesensi 0") << "linesensi" << 0 << "StaticText71" << "-14.0 dBu" << Changes{change(9, 0, 11, 0)};
  QTest::newRow("linesensi 28") << "linesensi" << 28 << "StaticText71" << "0.0 dBu" << Changes{change(9, 0, 11, 28)};
  QTest::newRow("linesensi 72") << "linesensi" << 72 << "StaticText71" << "22.0 dBu" << Changes{change(9, 0, 11, 72)};
  QTest::newRow("micsensi 0") << "micsensi" << 0 << "StaticText72" << "-42.0 dBV/Pa" << Changes{change(9, 0, 12, 0)};
  QTest::newRow("micsensi 72") << "micsensi" << 72 << "StaticText72" << "-6.0 dBV/Pa" << Changes{change(9, 0, 12, 72)};
}

void IoRtaPageTest::slidersShowAndSendTheirValue() {
  QFETCH(QString, slider);
  QFETCH(int, position);
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QFETCH(Changes, sent);
  Connected h;
  auto* s = h.f().findChild<QAbstractSlider*>(slider);
  auto* label = h.f().findChild<QLabel*>(text);
  QVERIFY(s && label);
  h.f().pageTabs->setCurrentIndex(slider == "gain" ? app::kPageIo : app::kPageRta);
  // From the other end (or from 0), so that the value changes.
  s->setValue(position == 0 ? s->maximum() : 0);
  h.takeSent();
  if (position == 0 || position == s->maximum()) {
    QTest::keyClick(s, position == 0 ? Qt::Key_Home : Qt::Key_End);
  } else {
    s->setSliderPosition(position);
  }
  QCOMPARE(s->value(), position);
  QCOMPARE(label->text(), shown);
  QCOMPARE(h.takeSysEx(), sent);
}

void IoRtaPageTest::deviceValuesMoveSlidersWithoutSending() {
  Connected h;
  auto& io = h.f().ioPage();
  auto& rta = h.f().rtaPage();
  h.receive(0, change(9, 0, 11, 64));
  h.receive(0, change(5, 0, 5, 0));   // gain code 0: +15 dB
  h.receive(0, change(9, 0, 3, 4));   // the analyser's maximum
  h.receive(0, change(5, 0, 17, 90)); // noise gain code beyond the range: clamped
  QCOMPARE(rta.linesensi->value(), 64);
  QCOMPARE(rta.lineSensitivityText->text(), QString("18.0 dBu"));
  QCOMPARE(io.gain->value(), 60);
  QCOMPARE(io.gainText->text(), QString("15.0 dB"));
  QCOMPARE(rta.rtaMaxText->text(), QString("-20 dB"));
  QCOMPARE(rta.noisegain->value(), 0);
  QVERIFY(h.takeSysEx().empty());
}

void IoRtaPageTest::gainTextFollowsTheDeviceAlsoAtTheSamePosition() {
  const QString zero = state::fixedText(0.0, 1) + " dB";
  {
    // A dump of 0 dB leaves the bar at its start position 30.
    Connected h;
    auto& io = h.f().ioPage();
    const Bytes dump = device::VirtualDeq2496(0x00).fullDump();
    h.receive(0, dump);
    QCOMPARE(io.gain->value(), 30);
    QCOMPARE(io.gainText->text(), zero);
    QVERIFY(h.takeSysEx().empty());
  }
  {
    // So does a change of the gain to 0 dB; a change of another parameter
    // leaves the text alone.
    Connected h;
    auto& io = h.f().ioPage();
    h.receive(0, change(5, 0, 8, 1));
    QCOMPARE(io.gainText->text(), QString("-60 dB"));
    h.receive(0, change(5, 0, 5, 30));
    QCOMPARE(io.gain->value(), 30);
    QCOMPARE(io.gainText->text(), zero);
    h.receive(0, change(5, 0, 5, 31));
    QCOMPARE(io.gainText->text(), state::fixedText(-0.5, 1) + " dB");
    QVERIFY(h.takeSysEx().empty());
  }
}

void IoRtaPageTest::inputEnablesTheClockSourceOnlyForMainIn() {
  Connected h;
  auto& io = h.f().ioPage();
  struct Case {
    int item;
    bool clockSource;
  };
  Changes expected;
  for (const Case& c : {Case{1, false}, Case{0, true}, Case{2, false}, Case{3, false}, Case{0, true}}) {
    h.click(io.input, c.item);
    QCOMPARE(io.clksource->isEnabled(), c.clockSource);
    expected.push_back(change(5, 0, 1, c.item));
  }
  QCOMPARE(h.takeSysEx(), expected);
}

void IoRtaPageTest::sideByteStaysZeroUntilTheModeReallyChanges() {
  Connected h;
  auto& io = h.f().ioPage();
  QVERIFY(h.f().sideShown->isEnabled());
  QVERIFY(!h.f().delayPage().locksliders->isChecked());
  QCOMPARE(h.anEdit(), change(5, 0, 8, 1));
  // A dump that reports Stereo selects what is selected: nothing runs.
  io.Mode->setItemIndex(0);
  QCOMPARE(h.anEdit(), change(5, 0, 8, 2));
  QVERIFY(h.f().sideShown->isEnabled());
  // In the start state "show" can be switched and is sent with side byte 0.
  h.show(1);
  QCOMPARE(h.takeSysEx(), Changes{change(0, 0, 0, 1)});
  QCOMPARE(h.f().channelMode().shownSide(), int(state::ChannelMode::Right));
}

void IoRtaPageTest::modeSwitchesTheWindow() {
  Connected h;
  auto& io = h.f().ioPage();
  auto& bypass = h.f().bypassPage();
  h.show(1);  // "Right"
  h.takeSent();

  h.click(io.Mode, 1);  // Dual Mono
  QCOMPARE(h.takeSysEx(), Changes{change(0, 0, 0, 1)});
  QCOMPARE(h.f().channelMode().mode(), int(state::ChannelMode::DualMono));
  QCOMPARE(h.gridLabels(), h.labels("R "));
  QVERIFY(h.f().sideShown->isEnabled());
  QVERIFY(!h.f().delayPage().locksliders->isChecked());
  QVERIFY(bypass.image(7)->isVisibleTo(h.f().page(app::kPageBypass)));
  QVERIFY(!bypass.image(5)->isVisibleTo(h.f().page(app::kPageBypass)));
  QVERIFY(!bypass.image(11)->isVisibleTo(h.f().page(app::kPageBypass)));
  QCOMPARE(h.anEdit(), change(5, 0, 8, 1));

  h.click(io.Mode, 0);  // Stereo: nothing sent
  QVERIFY(h.takeSent().empty());
  QCOMPARE(h.f().channelMode().mode(), int(state::ChannelMode::Stereo));
  QCOMPARE(h.gridLabels(), h.labels("L+R "));
  QVERIFY(!h.f().sideShown->isEnabled());
  QVERIFY(h.f().delayPage().locksliders->isChecked());
  QVERIFY(bypass.image(5)->isVisibleTo(h.f().page(app::kPageBypass)));
  QVERIFY(!bypass.image(7)->isVisibleTo(h.f().page(app::kPageBypass)));
  QVERIFY(!bypass.bypassAllRight->isVisibleTo(h.f().page(app::kPageBypass)));
  // Every later change carries side byte 1, also one from a slider.
  QCOMPARE(h.anEdit(), change(5, 1, 8, 2));
  h.f().rtaPage().levelmax->setValue(3);
  QCOMPARE(h.takeSysEx(), Changes{change(9, 1, 2, 3)});
  QCOMPARE(h.f().side(), protocol::Side::Stereo);

  // Back to Dual Mono from code, as a dump reports it: the same switch.
  io.Mode->setItemIndex(1);
  QVERIFY(h.f().sideShown->isEnabled());
  QCOMPARE(h.takeSysEx(), Changes{change(0, 0, 0, 1)});
}

void IoRtaPageTest::showSelectsTheSideInDualMono() {
  Connected h;
  h.click(h.f().ioPage().Mode, 1);
  h.takeSent();
  h.show(1);
  h.show(0);
  h.show(0);  // no change, no click
  QCOMPARE(h.takeSysEx(), (Changes{change(0, 0, 0, 1), change(0, 0, 0, 0)}));
  QCOMPARE(h.gridLabels(), h.labels("L "));
  QCOMPARE(h.f().channelMode().shownSide(), int(state::ChannelMode::Left));
  QVERIFY(h.f().channelMode().editsLeft() && !h.f().channelMode().editsRight());
}

void IoRtaPageTest::deviceStereoDisablesShowAlsoWhenStereoIsShown() {
  // The device's mode message (module 11, offset 1) in the start state,
  // where "Stereo" is shown and "show" still enabled.
  for (int v : {0, 1}) {
    Connected h;
    auto& io = h.f().ioPage();
    QVERIFY(h.f().sideShown->isEnabled());
    h.receive(0, change(11, 0, 1, v));
    QCOMPARE(io.Mode->ItemIndex(), 0);
    QCOMPARE(h.f().sideShown->ItemIndex(), v);
    QVERIFY(!h.f().sideShown->isEnabled());
    // Only "show" changes: the mode itself did not, so the side byte, the
    // delay lock and the grid labels stay as they were.
    QVERIFY(!h.f().delayPage().locksliders->isChecked());
    h.quiet();
    h.takeSent();
    QCOMPARE(h.anEdit(), change(5, 0, 8, 1));
    // Dual Mono enables it again; a repeated Dual Mono keeps it enabled.
    h.receive(0, change(11, 0, 1, 2));
    h.receive(0, change(11, 0, 1, 2));
    QVERIFY(h.f().sideShown->isEnabled());
    h.quiet();
    h.takeSent();
  }
}

}  // namespace io_rta_page_test

QUORVANE_WIDGET_TEST(io_rta_page_test, io_rta_page_test::IoRtaPageTest)
#include "io_rta_page_test.moc"
