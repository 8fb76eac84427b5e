// The delay page: the texts of each unit and temperature, the two-byte
// delays, the typed entries with their limit, the lock with real keyboard
// focus (and only for the user's own moves), and what a temperature or unit
// change sends.

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>

#include "harness.h"
#include "pages/delay_page.h"
#include "pages/io_page.h"
#include "widget_test.h"

namespace delay_page_test {

using namespace testing_support;
using pages::DelayPage;

namespace {

// The degree sign, joined with C or F to build the expected temperature texts such as 20.0 °C.
const QString kDeg = QString(QChar(0x00B0));

// A parameter change of module 5 with side byte 0: one value byte, or the
// pair of a delay or the temperature.
Bytes change(int offset, int value) {
  // Byte 7 carries the module, byte 8 the side, byte 9 the offset, and byte 10 the count of value
  // bytes before the closing F7: 1 here, 2 in pair.
  return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 0x05, 0x00, std::uint8_t(offset), 0x01, std::uint8_t(value), 0xF7};
}
// Splits the value into two 7-bit bytes, high part first, so each data byte stays below 0x80 for
// values under 16384: 15000 gives 15000 / 128 = 117 and 15000 % 128 = 24, as
// delaysTravelAsTwoBytes checks.
Bytes pair(int offset, int value) {
  return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 0x05, 0x00, std::uint8_t(offset), 0x02,
          std::uint8_t(value / 128), std::uint8_t(value % 128), 0xF7};
}

// The window on the delay page, input 0 and output 0 ticked, active so that
// keyboard focus is real.
struct OnDelay : Harness {
  // Opens port 0 both ways, then empties the record of what that sent, so each test starts with
  // nothing sent; the window is shown before it is activated, and the wait checks that it became
  // active, which the focus tests below need.
  OnDelay() {
    tickInput(0);
    tickOutput(0);
    quiet();
    takeSent();
    form->show();
    // Switching to the delay tab makes its widgets visible, which the isVisible checks on the
    // entries rely on.
    form->pageTabs->setCurrentIndex(app::kPageDelay);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
  }
  DelayPage& d() { return form->delayPage(); }
  // Clicks 6 pixels in from the button's left edge at half its height, a point inside the button
  // whatever its width.
  void click(state::ChoiceGroup* select, int index) {
    QTest::mouseClick(select->button(index), Qt::LeftButton, {}, QPoint(6, select->button(index)->height() / 2));
  }
  void click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
  // Gives `w` the keyboard focus, as a Tab to it does.
  void focus(QWidget* w) {
    // QTRY_VERIFY keeps processing events until the focus holds, so the focus flags read right
    // after it are settled.
    w->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(w->hasFocus());
  }
  // An incoming parameter change of the device.
  void fromDevice(int offset, int value) {
    // Always arrives on port 0 and always as a two-byte pair, the form the delays and the
    // temperature use.
    receive(0, pair(offset, value));
  }
};

// Fills a slider style option from the slider's own state and asks its style where the handle is
// drawn, so a mouse press can land on the handle itself and start a drag instead of hitting the
// groove.
QRect handleRect(QSlider* s) {
  QStyleOptionSlider opt;
  opt.initFrom(s);
  opt.orientation = s->orientation();
  opt.minimum = s->minimum();
  opt.maximum = s->maximum();
  opt.sliderPosition = s->sliderPosition();
  opt.sliderValue = s->value();
  opt.singleStep = s->singleStep();
  opt.pageStep = s->pageStep();
  opt.upsideDown = s->invertedAppearance();
  opt.tickPosition = s->tickPosition();
  opt.tickInterval = s->tickInterval();
  return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
}

}  // namespace

// Each slot is one test; a slot ending in _data fills the table of rows, and the slot of the same
// name without that suffix runs once per row.
class DelayPageTest : public QObject {
  Q_OBJECT
 private slots:
  void startState();
  void delayTexts_data();
  void delayTexts();
  void temperatureTexts_data();
  void temperatureTexts();
  void delaysTravelAsTwoBytes();
  void temperatureAndUnitSendOnlyTheirOwnMessage();
  void unitsSwitchCaptionsAndEntries();
  void typedEntries_data();
  void typedEntries();
  void lockMovesTheOtherSliderOfTheFocusedOne_data();
  void lockMovesTheOtherSliderOfTheFocusedOne();
  void lockFollowsAMouseDragOfTheHandle();
  void lockIgnoresTheDevicesOwnValues();
  void lockFollowsTheChannelMode();
};

