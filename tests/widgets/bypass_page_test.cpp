// The bypass page: module clicks in Stereo and Dual Mono with and without
// "Stereo Link", "Bypass All" per channel with its mirroring, the layout of
// each channel mode, the device's own bypass changes, and the pictures.

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "harness.h"
#include "pages/bypass_page.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "widget_test.h"

namespace bypass_page_test {

using namespace testing_support;
using pages::BypassPage;

namespace {

// Builds one bypass-page message as the tests expect to see it sent or received: module, side and
// offset go at indices 7 to 9, a fixed 0x01 at index 10 and the value at index 11.
// bypassAllPressAndRelease later overwrites index 11 to build its release messages. Each argument
// is cut to uint8_t with no range check.
Bytes change(int module, int side, int offset, int value) {
  return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, std::uint8_t(module), std::uint8_t(side), std::uint8_t(offset),
          0x01, std::uint8_t(value), 0xF7};
}

// Design keeps the channel mode the window starts with. Stereo and DualMono are reached by
// clicking the IO page's Mode group.
enum class Start { Design, Stereo, DualMono };

// The window on the bypass page, input 0 and output 0 ticked; in Stereo
// or Dual Mono as the user chose it, or in the start state.
struct OnBypass : Harness {
  // The order matters: ports are ticked before quiet() and the page switches. The takeSent() at
  // the end drops the identify requests and any mode traffic, so each test sees only what it
  // caused itself.
  explicit OnBypass(Start start = Start::Stereo, bool link = true) {
    tickInput(0);
    tickOutput(0);
    quiet();
    form->show();
    if (start != Start::Design) {
      form->pageTabs->setCurrentIndex(app::kPageIo);
      // Index 1 of Mode is Dual Mono and index 0 is Stereo. For Stereo the mode goes through Dual
      // Mono and back, so Stereo is a real user choice. That choice sets side byte 1, while the
      // Design start sends side byte 0 with the same pairing (see the "start state" row).
      click(form->ioPage().Mode, 1);
      if (start == Start::Stereo) click(form->ioPage().Mode, 0);
    }
    form->pageTabs->setCurrentIndex(app::kPageBypass);
    // byplink starts checked, as buildsTheModulesAndTheDesignLayout verifies, so a single click
    // unlinks it.
    if (!link) QTest::mouseClick(b().byplink, Qt::LeftButton);
    takeSent();
  }
  BypassPage& b() { return form->bypassPage(); }
  void click(state::ChoiceGroup* select, int index) {
    // Clicks 6 px in from the left, at the button's mid-height, on the button that belongs to the
    // given index.
    QTest::mouseClick(select->button(index), Qt::LeftButton, {}, QPoint(6, select->button(index)->height() / 2));
  }
  // (60, 40) lies inside every 126 x 80 module picture, near its centre.
  void clickModule(int k) { QTest::mouseClick(b().image(k), Qt::LeftButton, {}, QPoint(60, 40)); }
  void clickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
  // Modules 1..12 whose picture shows bypassed.
  QList<int> faded() {
    // The scan runs from 1 to 12, so the list comes out in ascending order and can be compared
    // directly with sorted expected lists.
    QList<int> out;
    for (int k = 1; k <= 12; ++k) {
      if (b().image(k)->isTransparent()) out << k;
    }
    return out;
  }
  QList<int> greyed() {
    // Uses the label's enabled state, unlike faded(). After plain module clicks the two lists
    // agree. Under Bypass All the labels keep each module's own state while the pictures fade.
    QList<int> out;
    for (int k = 1; k <= 12; ++k) {
      if (!b().label(k)->isEnabled()) out << k;
    }
    return out;
  }
};

}  // namespace

using Changes = std::vector<Bytes>;

class BypassPageTest : public QObject {
  Q_OBJECT
 private slots:
  void buildsTheModulesAndTheDesignLayout();
  void moduleClicks_data();
  void moduleClicks();
  void bypassAllPressAndRelease_data();
  void bypassAllPressAndRelease();
  void bypassAllKeepsOtherEditsGoing();
  void layoutFollowsTheChannelMode();
  void deviceChangesShowWithoutSending();
  void picturesAreDrawnPerModule();
};

