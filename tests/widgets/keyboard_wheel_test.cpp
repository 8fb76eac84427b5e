// Keys and the wheel on the editor's controls: each step sends what a drag
// step sends, a run of steps is one undo step, and the focus moves as the
// layout goes.

#define QTEST_QPA_MOUSE_HANDLING
#include <QAction>
#include <QLabel>
#include <QtTest>

#include "app/menu_bar.h"
#include "app/undo_history.h"
#include "harness.h"
#include "app/paced_output.h"
#include "device/virtual_service.h"
#include "pages/deq_page.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/rta_page.h"
#include "pages/peq_page.h"
#include "pages/peq_scale.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QRadioButton>
#include <QTableWidget>
#include "widget_test.h"

namespace keyboard_wheel_test {

using namespace testing_support;
using Messages = std::vector<Bytes>;

namespace {

// A graphic EQ change to module 0 with side byte 0, as the harness's change() builds it.
Bytes geq(int offset, int value) { return change(0, offset, value); }
// What a release sends for parametric band 3 of one side (left: 0, right: 1)
// of type 1.
Messages peqBand3(int side, int frequency, int gain, int bandwidth) {
  // Four messages in this order: type (value 1), the 14-bit frequency as two bytes, gain,
  // bandwidth. Left offsets are 85, 28, 65, 5 and right ones 95, 48, 75, 15; only the frequency
  // moves by 20 per side. Index 341 goes out as 341 / 128 = 2 and 341 % 128 = 85.
  return {change(1, 85 + 10 * side, 1), pair(1, 28 + 20 * side, frequency), change(1, 65 + 10 * side, gain),
          change(1, 5 + 10 * side, bandwidth)};
}
// Left band's four messages followed by the right band's four. The tests compare whole vectors, so
// this order is part of what they check.
Messages bothSides(int frequency, int gain, int bandwidth) {
  Messages m = peqBand3(0, frequency, gain, bandwidth);
  const Messages right = peqBand3(1, frequency, gain, bandwidth);
  m.insert(m.end(), right.begin(), right.end());
  return m;
}

// The window with input 0 and output 0 ticked, the start-up guards run out,
// shown and active on `page`.
struct OnPage : Harness {
  // Discarding the start-up traffic after quiet() lets every test begin with nothing sent. The
  // wait for an active window is there so key clicks reach the focused control and are not
  // dropped.
  explicit OnPage(app::Page page) {
    tickInput(0);
    tickOutput(0);
    quiet();
    takeSent();
    form->show();
    form->pageTabs->setCurrentIndex(page);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
  }
  app::UndoHistory& history() { return form->undoHistory(); }
  QUndoStack& stack() { return history().stack(); }
  // Runs one pass over pending events, so work posted by the last input is handled before the test
  // checks.
  static void settle() { QCoreApplication::processEvents(); }
  // Presses and releases the left button without moving.
  static void click(QWidget* w, QPoint at) {
    // No move between press and release, so a control that reacts to drags sees no drag.
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    settle();
  }
  // Each press is its own key click, so every one counts as a separate step for sending and for
  // the undo run.
  static void keys(QWidget* w, Qt::Key key, int times, Qt::KeyboardModifiers modifiers = {}) {
    for (int k = 0; k < times; ++k) QTest::keyClick(w, key, modifiers);
  }
  // `notches` wheel notches over `w`, up positive, as one event each.
  static void wheel(QWidget* w, int notches) {
    // The event is aimed at the widget's centre in local coordinates, and the global point is
    // mapped from it.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    for (int k = 0; k < std::abs(notches); ++k) {
      // An angle delta of 120 is one standard notch; the pixel delta stays empty. sendEvent
      // delivers straight to `w`, so the widget under the mouse or with focus plays no part.
      QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(w, &event);
    }
  }
};

// Left band index i of the graphic EQ (0 = 20 Hz, 17 = 1 kHz) and its
// right partner.
constexpr int leftBand(int i) { return 3 + i; }
// Left bands are 3..33 for i = 0..30 and right bands start at 34. So leftBand(30) = 33 sits right
// before rightBand(0).
constexpr int rightBand(int i) { return 34 + i; }

// The PEQ page with band 3 selected as a parametric band at index 341
// (1013 Hz), 0 dB and bandwidth "1" (index 15), set by a release on the field.
struct OnPeqBand : OnPage {
  // Clicking row 3 of the grid selects band 3 before its type and field are set.
  OnPeqBand() : OnPage(app::kPagePeq) {
    QTableWidget* grid = peq().bandGrid;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
    // Choosing the parametric type is its own undo step, and so is the release that follows;
    // peqArrowsMoveFrequencyAndGain counts both.
    QTest::mouseClick(peq().Peqmode->button(1), Qt::LeftButton, {}, QPoint(6, 6));
    // y = 130 is the 0 dB row of the field, so the release leaves gain index 30.
    QTest::mousePress(peq().scale, Qt::LeftButton, {}, QPoint(346, 130));
    QTest::mouseRelease(peq().scale, Qt::LeftButton, {}, QPoint(346, 130));
    settle();
    // The messages from setting up the band are thrown away so each test sees only its own.
    takeSysEx();
  }
  pages::PeqPage& peq() { return form->peqPage(); }
  // The rectangle is in viewport coordinates, which is why the clicks go to the grid's viewport
  // and not to the grid. The item at (row, column) must exist.
  QPoint cellCentre(int row, int column) {
    QTableWidget* grid = peq().bandGrid;
    return grid->visualItemRect(grid->item(row, column)).center();
  }
  // Only the left table is read; the right side is checked through the messages sent.
  const state::PeqBand& left() { return *form->bandTables().PeqLeft.band(3); }
  // Double-clicks a cell of band 3's row and types `text` into its editor.
  void typeIntoCell(int column, const QString& text, Qt::Key end = Qt::Key_Return) {
    // A double-click opens the cell's editor, which must hold the focus for the typed keys to land
    // in it.
    QTest::mouseDClick(peq().bandGrid->viewport(), Qt::LeftButton, {}, cellCentre(3, column));
    QLineEdit* editor = peq().cellEditor();
    QVERIFY(editor);
    QVERIFY(editor->hasFocus());
    // Selecting all first makes the typed text replace the shown value instead of joining it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // Return commits the text and Escape is the cancel path; settle lets the resulting edit and
    // send finish.
    QTest::keyClick(editor, end);
    settle();
  }
};

}  // namespace

