// The parametric EQ page: the first-show state, the pointer mapping over the
// field, drags and releases with real mouse events, the band grid, the type
// and bandwidth selectors, the update-all stepping, the feedback destroyer's
// sliders and the device's own band changes. Bytes are checked as they
// reach the in-memory MIDI service.

#define QTEST_QPA_MOUSE_HANDLING
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "harness.h"
#include "pages/links_page.h"
#include "pages/peq_page.h"
#include "pages/peq_scale.h"
#include "widget_test.h"

namespace peq_page_test {

using namespace testing_support;
using pages::PeqPage;
using state::ChannelMode;

namespace {

Bytes pairChange(int module, int offset, int high, int low) {
  return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, std::uint8_t(module), 0x00, std::uint8_t(offset), 0x02,
          std::uint8_t(high), std::uint8_t(low), 0xF7};
}
using Messages = std::vector<Bytes>;

// The main window on the PEQ page, output 0 and input 0 ticked, the start-up
// guards run out.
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
  QWidget* scale() { return peq().scale; }

  void clickRow(int row) {
    QTableWidget* grid = peq().bandGrid;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 2)).center());
  }
  void chooseMode(int item) { QTest::mouseClick(peq().Peqmode->button(item), Qt::LeftButton, {}, QPoint(6, 6)); }
  void chooseBandwidth(int item) {
    QTest::mouseClick(peq().peqbandwidth()->button(item), Qt::LeftButton, {}, QPoint(6, 6));
  }
  void move(int x, int y) { QTest::mouseEvent(QTest::MouseMove, scale(), Qt::NoButton, {}, QPoint(x, y)); }
  void press(int x, int y, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(scale(), b, {}, QPoint(x, y)); }
  void release(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(scale(), b, {}, QPoint(x, y));
  }
  QStringList row(int r) {
    QStringList cells;
    for (int c = 1; c < PeqPage::kGridColumns; ++c) cells << peq().cell(c, r);
    return cells;
  }
};

}  // namespace

class PeqPageTest : public QObject {
  Q_OBJECT
 private slots:
  void firstShowLeavesTheOffLayout();
  void pointerMapsToIndexGainAndMarkers_data();
  void pointerMapsToIndexGainAndMarkers();
  void releaseSendsFourChangesPerEditedSide();
  void dragEditsWithoutSendingAndOnlyWithTheLeftButton();
  void dragReleasedBelowTheRowsSendsWhatItShows();
  void withoutASelectedBandNothingIsEdited();
  void choosingATypeSendsBandwidthThenType();
  void filterShapeMakesTheMarkersCoincide();
  void updaterowShowsTheShownSide();
  void updateAllStepsAndStaysOnTheLastBand();
  void crossesFollowTheMode();
  void feedbackDestroyerReadouts_data();
  void feedbackDestroyerReadouts();
  void deviceChangesReachTheBandAndItsRow();
  void shownSideSwitchKeepsTheSelectedBandAndShowsTheSide();
  void refreshingARowKeepsTheSelectedBand();
  void releaseReachesTheDeviceAndComesBackInItsDump();
  void selectorsShowTheSelectedBand();
  void selectingAnEmptyRowKeepsTheOtherSidesBand();
  void theRowsCodesAndLabelsSayTheSameBandwidth();
};

void PeqPageTest::firstShowLeavesTheOffLayout() {
  OnPeq h;
  PeqPage& p = h.peq();
  QCOMPARE(p.Peqmode->ItemIndex(), 0);
  QVERIFY(p.peqbandwidth()->isHidden());
  QCOMPARE(p.peqbandwidth()->count(), 0);
  QVERIFY(p.fbdPanel->isHidden());
  const QStringList fbdLabels{"0dB", "-10dB", "-20dB", "-30dB", "-40dB", "-50dB", "-60dB"};
  for (int k = 0; k < 7; ++k) QCOMPARE(p.sc[std::size_t(k)]->text(), fbdLabels[k]);
  const QStringList headers{"Peq nr", "Peq Type", "Frequency", "Bandwidth", "Gain", "T", "F(H)", "F(L)", "B", "G"};
  for (int c = 0; c < 10; ++c) QCOMPARE(p.cell(c, 0), headers[c]);
  for (int r = 1; r <= 10; ++r) QCOMPARE(p.cell(0, r), QString("L+R %1").arg(r));
  QCOMPARE(p.bandGrid->columnWidth(1), 110);
  QCOMPARE(p.bandGrid->columnWidth(4), 64);
  QCOMPARE(p.bandGrid->columnWidth(9), 30);
  QCOMPARE(p.fbdSensitivityText->text(), QString("-3dB"));
  QCOMPARE(p.fbdThresholdText->text(), QString("-0dB"));
  QCOMPARE(p.fbdMaxDepthText->text(), QString("-18dB"));
  QCOMPARE(h.bands().SelectedPeqBand, 0);
  QCOMPARE(h.bands().PeqLeft, state::PeqSide{});
  QCOMPARE(h.bands().PeqRight, state::PeqSide{});
  // The feedback destroyer's sliders start where the form put them.
  QCOMPARE(p.fbdsensitivity->value(), 30);
  QCOMPARE(p.fbdThreshold->value(), 30);
  QCOMPARE(p.fbdmaxdepth->value(), 63);
  QVERIFY(h.takeSysEx().empty());
}

