// The controls that carry a device address, and the two generic handlers
// that send their parameter changes, with their special cases.

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include "harness.h"
#include "midi/hex.h"
#include "pages/generic_handlers.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/modules_page.h"
#include "pages/rta_page.h"
#include "pages/screendump_page.h"
#include "pages/delay_page.h"
#include "widget_test.h"

namespace bound_controls_test {

using namespace testing_support;

namespace {

// The parameter change F0 00 20 32 00 12 22 module side offset 01 value F7.

// A harness with input 0 and output 0 ticked and the start-up guards run out.
struct Connected : Harness {
  // Showing the form lets the click helpers below reach real, laid-out buttons.
  Connected() {
    tickInput(0);
    tickOutput(0);
    quiet();
    takeSent();
    form->show();
  }
  // Clicks item `index` of a radio group with the mouse.
  void click(state::ChoiceGroup* select, int index) {
    // The group's parent widget is a page tab, which is brought forward first so the button is
    // visible and receives the click; the point 6 px from the left at half height lands inside the
    // button whatever its label width.
    QWidget* page = select->parentWidget();
    form->pageTabs->setCurrentWidget(page);
    QTest::mouseClick(select->button(index), Qt::LeftButton, {}, QPoint(6, select->button(index)->height() / 2));
  }
  // The check box is clicked the same way, after its parent page is brought forward.
  void click(QCheckBox* box) {
    form->pageTabs->setCurrentWidget(box->parentWidget());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  }
};

}  // namespace

// Each private slot runs as a separate QtTest function; the _data slot feeds its rows to the slot
// of the same name without the suffix.
class BoundControlsTest : public QObject {
  Q_OBJECT
 private slots:
  void radioGroupClampsAndReportsOnlyChanges();
  void radioGroupReportsUserClicks();
  void controlsCarryTheirAddresses();
  void selectsSendTheirItemIndex_data();
  void selectsSendTheirItemIndex();
  void menuScreenSkipsCodeTen();
  void screenPageGoesToTheModuleOfTheMenuScreen();
  void clockSourceFollowsInputAndWordClock();
  void checkBoxesSendOneOrZeroOnlyWhenTheirStateChanges();
  void displayOnlyBoxesSendNothing();
  void checkImageShowsItsStateAndSendsNothing();
  void panelWithoutBitmapPaintsNothing();
  void panelTilesItsBitmapAndDrawsItsFrame();
};

// A group built without a page starts with no selection, -1. setItemIndex clamps the index and
// emits clicked only when the index actually changes, even from code: 1 emits, 1 again does not, 9
// becomes 2 and emits, 7 also becomes 2 and stays silent, −5 becomes −1 and emits, and 0 emits,
// four clicks in all.
void BoundControlsTest::radioGroupClampsAndReportsOnlyChanges() {
  state::ChoiceGroup select("Range", {"a", "b", "c"});
  QSignalSpy clicks(&select, &state::ChoiceGroup::clicked);
  QCOMPARE(select.ItemIndex(), -1);
  select.setItemIndex(1);
  QCOMPARE(clicks.size(), 1);
  select.setItemIndex(1);
  QCOMPARE(clicks.size(), 1);  // same value: no click
  select.setItemIndex(9);      // above the last item: the last
  QCOMPARE(select.ItemIndex(), 2);
  QCOMPARE(clicks.size(), 2);
  select.setItemIndex(7);
  QCOMPARE(clicks.size(), 2);
  select.setItemIndex(-5);     // below -1: no selection
  QCOMPARE(select.ItemIndex(), -1);
  QCOMPARE(clicks.size(), 3);
  // With −1, every radio button is cleared rather than left as it was.
  for (int i = 0; i < 3; ++i) QVERIFY(!select.button(i)->isChecked());
  select.setItemIndex(0);
  QVERIFY(select.button(0)->isChecked());
  QCOMPARE(clicks.size(), 4);
}

void BoundControlsTest::radioGroupReportsUserClicks() {
  // The third argument is the column count.
  state::ChoiceGroup select("Range", {"a", "b"}, 2);
  select.resize(200, 50);
  select.show();
  QVERIFY(QTest::qWaitForWindowExposed(&select));
  QSignalSpy clicks(&select, &state::ChoiceGroup::clicked);
  // A real click on the second button selects it and emits clicked once; a second click on the
  // selected button is no change.
  QTest::mouseClick(select.button(1), Qt::LeftButton, {}, QPoint(6, select.button(1)->height() / 2));
  QCOMPARE(select.ItemIndex(), 1);
  QCOMPARE(clicks.size(), 1);
  QTest::mouseClick(select.button(1), Qt::LeftButton, {}, QPoint(6, select.button(1)->height() / 2));
  QCOMPARE(clicks.size(), 1);  // clicking the selected item changes nothing
  // Two columns: the second item stands right of the first.
  QVERIFY(select.button(1)->x() > select.button(0)->x());
}

// A plain Harness is enough here, since only the fixed addresses and the design start states are
// read and nothing is sent.
void BoundControlsTest::controlsCarryTheirAddresses() {
  Harness h;
  struct Address {
    state::BoundParameter* control;
    int module;
    int offset;
  };
  auto& io = h.f().ioPage();
  auto& rta = h.f().rtaPage();
  auto& sd = h.f().screenDumpPage();
  auto& mod = h.f().modulesPage();
  const Address addresses[] = {
      {io.digout, 5, 2},          {rta.rtainput, 5, 3},     {io.clksource, 5, 4},       {io.digitype, 5, 6},
      {io.Dither, 5, 8},          {h.f().delayPage().Delaypath, 5, 9},                  {rta.rtapage, 9, 0},
      {rta.rtachannels, 9, 1},    {rta.RTArange, 9, 4},     {rta.Micinput, 9, 7},       {rta.rtaRate, 9, 9},
      {rta.Peakrate, 9, 10},      {rta.meterpage, 12, 0},   {rta.meterinput, 12, 1},    {rta.Meterweight, 12, 2},
      {sd.Menuscreensel, 127, 0}, {sd.pageselector, 126, 0}, {mod.MEMMODULE, 11, 3},    {mod.sourcechannel, 11, 1},
      {mod.GEQRecallMode, 11, 6}, {rta.phantom, 9, 13},     {rta.autolevel, 9, 8},      {rta.sendmetervalues, 12, 127},
      {io.Noiseshaper, 5, 7},     {rta.Noisecorrect, 9, 6}, {mod.CompareModule, 11, 4}, {mod.CompareAll, 11, 5},
      {io.input, 5, 1},           {io.wordclock, 0, 0},     {h.f().sideShown, 0, 0}};
  // Every listed control is expected to carry pairFlag 0; wordclock and sideShown are bound at
  // module 0, offset 0.
  for (const Address& a : addresses) {
    QCOMPARE(int(a.control->paramModule), a.module);
    QCOMPARE(int(a.control->paramOffset), a.offset);
    QCOMPARE(int(a.control->pairFlag), 0);
  }
  // Start states from the page design.
  QCOMPARE(sd.Menuscreensel->ItemIndex(), 1);
  QCOMPARE(sd.pageselector->ItemIndex(), 1);
  QCOMPARE(io.clksource->ItemIndex(), 0);
  QCOMPARE(io.digout->ItemIndex(), 0);
  QCOMPARE(h.f().delayPage().Delaypath->ItemIndex(), 0);
  // Both RTA selectors begin with no item chosen.
  QCOMPARE(rta.rtapage->ItemIndex(), -1);
  QCOMPARE(rta.RTArange->ItemIndex(), -1);
  QVERIFY(rta.sendmetervalues->isHidden());
  // Titles and texts keep their trailing spaces, and item 10 of the menu screen is MEM.
  QCOMPARE(io.clksource->title(), QString("Clock Source "));
  QCOMPARE(io.wordclock->text(), QString("Check for Wordclock "));
  QCOMPARE(rta.phantom->text(), QString("Phantom +15V"));
  QCOMPARE(sd.Menuscreensel->itemText(10), QString("MEM"));
}

void BoundControlsTest::selectsSendTheirItemIndex_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("item");
  QTest::addColumn<Bytes>("expected");
  // Most selects send their item index as the value; the two page selectors, rtapage and
  // meterpage, send the item plus one, so item 0 sends 1 and item 2 sends 3.
  QTest::newRow("digout") << "digout" << 3 << change(5, 2, 3);
  QTest::newRow("rtainput") << "rtainput" << 3 << change(5, 3, 3);
  QTest::newRow("digitype") << "digitype" << 1 << change(5, 6, 1);
  QTest::newRow("Dither") << "Dither" << 2 << change(5, 8, 2);
  QTest::newRow("Delaypath") << "Delaypath" << 1 << change(5, 9, 1);
  QTest::newRow("rtapage 1") << "rtapage" << 0 << change(9, 0, 1);
  QTest::newRow("rtachannels Left") << "rtachannels" << 0 << change(9, 1, 0);
  QTest::newRow("RTArange") << "RTArange" << 3 << change(9, 4, 3);
  QTest::newRow("Micinput") << "Micinput" << 1 << change(9, 7, 1);
  QTest::newRow("rtaRate") << "rtaRate" << 3 << change(9, 9, 3);
  QTest::newRow("Peakrate") << "Peakrate" << 4 << change(9, 10, 4);
  QTest::newRow("meterpage 3") << "meterpage" << 2 << change(12, 0, 3);
  QTest::newRow("meterinput") << "meterinput" << 2 << change(12, 1, 2);
  QTest::newRow("Meterweight") << "Meterweight" << 1 << change(12, 2, 1);
  QTest::newRow("MEMMODULE") << "MEMMODULE" << 5 << change(11, 3, 5);
  QTest::newRow("sourcechannel") << "sourcechannel" << 2 << change(11, 1, 2);
  QTest::newRow("GEQRecallMode") << "GEQRecallMode" << 1 << change(11, 6, 1);
}

