// Undo and redo of the user's edits: a graphic EQ drag, "Flat", a parametric
// field release and a delay drag are one step each, and undo and redo send
// the old and the new values with the bytes an ordinary edit sends; values
// from the device and from a dump make no step, a dump clears the stack, and
// the Edit menu follows what can be undone.

#define QTEST_QPA_MOUSE_HANDLING
#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

#include "app/menu_bar.h"
#include "app/setting_files.h"
#include "app/undo_history.h"
#include "device/virtual_deq2496.h"
#include "harness.h"
#include "pages/deq_page.h"
#include "pages/delay_page.h"
#include "pages/geq_page.h"
#include "pages/peq_page.h"
#include "pages/peq_scale.h"
#include "widget_test.h"

namespace undo_redo_test {

using namespace testing_support;
using Messages = std::vector<Bytes>;

namespace {

// Builds the message a GEQ band edit sends, for comparing with what was sent. The checks below
// bear out that v = 30 reads "0.0" and each step of v is half a dB: v = 15 shows "7.5" and v = 10
// shows "10.0".
Bytes geq(int offset, int value) { return change(0, offset, value); }

// The window with input 0 and output 0 ticked, the start-up guards run out,
// shown and active on `page`.
struct OnPage : Harness {
  // Ports are ticked first so that quiet() and takeSent() drain whatever ticking and start-up
  // sent, and each test starts with an empty message list. The window must be active before the
  // tests' mouse and key events.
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
  QAction* undo() { return form->menu().undo; }
  QAction* redo() { return form->menu().redo; }
  // Lets the step being gathered close, as the event loop does.
  static void settle() { QCoreApplication::processEvents(); }

  // These take points in the widget's own coordinates. The button is held from press until
  // release, so the moves in between make a drag.
  void press(QWidget* w, QPoint at) { QTest::mousePress(w, Qt::LeftButton, {}, at); }
  void release(QWidget* w, QPoint at) { QTest::mouseRelease(w, Qt::LeftButton, {}, at); }
  void move(QWidget* w, QPoint at) { QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, {}, at); }
  // A left-button drag over a graphic EQ fader through the rows given.
  void drag(QWidget* w, std::initializer_list<int> rows) {
    // Fader rows map to v = y / 3: rows 30, 60 and 45 give 10, 20 and 15, and the drag ends on 15.
    // The press is at x = 6 and the moves are at x = 7, so even the first move changes the
    // position.
    press(w, {6, *rows.begin()});
    for (int y : rows) move(w, {7, y});
    release(w, {7, *(rows.end() - 1)});
    // Closes the gathered step, so a stack count read right after the drag includes it.
    settle();
  }
};

// Asks the slider's own style where the handle is drawn, given the slider's current range,
// position and ticks. A press there starts a drag of the handle, not a click on the groove.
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

// Each slot builds its own OnPage window, with its own undo history, so no step, message or value
// carries over from one test to the next.
class UndoRedoTest : public QObject {
  Q_OBJECT
 private slots:
  void geqDragIsOneStep();
  void gainDragBeforeAnyDumpUndoesToTheMarkersStart();
  void flatIsOneStepAndStepsUndoInTurn();
  void peqReleaseIsOneStep();
  void delayDragIsOneStep();
  void deviceValuesMakeNoStepButAreWhatUndoGoesBackTo();
  void dumpClearsTheStack();
  void newEditAfterUndoDropsTheRedo();
  void undoSendsRightAfterIncomingSysEx();
  void undoMovesTheFadersWhileTheGeqIgnoresTheDevice();
  void undoOfADynamicBandGainMovesThatBand();
  void undoDoesNothingWhenTheDeviceCannotBeReachedAndSaysSo();
};

void UndoRedoTest::geqDragIsOneStep() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  // A fresh window has nothing to undo or redo, and the actions use the platform's standard Undo
  // and Redo keys.
  QVERIFY(!h.undo()->isEnabled());
  QVERIFY(!h.redo()->isEnabled());
  QCOMPARE(h.undo()->shortcut(), QKeySequence(QKeySequence::Undo));
  QCOMPARE(h.redo()->shortcut(), QKeySequence(QKeySequence::Redo));

  h.drag(g.fader(7), {30, 60, 45});  // left band 5 and its linked partner, ending on v = 15
  // Six messages: values 10, 20 and 15, each sent to left band 5 (offset 7) and to its partner at
  // offset 38. Yet they make one step.
  QCOMPARE(h.takeSysEx().size(), std::size_t(6));
  QCOMPARE(h.stack().count(), 1);
  QVERIFY(h.undo()->isEnabled());