void BypassPageTest::buildsTheModulesAndTheDesignLayout() {
  OnBypass h(Start::Design);
  auto& b = h.b();
  const char* names[] = {"Graphic Equalizer", "Parametic Equalizer", "Dynamic Equalizer", "Dynamics Processor",
                         "Stereo Imager", "Limiter"};
  for (int k = 1; k <= 12; ++k) {
    state::PictureBox* img = b.image(k);
    // The object names are shifted from the module number: module 1 is Image3 with Label79, and
    // module 12 is Image14 with Label90.
    QCOMPARE(img->objectName(), QString("Image%1").arg(k + 2));
    QCOMPARE(img->size(), QSize(126, 80));
    QCOMPARE(int(img->moduleNumber), k);
    // Every picture carries parameter module 7, the same module byte that every bypass message in
    // these tests uses.
    QCOMPARE(int(img->paramModule), 7);
    QCOMPARE(b.label(k)->objectName(), QString("Label%1").arg(k + 78));
    // The names repeat every six modules: k = 7 maps to names[0] again. Modules 1 to 6 are
    // therefore the left channel and 7 to 12 the right.
    QCOMPARE(b.label(k)->text(), QString(names[(k - 1) % 6]));
    QCOMPARE(b.label(k)->property("Tag").toInt(), k);
    QVERIFY(img->isVisible() && b.label(k)->isVisible());
    QVERIFY(!img->isTransparent());
  }
  // Three rows of two per channel, the left channel on the left half.
  QCOMPARE(b.image(1)->y(), b.image(2)->y());
  // Rows go downward in pairs (1/2, 3/4, 5/6). x = 397 splits the page, so module 2 must end left
  // of it and module 7 must start at or after it.
  QVERIFY(b.image(3)->y() > b.image(1)->y() && b.image(5)->y() > b.image(3)->y());
  QVERIFY(b.image(2)->geometry().right() < 397 && b.image(7)->x() >= 397);
  QCOMPARE(b.bypassAllLeft->text(), QString("Bypass All"));
  QCOMPARE(b.allbypassedr->text(), QString("All Bypassed"));
  QVERIFY(b.bypassAllRight->isVisible() && b.allbypassedr->isVisible());
  QVERIFY(b.byplink->Checked());
  QCOMPARE(b.byplinkLabel->text(), QString("Stereo Link"));
  // Offsets 17 and 18 are the per-channel Bypass All parameters. The press rows below expect
  // change(7, side, 17 or 18, 1).
  QCOMPARE(int(b.allbypassedl->paramOffset), 17);
  QCOMPARE(int(b.allbypassedr->paramOffset), 18);
  // "Stereo Link" toggles on a click and sends nothing.
  QTest::mouseClick(b.byplink, Qt::LeftButton);
  // The first click unchecks the box and the second checks it again; takeSent() then shows that
  // neither click sent anything.
  QVERIFY(!b.byplink->Checked());
  QTest::mouseClick(b.byplink, Qt::LeftButton);
  QVERIFY(b.byplink->Checked());
  QVERIFY(h.takeSent().empty());
}