void BoundControlsTest::selectsSendTheirItemIndex() {
  QFETCH(QString, control);
  QFETCH(int, item);
  QFETCH(Bytes, expected);
  Connected h;
  // The row's string must be the control's object name, since findChild searches by it.
  auto* select = h.f().findChild<state::ChoiceGroup*>(control);
  QVERIFY(select);
  // A click needs the page's tab to be visible; a control on a hidden tab is set from code
  // instead, which emits the same clicked signal the handler answers.
  if (h.f().pageTabs->isTabVisible(h.f().pageTabs->indexOf(select->parentWidget()))) {
    h.click(select, item);
  } else {
    select->setItemIndex(item);  // on the hidden page: from code
  }
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{expected});

  // An incoming SysEx holds the next change back.
  h.receive(0, {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x7E, 0xF7});
  // The item is moved away from the one just chosen, so setItemIndex is a real change that would
  // otherwise send; the receive guard started by the unknown function 0x7E must drop it.
  select->setItemIndex(item == 0 ? 1 : 0);
  QVERIFY(h.takeSent().empty());
}

// Items below 10 send their index and items from 10 up send the index plus one: MEM (item 10)
// sends 11 and METER (item 11) sends 12, so value 10 never goes out.
void BoundControlsTest::menuScreenSkipsCodeTen() {
  Connected h;
  auto* screen = h.f().screenDumpPage().Menuscreensel;
  h.click(screen, 10);  // MEM
  h.click(screen, 11);  // METER
  h.click(screen, 9);   // RTA
  h.click(screen, 0);   // GEQ
  QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{change(127, 0, 11), change(127, 0, 12), change(127, 0, 9),
                                              change(127, 0, 0)}));
}