  // Undo sends only the start value 30 to both bands, none of the drag's middle values. It also
  // moves the markers: left markers sit at y = 3v + 15, here 105.
  h.undo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{geq(7, 30), geq(38, 30)}));
  QCOMPARE(int(g.GeqValues[7]), 30);
  QCOMPARE(int(g.GeqValues[38]), 30);
  QCOMPARE(g.marker(7)->y(), 3 * 30 + 15);
  QCOMPARE(g.valueLabel(38)->text(), QString("0.0"));
  QVERIFY(!h.undo()->isEnabled());
  QVERIFY(h.redo()->isEnabled());

  // Redo sends the drag's last value, 15, to both bands. Right markers sit at y = 3v + 240, here
  // 285, and the label reads (30 − 15) / 2 = 7.5.
  h.redo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{geq(7, 15), geq(38, 15)}));
  QCOMPARE(g.marker(38)->y(), 3 * 15 + 240);
  QCOMPARE(g.valueLabel(7)->text(), QString("7.5"));
  // Undo and redo made no step of their own.
  h.settle();
  QCOMPARE(h.stack().count(), 1);
  QCOMPARE(h.stack().index(), 1);
}

void UndoRedoTest::gainDragBeforeAnyDumpUndoesToTheMarkersStart() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  // The press at x = 90 sends nothing, and the moves to 105 and 120 send 25 and 20. The whole
  // gesture is one step.
  h.press(g.leftGainBar, {90, 7});
  h.move(g.leftGainBar, {105, 7});
  h.move(g.leftGainBar, {120, 7});  // x3 = 40: value 20
  h.release(g.leftGainBar, {120, 7});
  h.settle();
  QCOMPARE(h.takeSysEx(), (Messages{geq(65, 25), geq(65, 20)}));
  QCOMPARE(h.stack().count(), 1);
  // With no dump received yet, undo goes back to 30, the value the marker started from.
  h.undo()->trigger();
  QCOMPARE(h.takeSysEx(), Messages{geq(65, 30)});
  QCOMPARE(g.leftGainMarker->x(), 336);
  QCOMPARE(g.leftGainText->text(), QString("0.0 dB"));
}

void UndoRedoTest::flatIsOneStepAndStepsUndoInTurn() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  // Linked partners are 31 offsets apart. Fader 5 goes to 10 together with 36, and fader 60 goes
  // to 40 together with 29.
  h.drag(g.fader(5), {30});    // bands 3 (left and right) to v = 10
  h.drag(g.fader(60), {120});  // bands 27 to v = 40
  h.takeSysEx();
  // Flat sends only the four bands that are not at 30, one message each, and makes the third step.
  g.Flat1->trigger();
  h.settle();
  QCOMPARE(h.takeSysEx().size(), std::size_t(4));
  QCOMPARE(h.stack().count(), 3);

  // Flat's bands come back in the order Flat sent them.
  h.undo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{geq(5, 10), geq(29, 40), geq(36, 10), geq(60, 40)}));
  QCOMPARE(int(g.GeqValues[29]), 40);
  QCOMPARE(g.valueLabel(5)->text(), QString("10.0"));
  // Then the drag before it.
  h.undo()->trigger();
  // The drag's undo sends the dragged fader first and then its partner, 60 and then 29, both back
  // to 30. Band 5 keeps the 10 that undoing Flat gave it.
  QCOMPARE(h.takeSysEx(), (Messages{geq(60, 30), geq(29, 30)}));
  QCOMPARE(int(g.GeqValues[5]), 10);
  QCOMPARE(int(g.GeqValues[60]), 30);
  // The two redos replay the drag (60 and 29 to 40) and then Flat (5, 29, 36 and 60 to 30),
  // leaving every band at 30.
  h.redo()->trigger();
  h.redo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{geq(60, 40), geq(29, 40), geq(5, 30), geq(29, 30), geq(36, 30), geq(60, 30)}));
  for (int o = pages::GeqPage::kFirstBand; o <= pages::GeqPage::kLastBand; ++o) QCOMPARE(int(g.GeqValues[o]), 30);
}