void PeqPageTest::pointerMapsToIndexGainAndMarkers_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QStringList>("gains");  // at y = 10, 14, 130, 249
  QTest::newRow("Off") << 0 << QStringList{"0.0 dB", "0.0 dB", "0.0 dB", "0.0 dB"};
  QTest::newRow("Parameter (PEQ)") << 1 << QStringList{"15.0 dB", "14.5 dB", "0.0 dB", "-15.0 dB"};
  QTest::newRow("Auto (FBD)") << 2 << QStringList{"0.0 dB", "-1.0 dB", "-30.0 dB", "-60.0 dB"};
  QTest::newRow("Single (FBD)") << 3 << QStringList{"0.0 dB", "-1.0 dB", "-30.0 dB", "-60.0 dB"};
  QTest::newRow("Single LOCK (FBD)") << 4 << QStringList{"0.0 dB", "-1.0 dB", "-30.0 dB", "-60.0 dB"};
}

void PeqPageTest::pointerMapsToIndexGainAndMarkers() {
  QFETCH(int, mode);
  QFETCH(QStringList, gains);
  OnPeq h;
  PeqPage& p = h.peq();
  if (mode != 0) h.chooseMode(mode);
  QCOMPARE(p.Peqmode->ItemIndex(), mode);
  // The marker pair keeps the span the bandwidth choice gave it.
  const int half = (p.spanHighEdge->x() - p.spanLowEdge->x()) / 2;

  struct Column {
    int x, f;
    const char* readout;
  };
  for (const Column c : {Column{0, 0, "20.0 Hz"}, Column{5, 0, "20.0 Hz"}, Column{144, 139, "99.1 Hz"},
                         Column{145, 140, "100 Hz"}, Column{609, 600, "20000 Hz"}}) {
    h.move(c.x, 130);
    QCOMPARE(p.pointerFrequencyText->text(), QString(c.readout));
    QCOMPARE(p.pointerFrequencyText->x(), 35 + c.f - 25);
    QCOMPARE(p.pointerGainText->x(), p.pointerFrequencyText->x());
    QCOMPARE(p.spanLowEdge->x(), 35 + c.f - half + 5);
    QCOMPARE(p.spanHighEdge->x(), 35 + c.f + half + 5);
    QCOMPARE(p.spanBar->x(), p.spanLowEdge->x());
    QCOMPARE(p.spanBar->width(), 2 * half + 1);
  }
  const int rows[] = {10, 14, 130, 249};
  for (int i = 0; i < 4; ++i) {
    h.move(300, rows[i]);
    QCOMPARE(p.pointerGainText->text(), gains[i]);
    QCOMPARE(p.spanBar->y(), 8 + rows[i]);
  }
  // Above and below the rows only the frequency side follows the pointer.
  for (int y : {9, 250}) {
    h.move(144, y);
    QCOMPARE(p.pointerFrequencyText->text(), QString("99.1 Hz"));
    QCOMPARE(p.spanLowEdge->x(), 35 + 139 - half + 5);
    QCOMPARE(p.pointerGainText->text(), gains[3]);
    QCOMPARE(p.spanBar->y(), 8 + 249);
    h.move(300, 249);
  }
  // Nothing is edited or sent by moving without a button.
  QCOMPARE(h.bands().PeqLeft, state::PeqSide{});
  QVERIFY(h.takeSysEx().empty());
}