// QtTest runs each private slot as a test function. Every one builds its own window, so no state
// carries over between them.
class KeyboardWheelTest : public QObject {
  Q_OBJECT
 private slots:
  void geqClickAndThreeDownsAreOneUndoStep();
  void geqKeysStepTheBand_data();
  void geqKeysStepTheBand();
  void geqWheelNotchesSendOneChangeEach();
  void geqRunsApartAreStepsApart();
  void geqFocusFollowsTheRows();
  void geqFocusedFaderShowsAMark();
  void geqGainBarKeysAndWheel();
  void peqArrowsMoveFrequencyAndGain();
  void peqWheelStepsTheBandwidth();
  void peqKeysWithoutABandDoNothing();
  void peqCellEditorSnapsAndSends_data();
  void peqCellEditorSnapsAndSends();
  void peqCellEditorEscapeAndNonsenseLeaveTheBand();
  void heldSliderKeyIsCoalescedOnACableAndOneStep();
  void sliderWheelSendsEachNotch();
  void gainSliderKeysStepAndSend_data();
  void gainSliderKeysStepAndSend();
  void gainSliderKeysAndWheelAreOneUndoStep_data();
  void gainSliderKeysAndWheelAreOneUndoStep();
};

void KeyboardWheelTest::geqClickAndThreeDownsAreOneUndoStep() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  QWidget* fader = g.fader(leftBand(17));
  // The click only takes the focus. The band stays at 30 (0 dB) and goes down one index per key.
  h.click(fader, {7, 5});  // above the active rows: no move, nothing sent
  QVERIFY(fader->hasFocus());
  QVERIFY(h.takeSysEx().empty());

  h.keys(fader, Qt::Key_Down, 3);
  // "Stereo Link" is ticked at start: each step moves the partner too.
  QCOMPARE(h.takeSysEx(), (Messages{geq(leftBand(17), 31), geq(rightBand(17), 31), geq(leftBand(17), 32),
                                    geq(rightBand(17), 32), geq(leftBand(17), 33), geq(rightBand(17), 33)}));
  // Index 33 is 3 steps of half a decibel below index 30, hence -1.5.
  QCOMPARE(g.valueLabel(leftBand(17))->text(), QString("-1.5"));
  // The run is one step from its first change on, so Undo is there at once.
  h.settle();
  QCOMPARE(h.stack().count(), 1);
  QVERIFY(h.form->menu().undo->isEnabled());
  QVERIFY(h.history().inRun());
  QVERIFY(h.history().runTimer().isActive());
  // A run stays open while steps come less than 500 ms apart; the timer ending it is what endRun()
  // stands in for in later tests.
  QCOMPARE(h.history().runTimer().interval(), 500);

  // Ctrl+Z ends the run and undoes it whole.
  QTest::keyClick(fader, Qt::Key_Z, Qt::ControlModifier);
  // Undo restores the value before the run on both linked bands, with one message each.
  QCOMPARE(h.takeSysEx(), (Messages{geq(leftBand(17), 30), geq(rightBand(17), 30)}));
  QCOMPARE(int(g.GeqValues[leftBand(17)]), 30);
  QCOMPARE(h.stack().count(), 1);
  QCOMPARE(h.stack().index(), 0);
}

