// What a screen reader and a tooltip get from the bound controls: names and
// values through Qt's accessibility interfaces, the value interface of the
// drawn controls (setting a value sends it as an edit does), and tooltips
// with the device's own value and code.

#include <QAccessible>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

#include "harness.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/peq_page.h"
#include "pages/peq_scale.h"
#include "state/accessible_value.h"
#include "widget_test.h"

namespace accessibility_test {

using namespace testing_support;
using Messages = std::vector<Bytes>;

namespace {

// Tests that send start from this fixture: input 0 and output 0 are ticked, quiet() is called, and
// whatever start-up sent is drained by takeSent(), so each takeSysEx() sees only what the test
// itself caused.
struct Ticked : Harness {
  Ticked() {
    tickInput(0);
    tickOutput(0);
    quiet();
    takeSent();
  }
};

// Negative values in the fader's accessible value and tooltip use this minus sign rather than an
// ASCII hyphen; the gain text label checked later still shows "-1.0 dB".
const QString kMinus = QString(QChar(0x2212));

}  // namespace

// QtTest runs each private slot as its own test function, and each slot builds a fresh harness.
class AccessibilityTest : public QObject {
  Q_OBJECT
 private slots:
  void geqFaderReadsItsBandAndGain();
  void geqFaderValueSetSendsLikeADrag();
  void geqGainBarAndCheckImagesHaveValues();
  void everyBoundControlHasANameValueAndTooltip();
  void sliderValueSetThroughTheInterfaceSends();
  void peqFieldReadsTheSelectedBand();
  void toolTipEventShowsTheDeviceValue();
};

void AccessibilityTest::geqFaderReadsItsBandAndGain() {
  Ticked h;
  pages::GeqPage& g = h.f().geqPage();
  // Codes map to gain as (30 − code) × 0.5 dB: code 36 gives −3.0, 37 gives −3.5, 23 gives +3.5
  // and 30 gives 0.0.
  g.setBandFromDevice(20, 36);  // left 1 kHz at -3 dB
  // fader(n) takes the same number the band's change is sent to, so index 20 is the left 1 kHz
  // band and 64 is the right 20 kHz band.
  QAccessibleInterface* fader = QAccessible::queryAccessibleInterface(g.fader(20));
  QVERIFY(fader);
  QCOMPARE(fader->role(), QAccessible::Slider);
  QCOMPARE(fader->text(QAccessible::Name), QString("Left 1 kHz band"));
  QCOMPARE(fader->text(QAccessible::Value), kMinus + "3.0 dB");
  QAccessibleValueInterface* value = fader->valueInterface();
  QVERIFY(value);
  QCOMPARE(value->currentValue().toDouble(), -3.0);
  // The range is ±15 dB in 0.5 dB steps, which is codes 60 down to 0 in the formula above.
  QCOMPARE(value->minimumValue().toDouble(), -15.0);
  QCOMPARE(value->maximumValue().toDouble(), 15.0);
  QCOMPARE(value->minimumStepSize().toDouble(), 0.5);
  QCOMPARE(QAccessible::queryAccessibleInterface(g.fader(64))->text(QAccessible::Name), QString("Right 20 kHz band"));
  g.setBandFromDevice(5, 37);
  QCOMPARE(state::toolTipOf(g.fader(5)), "31.5 Hz: " + kMinus + "3.5 dB (code 37)");
  g.setBandFromDevice(5, 23);
  QCOMPARE(state::toolTipOf(g.fader(5)), QString("31.5 Hz: +3.5 dB (code 23)"));
}

void AccessibilityTest::geqFaderValueSetSendsLikeADrag() {
  Ticked h;
  pages::GeqPage& g = h.f().geqPage();
  // Stereo link is on, so every set below sends the left band and its right partner, 31 offsets
  // higher (20 and 51).
  QVERIFY(g.stereolink->Checked());
  QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(g.fader(20))->valueInterface();
  value->setCurrentValue(2.5);
  // +2.5 dB is code 30 − 5 = 25, sent to both bands, and the right band's label follows it.
  QCOMPARE(h.takeSysEx(), (Messages{change(0, 20, 25), change(0, 51, 25)}));
  QCOMPARE(g.valueLabel(51)->text(), QString("2.5"));
  value->setCurrentValue(40.0);  // held to the range
  // 40 dB is held to +15 dB, which is code 0.
  QCOMPARE(h.takeSysEx(), (Messages{change(0, 20, 0), change(0, 51, 0)}));
  value->setCurrentValue(15.0);  // no change: nothing sent
  QVERIFY(h.takeSysEx().empty());
}

void AccessibilityTest::geqGainBarAndCheckImagesHaveValues() {
  Ticked h;
  pages::GeqPage& g = h.f().geqPage();
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(g.rightGainBar);
  QCOMPARE(bar->text(QAccessible::Name), QString("Right gain"));
  QCOMPARE(bar->text(QAccessible::Value), QString("0.0 dB"));
  bar->valueInterface()->setCurrentValue(-1.0);
  // The right gain sits at module 0, offset 66, and −1.0 dB is code 32 by the same formula.
  QCOMPARE(h.takeSysEx(), (Messages{change(0, 66, 32)}));
  QCOMPARE(g.rightGainText->text(), QString("-1.0 dB"));

  QAccessibleInterface* response = QAccessible::queryAccessibleInterface(g.trueResponse);
  QCOMPARE(response->role(), QAccessible::CheckBox);
  QCOMPARE(response->text(QAccessible::Name), QString("True Responce"));
  const bool on = g.trueResponse->Checked();
  QCOMPARE(response->text(QAccessible::Value), QString(on ? "on" : "off"));
  // The check image is set to the opposite state through its value interface, which sends the new
  // state to offset 1 of module 0 and flips the reported value.
  response->valueInterface()->setCurrentValue(on ? 0 : 1);
  QCOMPARE(h.takeSysEx(), (Messages{change(0, 1, on ? 0 : 1)}));
  QCOMPARE(response->text(QAccessible::Value), QString(on ? "off" : "on"));

  QAccessibleInterface* link = QAccessible::queryAccessibleInterface(g.stereolink);
  QCOMPARE(link->text(QAccessible::Name), QString("Stereo Link"));
  // The stereo link accepts a value too; only its unchecking is checked here.
  link->valueInterface()->setCurrentValue(0);
  QVERIFY(!g.stereolink->Checked());
}

void AccessibilityTest::everyBoundControlHasANameValueAndTooltip() {
  Harness h;
  // Walks every binding in the registry; the entry key serves only to name a failing control in
  // the message.
  for (const auto& [ref, widget] : h.f().registry().bindings()) {
    const QString key = QString::fromUtf8(ref.entry->key.data(), qsizetype(ref.entry->key.size()));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    QVERIFY2(a, qPrintable(key));
    QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(key));
    // A value: through the value interface, a check box's checked state or
    // a list's selected item.
    const bool checkable = a->state().checkable;
    QVERIFY2(a->valueInterface() || checkable || a->role() == QAccessible::List, qPrintable(key));
    // Each tooltip must have the "label: value" shape that the other tests check in full.
    QVERIFY2(state::toolTipOf(widget).contains(": "), qPrintable(key));
  }
}