void PeqPageTest::releaseSendsFourChangesPerEditedSide() {
  OnPeq h;
  PeqPage& p = h.peq();
  h.clickRow(3);
  QCOMPARE(h.bands().SelectedPeqBand, 3);
  QCOMPARE(p.selectedBandText->text(), QString("3"));
  h.chooseMode(1);
  h.takeSysEx();

  // Index 341 (x = 346), 0 dB (y = 130), bandwidth "1" (index 15).
  h.press(340, 130);
  h.move(346, 130);
  h.release(346, 130);
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 85, 1), pairChange(1, 28, 2, 85), change(1, 65, 30), change(1, 5, 15),
                                    change(1, 95, 1), pairChange(1, 48, 2, 85), change(1, 75, 30), change(1, 15, 15)}));
  for (const state::PeqBand* band : {h.bands().PeqLeft.band(3), h.bands().PeqRight.band(3)}) {
    QCOMPARE(band->frequencyIndex(), 341);
    QCOMPARE(int(band->GainIndex), 30);
    QCOMPARE(int(band->BwIndex), 15);
    QCOMPARE(int(band->BandType), 1);
    QCOMPARE(band->FreqHz, 1013.0f);
  }
  QCOMPARE(h.row(3), (QStringList{"Parameter (PEQ)", "1013 Hz", "1", "0.0 dB", "1", "02", "55", "30", "15"}));

  // In Dual Mono only the shown side is edited: four messages.
  h.channel().setMode(ChannelMode::DualMono);
  h.channel().setShownSide(ChannelMode::Right);
  h.clickRow(3);
  h.takeSysEx();
  h.press(100, 20, Qt::RightButton);
  h.release(100, 20, Qt::RightButton);  // any button's release sends; y 20 is code 3
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 95, 1), pairChange(1, 48, 0, 95), change(1, 75, 3), change(1, 15, 15)}));
  QCOMPARE(h.bands().PeqLeft.band(3)->frequencyIndex(), 341);
  QCOMPARE(h.bands().PeqRight.band(3)->frequencyIndex(), 95);
}

void PeqPageTest::dragEditsWithoutSendingAndOnlyWithTheLeftButton() {
  OnPeq h;
  PeqPage& p = h.peq();
  h.clickRow(2);
  h.chooseMode(2);  // Auto (FBD): bandwidth "1/60", index 0
  h.takeSysEx();
  const state::PeqBand before = *h.bands().PeqLeft.band(2);

  h.move(200, 100);  // no button
  h.press(200, 100, Qt::RightButton);
  h.move(210, 110);  // right button held
  QCOMPARE(*h.bands().PeqLeft.band(2), before);
  QVERIFY(h.takeSysEx().empty());
  h.release(210, 110, Qt::RightButton);  // a release edits and sends
  QCOMPARE(h.takeSysEx().size(), std::size_t(8));

  h.press(100, 100);
  h.move(105, 50);  // index 100, q 12: code 10, -10 dB
  QVERIFY(h.takeSysEx().empty());
  const state::PeqBand& left = *h.bands().PeqLeft.band(2);
  QCOMPARE(left.frequencyIndex(), 100);
  QCOMPARE(int(left.GainIndex), 10);
  QCOMPARE(left.GainDb, -10.0f);
  QCOMPARE(int(left.BandType), 2);
  QCOMPARE(*h.bands().PeqRight.band(2), left);
  QCOMPARE(h.row(2), (QStringList{"Auto (FBD)", p.pointerFrequencyText->text(), "1/60", "-10.0 dB", "2", "00", "64", "10", "0"}));
  h.release(105, 50);
  QCOMPARE(h.takeSysEx().size(), std::size_t(8));
}

void PeqPageTest::dragReleasedBelowTheRowsSendsWhatItShows() {
  OnPeq h;
  h.clickRow(1);
  h.chooseMode(1);
  h.takeSysEx();
  h.press(100, 200);
  h.move(105, 248);  // code 60, -15 dB
  h.release(105, 255);
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 83, 1), pairChange(1, 24, 0, 100), change(1, 63, 60), change(1, 3, 15),
                                    change(1, 93, 1), pairChange(1, 44, 0, 100), change(1, 73, 60), change(1, 13, 15)}));
  QCOMPARE(h.peq().cell(4, 1), QString("-15.0 dB"));
  QCOMPARE(int(h.bands().PeqRight.band(1)->GainIndex), 60);

  // A release outside the rows that ends no edit sends nothing.
  h.press(100, 255);
  h.release(120, 255);
  h.press(100, 5, Qt::RightButton);
  h.release(100, 5, Qt::RightButton);
  QVERIFY(h.takeSysEx().empty());
}