void DelayPageTest::startState() {
  OnDelay h;
  auto& d = h.d();
  // 15000 steps reach 300.00 ms (see delayTexts), so one step is 0.02 ms; the temperature counts
  // tenths of a degree, 200 being 20.0 °C.
  QCOMPARE(d.delayl->maximum(), 15000);
  QCOMPARE(d.delayr->value(), 0);
  QCOMPARE(d.temp->value(), 200);
  QCOMPARE(d.temp->maximum(), 400);
  QCOMPARE(d.DelayUnits->ItemIndex(), 0);
  QCOMPARE(d.DelayUnits->title(), QString("Delay Units"));
  QVERIFY(!d.locksliders->isChecked());
  QCOMPARE(d.locksliders->text(), QString("Lock Sliders"));
  QCOMPARE(d.leftDelayText->text(), QString("0.00 ms"));
  QCOMPARE(d.leftConvertedText->text(), QString("0.0 m"));
  QCOMPARE(d.temperatureText->text(), "20.0 " + kDeg + "C");
  QCOMPARE(d.soundSpeedText->text(), QString("343.6 m/s"));
  QCOMPARE(d.leftConvertedCaption->text(), QString("Distance ="));
  QVERIFY(d.MaskEdit1->isVisible() && d.MaskEdit2->isVisible());
  QCOMPARE(d.MaskEdit1->toolTip(), QString("Numeric Delay Input"));
  // With nothing typed, the entry shows only the comma of its input mask among spaces.
  QCOMPARE(d.MaskEdit1->displayText(), QString("   ,  "));
  QCOMPARE(d.delayl->width(), 778);
  for (const char* caption : {"Delay", "Left Delay =", "Right Delay =", "Temperature =", ">> Sound Speed ="}) {
    bool found = false;
    for (QLabel* l : h.f().page(app::kPageDelay)->findChildren<QLabel*>()) found = found || l->text() == caption;
    QVERIFY2(found, caption);
  }
  // The left delay sends at offset 11 and the right one at 13 of module 5, matching the pair(11,
  // ...) and pair(13, ...) messages expected below.
  QCOMPARE(int(d.delayl->paramModule), 5);
  QCOMPARE(int(d.delayr->paramOffset), 13);
  // Showing the page with its start values sends nothing.
  QVERIFY(h.takeSent().empty());
}