void BypassPageTest::moduleClicks_data() {
  QTest::addColumn<Start>("start");
  QTest::addColumn<bool>("link");
  QTest::addColumn<QList<int>>("clicks");
  QTest::addColumn<Changes>("sent");
  QTest::addColumn<QList<int>>("bypassed");
  // Stereo pairs module k with k + 6 on side byte 1. The clicked module is sent first, then its
  // partner.
  QTest::newRow("stereo: both graphic EQs")
      << Start::Stereo << true << QList<int>{1} << Changes{change(7, 1, 1, 1), change(7, 1, 7, 1)} << QList<int>{1, 7};
  // The second click on the same module sends the same pair with value 0 and clears both pictures.
  QTest::newRow("stereo: and back")
      << Start::Stereo << true << QList<int>{1, 1}
      << Changes{change(7, 1, 1, 1), change(7, 1, 7, 1), change(7, 1, 1, 0), change(7, 1, 7, 0)} << QList<int>{};
  // In Stereo, "Stereo Link" makes no difference: module 4 still brings module 10 with it.
  QTest::newRow("stereo without link still links")
      << Start::Stereo << false << QList<int>{4} << Changes{change(7, 1, 4, 1), change(7, 1, 10, 1)}
      << QList<int>{4, 10};
  // Dual Mono without link sends only the clicked module, on side byte 0.
  QTest::newRow("dual mono unlinked: right limiter only")
      << Start::DualMono << false << QList<int>{12} << Changes{change(7, 0, 12, 1)} << QList<int>{12};
  // Linked Dual Mono mirrors the click to the other channel: right 8 goes first, then left 2. The
  // bypassed list is still sorted, because faded() returns ascending order.
  QTest::newRow("dual mono linked: right PEQ and left PEQ")
      << Start::DualMono << true << QList<int>{8} << Changes{change(7, 0, 8, 1), change(7, 0, 2, 1)}
      << QList<int>{2, 8};
  // The start state shows Stereo and pairs modules like Stereo, but sends side byte 0.
  QTest::newRow("start state: Stereo shown, side byte 0")
      << Start::Design << true << QList<int>{6} << Changes{change(7, 0, 6, 1), change(7, 0, 12, 1)}
      << QList<int>{6, 12};
}

void BypassPageTest::moduleClicks() {
  QFETCH(Start, start);
  QFETCH(bool, link);
  QFETCH(QList<int>, clicks);
  QFETCH(Changes, sent);
  QFETCH(QList<int>, bypassed);
  OnBypass h(start, link);
  for (int k : clicks) h.clickModule(k);
  QCOMPARE(h.takeSysEx(), sent);
  // After module clicks the faded pictures and the greyed labels must both match the bypassed
  // modules exactly.
  QCOMPARE(h.faded(), bypassed);
  QCOMPARE(h.greyed(), bypassed);
}

void BypassPageTest::bypassAllPressAndRelease_data() {
  QTest::addColumn<Start>("start");
  QTest::addColumn<bool>("link");
  QTest::addColumn<QString>("pressed");  // "left", "right" (the buttons) or "right box"
  QTest::addColumn<Changes>("pressSent");
  QTest::addColumn<QList<int>>("allFaded");  // the modules shown bypassed while pressed
  const QList<int> left{1, 2, 3, 4, 5, 6}, right{7, 8, 9, 10, 11, 12}, both = left + right;
  // In Stereo the left button bypasses both channels. It sends offset 17 and then 18, one message
  // each.
  QTest::newRow("stereo, left button: both sides, each once")
      << Start::Stereo << true << "left" << Changes{change(7, 1, 17, 1), change(7, 1, 18, 1)} << both;
  // Linked Dual Mono mirrors the right button onto the left, so the right channel's 18 goes out
  // before the left's 17.
  QTest::newRow("dual mono linked, right button: mirrored and sent")
      << Start::DualMono << true << "right" << Changes{change(7, 0, 18, 1), change(7, 0, 17, 1)} << both;
  QTest::newRow("dual mono unlinked, right button: its side only")
      << Start::DualMono << false << "right" << Changes{change(7, 0, 18, 1)} << right;
  // Clicking the "All Bypassed" box itself skips the mirroring even when linked; only that channel
  // changes.
  QTest::newRow("dual mono linked, the box itself: no mirror")
      << Start::DualMono << true << "right box" << Changes{change(7, 0, 18, 1)} << right;
}