void PeqPageTest::withoutASelectedBandNothingIsEdited() {
  OnPeq h;
  PeqPage& p = h.peq();
  h.chooseMode(1);
  QCOMPARE(p.peqbandwidth()->ItemIndex(), 10);
  h.chooseBandwidth(3);
  h.press(100, 100);
  h.move(120, 120);
  h.release(120, 120);
  h.form->linksPage().updateAllButton->click();  // steps to band 1, which is off
  QCOMPARE(h.bands().SelectedPeqBand, 1);
  QVERIFY(h.takeSysEx().empty());
  QCOMPARE(p.Peqmode->ItemIndex(), 0);
  QCOMPARE(h.bands().PeqLeft, state::PeqSide{});
  QCOMPARE(h.bands().PeqRight, state::PeqSide{});
  QCOMPARE(p.cell(1, 0), QString("Peq Type"));
  QCOMPARE(p.cell(2, 0), QString("Frequency"));
  QCOMPARE(p.cell(9, 0), QString("G"));
  QVERIFY(h.errors.isEmpty());
}

void PeqPageTest::choosingATypeSendsBandwidthThenType() {
  OnPeq h;
  PeqPage& p = h.peq();
  h.clickRow(4);
  h.takeSysEx();
  h.chooseMode(1);
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 6, 15), change(1, 16, 15), change(1, 86, 1), change(1, 96, 1)}));
  QCOMPARE(p.cell(3, 4), QString("1"));
  QCOMPARE(p.cell(9, 4), QString("15"));
  QCOMPARE(p.peqbandwidth()->count(), 26);
  QCOMPARE(p.peqbandwidth()->itemText(0), QString("1/10"));
  QCOMPARE(p.peqbandwidth()->itemText(25), QString("HC"));
  QCOMPARE(p.peqbandwidth()->height(), 474);
  QVERIFY(p.fbdPanel->isHidden());
  QCOMPARE(p.sc[2]->text(), QString("+5ddB"));

  // Dual Mono, right side shown, band 2: only the right band changes.
  h.channel().setMode(ChannelMode::DualMono);
  h.channel().setShownSide(ChannelMode::Right);
  h.takeSysEx();
  h.clickRow(2);  // an empty row: "Off" shown, nothing sent
  QVERIFY(h.takeSysEx().empty());
  QCOMPARE(p.Peqmode->ItemIndex(), 0);
  h.chooseMode(3);
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 14, 0), change(1, 94, 3)}));
  QCOMPARE(*h.bands().PeqLeft.band(2), state::PeqBand{});
  QCOMPARE(int(h.bands().PeqRight.band(2)->BandType), 3);
  QCOMPARE(p.peqbandwidth()->count(), 6);
  QCOMPARE(p.peqbandwidth()->itemText(5), QString("1/10"));
  QCOMPARE(p.peqbandwidth()->geometry().top(), 264);
  QCOMPARE(p.peqbandwidth()->height(), 110);
  QVERIFY(!p.fbdPanel->isHidden());
  QCOMPARE(p.cell(1, 2), QString("Single (FBD)"));

  // Back to "Off": the row empties, the selectors hide.
  h.chooseMode(0);
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 94, 0)}));
  QCOMPARE(h.row(2), (QStringList{"Off", "", "", "", "", "", "", "", ""}));
  QVERIFY(p.fbdPanel->isHidden());
  QVERIFY(p.peqbandwidth()->isHidden());
}

void PeqPageTest::filterShapeMakesTheMarkersCoincide() {
  OnPeq h;
  PeqPage& p = h.peq();
  h.clickRow(5);
  h.chooseMode(1);
  h.takeSysEx();
  h.chooseBandwidth(25);  // "HC"
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 7, 30), change(1, 17, 30)}));
  QCOMPARE(p.cell(3, 5), QString("HC"));
  QCOMPARE(p.spanHighEdge->x(), p.spanLowEdge->x());
  QCOMPARE(p.spanBar->width(), 1);
  h.move(300, 100);
  QCOMPARE(p.spanHighEdge->x(), p.spanLowEdge->x());
  QCOMPARE(p.spanLowEdge->x(), 35 + 295 + 5);
  QCOMPARE(p.spanBar->width(), 1);

  // "1/2" spans 30 steps, centred on the pointer at the next move.
  h.chooseBandwidth(8);
  QCOMPARE(p.spanHighEdge->x() - p.spanLowEdge->x(), 30);
  QCOMPARE(p.spanBar->width(), 31);
  h.move(300, 100);
  QCOMPARE(p.spanLowEdge->x(), 35 + 295 - 15 + 5);
  QCOMPARE(p.spanHighEdge->x(), 35 + 295 + 15 + 5);
}

