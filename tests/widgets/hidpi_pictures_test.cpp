// The drawn pictures on a screen scaled to 200 %: each is drawn at the
// device pixel ratio (twice the pixels, carrying ratio 2) rather than
// scaled up, while widgets keep their size in logical pixels.

#include <QPainter>
#include <QtTest>

#include "harness.h"
#include "pages/bypass_page.h"
#include "pages/geq_page.h"
#include "pages/peq_page.h"
#include "pages/peq_scale.h"
#include "pages/screendump_page.h"
#include "state/bound_controls.h"
#include "state/pictures.h"
#include "widget_test.h"

namespace hidpi_pictures_test {

using namespace testing_support;

class HiDpiPicturesTest : public QObject {
  Q_OBJECT
 public:
  // A 200 % screen; set before the application reads it.
  static void initMain() {
    qputenv("QT_SCALE_FACTOR", "2");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  }

 private slots:
  void picturesAreDrawnAtTheScreenRatio();
  void aGivenRatioIsHonoured();
  void finerThanAnUpscaledPicture();
  void windowPicturesKeepTheirLogicalGeometry();
  void geqGridLinesAreDrawnAtTheRatio();
  void panelTilesAHighResolutionBitmapByItsLogicalSize();
  void peqCrossesAreDrawnAtTheRatio();
};

void HiDpiPicturesTest::picturesAreDrawnAtTheScreenRatio() {
  QCOMPARE(qApp->devicePixelRatio(), 2.0);
  const struct {
    const char* name;
    QPixmap picture;
    QSize logical;
  } cases[] = {
      {"check off", state::checkImagePicture(0), {15, 15}},
      {"check on", state::checkImagePicture(1), {15, 15}},
      {"band knob", state::bandKnobPicture(), {14, 15}},
      {"module 1", state::modulePicture(1), {126, 80}},
      {"module 6", state::modulePicture(6), {126, 80}},
      {"module out of range", state::modulePicture(9), {126, 80}},
      {"background", state::pageBackground({794, 480}), {794, 480}},
      {"blank", state::hiDpiPixmap({33, 7}), {33, 7}},
  };
  for (const auto& c : cases) {
    QVERIFY2(qFuzzyCompare(c.picture.devicePixelRatio(), 2.0), c.name);
    QVERIFY2(c.picture.size() == c.logical * 2, c.name);
    QVERIFY2(c.picture.deviceIndependentSize().toSize() == c.logical, c.name);
  }
}

void HiDpiPicturesTest::aGivenRatioIsHonoured() {
  // A widget on another screen asks for that screen's ratio; the pictures
  // of both ratios are kept apart.
  for (qreal dpr : {1.0, 1.5, 3.0, 2.0}) {
    const QPixmap knob = state::bandKnobPicture(dpr);
    QCOMPARE(knob.devicePixelRatio(), dpr);
    QCOMPARE(knob.size(), QSize(qRound(14 * dpr), qRound(15 * dpr)));
    const QPixmap module = state::modulePicture(3, dpr);
    QCOMPARE(module.size(), QSize(qRound(126 * dpr), qRound(80 * dpr)));
  }
}

void HiDpiPicturesTest::finerThanAnUpscaledPicture() {
  // Drawn anew, the rounded corners and the lit square have edges a plain
  // pixel doubling of the 100 % picture cannot have.
  for (int index : {0, 1}) {
    const QImage sharp = state::checkImagePicture(index, 2).toImage();
    const QImage doubled = state::checkImagePicture(index, 1).toImage().scaled(30, 30, Qt::IgnoreAspectRatio,
                                                                                Qt::FastTransformation);
    QCOMPARE(sharp.size(), doubled.size());
    QVERIFY(sharp.convertToFormat(QImage::Format_ARGB32) != doubled.convertToFormat(QImage::Format_ARGB32));
  }
}

void HiDpiPicturesTest::windowPicturesKeepTheirLogicalGeometry() {
  Harness h;
  h.form->show();
  pages::GeqPage& geq = h.form->geqPage();
  pages::ScreenDumpPage& dump = h.form->screenDumpPage();
  const struct {
    const char* name;
    state::PictureBox* image;
    QSize logical;
  } cases[] = {
      {"GEQ background", geq.backdrop, {794, 480}},
      {"GEQ band knob", geq.marker(pages::GeqPage::kFirstBand), {14, 15}},
      {"GEQ gain knob", geq.leftGainMarker, {14, 15}},
      {"check image", geq.stereolink, {15, 15}},
      {"module picture", h.form->bypassPage().image(4), {126, 80}},
      {"front panel", dump.panelImage, {750, 121}},
      {"screen dump background", dump.backdrop, {794, 480}},
  };
  for (const auto& c : cases) {
    QVERIFY2(c.image->size() == c.logical, c.name);
    QVERIFY2(qFuzzyCompare(c.image->picture().devicePixelRatio(), 2.0), c.name);
    QVERIFY2(c.image->picture().size() == c.logical * 2, c.name);
  }
  // A check image clicked draws its new picture at the ratio as well.
  geq.stereolink->setChecked(!geq.stereolink->Checked());
  QCOMPARE(geq.stereolink->picture().size(), QSize(30, 30));
}

void HiDpiPicturesTest::geqGridLinesAreDrawnAtTheRatio() {
  Harness h;
  const QImage grid = h.form->geqPage().backdrop->picture().toImage();
  // The red 0 dB line of the upper grid lies at y = 113 and is one logical
  // pixel (two device pixels) thick; 15 logical pixels above it lies the
  // gradient only.
  for (int x : {40, 400, 1500}) {
    QCOMPARE(grid.pixelColor(x, 2 * 113), QColor(Qt::red));
    QVERIFY(grid.pixelColor(x, 2 * 98) != QColor(Qt::red));
    QVERIFY(grid.pixelColor(x, 2 * 98) != QColor(192, 192, 192));
  }
}

void HiDpiPicturesTest::panelTilesAHighResolutionBitmapByItsLogicalSize() {
  state::TiledPanel panel;
  panel.resize(50, 30);
  QPixmap tile = state::hiDpiPixmap({10, 10}, 2);
  tile.fill(Qt::blue);
  {
    QPainter painter(&tile);
    painter.fillRect(QRectF(0, 0, 0.5, 0.5), Qt::yellow);  // one device pixel marks each tile's corner
  }
  panel.setBitmap(tile);
  const QImage shot = panel.grab().toImage();
  QCOMPARE(shot.devicePixelRatio(), 2.0);
  for (QPoint corner : {QPoint(0, 0), QPoint(20, 0), QPoint(40, 40), QPoint(80, 40)})
    QCOMPARE(shot.pixelColor(corner), QColor(Qt::yellow));
  for (QPoint inside : {QPoint(30, 10), QPoint(99, 59), QPoint(61, 25)})
    QCOMPARE(shot.pixelColor(inside), QColor(Qt::blue));
}

void HiDpiPicturesTest::peqCrossesAreDrawnAtTheRatio() {
  Harness h;
  pages::PeqScale* field = h.form->peqPage().scale;
  QCOMPARE(field->size(), QSize(pages::PeqScale::kWidth, pages::PeqScale::kHeight));
  const QImage& canvas = field->canvas();
  QCOMPARE(canvas.size(), QSize(2 * pages::PeqScale::kWidth, 2 * pages::PeqScale::kHeight));
  QCOMPARE(canvas.devicePixelRatio(), 2.0);
  // The cross at column 15 of the red 0 dB row (logical 305, 130): each arm
  // one logical pixel, two device pixels, wide; the corners stay empty.
  const QColor red(255, 0, 0);
  const QColor background = canvas.pixelColor(2 * 300, 2 * 200);
  for (QPoint p : {QPoint(610, 260), QPoint(611, 261), QPoint(608, 260), QPoint(613, 261), QPoint(610, 258),
                   QPoint(611, 263)})
    QCOMPARE(canvas.pixelColor(p), red);
  for (QPoint p : {QPoint(608, 258), QPoint(613, 263), QPoint(606, 260), QPoint(610, 264)})
    QCOMPARE(canvas.pixelColor(p), background);
}

}  // namespace hidpi_pictures_test

QUORVANE_WIDGET_TEST(hidpi_pictures_test, hidpi_pictures_test::HiDpiPicturesTest)
#include "hidpi_pictures_test.moc"