void BypassPageTest::bypassAllPressAndRelease() {
  QFETCH(Start, start);
  QFETCH(bool, link);
  QFETCH(QString, pressed);
  QFETCH(Changes, pressSent);
  QFETCH(QList<int>, allFaded);
  OnBypass h(start, link);
  auto& b = h.b();
  // Modules bypassed of their own before: left DEQ, and in Dual Mono right dynamics.
  h.clickModule(3);
  // Module 3, and module 10 in Dual Mono, are bypassed before the press. Bypass All must then hide
  // those states and the release must bring them back.
  if (start == Start::DualMono) h.clickModule(10);
  const QList<int> own = h.greyed();
  h.takeSent();

  auto press = [&] {
    if (pressed == "left") QTest::mouseClick(b.bypassAllLeft, Qt::LeftButton);
    if (pressed == "right") QTest::mouseClick(b.bypassAllRight, Qt::LeftButton);
    if (pressed == "right box") h.clickBox(b.allbypassedr);
  };
  press();
  QCOMPARE(h.takeSysEx(), pressSent);
  // While pressed, a picture is faded if its channel is all bypassed or if it was bypassed on its
  // own. The union is sorted because faded() returns ascending order.
  QList<int> fadedWhilePressed = allFaded;
  for (int k : own) {
    if (!fadedWhilePressed.contains(k)) fadedWhilePressed << k;
  }
  std::sort(fadedWhilePressed.begin(), fadedWhilePressed.end());
  QCOMPARE(h.faded(), fadedWhilePressed);
  // Only the pictures of all-bypassed channels are disabled. The other channel's pictures stay
  // clickable.
  for (int k = 1; k <= 12; ++k) QCOMPARE(b.image(k)->isEnabled(), !allFaded.contains(k));
  // Module 1 stands for the left channel and module 7 for the right, so each box must be checked
  // exactly when its channel is all bypassed.
  QCOMPARE(b.allbypassedl->isChecked(), allFaded.contains(1));
  QCOMPARE(b.allbypassedr->isChecked(), allFaded.contains(7));
  // A click on a picture of a bypassed channel does nothing.
  h.clickModule(allFaded.first());
  // The click on a disabled picture sent nothing, and the labels still show only the modules' own
  // bypass states.
  QVERIFY(h.takeSent().empty());
  QCOMPARE(h.greyed(), own);

  // Release: each module shows its own state again.
  press();
  // The second press releases. Each release message copies its press message in the same order
  // with the value at index 11 set to 0. For example, change(7, 1, 17, 1) becomes change(7, 1, 17,
  // 0).
  Changes released;
  for (const Bytes& m : pressSent) {
    Bytes r = m;
    r[11] = 0;
    released.push_back(r);
  }
  QCOMPARE(h.takeSysEx(), released);
  QCOMPARE(h.faded(), own);
  QCOMPARE(h.greyed(), own);
  // After the release every picture is enabled again, including those of the channel that was all
  // bypassed.
  for (int k = 1; k <= 12; ++k) QVERIFY(b.image(k)->isEnabled());
}

void BypassPageTest::bypassAllKeepsOtherEditsGoing() {
  // Dual Mono means side byte 0 for edits. The IO Dither edit right after a Bypass All press must
  // go out at once as change(5, 0, 8, 2).
  OnBypass h(Start::DualMono);
  QTest::mouseClick(h.b().bypassAllLeft, Qt::LeftButton);
  h.takeSent();
  // Right after the press, the user's next edit goes out.
  h.form->pageTabs->setCurrentIndex(app::kPageIo);
  h.click(h.form->ioPage().Dither, 2);
  QCOMPARE(h.takeSysEx(), Changes{change(5, 0, 8, 2)});
}