void PeqPageTest::updaterowShowsTheShownSide() {
  OnPeq h;
  PeqPage& p = h.peq();
  state::PeqBand& band = *h.bands().PeqLeft.band(6);
  band.FreqHigh = 2;
  band.FreqLow = 85;
  band.GainIndex = 1;
  band.BwIndex = 15;
  band.BandType = 1;
  p.updaterow(6);
  QCOMPARE(h.row(6), (QStringList{"Parameter (PEQ)", "1013.0", "1", "14.5", "1", "02", "55", "1", "15"}));
  QCOMPARE(band.FreqHz, 1013.0f);
  QCOMPARE(band.GainDb, 14.5f);
  band.BandType = 3;
  band.FreqHigh = 4;
  band.FreqLow = 88;
  band.GainIndex = 60;
  band.BwIndex = 16;
  p.updaterow(6);
  QCOMPARE(h.row(6), (QStringList{"Single (FBD)", "20000.0", "2/3", "-60.0", "3", "04", "58", "60", "16"}));
  // Codes without a table entry show as they are.
  band.BandType = 7;
  band.FreqHigh = 5;
  band.FreqLow = 0;
  band.BwIndex = 31;
  p.updaterow(6);
  QCOMPARE(h.row(6), (QStringList{"7", "640", "31", "60", "7", "05", "00", "60", "31"}));
  band.BandType = 0;
  p.updaterow(6);
  QCOMPARE(h.row(6), (QStringList{"Off", "", "", "", "", "", "", "", ""}));

  // With "Right" shown the grid shows the right side.
  h.bands().PeqRight.band(6)->BandType = 2;
  h.channel().setMode(ChannelMode::DualMono);
  h.channel().setShownSide(ChannelMode::Right);
  h.takeSysEx();
  QCOMPARE(h.row(6), (QStringList{"Auto (FBD)", "20.0", "1/60", "0.0", "2", "00", "00", "0", "0"}));
  // Rows outside 1..10 are no band.
  p.updaterow(0);
  p.updaterow(11);
  QCOMPARE(p.cell(1, 0), QString("Peq Type"));
  QVERIFY(h.takeSysEx().empty());
}

void PeqPageTest::updateAllStepsAndStaysOnTheLastBand() {
  OnPeq h;
  PeqPage& p = h.peq();
  QPushButton* updateall = h.form->linksPage().updateAllButton;
  h.clickRow(9);
  h.chooseMode(1);
  h.bands().PeqLeft.band(9)->GainIndex = 4;  // changed behind the grid's back
  h.takeSysEx();
  updateall->click();
  QCOMPARE(p.cell(4, 9), QString("13.0"));
  QCOMPARE(h.bands().SelectedPeqBand, 10);
  QCOMPARE(p.bandGrid->currentRow(), 10);
  // Band 10 is off: the selectors say so, and nothing is sent.
  QVERIFY(h.takeSysEx().empty());
  QCOMPARE(p.Peqmode->ItemIndex(), 0);

  h.bands().PeqLeft.band(10)->BandType = 1;
  updateall->click();
  QCOMPARE(h.bands().SelectedPeqBand, 10);
  QCOMPARE(p.bandGrid->currentRow(), 10);
  QCOMPARE(p.cell(1, 10), QString("Parameter (PEQ)"));
  QCOMPARE(p.cell(2, 10), QString("20.0"));
  QVERIFY(h.errors.isEmpty());
  QVERIFY(h.takeSysEx().empty());
}

void PeqPageTest::crossesFollowTheMode() {
  OnPeq h;
  const QImage& canvas = h.peq().scale->canvas();
  const QColor red(255, 0, 0), black(0, 0, 0);
  auto crossColour = [&](int j, int k) { return canvas.pixelColor(20 * j + 5, 40 * k + 10); };
  QCOMPARE(crossColour(0, 3), red);  // "Off" keeps the 0 dB row of the parametric scale
  QCOMPARE(crossColour(30, 0), black);
  h.chooseMode(2);
  for (int k = 0; k < 7; ++k) QCOMPARE(crossColour(15, k), k == 0 ? red : black);
  QCOMPARE(canvas.pixelColor(20 * 15 + 4, 10), red);  // the arms of the plus sign
  QCOMPARE(canvas.pixelColor(20 * 15 + 5, 11), red);
  QCOMPARE(canvas.pixelColor(20 * 15 + 6, 9), canvas.pixelColor(300, 200));  // not a corner
  h.chooseMode(1);
  for (int k = 0; k < 7; ++k) QCOMPARE(crossColour(15, k), k == 3 ? red : black);
}