// Unit 0 shows the delay in ms and converts it to a distance; units 1 and 2 (feet, meters) show a
// distance and convert it to a time. Temperature is in tenths of a degree, and both sliders get
// the same position.
void DelayPageTest::delayTexts_data() {
  QTest::addColumn<int>("unit");
  QTest::addColumn<int>("temperature");
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("delay");
  QTest::addColumn<QString>("converted");
  // From 100 m on the distance has two decimals: five digits at most.
  QTest::newRow("msec 15000") << 0 << 200 << 15000 << "300.00 ms" << "102.96 m";
  // At 40.0 °C the speed is 354.72 m/s (temperatureTexts), and 0.3 s × 354.72 m/s = 106.416 m,
  // shown as 106.42 m.
  QTest::newRow("msec 15000 at 40 C") << 0 << 400 << 15000 << "300.00 ms" << "106.42 m";
  QTest::newRow("msec 14570 at 20.6 C") << 0 << 206 << 14570 << "291.40 ms" << "100.11 m";
  // 99.99993 m would round to 100.000.
  QTest::newRow("msec 14837 at 9.5 C") << 0 << 95 << 14837 << "296.74 ms" << "100.00 m";
  // Below 100 m the distance has three decimals: 0.1 s × 343.20 m/s = 34.32 m, shown as 34.320 m.
  QTest::newRow("msec 5000") << 0 << 200 << 5000 << "100.00 ms" << "34.320 m";
  QTest::newRow("msec 14552") << 0 << 200 << 14552 << "291.04 ms" << "99.885 m";
  // 0.1 s × 331.28 m/s, the speed at 0 °C, = 33.128 m.
  QTest::newRow("msec 5000 at 0 C") << 0 << 0 << 5000 << "100.00 ms" << "33.128 m";
  QTest::newRow("feet 15000") << 1 << 200 << 15000 << "338.20 ft" << "300.35 ms";
  QTest::newRow("feet 5000") << 1 << 200 << 5000 << "112.73 ft" << "100.12 ms";
  QTest::newRow("feet 14552") << 1 << 200 << 14552 << "328.10 ft" << "291.38 ms";
  // In meters the 15000 steps stand for 103.08 m, and 103.08 m / 343.20 m/s = 0.30035 s, shown as
  // 300.35 ms.
  QTest::newRow("meter 15000") << 2 << 200 << 15000 << "103.08 m" << "300.35 ms";
  QTest::newRow("meter 5000") << 2 << 200 << 5000 << "34.36 m" << "100.12 ms";
  QTest::newRow("meter 14552") << 2 << 200 << 14552 << "100.00 m" << "291.38 ms";
  // The same position gives the same distance at any temperature; only the time changes: 100 m /
  // 331.28 m/s = 301.86 ms.
  QTest::newRow("meter 14552 at 0 C") << 2 << 0 << 14552 << "100.00 m" << "301.86 ms";
}

void DelayPageTest::delayTexts() {
  QFETCH(int, unit);
  QFETCH(int, temperature);
  QFETCH(int, position);
  QFETCH(QString, delay);
  QFETCH(QString, converted);
  OnDelay h;
  auto& d = h.d();
  // The page starts on unit 0 (startState), so only the other units need a click; the unit is
  // chosen before the values so the texts are checked in the final unit.
  if (unit != 0) h.click(d.DelayUnits, unit);
  d.temp->setValue(temperature);
  d.delayl->setValue(position);
  d.delayr->setValue(position);
  // Both sides are checked against the same strings, so the two sliders must share one conversion
  // for a given unit and temperature.
  QCOMPARE(d.leftDelayText->text(), delay);
  QCOMPARE(d.leftConvertedText->text(), converted);
  QCOMPARE(d.rightDelayText->text(), delay);
  QCOMPARE(d.rightConvertedText->text(), converted);
}

// In feet the temperature shows in Fahrenheit (20 × 9 / 5 + 32 = 68.0 °F), while the speed stays
// in m/s in every unit.
void DelayPageTest::temperatureTexts_data() {
  QTest::addColumn<int>("unit");
  QTest::addColumn<int>("temperature");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("speed");
  QTest::newRow("msec 20 C") << 0 << 200 << "20.0 " + kDeg + "C" << "343.20 m/s";
  QTest::newRow("msec 0 C") << 0 << 0 << "0.0 " + kDeg + "C" << "331.28 m/s";
  QTest::newRow("msec 40 C") << 0 << 400 << "40.0 " + kDeg + "C" << "354.72 m/s";
  QTest::newRow("feet 20 C") << 1 << 200 << "68.0 " + kDeg + "F" << "343.20 m/s";
  QTest::newRow("feet 0 C") << 1 << 0 << "32.0 " + kDeg + "F" << "331.28 m/s";
  QTest::newRow("meter 20 C") << 2 << 200 << "20.0 " + kDeg + "C" << "343.20 m/s";
}

void DelayPageTest::temperatureTexts() {
  QFETCH(int, unit);
  QFETCH(int, temperature);
  QFETCH(QString, shown);
  QFETCH(QString, speed);
  OnDelay h;
  auto& d = h.d();
  if (unit != 0) {
    h.click(d.DelayUnits, unit);  // re-displays the temperature in its unit
  } else {
    // setValue with the value already held emits no change, so in ms the temperature is first
    // moved elsewhere; that makes the next setValue a real change that rewrites the texts.
    d.temp->setValue(temperature == 200 ? 100 : 200);
  }
  d.temp->setValue(temperature);
  QCOMPARE(d.temperatureText->text(), shown);
  QCOMPARE(d.soundSpeedText->text(), speed);
}