void KeyboardWheelTest::geqKeysStepTheBand_data() {
  // Each index step is half a decibel, so 30 is 0 dB and 60 is -15 dB. Page keys move six steps:
  // 57 + 6 = 63 is held to 60.
  QTest::addColumn<int>("start");  // band value before the key; 0 = +15 dB
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("expected");
  QTest::newRow("up raises half a decibel") << 30 << int(Qt::Key_Up) << 29;
  QTest::newRow("down lowers half a decibel") << 30 << int(Qt::Key_Down) << 31;
  QTest::newRow("page up six steps") << 30 << int(Qt::Key_PageUp) << 24;
  QTest::newRow("page down six steps") << 30 << int(Qt::Key_PageDown) << 36;
  QTest::newRow("page down stops at the bottom") << 57 << int(Qt::Key_PageDown) << 60;
  QTest::newRow("home is 0 dB") << 12 << int(Qt::Key_Home) << 30;
  QTest::newRow("up at the top stays") << 0 << int(Qt::Key_Up) << 0;
}

void KeyboardWheelTest::geqKeysStepTheBand() {
  QFETCH(int, start);
  QFETCH(int, key);
  QFETCH(int, expected);
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  // With the link off, only the left band moves, so exactly one message is expected.
  g.stereolink->setChecked(false);
  // Set as from the device, so nothing counts as a user edit; any such sends are discarded next.
  g.setBandFromDevice(leftBand(4), start);
  h.takeSysEx();
  QWidget* fader = g.fader(leftBand(4));
  fader->setFocus();
  QTest::keyClick(fader, Qt::Key(key));
  QCOMPARE(int(g.GeqValues[leftBand(4)]), expected);
  // The marker sits 3 pixels per index below y = 15; for example, index 24 puts it at y = 87.
  QCOMPARE(g.marker(leftBand(4))->y(), 3 * expected + 15);
  QCOMPARE(h.takeSysEx(), expected == start ? Messages{} : Messages{geq(leftBand(4), expected)});
}