void PeqPageTest::feedbackDestroyerReadouts_data() {
  QTest::addColumn<QString>("slider");
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("readout");
  QTest::addColumn<int>("offset");
  QTest::newRow("sensitivity 35") << "fbdsensitivity" << 35 << "-3.5 dB" << 3;
  QTest::newRow("sensitivity 90") << "fbdsensitivity" << 90 << "-9 dB" << 3;
  QTest::newRow("treshhold 31") << "fbdtreshhold" << 31 << "-0.5 dB" << 4;
  QTest::newRow("treshhold 60") << "fbdtreshhold" << 60 << "-15 dB" << 4;
  QTest::newRow("treshhold 61") << "fbdtreshhold" << 61 << "-16 dB" << 4;
  QTest::newRow("treshhold 85") << "fbdtreshhold" << 85 << "-40 dB" << 4;
  QTest::newRow("max depth 64") << "fbdmaxdepth" << 64 << "-19 dB" << 2;
  QTest::newRow("max depth 105") << "fbdmaxdepth" << 105 << "-60 dB" << 2;
}

void PeqPageTest::feedbackDestroyerReadouts() {
  QFETCH(QString, slider);
  QFETCH(int, position);
  QFETCH(QString, readout);
  QFETCH(int, offset);
  OnPeq h;
  PeqPage& p = h.peq();
  state::BoundSlider* bar = h.form->findChild<state::BoundSlider*>(slider);
  QVERIFY(bar);
  QLabel* text = bar == p.fbdsensitivity ? p.fbdSensitivityText : bar == p.fbdThreshold ? p.fbdThresholdText : p.fbdMaxDepthText;
  bar->setValue(position);
  QCOMPARE(text->text(), readout);
  QCOMPARE(h.takeSysEx(), (Messages{change(6, offset, position)}));
  // Back to the start position: its readout as the handler writes it.
  const int start = bar->minimum();
  bar->setValue(start);
  const QString startText = bar == p.fbdsensitivity ? "-3 dB" : bar == p.fbdThreshold ? "0 dB" : "-18 dB";
  QCOMPARE(text->text(), startText);
  QCOMPARE(h.takeSysEx(), (Messages{change(6, offset, start)}));
}

void PeqPageTest::deviceChangesReachTheBandAndItsRow() {
  OnPeq h;
  PeqPage& p = h.peq();
  h.receive(0, change(1, 87, 1));           // left band 5: type 1
  h.receive(0, pairChange(1, 32, 2, 85));   // left band 5: index 341
  h.receive(0, change(1, 67, 1));           // gain code 1
  h.receive(0, change(1, 7, 16));           // bandwidth 16
  const state::PeqBand& band = *h.bands().PeqLeft.band(5);
  QCOMPARE(band.frequencyIndex(), 341);
  QCOMPARE(int(band.BandType), 1);
  QCOMPARE(h.row(5), (QStringList{"Parameter (PEQ)", "1013.0", "2/3", "14.5", "1", "02", "55", "1", "16"}));
  QCOMPARE(*h.bands().PeqRight.band(5), state::PeqBand{});
  // A frequency beyond the table is kept and shown as its code.
  h.receive(0, pairChange(1, 32, 127, 127));
  QCOMPARE(p.cell(2, 5), QString::number(127 * 128 + 127));
  QCOMPARE(p.cell(6, 5), QString("7F"));
  QVERIFY(h.takeSysEx().empty());
}

void PeqPageTest::shownSideSwitchKeepsTheSelectedBandAndShowsTheSide() {
  OnPeq h;
  PeqPage& p = h.peq();
  h.clickRow(3);
  h.takeSysEx();
  h.bands().PeqRight.band(4)->BandType = 1;
  h.bands().PeqRight.band(4)->GainIndex = 20;
  h.channel().setMode(ChannelMode::DualMono);
  h.channel().setShownSide(ChannelMode::Right);
  // The highlighted row's band stays the one edited, and the grid shows the
  // right side's values under its new labels; nothing goes out.
  QCOMPARE(h.bands().SelectedPeqBand, 3);
  QCOMPARE(p.bandGrid->currentRow(), 3);
  for (int r = 1; r <= 10; ++r) QCOMPARE(p.cell(0, r), QString("R %1").arg(r));
  QCOMPARE(p.cell(1, 4), QString("Parameter (PEQ)"));
  // Only the "show" side goes to the device.
  for (const Bytes& m : h.takeSysEx()) QCOMPARE(int(m.at(7)), 0);
  h.channel().setShownSide(ChannelMode::Left);
  QCOMPARE(p.cell(1, 4), QString("Off"));
  h.clickRow(3);
  QCOMPARE(h.bands().SelectedPeqBand, 3);
  h.channel().setMode(ChannelMode::Stereo);
  for (int r = 1; r <= 10; ++r) QCOMPARE(p.cell(0, r), QString("L+R %1").arg(r));
  QCOMPARE(p.cell(0, 0), QString("Peq nr"));
}

