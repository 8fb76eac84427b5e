// The GEQ page's optional curve: off at first and remembered, placed in the
// page's free space, following a fader, and the response model behind it
// (one-third-octave bells, "True Responce" holding the centres at the
// faders' gains).

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "harness.h"
#include "pages/geq_curve.h"
#include "pages/geq_page.h"
#include "widget_test.h"

namespace geq_curve_test {

using namespace testing_support;
using pages::GeqPage;

namespace {

// Point index of the pixel column of band i's fader (x = 25(i - 1) + 13).
int column(int band) { return 25 * (band - 1) + 13 - 2; }
double dbAt(const QPolygonF& curve, int band, double zeroY) { return (zeroY - curve.at(column(band)).y()) / 6.0; }

void drag(GeqPage& page, int offset, int v) {
  state::ShiftState shift;
  shift.left = true;
  page.onFaderDrag(page.fader(offset), shift, 5, 3 * v + 1);
}

}  // namespace

class GeqCurveTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void offAtFirstAndRemembered();
  void boxSitsInFreeSpace();
  void curveFollowsAFader();
  void responseModel();
};

void GeqCurveTest::initTestCase() {
  // Never the user's own settings.
  QStandardPaths::setTestModeEnabled(true);
  QSettings settings("Quorvane", "quorvane");
  QVERIFY(settings.fileName().contains(".qttest"));
  settings.remove(GeqPage::kCurveSetting);
}

void GeqCurveTest::offAtFirstAndRemembered() {
  {
    Harness h;
    GeqPage& page = h.f().geqPage();
    QVERIFY(!page.showCurve->isChecked());
    QVERIFY(page.curve(0).isEmpty());
    QVERIFY(page.curve(1).isEmpty());
    page.showCurve->click();
    QCOMPARE(page.curve(0).size(), qsizetype(781));
  }
  {
    Harness h;  // the next start
    QVERIFY(h.f().geqPage().showCurve->isChecked());
    h.f().geqPage().showCurve->click();
  }
  Harness h;
  QVERIFY(!h.f().geqPage().showCurve->isChecked());
  QVERIFY(h.takeSent().empty());  // the box sends nothing
}

void GeqCurveTest::boxSitsInFreeSpace() {
  Harness h;
  GeqPage& page = h.f().geqPage();
  QWidget* sheet = page.showCurve->parentWidget();
  const QRect box = page.showCurve->geometry();
  QVERIFY(QRect(0, 0, 794, 480).contains(box));
  QVERIFY(box.width() >= page.showCurve->sizeHint().width());  // caption not cut
  for (QWidget* w : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == page.showCurve || w == page.backdrop || w->objectName() == "geqCurve" || w->isHidden()) continue;
    QVERIFY2(!w->geometry().intersects(box), qPrintable(w->objectName()));
  }
  // The shrunk labels still show their whole texts where they were.
  auto* link = sheet->findChild<QLabel*>("Label2");
  auto* gain = sheet->findChild<QLabel*>("Label102");
  QCOMPARE(link->x(), 122);
  QCOMPARE(gain->geometry().right(), 243);
  QVERIFY(link->width() >= link->fontMetrics().horizontalAdvance(link->text()));
  QVERIFY(gain->width() >= gain->fontMetrics().horizontalAdvance(gain->text()));
}

void GeqCurveTest::curveFollowsAFader() {
  Harness h;
  GeqPage& page = h.f().geqPage();
  page.showCurve->setChecked(true);
  for (int side = 0; side < 2; ++side)
    for (const QPointF& p : page.curve(side)) QCOMPARE(p.y(), side == 0 ? 113.0 : 337.0);  // all at 0 dB

  // Left band 18 (1 kHz, offset 20) to +6 dB; "Stereo Link" takes the right one along.
  page.stereolink->setChecked(false);
  drag(page, 20, 18);
  QCOMPARE(int(page.GeqValues[20]), 18);
  QVERIFY(std::abs(dbAt(page.curve(0), 18, 113) - 6.0) < 0.05);
  QVERIFY((113 - page.curve(0).at(column(18) - 12).y()) / 6.0 > 0.5);  // half a band away
  QVERIFY(std::abs(dbAt(page.curve(0), 10, 113)) < 0.05);  // not far away
  QCOMPARE(page.curve(1).at(column(18)).y(), 337.0);

  // The right band 5 from the device to -10 dB (v = 50).
  page.setBandFromDevice(38, 50);
  QVERIFY(std::abs(dbAt(page.curve(1), 5, 337) + 10.0) < 0.05);

  // Back to 0 dB: flat again; "Flat" flattens everything.
  drag(page, 20, 30);
  QVERIFY(std::abs(dbAt(page.curve(0), 18, 113)) < 1e-6);
  page.testClick();
  for (const QPointF& p : page.curve(1)) QCOMPARE(p.y(), 337.0);
}

void GeqCurveTest::responseModel() {
  QVERIFY(std::abs(pages::geqCentreHz(18) - 1000.0) < 1e-9);
  QVERIFY(std::abs(pages::geqCentreHz(1) - 19.69) < 0.01);
  QVERIFY(std::abs(pages::geqCentreHz(31) - 20158.7) < 0.1);

  std::vector<double> centres;
  for (int i = 1; i <= pages::kGeqBandCount; ++i) centres.push_back(pages::geqCentreHz(i));
  pages::GeqGains all{};
  all.fill(6.0);
  // Without true response the overlapping bells add up to more than the faders.
  const auto plain = pages::geqResponse(all, false, centres);
  QVERIFY(plain[15] > 8.0);
  // With it the centres sit at the faders, also for a jagged setting.
  pages::GeqGains jagged{};
  for (int i = 0; i < pages::kGeqBandCount; ++i)
    jagged[std::size_t(i)] = 8.0 * std::sin(i / 2.0) + (i % 2 ? -2.5 : 2.5) + (i == 20 ? -6.0 : 0.0);
  for (const auto& faders : {all, jagged}) {
    const auto held = pages::geqResponse(faders, true, centres);
    for (int i = 0; i < pages::kGeqBandCount; ++i)
      QVERIFY2(std::abs(held[std::size_t(i)] - faders[std::size_t(i)]) < 0.05, qPrintable(QString::number(i)));
  }
  // A single band alone: its own gain at its centre, half of it a sixth of an octave away.
  pages::GeqGains one{};
  one[17] = -12.0;
  const auto bell = pages::geqResponse(one, false, {1000.0, 1000.0 * std::pow(2.0, 1.0 / 6), 100.0});
  QVERIFY(std::abs(bell[0] + 12.0) < 0.01);
  QVERIFY(std::abs(bell[1] + 6.0) < 0.2);
  QVERIFY(std::abs(bell[2]) < 0.01);
}

}  // namespace geq_curve_test

QUORVANE_WIDGET_TEST(geq_curve_test, geq_curve_test::GeqCurveTest)
#include "geq_curve_test.moc"