void KeyboardWheelTest::geqWheelNotchesSendOneChangeEach() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  g.stereolink->setChecked(false);
  h.wheel(g.fader(leftBand(0)), 3);
  // Up notches lower the index: 30 becomes 29, 28, 27, one message per notch.
  QCOMPARE(h.takeSysEx(), (Messages{geq(leftBand(0), 29), geq(leftBand(0), 28), geq(leftBand(0), 27)}));
  h.wheel(g.fader(leftBand(0)), -1);
  QCOMPARE(h.takeSysEx(), (Messages{geq(leftBand(0), 28)}));
  // Both wheel bursts fall into one run, because nothing ended the run between them.
  h.history().endRun();
  QCOMPARE(h.stack().count(), 1);
}

void KeyboardWheelTest::geqRunsApartAreStepsApart() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  g.stereolink->setChecked(false);
  QWidget* fader = g.fader(rightBand(2));
  fader->setFocus();
  // The settle between the two keys does not end the run; only the timeout or endRun() does.
  h.keys(fader, Qt::Key_Up, 1);
  h.settle();
  h.keys(fader, Qt::Key_Up, 1);
  h.settle();
  QCOMPARE(h.stack().count(), 1);  // one run
  h.history().endRun();            // half a second without a step
  h.keys(fader, Qt::Key_Up, 1);
  h.settle();
  QCOMPARE(h.stack().count(), 2);
  h.takeSysEx();
  h.stack().undo();
  // Undoing the second run goes back to 28, the value after the first run's two ups (30 → 29 →
  // 28).
  QCOMPARE(h.takeSysEx(), (Messages{geq(rightBand(2), 28)}));
  h.stack().undo();
  // The next undo sends 30, the start value before the first run.
  QCOMPARE(h.takeSysEx(), (Messages{geq(rightBand(2), 30)}));
}

void KeyboardWheelTest::geqFocusFollowsTheRows() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  g.fader(leftBand(5))->setFocus();
  // Left and Right move the focus along the row, and the values stay unchanged.
  QTest::keyClick(g.fader(leftBand(5)), Qt::Key_Right);
  QVERIFY(g.fader(leftBand(6))->hasFocus());
  QTest::keyClick(g.fader(leftBand(6)), Qt::Key_Left);
  QTest::keyClick(g.fader(leftBand(5)), Qt::Key_Left);
  QVERIFY(g.fader(leftBand(4))->hasFocus());
  // The last band keeps the focus on Right; Tab goes on to the right row.
  g.fader(leftBand(30))->setFocus();
  QTest::keyClick(g.fader(leftBand(30)), Qt::Key_Right);
  QVERIFY(g.fader(leftBand(30))->hasFocus());
  QTest::keyClick(g.fader(leftBand(30)), Qt::Key_Tab);
  QVERIFY(g.fader(rightBand(0))->hasFocus());
  QTest::keyClick(g.fader(rightBand(0)), Qt::Key_Tab);
  QVERIFY(g.fader(rightBand(1))->hasFocus());
  g.fader(rightBand(30))->setFocus();
  QTest::keyClick(g.fader(rightBand(30)), Qt::Key_Tab);
  // After the last right band, Tab leaves the faders for the next control on the page.
  QVERIFY(g.trueResponse->hasFocus());
  QVERIFY(h.takeSysEx().empty());
}

void KeyboardWheelTest::geqFocusedFaderShowsAMark() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  QWidget* fader = g.fader(leftBand(9));
  // The fader's look without focus is grabbed first, so focus alone must change what is drawn.
  const QImage before = fader->grab().toImage();
  fader->setFocus();
  QVERIFY(fader->hasFocus());
  QVERIFY(fader->grab().toImage() != before);
}