void PeqPageTest::refreshingARowKeepsTheSelectedBand() {
  OnPeq h;
  PeqPage& p = h.peq();
  h.clickRow(3);
  h.bands().SelectedPeqBand = 10;  // band 10 selected, row 3 still current
  h.takeSysEx();
  // As a dump does: every band written first, then the rows refreshed.
  for (state::PeqSide* side : {&h.bands().PeqLeft, &h.bands().PeqRight}) {
    for (int n = 1; n <= 10; ++n) {
      side->band(n)->BandType = 2;
      side->band(n)->GainIndex = std::uint8_t(n);
    }
  }
  h.f().Sysexin().start();
  for (int r = 1; r <= 10; ++r) p.updaterow(r);
  QCOMPARE(p.bandGrid->currentRow(), 10);
  QCOMPARE(p.selectedBandText->text(), QString("10"));
  for (int n = 1; n <= 10; ++n) {
    QCOMPARE(int(h.bands().PeqLeft.band(n)->BandType), 2);
    QCOMPARE(int(h.bands().PeqRight.band(n)->BandType), 2);
    QCOMPARE(p.cell(1, n), QString("Auto (FBD)"));
  }
  QVERIFY(h.takeSysEx().empty());
}

void PeqPageTest::releaseReachesTheDeviceAndComesBackInItsDump() {
  OnPeq h;
  h.tickInput(h.virtualInput());
  h.tickOutput(h.virtualOutput());
  Harness::deliver();
  h.f().waitclone().elapse();  // the first dump
  Harness::deliver();
  h.quiet();
  h.clickRow(4);
  h.chooseMode(1);
  h.press(340, 130);
  h.move(346, 130);
  h.release(346, 130);
  const device::VirtualDeq2496& device = h.virtualDevice->device();
  for (int side = 0; side < 2; ++side) {
    const int k = 10 * side;  // right-side parameters lie 10 (frequency: 20) further on
    QCOMPARE(device.parameter(1, std::uint8_t(86 + k)), Bytes{1});
    QCOMPARE(device.parameter(1, std::uint8_t(30 + 2 * k)), (Bytes{2, 85}));
    QCOMPARE(device.parameter(1, std::uint8_t(66 + k)), Bytes{30});
    QCOMPARE(device.parameter(1, std::uint8_t(6 + k)), Bytes{15});
  }

  // The editor forgets the band; the next dump brings it back.
  h.bands().PeqLeft = {};
  h.bands().PeqRight = {};
  h.f().clone->click();  // "Get Values From DEQ2496"
  Harness::deliver();
  for (const state::PeqSide* side : {&h.bands().PeqLeft, &h.bands().PeqRight}) {
    const state::PeqBand& band = *side->band(4);
    QCOMPARE(int(band.BandType), 1);
    QCOMPARE(band.frequencyIndex(), 341);
    QCOMPARE(int(band.GainIndex), 30);
    QCOMPARE(int(band.BwIndex), 15);
  }
  QCOMPARE(h.row(4), (QStringList{"Parameter (PEQ)", "1013.0", "1", "0.0", "1", "02", "55", "30", "15"}));
}