void UndoRedoTest::peqReleaseIsOneStep() {
  OnPage h(app::kPagePeq);
  pages::PeqPage& p = h.f().peqPage();
  state::BandTables& bands = h.f().bandTables();
  QTableWidget* grid = p.bandGrid;
  // Selects the band in grid row 3, so the mode change and the scale drag apply to band index 3 on
  // both sides, which the checks read back.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(3, 2)).center());
  QTest::mouseClick(p.Peqmode->button(1), Qt::LeftButton, {}, QPoint(6, 6));  // parametric, bandwidth 15
  h.settle();
  h.takeSysEx();
  // The count is taken after the mode change, so that only the scale drag is counted.
  const int before = h.stack().count();

  // Index 341, 0 dB, bandwidth 15 on both sides: eight messages, one step.
  h.press(p.scale, {340, 130});
  h.move(p.scale, {346, 130});
  h.release(p.scale, {346, 130});
  h.settle();
  QCOMPARE(h.takeSysEx().size(), std::size_t(8));
  QCOMPARE(h.stack().count(), before + 1);

  // Undo sends the same eight parameters in the same order, the left side's four and then the
  // right side's four, each with the value the band held before.
  h.undo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 85, 1), pair(1, 28, 0), change(1, 65, 0), change(1, 5, 15),
                                    change(1, 95, 1), pair(1, 48, 0), change(1, 75, 0), change(1, 15, 15)}));
  for (const state::PeqBand* band : {bands.PeqLeft.band(3), bands.PeqRight.band(3)}) {
    QCOMPARE(band->frequencyIndex(), 0);
    QCOMPARE(int(band->GainIndex), 0);
  }
  QCOMPARE(p.cell(6, 3), QString("00"));

  // Redo sends those same eight messages again with the drag's values.
  h.redo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 85, 1), pair(1, 28, 341), change(1, 65, 30), change(1, 5, 15),
                                    change(1, 95, 1), pair(1, 48, 341), change(1, 75, 30), change(1, 15, 15)}));
  QCOMPARE(bands.PeqRight.band(3)->frequencyIndex(), 341);
  QCOMPARE(p.cell(6, 3), QString("02"));
}

void UndoRedoTest::delayDragIsOneStep() {
  OnPage h(app::kPageDelay);
  pages::DelayPage& d = h.f().delayPage();
  // The delays start 2000 apart. With the lock ticked, dragging one delay moves the other by the
  // same amount.
  d.delayl->setValue(1000);
  d.delayr->setValue(3000);
  QTest::mouseClick(d.locksliders, Qt::LeftButton, {}, QPoint(6, d.locksliders->height() / 2));
  h.settle();
  h.takeSysEx();
  const int before = h.stack().count();

  // A locked drag of the left handle moves both delays: one step.
  const QPoint from = handleRect(d.delayl).center();
  // The press lands on the handle's centre, so this is a drag. Both moves and the release together
  // make one step.
  h.press(d.delayl, from);
  h.move(d.delayl, from + QPoint(60, 0));
  h.move(d.delayl, from + QPoint(150, 0));
  h.release(d.delayl, from + QPoint(150, 0));
  h.settle();
  const int left = d.delayl->value();
  const int right = d.delayr->value();
  // The exact end point depends on the style's slider geometry, so only the kept 2000 gap is
  // checked.
  QVERIFY(left > 3000);
  QCOMPARE(right, left + 2000);
  h.takeSysEx();
  QCOMPARE(h.stack().count(), before + 1);

  h.undo()->trigger();
  // Undo sends both delays back, left and then right, from a single step.
  QCOMPARE(h.takeSysEx(), (Messages{pair(5, 11, 1000), pair(5, 13, 3000)}));
  QCOMPARE(d.delayl->value(), 1000);
  QCOMPARE(d.delayr->value(), 3000);
  QCOMPARE(d.leftDelayText->text(), QString("20.00 ms"));
  h.redo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{pair(5, 11, left), pair(5, 13, right)}));
  QCOMPARE(d.delayr->value(), right);
}

void UndoRedoTest::deviceValuesMakeNoStepButAreWhatUndoGoesBackTo() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  h.receive(0, geq(7, 20));  // the device's own move of left band 5
  QCOMPARE(int(g.GeqValues[7]), 20);
  // A delay value from the device as well. Neither incoming value is sent back or makes a step.
  h.receive(0, pair(5, 11, 700));
  h.settle();
  QVERIFY(h.takeSysEx().empty());
  QCOMPARE(h.stack().count(), 0);

  h.quiet();
  QTest::mouseClick(g.stereolink, Qt::LeftButton, {}, QPoint(7, 7));  // unlinked: one band only
  // y = 90 gives v = 30, which is sent to offset 7 alone.
  h.drag(g.fader(7), {90});
  QCOMPARE(h.takeSysEx(), Messages{geq(7, 30)});
  // Undo returns to 20, the device's value, not the 30 of start-up. The step stays on the stack
  // for redo, so the count is still 1.
  h.undo()->trigger();
  QCOMPARE(h.takeSysEx(), Messages{geq(7, 20)});
  QCOMPARE(h.stack().count(), 1);
}