void KeyboardWheelTest::geqGainBarKeysAndWheel() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  // A click at the bar's end moves nothing; any message it sends is discarded before the keys.
  h.click(g.leftGainBar, {0, 7});  // the bar's end: takes the focus, moves nothing
  QVERIFY(g.leftGainBar->hasFocus());
  h.takeSysEx();
  QTest::keyClick(g.leftGainBar, Qt::Key_Up);  // +0.5 dB
  QCOMPARE(h.takeSysEx(), (Messages{geq(pages::GeqPage::kLeftGain, 29)}));
  QCOMPARE(g.leftGainText->text(), QString("0.5 dB"));
  // Page Down from 29 adds six steps, giving 35.
  QTest::keyClick(g.leftGainBar, Qt::Key_PageDown);
  QCOMPARE(h.takeSysEx(), (Messages{geq(pages::GeqPage::kLeftGain, 35)}));
  h.wheel(g.leftGainBar, 2);
  QCOMPARE(h.takeSysEx(), (Messages{geq(pages::GeqPage::kLeftGain, 34), geq(pages::GeqPage::kLeftGain, 33)}));
  // Right moves the focus to the other gain bar; it is not a value step.
  QTest::keyClick(g.leftGainBar, Qt::Key_Right);
  QVERIFY(g.rightGainBar->hasFocus());
  h.history().endRun();
  // The key steps, the page step and the notches all form one run, so one undo returns the bar to
  // 30.
  QCOMPARE(h.stack().count(), 1);
  h.stack().undo();
  QCOMPARE(h.takeSysEx(), (Messages{geq(pages::GeqPage::kLeftGain, 30)}));
}

void KeyboardWheelTest::peqArrowsMoveFrequencyAndGain() {
  OnPeqBand h;
  // The band holds the values the release left in the OnPeqBand setup.
  QCOMPARE(h.left().frequencyIndex(), 341);
  QVERIFY(h.peq().scale->hasFocus());
  // Each key step sends the whole band for both sides, with unchanged values included.
  QTest::keyClick(h.peq().scale, Qt::Key_Right);
  QCOMPARE(h.takeSysEx(), bothSides(342, 30, 15));
  // Shift makes a key take ten steps: gain index 30 → 20, +5 dB.
  QTest::keyClick(h.peq().scale, Qt::Key_Up, Qt::ShiftModifier);  // ten steps: +5 dB
  QCOMPARE(h.takeSysEx(), bothSides(342, 20, 15));
  // With Shift, Left takes ten frequency steps: 342 → 332.
  QTest::keyClick(h.peq().scale, Qt::Key_Left, Qt::ShiftModifier);
  QCOMPARE(h.takeSysEx(), bothSides(332, 20, 15));
  QTest::keyClick(h.peq().scale, Qt::Key_Down);
  QCOMPARE(h.takeSysEx(), bothSides(332, 21, 15));
  QCOMPARE(h.left().frequencyIndex(), 332);
  QCOMPARE(int(h.left().GainIndex), 21);
  // Column 4 holds the gain: index 21 is (30 - 21) / 2 = 4.5 dB. Column 7 shows the frequency's
  // low byte in hex.
  QCOMPARE(h.peq().cell(4, 3), QString("4.5 dB"));
  QCOMPARE(h.peq().cell(7, 3), QString("4C"));  // the low frequency byte: 332 = 2 * 128 + 76

  // The run is one undo step back to where the release left the band.
  h.history().endRun();
  // The setup's type and release are steps of their own, so the keys add only the third.
  QCOMPARE(h.stack().count(), 3);  // type, release, run
  h.stack().undo();
  QCOMPARE(h.left().frequencyIndex(), 341);
  QCOMPARE(int(h.left().GainIndex), 30);
}

void KeyboardWheelTest::peqWheelStepsTheBandwidth() {
  OnPeqBand h;
  h.wheel(h.peq().scale, 1);
  // The wheel steps the bandwidth only: offsets 5 and 15 are its left and right bytes, and index
  // 16 shows as 2/3.
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 5, 16), change(1, 15, 16)}));
  QCOMPARE(h.peq().cell(3, 3), QString("2/3"));
  h.wheel(h.peq().scale, -2);
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 5, 15), change(1, 15, 15), change(1, 5, 14), change(1, 15, 14)}));
  QCOMPARE(int(h.left().BwIndex), 14);
  h.history().endRun();
  // Undoing the wheel run alone goes back to index 15, the value the release set.
  h.stack().undo();
  QCOMPARE(int(h.left().BwIndex), 15);
}