void BoundControlsTest::screenPageGoesToTheModuleOfTheMenuScreen() {
  Connected h;
  auto& sd = h.f().screenDumpPage();
  // With MEM (item 10) chosen, page changes go to module 10, the item index, not the 11 the menu
  // screen itself sends; page items send the index plus one, so "3" (item 2) sends 3.
  h.click(sd.Menuscreensel, 10);  // MEM
  h.takeSent();
  h.click(sd.pageselector, 2);  // "3"
  h.click(sd.pageselector, 1);  // "2"
  QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{change(10, 0, 3), change(10, 0, 2)}));

  // With no menu screen chosen the module stays 126; the menu screen's own
  // click with nothing selected sends its previous value byte.
  sd.Menuscreensel->setItemIndex(-1);
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{change(127, 0, 2)});
  h.click(sd.pageselector, 3);
  // The page click after the menu screen is cleared goes to module 126, the page selector's own
  // bound address, and item 3 is sent as 4.
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{change(126, 0, 4)});
}

void BoundControlsTest::clockSourceFollowsInputAndWordClock() {
  Connected h;
  auto& io = h.f().ioPage();
  // Choosing WClck (item 4) ticks the word-clock box and choosing 48 (item 1) clears it; each
  // click sends the clock source to module 5, offset 4, and with the main input the selector stays
  // enabled.
  h.click(io.clksource, 4);  // WClck
  QVERIFY(io.wordclock->isChecked());
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{change(5, 4, 4)});
  h.click(io.clksource, 1);  // 48
  QVERIFY(!io.wordclock->isChecked());
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{change(5, 4, 1)});
  QVERIFY(io.clksource->isEnabled());

  // Dither is bound in module 5 as well, yet clicking it leaves both the box and the clock source
  // alone.
  h.click(io.Dither, 1);  // another control of the branch changes neither
  QVERIFY(!io.wordclock->isChecked());
  QCOMPARE(io.clksource->ItemIndex(), 1);
  h.takeSent();

  // Ticking the word-clock option picks WClck, which sends once.
  h.click(io.wordclock);
  // Picking WClck from the box moves the selector to item 4 and sends a single change, not one for
  // the box and another for the selector.
  QCOMPARE(io.clksource->ItemIndex(), 4);
  QVERIFY(io.wordclock->isChecked());
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{change(5, 4, 4)});
  // Unticking it does nothing more.
  h.click(io.wordclock);
  QCOMPARE(io.clksource->ItemIndex(), 4);
  QVERIFY(h.takeSent().empty());

  // With another input than "Main In", a clock-source click disables the
  // selector (the input's own handler, which disables it too, held back).
  {
    // The blocker silences io.input's signals until the closing brace, so item 1 is stored without
    // its handler running.
    const QSignalBlocker holdInput(io.input);
    io.input->setItemIndex(1);  // Pink Noise
  }
  h.click(io.clksource, 0);
  // The clock-source handler itself checks the input and disables the selector, while still
  // sending item 0.
  QVERIFY(!io.clksource->isEnabled());
  QCOMPARE(h.takeSysEx(), std::vector<Bytes>{change(5, 4, 0)});
}