void DelayPageTest::delaysTravelAsTwoBytes() {
  OnDelay h;
  auto& d = h.d();
  // 15000 on the left and 1 on the right each send a pair; the left's 20000 adds no message, and
  // the right's -5 lands on 0 and sends pair(13, 0).
  d.delayl->setValue(15000);
  d.delayr->setValue(1);
  d.delayl->setValue(20000);  // clamped: stays 15000, nothing more
  d.delayr->setValue(-5);
  QCOMPARE(d.delayl->value(), 15000);
  QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{pair(11, 15000), pair(13, 1), pair(13, 0)}));
  // The two data bytes decode back as 117 × 128 + 24 = 15000.
  QCOMPARE(pair(11, 15000)[11], std::uint8_t(117));
  QCOMPARE(pair(11, 15000)[12], std::uint8_t(24));
}

void DelayPageTest::temperatureAndUnitSendOnlyTheirOwnMessage() {
  OnDelay h;
  auto& d = h.d();
  // The delays are set first and their messages dropped, so the lists below hold only what the
  // temperature and unit changes send, even though both rewrite the delay texts.
  d.delayl->setValue(5000);
  d.delayr->setValue(3000);
  h.takeSent();
  QTest::keyClick(d.temp, Qt::Key_Home);  // a user's key on the temperature
  QCOMPARE(d.temp->value(), 0);
  QCOMPARE(d.leftConvertedText->text(), QString("33.128 m"));  // the delays follow the new speed
  // Only the temperature pair at offset 15 goes out; the refreshed delays send nothing.
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{pair(15, 0)});
  h.click(d.DelayUnits, 2);
  QCOMPARE(d.leftDelayText->text(), QString("34.36 m"));
  // A unit change is a one-byte change at offset 10 with the item index as value.
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{change(10, 2)});
  // Sending is back on afterwards.
  QVERIFY(!h.f().RemoteState().SuppressSend);
  // 200 differs from the current 0, so this is a real change and must send.
  d.temp->setValue(200);
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{pair(15, 200)});
}

// The cases run feet, meters and then ms, so the test ends in the start unit; each click sends
// exactly one unit change, and all three are checked in order at the end.
void DelayPageTest::unitsSwitchCaptionsAndEntries() {
  OnDelay h;
  auto& d = h.d();
  struct Case {
    int item;
    const char* caption;
    bool entries;
    const char* delayUnit;
  };
  for (const Case& c : {Case{1, "Time =", false, " ft"}, Case{2, "Time =", false, " m"},
                        Case{0, "Distance =", true, " ms"}}) {
    h.click(d.DelayUnits, c.item);
    QCOMPARE(d.rightConvertedCaption->text(), QString(c.caption));
    QCOMPARE(d.leftConvertedCaption->text(), QString(c.caption));
    // The entries take milliseconds with two decimals and are shown only in the ms unit.
    QCOMPARE(d.MaskEdit1->isVisible(), c.entries);
    QCOMPARE(d.MaskEdit2->isVisible(), c.entries);
    // SliderUnit keeps its leading space, so it can be appended straight after the number.
    QCOMPARE(d.SliderUnit, QString(c.delayUnit));
    QVERIFY(d.leftDelayText->text().endsWith(c.delayUnit));
  }
  QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{change(10, 1), change(10, 2), change(10, 0)}));
}

// Keys are typed from the start of the entry. The position is the typed hundredths halved and
// rounded down, one step being 0.02 ms: 12345 / 2 = 6172, 1 / 2 = 0, 3 / 2 = 1.
void DelayPageTest::typedEntries_data() {
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("position");
  QTest::newRow("123,45") << "123,45" << "123,45" << 6172;
  QTest::newRow("a hundredth, below one step") << "000,01" << "000,01" << 0;
  QTest::newRow("three hundredths") << "000,03" << "000,03" << 1;
  // Anything above 300,00 is rewritten to 300,00 and sets the maximum position, 15000.
  QTest::newRow("over the limit") << "999,99" << "300,00" << 15000;
  QTest::newRow("300,01") << "300,01" << "300,00" << 15000;
  // Entries that are no number, or are negative, keep their text as typed and set position 0.
  QTest::newRow("not a number") << "1-2,3" << "1-2,3" << 0;
  // Typing only a sign leaves the mask's comma in the text.
  QTest::newRow("a sign only") << "-" << "-," << 0;
  QTest::newRow("negative") << "-12,5" << "-12,5" << 0;
}