// With no band selected on the PEQ page, keys and the wheel on the field must send nothing.
void KeyboardWheelTest::peqKeysWithoutABandDoNothing() {
  OnPage h(app::kPagePeq);
  pages::PeqPage& p = h.f().peqPage();
  p.scale->setFocus();
  QTest::keyClick(p.scale, Qt::Key_Right);
  QTest::keyClick(p.scale, Qt::Key_Up);
  h.wheel(p.scale, 1);
  QVERIFY(h.takeSysEx().empty());
}

void KeyboardWheelTest::peqCellEditorSnapsAndSends_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");  // the step taken
  QTest::addColumn<Messages>("sent");
  // Typed values snap to a step: 1k lands on index 340 (1002 Hz) and 1010 Hz on 341 (1013 Hz). A
  // frequency or gain edit sends all eight band messages.
  QTest::newRow("frequency in kHz") << 2 << "1k" << "1002 Hz" << bothSides(340, 30, 15);
  QTest::newRow("frequency between steps") << 2 << "1010 Hz" << "1013 Hz" << bothSides(341, 30, 15);
  // A comma is taken as the decimal sign. -3.0 dB is index 30 + 6 = 36, and 40 dB is held to +15
  // dB, index 0.
  QTest::newRow("gain to the nearest half decibel") << 4 << "-3,2" << "-3.0 dB" << bothSides(341, 36, 15);
  QTest::newRow("gain held to the range") << 4 << "40 dB" << "15.0 dB" << bothSides(341, 0, 15);
  // A bandwidth edit sends only the two bandwidth bytes. Both the label and 0.4 octaves end on
  // index 12.
  QTest::newRow("bandwidth by label") << 3 << "1/3" << "1/3" << Messages{change(1, 5, 12), change(1, 15, 12)};
  QTest::newRow("bandwidth in octaves") << 3 << "0.4" << "1/3" << Messages{change(1, 5, 12), change(1, 15, 12)};
}

void KeyboardWheelTest::peqCellEditorSnapsAndSends() {
  QFETCH(int, column);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QFETCH(Messages, sent);
  OnPeqBand h;
  h.typeIntoCell(column, typed);
  // Committing with Return closes the editor.
  QVERIFY(!h.peq().cellEditor());
  QCOMPARE(h.peq().cell(column, 3), shown);
  QCOMPARE(h.takeSysEx(), sent);
}

void KeyboardWheelTest::peqCellEditorEscapeAndNonsenseLeaveTheBand() {
  OnPeqBand h;
  // Escape throws the typed 500 away, and text that is no gain ("loud") changes nothing.
  h.typeIntoCell(2, "500", Qt::Key_Escape);
  QVERIFY(!h.peq().cellEditor());
  h.typeIntoCell(4, "loud");
  QVERIFY(h.takeSysEx().empty());
  QCOMPARE(h.left().frequencyIndex(), 341);
  QCOMPARE(h.peq().cell(2, 3), QString("1013 Hz"));
  // The type column has no editor.
  QTest::mouseDClick(h.peq().bandGrid->viewport(), Qt::LeftButton, {}, h.cellCentre(3, 1));
  QVERIFY(!h.peq().cellEditor());
}