void BoundControlsTest::checkBoxesSendOneOrZeroOnlyWhenTheirStateChanges() {
  Connected h;
  auto& rta = h.f().rtaPage();
  // The three clicks send 1, 1 and 0 as each box changes state; sendmetervalues is hidden, so it
  // is set from code, and it still sends at module 12, offset 127.
  h.click(rta.phantom);
  h.click(rta.autolevel);
  h.click(rta.phantom);
  rta.sendmetervalues->setChecked(true);
  QCOMPARE(h.takeSysEx(), (std::vector<Bytes>{change(9, 13, 1), change(9, 8, 1), change(9, 13, 0),
                                              change(12, 127, 1)}));
  // Set from code to the state it has: no click, nothing sent.
  rta.phantom->setChecked(false);
  QVERIFY(h.takeSent().empty());
  // Changed from code while the receive guard runs: the click runs, its send is dropped.
  h.receive(0, {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x7E, 0xF7});
  // The spy shows that the toggle still fires once under the receive guard, even though the queue
  // stays empty.
  QSignalSpy toggled(rta.phantom, &QCheckBox::toggled);
  rta.phantom->setChecked(true);
  QCOMPARE(toggled.size(), 1);
  QVERIFY(h.takeSent().empty());
}

void BoundControlsTest::displayOnlyBoxesSendNothing() {
  Connected h;
  // These four boxes carry addresses but only show state: two are clicked with the mouse, two are
  // set from code, and the queue stays empty.
  h.click(h.f().ioPage().Noiseshaper);
  h.click(h.f().rtaPage().Noisecorrect);
  h.f().modulesPage().CompareModule->setChecked(true);
  h.f().modulesPage().CompareAll->setChecked(true);
  QVERIFY(h.f().ioPage().Noiseshaper->isChecked());
  QVERIFY(h.takeSent().empty());
  // The generic handlers ignore senders of another kind.
  h.f().genericHandlers().choiceClick(h.f().ioPage().Noiseshaper);
  h.f().genericHandlers().checkBoxClick(h.f().ioPage().Dither);
  QVERIFY(h.takeSent().empty());
}