void AccessibilityTest::sliderValueSetThroughTheInterfaceSends() {
  Ticked h;
  QScrollBar* gain = h.f().ioPage().gain;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(gain);
  QCOMPARE(a->text(QAccessible::Name), QString("Gain Offset"));
  // The interface takes the scroll bar's own position, 40, while the message carries code 20 and
  // the value reads 5.0 dB, so position, sent code and displayed value are three different
  // numbers.
  a->valueInterface()->setCurrentValue(40);
  QCOMPARE(h.takeSysEx(), (Messages{change(5, 5, 20)}));
  QCOMPARE(a->text(QAccessible::Value), QString("5.0 dB"));
  QCOMPARE(state::toolTipOf(gain), QString("Gain Offset: 5.0 dB (code 20)"));
}

void AccessibilityTest::peqFieldReadsTheSelectedBand() {
  Ticked h;
  pages::PeqPage& p = h.f().peqPage();
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(p.scale);
  QCOMPARE(field->text(QAccessible::Name), QString("Parametric EQ field"));
  QCOMPARE(field->text(QAccessible::Value), QString("no band selected"));
  // The grid cell picks band 2 and the mode is set to item 1; whatever these two steps send is
  // drained before the field is set.
  p.bandGrid->setCurrentCell(2, 2);
  p.Peqmode->setItemIndex(1);
  h.takeSysEx();
  // 340 is a frequency index, not hertz; the band reads it back unchanged, and the field text
  // shows it as 1002 Hz.
  field->valueInterface()->setCurrentValue(340);
  const std::vector<Bytes> sent = h.takeSysEx();
  QCOMPARE(sent.size(), std::size_t(8));  // type, frequency, gain and bandwidth of both sides
  QCOMPARE(h.f().bandTables().PeqLeft.band(2)->frequencyIndex(), 340);
  QVERIFY(field->text(QAccessible::Value).startsWith("band 2: 1002 Hz"));
}

void AccessibilityTest::toolTipEventShowsTheDeviceValue() {
  Harness h;
  // Nothing is ticked here, so band 3 still holds code 30; the form must be shown and exposed
  // because QToolTip::text() reports only a tooltip that is actually on screen.
  h.form->show();
  QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
  pages::GeqPage& g = h.f().geqPage();
  QWidget* fader = g.fader(3);
  QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), fader->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(fader, &event);
  QCOMPARE(QToolTip::text(), QString("20 Hz: 0.0 dB (code 30)"));
}

}  // namespace accessibility_test

QUORVANE_WIDGET_TEST(accessibility_test, accessibility_test::AccessibilityTest)
#include "accessibility_test.moc"