void DelayPageTest::typedEntries() {
  QFETCH(QString, keys);
  QFETCH(QString, text);
  QFETCH(int, position);
  OnDelay h;
  auto& d = h.d();
  // Both entries run in one test, each against its own slider and offset.
  for (auto [edit, slider, offset] : {std::tuple{d.MaskEdit1, d.delayl, 11}, std::tuple{d.MaskEdit2, d.delayr, 13}}) {
    // 777 is a position that no row expects, so reaching the expected position is always a change
    // and sends at least one pair.
    slider->setValue(777);
    h.takeSent();
    h.focus(edit);
    // Home puts the cursor at the start, so the keys overwrite the masked text from its first
    // place.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), text);
    QCOMPARE(slider->value(), position);
    const std::vector<Bytes> sent = h.takeSysEx();
    // Typing may send on several keystrokes; only the last pair must carry the final position.
    QVERIFY(!sent.empty());
    QCOMPARE(sent.back(), pair(offset, position));
    // Inside a SysEx message each byte between F0 and F7 must have its top bit clear, so no
    // message may hold a data byte of 0x80 or more.
    for (const Bytes& m : sent) {
      for (std::size_t i = 1; i + 1 < m.size(); ++i) QVERIFY(m[i] < 0x80);
    }
  }
}

// Each row starts from left 1000, right 3000 and the lock ticked, so the offset is 2000. The other
// slider goes to the moved one's value ± 2000, held within 0..15000: 14000 + 2000 = 16000 becomes
// 15000, and 1000 − 2000 becomes 0.
void DelayPageTest::lockMovesTheOtherSliderOfTheFocusedOne_data() {
  QTest::addColumn<QString>("focused");  // the slider with the keyboard focus
  QTest::addColumn<QString>("moved");
  QTest::addColumn<int>("to");
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("right");
  QTest::newRow("left to 5000") << "left" << "left" << 5000 << 5000 << 7000;
  QTest::newRow("left to 14000, right clamped") << "left" << "left" << 14000 << 14000 << 15000;
  QTest::newRow("right to 4000") << "right" << "right" << 4000 << 2000 << 4000;
  QTest::newRow("right to 1000, left clamped") << "right" << "right" << 1000 << 0 << 1000;
  // With focus on an entry instead of a slider, moving the left slider leaves the right one where
  // it was.
  QTest::newRow("moved without focus") << "entry" << "left" << 5000 << 5000 << 3000;
}

void DelayPageTest::lockMovesTheOtherSliderOfTheFocusedOne() {
  QFETCH(QString, focused);
  QFETCH(QString, moved);
  QFETCH(int, to);
  QFETCH(int, left);
  QFETCH(int, right);
  OnDelay h;
  auto& d = h.d();
  d.delayl->setValue(1000);
  d.delayr->setValue(3000);
  h.click(d.locksliders);
  // Ticking the lock stores right minus left: 3000 − 1000.
  QCOMPARE(d.DelayLockOffset, 2000);
  h.focus(focused == "left" ? static_cast<QWidget*>(d.delayl)
                            : focused == "right" ? static_cast<QWidget*>(d.delayr) : d.MaskEdit1);
  // The focus flags are set only for the slider that has focus; the entry sets neither.
  QCOMPARE(bool(h.f().RemoteState().LeftDelayFocused), focused == "left");
  QCOMPARE(bool(h.f().RemoteState().RightDelayFocused), focused == "right");
  // Drops the messages of the set-up and of the lock click.
  h.takeSent();
  // The slider's own move, as a drag or a key makes it.
  (moved == "left" ? d.delayl : d.delayr)->setSliderPosition(to);
  QCOMPARE(d.delayl->value(), left);
  QCOMPARE(d.delayr->value(), right);
  // The moved slider's pair comes first; then, if a slider had focus, the pair of the slider that
  // followed it.
  std::vector<Bytes> expected{moved == "left" ? pair(11, left) : pair(13, right)};
  if (focused != "entry") expected.push_back(moved == "left" ? pair(13, right) : pair(11, left));
  QCOMPARE(h.takeSysEx(), expected);
}