void KeyboardWheelTest::heldSliderKeyIsCoalescedOnACableAndOneStep() {
  Harness h;
  // The pacer's clock stays at this point until the test moves it; the lambda holds `now` by
  // reference.
  midi::Pacer::Clock::time_point now{};
  // Every port but the virtual device's is paced, so output 0 gets the cable's limited rate.
  h.f().setPacedPorts([](const QString& name) { return name != device::VirtualService::kPortName; });
  h.f().pacedOutput().setClock([&now] { return now; });
  h.tickOutput(0);
  h.quiet();
  h.takeSent();
  h.form->show();
  h.form->pageTabs->setCurrentIndex(app::kPageRta);
  QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
  QSlider* slider = h.f().rtaPage().linesensi;
  slider->setValue(slider->minimum());
  // The setValue above is closed as a run of its own, so the count below holds only the key run.
  h.f().undoHistory().endRun();
  const int stepsBefore = h.f().undoHistory().stack().count();
  h.takeSent();
  // A held key: far more steps than the cable carries at once.
  const int steps = slider->maximum() - slider->minimum();
  for (int k = 0; k < steps; ++k) QTest::keyClick(slider, Qt::Key_Right);
  QCOMPARE(slider->value(), slider->maximum());
  QVERIFY(h.takeSysEx().size() < std::size_t(steps));
  // What waits for the address is one change, ending on the last value.
  QCOMPARE(h.f().pacedOutput().waiting(), std::size_t(1));
  now += std::chrono::seconds(1);
  h.f().pacedOutput().releaseDue();
  // After a second, the waiting change goes out with the final value 72 at module 9, offset 11.
  QCOMPARE(h.takeSysEx(), (Messages{change(9, 11, slider->maximum())}));
  h.f().undoHistory().endRun();
  QCOMPARE(h.f().undoHistory().stack().count(), stepsBefore + 1);  // the held key is one step
}

void KeyboardWheelTest::sliderWheelSendsEachNotch() {
  OnPage h(app::kPageRta);
  QSlider* slider = h.f().rtaPage().linesensi;
  // Starting midway leaves room to move in either direction.
  slider->setValue((slider->minimum() + slider->maximum()) / 2);
  h.takeSysEx();
  const int before = slider->value();
  h.wheel(slider, 2);
  // Two notches give exactly two messages, one per notch.
  QCOMPARE(h.takeSysEx().size(), std::size_t(2));
  QVERIFY(slider->value() != before);
}

namespace {

// The two gain controls that step as sliders: the dynamic EQ's band gain
// (band 0 selected; position 28 at start, sends 60 - position at module 2
// offset 3) and the I/O page's Gain Offset scroll bar (position 30 at start,
// sends 60 - position at module 5 offset 5).
enum GainControl { kDeqGain, kGainOffset };

// Each control lives on its own page, which must be current for its keys to reach it.
app::Page pageOf(int control) { return control == kDeqGain ? app::kPageDeq : app::kPageIo; }
QAbstractSlider* gainControl(OnPage& h, int control) {
  if (control == kDeqGain) return h.f().deqPage().Deq_gain;
  return h.f().ioPage().gain;
}
// The device code is 60 minus the position, so the highest position sends 0.
Bytes gainSent(int control, int position) {
  return control == kDeqGain ? change(2, 3, 60 - position) : change(5, 5, 60 - position);
}
QString gainShown(OnPage& h, int control) {
  if (control == kDeqGain) return h.f().deqPage().bandGainText->text();
  return h.f().ioPage().gainText->text();
}

}  // namespace