void PeqPageTest::selectorsShowTheSelectedBand() {
  OnPeq h;
  PeqPage& p = h.peq();
  // From the device, on both sides: band 3 a "Low 6dB" shelf (type 1,
  // bandwidth 25), band 5 "Single (FBD)" with bandwidth 2 ("3/60"), band 6
  // of a type the selector does not offer.
  for (int k : {0, 10}) {
    h.receive(0, change(1, 85 + k, 1));
    h.receive(0, pairChange(1, 28 + 2 * k, 0, 95));
    h.receive(0, change(1, 65 + k, 20));
    h.receive(0, change(1, 5 + k, 25));
    h.receive(0, change(1, 87 + k, 3));
    h.receive(0, pairChange(1, 32 + 2 * k, 1, 0));
    h.receive(0, change(1, 7 + k, 2));
    h.receive(0, change(1, 88 + k, 9));
    h.receive(0, pairChange(1, 34 + 2 * k, 1, 0));
  }
  h.quiet();
  h.takeSent();
  const state::BandTables before = h.bands();

  struct Case {
    int row;
    int mode;
    int bandwidthItem;
    const char* bandwidth;
  };
  for (const Case& c : {Case{3, 1, 20, "Low 6dB"}, Case{5, 3, 2, "3/60"}, Case{3, 1, 20, "Low 6dB"}, Case{6, -1, -1, ""}}) {
    h.clickRow(c.row);
    QCOMPARE(h.bands().SelectedPeqBand, c.row);
    QCOMPARE(p.Peqmode->ItemIndex(), c.mode);
    if (c.mode >= 1) {
      QCOMPARE(p.peqbandwidth()->ItemIndex(), c.bandwidthItem);
      QCOMPARE(p.peqbandwidth()->itemText(c.bandwidthItem), QString(c.bandwidth));
      QVERIFY(p.peqbandwidth()->isVisibleTo(h.f().page(app::kPagePeq)));
    }
    QCOMPARE(p.fbdPanel->isVisibleTo(p.fbdPanel->parentWidget()), c.mode >= 2);
    // Only selected: nothing sent, no band changed.
    QVERIFY(h.takeSent().empty());
    QCOMPARE(h.bands().PeqLeft, before.PeqLeft);
    QCOMPARE(h.bands().PeqRight, before.PeqRight);
  }
  // A band of an unknown type cannot be rewritten by a release.
  h.press(340, 130);
  h.release(346, 130);
  QVERIFY(h.takeSent().empty());

  // A release on the shelf keeps its type and bandwidth.
  h.clickRow(3);
  h.press(340, 130);
  h.move(346, 130);
  h.release(346, 130);
  QCOMPARE(h.takeSysEx(), (Messages{change(1, 85, 1), pairChange(1, 28, 2, 85), change(1, 65, 30), change(1, 5, 25),
                                    change(1, 95, 1), pairChange(1, 48, 2, 85), change(1, 75, 30), change(1, 15, 25)}));
  QCOMPARE(int(h.bands().PeqLeft.band(3)->BwIndex), 25);

  // The device changes the selected band: the selectors follow, sending nothing.
  h.receive(0, change(1, 85, 2));
  h.receive(0, change(1, 5, 4));
  QCOMPARE(p.Peqmode->ItemIndex(), 2);
  QCOMPARE(p.peqbandwidth()->ItemIndex(), 4);
  QVERIFY(h.takeSent().empty());
}

// In Stereo with the right side shown, the device's left band 10 is a bell
// and its right band 10 is off: the row shows it empty. Selecting the row
// shows "Off" and sends nothing, so the left band stays.
void PeqPageTest::selectingAnEmptyRowKeepsTheOtherSidesBand() {
  OnPeq h;
  PeqPage& p = h.peq();
  h.receive(0, change(1, 92, 1));
  h.quiet();
  h.channel().setShownSide(ChannelMode::Right);
  h.clickRow(4);
  h.chooseMode(1);  // a type shown in the selector beforehand
  h.takeSent();
  h.clickRow(10);
  QCOMPARE(h.row(10).first(), QString("Off"));
  QCOMPARE(p.Peqmode->ItemIndex(), 0);
  QVERIFY(h.takeSent().empty());
  QCOMPARE(int(h.bands().PeqLeft.band(10)->BandType), 1);
  QCOMPARE(int(h.bands().PeqRight.band(10)->BandType), 0);
}

// The bandwidth label and code of a row say what was stored and sent: after
// a bandwidth choice and after a release in the field.
void PeqPageTest::theRowsCodesAndLabelsSayTheSameBandwidth() {
  OnPeq h;
  PeqPage& p = h.peq();
  h.clickRow(4);
  h.chooseMode(1);
  h.chooseBandwidth(3);  // "1/7", code 8
  QCOMPARE(h.takeSysEx().back(), change(1, 16, 8));
  QCOMPARE(p.cell(3, 4), QString("1/7"));
  QCOMPARE(p.cell(9, 4), QString("8"));
  // Whatever the row's label showed before, a release writes the
  // bandwidth it stores and sends.
  p.bandGrid->item(4, 3)->setText(QString());
  h.press(300, 100);
  h.release(300, 100);
  QCOMPARE(h.takeSysEx().back(), change(1, 16, 8));
  QCOMPARE(p.cell(3, 4), QString("1/7"));
  QCOMPARE(p.cell(9, 4), QString("8"));
}

}  // namespace peq_page_test

QUORVANE_WIDGET_TEST(peq_page_test, peq_page_test::PeqPageTest)
#include "peq_page_test.moc"