// The slider takes focus from the mouse press itself, without focus(), and the lock then follows
// the drag as it follows a key move.
void DelayPageTest::lockFollowsAMouseDragOfTheHandle() {
  OnDelay h;
  auto& d = h.d();
  d.delayl->setValue(1000);
  d.delayr->setValue(3000);
  h.click(d.locksliders);
  h.takeSent();
  // The press starts on the handle's centre, as the style places it, so the move drags the handle.
  const QPoint from = handleRect(d.delayl).center();
  QTest::mousePress(d.delayl, Qt::LeftButton, {}, from);
  QTest::mouseMove(d.delayl, from + QPoint(150, 0));
  QTest::mouseRelease(d.delayl, Qt::LeftButton, {}, from + QPoint(150, 0));
  QVERIFY(d.delayl->hasFocus());
  // 150 pixels on a 778-pixel slider of 15000 steps is well over 2000 steps, so the left passes
  // 3000 from its start at 1000.
  QVERIFY(d.delayl->value() > 3000);
  QCOMPARE(d.delayr->value(), d.delayl->value() + 2000);
  // The left pair is sent first, then the pair of the right slider that followed it.
  QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{pair(11, d.delayl->value()), pair(13, d.delayr->value())}));
  // Focus elsewhere: the flag clears.
  h.focus(d.MaskEdit2);
  QVERIFY(!h.f().RemoteState().LeftDelayFocused);
}

void DelayPageTest::lockIgnoresTheDevicesOwnValues() {
  OnDelay h;
  auto& d = h.d();
  d.delayl->setValue(1000);
  d.delayr->setValue(3000);
  h.click(d.locksliders);
  h.focus(d.delayl);
  // An incoming left delay moves the left slider only.
  h.fromDevice(11, 6000);
  QCOMPARE(d.delayl->value(), 6000);
  // The lock is ticked and the left has focus, yet the right keeps 3000: values from the device do
  // not drive the lock.
  QCOMPARE(d.delayr->value(), 3000);
  h.quiet();
  // A temperature change re-displays both delays without moving either.
  d.temp->setValue(300);
  QCOMPARE(d.delayr->value(), 3000);
  // A unit change re-displays the delays as well, and must not move the right slider either.
  h.click(d.DelayUnits, 1);
  QCOMPARE(d.delayr->value(), 3000);
  h.takeSent();
  // The user's own move still counts (the offset is the one of the click).
  h.focus(d.delayl);
  d.delayl->setSliderPosition(2000);
  // The offset is still the 2000 taken at the click, not the 3000 between the device's 6000 and
  // 3000, so the right goes to 2000 + 2000 = 4000.
  QCOMPARE(d.delayr->value(), 4000);
}

void DelayPageTest::lockFollowsTheChannelMode() {
  OnDelay h;
  auto& d = h.d();
  d.delayl->setValue(500);
  d.delayr->setValue(800);
  auto* mode = h.f().ioPage().Mode;
  // Mode item 1 unticks the lock.
  mode->setItemIndex(1);
  QVERIFY(!d.locksliders->isChecked());
  // Item 0 ticks it again and stores the current difference: 800 − 500 = 300.
  mode->setItemIndex(0);
  QVERIFY(d.locksliders->isChecked());
  QCOMPARE(d.DelayLockOffset, 300);
  d.delayr->setValue(1000);
  mode->setItemIndex(1);  // unchecking takes the difference again
  // 1000 − 500 = 500.
  QCOMPARE(d.DelayLockOffset, 500);
}

}  // namespace delay_page_test

QUORVANE_WIDGET_TEST(delay_page_test, delay_page_test::DelayPageTest)
#include "delay_page_test.moc"