void KeyboardWheelTest::gainSliderKeysStepAndSend_data() {
  QTest::addColumn<int>("control");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("expected");  // the position after the key
  QTest::addColumn<QString>("shown");
  // Right and Up raise the position by one and Page Up by six. The text shows (position - 30) / 2
  // dB: 29 is -0.5 dB and 34 is 2.0 dB.
  QTest::newRow("DEQ gain, Right") << int(kDeqGain) << int(Qt::Key_Right) << 29 << "-0.5 dB";
  QTest::newRow("DEQ gain, Up") << int(kDeqGain) << int(Qt::Key_Up) << 29 << "-0.5 dB";
  QTest::newRow("DEQ gain, Left") << int(kDeqGain) << int(Qt::Key_Left) << 27 << "-1.5 dB";
  QTest::newRow("DEQ gain, Down") << int(kDeqGain) << int(Qt::Key_Down) << 27 << "-1.5 dB";
  QTest::newRow("DEQ gain, Page Up") << int(kDeqGain) << int(Qt::Key_PageUp) << 34 << "2.0 dB";
  QTest::newRow("DEQ gain, Page Down") << int(kDeqGain) << int(Qt::Key_PageDown) << 22 << "-4.0 dB";
  // Gain Offset starts at 30, so one step up is 31, shown as 0.5 dB and sent as 29.
  QTest::newRow("Gain Offset, Right") << int(kGainOffset) << int(Qt::Key_Right) << 31 << "0.5 dB";
  QTest::newRow("Gain Offset, Up") << int(kGainOffset) << int(Qt::Key_Up) << 31 << "0.5 dB";
  QTest::newRow("Gain Offset, Left") << int(kGainOffset) << int(Qt::Key_Left) << 29 << "-0.5 dB";
  QTest::newRow("Gain Offset, Down") << int(kGainOffset) << int(Qt::Key_Down) << 29 << "-0.5 dB";
  QTest::newRow("Gain Offset, Page Up") << int(kGainOffset) << int(Qt::Key_PageUp) << 36 << "3.0 dB";
  QTest::newRow("Gain Offset, Page Down") << int(kGainOffset) << int(Qt::Key_PageDown) << 24 << "-3.0 dB";
}

void KeyboardWheelTest::gainSliderKeysStepAndSend() {
  QFETCH(int, control);
  QFETCH(int, key);
  QFETCH(int, expected);
  QFETCH(QString, shown);
  OnPage h(pageOf(control));
  QAbstractSlider* slider = gainControl(h, control);
  // Reached with Tab and a click, as every control.
  QVERIFY((slider->focusPolicy() & Qt::StrongFocus) == Qt::StrongFocus);
  slider->setFocus();
  QVERIFY(slider->hasFocus());
  // The key goes to whatever widget really holds the focus, so a focus proxy would be tested as
  // the user meets it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
  QCOMPARE(slider->value(), expected);
  QCOMPARE(gainShown(h, control), shown);
  QCOMPARE(h.takeSysEx(), (Messages{gainSent(control, expected)}));
}

void KeyboardWheelTest::gainSliderKeysAndWheelAreOneUndoStep_data() {
  QTest::addColumn<int>("control");
  QTest::newRow("DEQ gain") << int(kDeqGain);
  QTest::newRow("Gain Offset") << int(kGainOffset);
}

void KeyboardWheelTest::gainSliderKeysAndWheelAreOneUndoStep() {
  QFETCH(int, control);
  OnPage h(pageOf(control));
  QAbstractSlider* slider = gainControl(h, control);
  const int start = slider->value();
  const int stepsBefore = h.stack().count();
  slider->setFocus();
  h.keys(slider, Qt::Key_Right, 2);
  // A notch up raises the gain as far as the system's wheel setting says.
  h.wheel(slider, 1);
  // A slider's wheel notch moves by its single step times wheelScrollLines(). The keys show that
  // step to be 1 here.
  const int afterWheel = start + 2 + QApplication::wheelScrollLines();
  QCOMPARE(slider->value(), afterWheel);
  // The wheel notch jumps in one move and sends one message, not one per line.
  QCOMPARE(h.takeSysEx(), (Messages{gainSent(control, start + 1), gainSent(control, start + 2),
                                    gainSent(control, afterWheel)}));
  h.settle();
  h.history().endRun();
  // Both keys and the notch are one undo step; undo and redo each send one message with the step's
  // end value.
  QCOMPARE(h.stack().count(), stepsBefore + 1);
  h.history().undo();
  QCOMPARE(slider->value(), start);
  QCOMPARE(h.takeSysEx(), (Messages{gainSent(control, start)}));
  h.history().redo();
  QCOMPARE(slider->value(), afterWheel);
  QCOMPARE(h.takeSysEx(), (Messages{gainSent(control, afterWheel)}));
}

}  // namespace keyboard_wheel_test

QUORVANE_WIDGET_TEST(keyboard_wheel_test, keyboard_wheel_test::KeyboardWheelTest)
#include "keyboard_wheel_test.moc"