void UndoRedoTest::dumpClearsTheStack() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  h.drag(g.fader(7), {60});
  QCOMPARE(h.stack().count(), 1);
  h.takeSysEx();
  // A full dump from a virtual device clears the stack and draws no reply.
  device::VirtualDeq2496 deq(0x00);
  h.receive(0, deq.fullDump());
  h.settle();
  QCOMPARE(h.stack().count(), 0);
  QVERIFY(!h.undo()->isEnabled());
  QVERIFY(h.takeSysEx().empty());

  // A setting file clears it too, and the next edit undoes to the file's value.
  h.quiet();
  h.drag(g.fader(9), {60});
  QCOMPARE(h.stack().count(), 1);
  // Saving and then reopening the setting clears the stack. Fader 9 holds 20 from the drag before
  // saving, and that is the value undo later returns to.
  QTemporaryDir dir;
  const QString path = dir.filePath("setting.syx");
  QVERIFY(h.f().settingFiles().saveSettingFile(path));
  QVERIFY(h.f().settingFiles().openSettingFile(path));
  QCOMPARE(h.stack().count(), 0);
  h.quiet();
  h.takeSysEx();
  h.drag(g.fader(9), {90});
  // Fader 9's partner is offset 40.
  QCOMPARE(h.takeSysEx(), (Messages{geq(9, 30), geq(40, 30)}));
  h.undo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{geq(9, 20), geq(40, 20)}));
}

void UndoRedoTest::newEditAfterUndoDropsTheRedo() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  h.drag(g.fader(7), {60});
  h.undo()->trigger();
  QVERIFY(h.redo()->isEnabled());
  h.drag(g.fader(9), {60});
  // A new edit after an undo discards the undone step, so only one step remains and there is
  // nothing to redo.
  QCOMPARE(h.stack().count(), 1);
  QVERIFY(!h.redo()->isEnabled());
  // A step limit is set, and it is at least 1000.
  QVERIFY(h.stack().undoLimit() >= 1000);
}

void UndoRedoTest::undoSendsRightAfterIncomingSysEx() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  h.drag(g.fader(7), {60});
  h.takeSysEx();
  // A panel edit from the device a moment before Ctrl+Z.
  h.receive(0, change(5, 9, 1));
  // Handling of the incoming message is still in progress when the key is pressed.
  QVERIFY(h.f().Sysexin().isRunning());
  // Ctrl+Z on the tab widget reaches Undo through its shortcut. Its messages go out at once, not
  // after the incoming handling ends, and nothing is left unsent.
  QTest::keyClick(h.f().pageTabs, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(h.takeSysEx(), (Messages{geq(7, 30), geq(38, 30)}));
  QCOMPARE(int(g.GeqValues[7]), 30);
  QCOMPARE(h.stack().index(), 0);
  QCOMPARE(h.f().settingFiles().unsent(), 0);
  QVERIFY(h.f().Sysexin().isRunning());
  h.redo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{geq(7, 20), geq(38, 20)}));
}

void UndoRedoTest::undoMovesTheFadersWhileTheGeqIgnoresTheDevice() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  // Even with the GEQ ignoring values from the device, undo and redo must still move the page's
  // faders, markers and labels.
  g.sysExReceive->setChecked(false);
  h.drag(g.fader(7), {60});
  h.takeSysEx();
  h.press(g.leftGainBar, {90, 7});
  h.move(g.leftGainBar, {120, 7});
  h.release(g.leftGainBar, {120, 7});
  h.settle();
  h.takeSysEx();
  // The fader drag and the gain drag are two steps, and they are undone newest first.
  QCOMPARE(h.stack().count(), 2);

  h.undo()->trigger();
  QCOMPARE(h.takeSysEx(), Messages{geq(65, 30)});
  QCOMPARE(g.leftGainMarker->x(), 336);
  QCOMPARE(g.leftGainText->text(), QString("0.0 dB"));
  h.undo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{geq(7, 30), geq(38, 30)}));
  QCOMPARE(int(g.GeqValues[7]), 30);
  QCOMPARE(int(g.GeqValues[38]), 30);
  QCOMPARE(g.marker(7)->y(), 3 * 30 + 15);
  QCOMPARE(g.valueLabel(38)->text(), QString("0.0"));
  h.redo()->trigger();
  QCOMPARE(int(g.GeqValues[7]), 20);
  // Redoing the fader step puts 20 on both bands, so the right marker is at 3·20 + 240 = 300.
  QCOMPARE(g.marker(38)->y(), 3 * 20 + 240);
}

