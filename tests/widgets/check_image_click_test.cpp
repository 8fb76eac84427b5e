// A check image's click is a press and a release inside it: a double-click
// toggles it once, a press dragged off before the release does nothing.
// Mouse events go through the window system layer, so Qt makes the
// double-click out of two quick clicks as it does for a user.

#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

#include "harness.h"
#include "pages/geq_page.h"
#include "widget_test.h"

namespace check_image_click_test {

using namespace testing_support;

namespace {

Sent trueResponse(int value) {
  return {0, false, {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 0x00, 0x00, 0x01, 0x01, std::uint8_t(value), 0xF7}};
}

// The main window on the GEQ page with input 0 and output 0 ticked and the
// start-up guards run out.
struct OnGeq : Harness {
  OnGeq() {
    tickInput(0);
    tickOutput(0);
    quiet();
    takeSent();
    form->show();
    form->pageTabs->setCurrentIndex(app::kPageGeq);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  pages::GeqPage& geq() { return form->geqPage(); }
};

}  // namespace

class CheckImageClickTest : public QObject {
  Q_OBJECT
 private slots:
  void aDoubleClickTogglesOnce_data();
  void aDoubleClickTogglesOnce();
  void aPressDraggedOffDoesNothing_data();
  void aPressDraggedOffDoesNothing();
};

namespace {
void imageRows() {
  QTest::addColumn<bool>("trueResponseImage");
  QTest::newRow("True Responce") << true;
  QTest::newRow("Stereo Link") << false;
}
state::CheckPicture* image(OnGeq& h, bool trueResponseImage) {
  return trueResponseImage ? h.geq().trueResponse : h.geq().stereolink;
}
// What one toggle of the image sends: True Responce its new value, Stereo
// Link nothing.
std::vector<Sent> oneToggle(bool trueResponseImage, bool nowChecked) {
  if (!trueResponseImage) return {};
  return {trueResponse(nowChecked ? 1 : 0)};
}
}  // namespace

void CheckImageClickTest::aDoubleClickTogglesOnce_data() { imageRows(); }

void CheckImageClickTest::aDoubleClickTogglesOnce() {
  QFETCH(bool, trueResponseImage);
  OnGeq h;
  state::CheckPicture* img = image(h, trueResponseImage);
  QVERIFY(img->Checked());
  QTest::mouseDClick(img, Qt::LeftButton, {}, QPoint(7, 7));
  QVERIFY(!img->Checked());
  QCOMPARE(h.takeSent(), oneToggle(trueResponseImage, false));
  // A later single click toggles again.
  QTest::mouseClick(img, Qt::LeftButton, {}, QPoint(7, 7));
  QVERIFY(img->Checked());
  QCOMPARE(h.takeSent(), oneToggle(trueResponseImage, true));
}

void CheckImageClickTest::aPressDraggedOffDoesNothing_data() { imageRows(); }

void CheckImageClickTest::aPressDraggedOffDoesNothing() {
  QFETCH(bool, trueResponseImage);
  OnGeq h;
  state::CheckPicture* img = image(h, trueResponseImage);
  QTest::mousePress(img, Qt::LeftButton, {}, QPoint(7, 7));
  QTest::mouseMove(img, QPoint(40, 7));
  QTest::mouseRelease(img, Qt::LeftButton, {}, QPoint(40, 7));
  QVERIFY(img->Checked());
  QVERIFY(h.takeSent().empty());
  // The press is not left over for the next release either.
  QTest::mouseRelease(img, Qt::LeftButton, {}, QPoint(7, 7));
  QVERIFY(img->Checked());
  // Press and release inside: a click.
  QTest::mousePress(img, Qt::LeftButton, {}, QPoint(7, 7));
  QVERIFY(img->Checked());
  QTest::mouseRelease(img, Qt::LeftButton, {}, QPoint(8, 8));
  QVERIFY(!img->Checked());
  QCOMPARE(h.takeSent(), oneToggle(trueResponseImage, false));
}

}  // namespace check_image_click_test

QUORVANE_WIDGET_TEST(check_image_click_test, check_image_click_test::CheckImageClickTest)
#include "check_image_click_test.moc"