void BypassPageTest::layoutFollowsTheChannelMode() {
  OnBypass h(Start::DualMono);
  auto& b = h.b();
  auto shown = [&] {
    QList<int> out;
    for (int k = 1; k <= 12; ++k) {
      // A label whose visibility differs from its picture adds -k, so any such mismatch makes the
      // list comparisons fail.
      if (b.label(k)->isVisible() != b.image(k)->isVisible()) out << -k;  // a name without its picture
      if (b.image(k)->isVisible()) out << k;
    }
    return out;
  };
  // Dual Mono hides modules 5 and 11, the Stereo Imager of each channel.
  QCOMPARE(shown(), (QList<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 12}));
  QVERIFY(b.bypassAllRight->isVisible() && b.allbypassedr->isVisible());
  h.form->pageTabs->setCurrentIndex(app::kPageIo);
  h.click(h.form->ioPage().Mode, 0);
  h.form->pageTabs->setCurrentIndex(app::kPageBypass);
  // In Stereo only the left six modules are shown, including the Stereo Imager, together with the
  // left Bypass All controls.
  QCOMPARE(shown(), (QList<int>{1, 2, 3, 4, 5, 6}));
  QVERIFY(!b.bypassAllRight->isVisible() && !b.allbypassedr->isVisible());
  QVERIFY(b.bypassAllLeft->isVisible() && b.allbypassedl->isVisible());
  // Neither the mode click nor the relayout of the bypass page sent anything.
  QVERIFY(h.takeSent().empty());
}

void BypassPageTest::deviceChangesShowWithoutSending() {
  // The page is unlinked here, so received changes must not be mirrored to the other channel.
  OnBypass h(Start::DualMono, false);
  auto& b = h.b();
  h.receive(0, change(7, 0, 9, 1));   // right DEQ bypassed
  // Value 3 has bit 0 set, so module 2 shows as bypassed.
  h.receive(0, change(7, 0, 2, 3));   // left PEQ: bit 0 counts
  h.receive(0, change(7, 0, 14, 1));  // no module there
  // Offset 14 matched no module and changed nothing. Only modules 2 and 9 show as bypassed, as
  // both greyed labels and faded pictures.
  QCOMPARE(h.greyed(), (QList<int>{2, 9}));
  QCOMPARE(h.faded(), (QList<int>{2, 9}));
  // With offset 18 set, every right-channel picture is disabled and transparent, module 10
  // included even though it was never bypassed on its own.
  h.receive(0, change(7, 0, 18, 1));  // the right channel all bypassed
  QVERIFY(b.allbypassedr->isChecked());
  QVERIFY(!b.allbypassedl->isChecked());
  QVERIFY(!b.image(10)->isEnabled() && b.image(10)->isTransparent());
  h.receive(0, change(7, 0, 9, 0));  // while all are bypassed the picture stays faded
  // The label follows module 9's own state at once, but its picture stays faded until the
  // channel's Bypass All clears.
  QVERIFY(b.label(9)->isEnabled());
  QVERIFY(b.image(9)->isTransparent());
  h.receive(0, change(7, 0, 18, 0));
  // When 18 returns to 0, the right channel shows its own states again. Module 9 was cleared
  // meanwhile, so only module 2 stays faded.
  QCOMPARE(h.faded(), QList<int>{2});
  // Received changes only update the display; none of them is sent back out.
  QVERIFY(h.takeSysEx().empty());
}

void BypassPageTest::picturesAreDrawnPerModule() {
  OnBypass h(Start::Design);
  auto& b = h.b();
  QList<QImage> looks;
  for (int k = 1; k <= 6; ++k) {
    // The pictures are compared as QImage, so equality means same size and same pixels.
    const QImage look = b.image(k)->picture().toImage();
    QCOMPARE(look.size(), QSize(126, 80));
    // The centre pixel (63, 40) of each 126 x 80 picture must be fully opaque.
    QVERIFY(look.pixelColor(63, 40).alpha() == 255);
    // Each of the six module kinds must have its own picture.
    QVERIFY(!looks.contains(look));
    looks << look;
    QCOMPARE(b.image(k + 6)->picture().toImage(), look);  // both channels alike
  }
  // A grab captures the widget as it is drawn, so bypassing module 1 must change what is on screen
  // and not only the stored picture.
  const QImage active = b.image(1)->grab().toImage();
  h.clickModule(1);
  QVERIFY(b.image(1)->grab().toImage() != active);
}

}  // namespace bypass_page_test

QUORVANE_WIDGET_TEST(bypass_page_test, bypass_page_test::BypassPageTest)
#include "bypass_page_test.moc"