void UndoRedoTest::undoOfADynamicBandGainMovesThatBand() {
  OnPage h(app::kPageDeq);
  pages::DeqPage& d = h.f().deqPage();
  state::BandTables& bands = h.f().bandTables();
  // The device has band 4 (index 3) selected.
  Bytes dump = device::VirtualDeq2496(0x00).fullDump();
  dump[188] = 3;
  h.receive(0, dump);
  h.quiet();
  h.settle();
  h.takeSysEx();
  // The slider shows 60 minus the value that is sent. With before = 30, edited = 42 and 18 is
  // sent.
  const int before = d.Deq_gain->value();
  const QString rowBefore = d.cell(1, 4);

  // A slider at 30 or below moves up and one above 30 moves down, so the edit stays in range.
  const int edited = before > 30 ? before - 12 : before + 12;  // 6 dB away
  d.Deq_gain->setValue(edited);
  h.settle();
  QCOMPARE(h.takeSysEx(), Messages{change(2, 6, 60 - edited)});
  QCOMPARE(h.stack().count(), 1);
  QVERIFY(d.cell(1, 4) != rowBefore);

  h.undo()->trigger();
  QCOMPARE(h.takeSysEx(), Messages{change(2, 6, 60 - before)});
  QCOMPARE(int(bands.DeqBands[3].mgain), 60 - before);
  QCOMPARE(d.Deq_gain->value(), before);
  QCOMPARE(d.cell(1, 4), rowBefore);
  QCOMPARE(d.bandGainText->text(), rowBefore);

  // Redone while another band is selected: band 4's record and row move,
  // the slider stays with the selected band.
  bands.SelectedDeqBand = 1;
  // The slider position read next belongs to band 1.
  d.updateDEQrow(1, true);
  const int selectedPosition = d.Deq_gain->value();
  h.redo()->trigger();
  QCOMPARE(h.takeSysEx(), Messages{change(2, 6, 60 - edited)});
  QCOMPARE(int(bands.DeqBands[3].mgain), 60 - edited);
  QVERIFY(d.cell(1, 4) != rowBefore);
  QCOMPARE(d.Deq_gain->value(), selectedPosition);
  // Band 1's record still matches the slider, so redo neither moved the slider nor wrote band 3's
  // gain into band 1.
  QCOMPARE(int(bands.DeqBands[1].mgain), 60 - selectedPosition);
}

void UndoRedoTest::undoDoesNothingWhenTheDeviceCannotBeReachedAndSaysSo() {
  OnPage h(app::kPageGeq);
  pages::GeqPage& g = h.f().geqPage();
  QStatusBar* bar = h.f().statusBar();
  h.drag(g.fader(7), {60});
  h.takeSysEx();
  // Unticking output 0 leaves the device unreachable. takeSent() then empties the sent list before
  // the undo.
  h.tickOutput(0, false);
  h.takeSent();
  // A snapshot, to show that a refused undo leaves the stored setting as it was.
  const Bytes setting = h.f().settingFiles().currentSetting();

  // The undo is refused: nothing is sent, the value and marker stay (3·20 + 15 = 75), the step
  // remains at index 1, and the status bar says why.
  h.undo()->trigger();
  QVERIFY(h.takeSent().empty());
  QCOMPARE(int(g.GeqValues[7]), 20);
  QCOMPARE(g.marker(7)->y(), 3 * 20 + 15);
  QCOMPARE(h.stack().index(), 1);
  QCOMPARE(h.f().settingFiles().currentSetting(), setting);
  QVERIFY2(bar->currentMessage().startsWith("Undo not done: the device cannot be reached"),
           qPrintable(bar->currentMessage()));

  // With output 0 ticked again the same step undoes, and the status bar names the two parameters
  // it sent.
  h.tickOutput(0);
  h.quiet();
  h.takeSent();
  h.undo()->trigger();
  QCOMPARE(h.takeSysEx(), (Messages{geq(7, 30), geq(38, 30)}));
  QCOMPARE(int(g.GeqValues[7]), 30);
  QCOMPARE(h.stack().index(), 0);
  QCOMPARE(bar->currentMessage(), QString("Undone: Edit of 2 parameter(s)."));
}

}  // namespace undo_redo_test

// Registers this class under undo_redo_test, in place of QTEST_MAIN; it is run as "widget_tests
// undo_redo_test".
QUORVANE_WIDGET_TEST(undo_redo_test, undo_redo_test::UndoRedoTest)
#include "undo_redo_test.moc"