void BoundControlsTest::checkImageShowsItsStateAndSendsNothing() {
  Connected h;
  auto* image = h.f().geqPage().stereolink;
  QVERIFY(image->Checked());
  // A grab captures the painted picture, so the two states can be compared pixel by pixel.
  const QImage checkedLook = image->grab().toImage();
  h.f().setCheckPicture(image, false);
  QVERIFY(!image->Checked());
  const QImage uncheckedLook = image->grab().toImage();
  QVERIFY(checkedLook != uncheckedLook);
  QCOMPARE(checkedLook.pixelColor(7, 7), QColor(255, 144, 0));  // picture 1: lit
  QCOMPARE(uncheckedLook.pixelColor(7, 7), QColor(250, 250, 250));
  h.f().setCheckPicture(image, true);
  // Setting the image back to checked reproduces the first grab exactly, and nothing is sent at
  // any step.
  QCOMPARE(image->grab().toImage(), checkedLook);
  QVERIFY(h.takeSent().empty());
}

void BoundControlsTest::panelWithoutBitmapPaintsNothing() {
  QWidget parent;
  parent.resize(120, 80);
  // The parent fills itself green; sampling every fifth pixel shows that a panel with no bitmap
  // draws neither a fill nor a frame, even with BorderWidth and lijndikte set.
  parent.setAutoFillBackground(true);
  QPalette p = parent.palette();
  p.setColor(QPalette::Window, Qt::green);
  parent.setPalette(p);
  auto* panel = new state::TiledPanel(&parent);
  panel->setGeometry(10, 10, 100, 60);
  panel->BorderWidth = 2;
  panel->lijndikte = 3;
  const QImage shot = parent.grab().toImage();
  for (int y = 0; y < shot.height(); y += 5) {
    for (int x = 0; x < shot.width(); x += 5) QCOMPARE(shot.pixelColor(x, y), QColor(Qt::green));
  }
}

void BoundControlsTest::panelTilesItsBitmapAndDrawsItsFrame() {
  state::TiledPanel panel;
  panel.resize(50, 30);
  QPixmap tile(20, 20);
  tile.fill(Qt::blue);
  {
    QPainter painter(&tile);
    painter.fillRect(0, 0, 1, 1, Qt::yellow);  // marks each tile's corner
  }
  panel.setBitmap(tile);
  QImage shot = panel.grab().toImage();
  // The yellow pixel marks each 20 px tile's corner: on a 50 by 30 panel tiles start at x 0, 20,
  // 40 and y 0, 20, so (0,0), (20,0) and (40,20) are yellow, and (45,25), five pixels into the
  // last tile, is blue.
  QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::yellow));
  QCOMPARE(shot.pixelColor(20, 0), QColor(Qt::yellow));
  QCOMPARE(shot.pixelColor(40, 20), QColor(Qt::yellow));
  QCOMPARE(shot.pixelColor(45, 25), QColor(Qt::blue));
  // With BorderWidth 5, lijndikte 1 and Lijnkleur red, a red line appears at y 5, equal to
  // BorderWidth, while y 15 still shows the tile.
  panel.BorderWidth = 5;
  panel.lijndikte = 1;
  panel.Lijnkleur = Qt::red;
  shot = panel.grab().toImage();
  QCOMPARE(shot.pixelColor(25, 5), QColor(Qt::red));  // the frame's top edge
  QCOMPARE(shot.pixelColor(25, 15), QColor(Qt::blue));
}

}  // namespace bound_controls_test

QUORVANE_WIDGET_TEST(bound_controls_test, bound_controls_test::BoundControlsTest)
#include "bound_controls_test.moc"
