// Every page drawn at the zoom the test runs with (QT_SCALE_FACTOR, set by
// CTest to each of View > Zoom's levels) cuts no text: each label's, check
// box's, radio button's, push button's and group box caption's text fits the
// width its widget has. View > Zoom itself: the levels, the remembered
// choice and the scale factor it sets for the next start.

#include <QAbstractButton>
#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QtTest>

#include "app/menu_bar.h"
#include "app/zoom.h"
#include "harness.h"
#include "widget_test.h"

namespace zoom_fit_test {

using namespace testing_support;

namespace {

// The widest line of a text in a widget's font.
int textWidth(const QWidget* w, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
  return widest;
}

// What does not fit in `w`, or an empty text.
QString cut(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText ||
        Qt::mightBeRichText(label->text()))
      return {};
    const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    if (textWidth(label, label->text()) > room) return label->text();
  } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    auto* button = static_cast<QAbstractButton*>(w);
    if (button->text().isEmpty()) return {};
    // The room the style leaves the text beside the indicator.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle::SubElement contents =
        qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
    if (textWidth(button, button->text()) > button->style()->subElementRect(contents, &option, button).width())
      return button->text();
  } else if (auto* push = qobject_cast<QPushButton*>(w)) {
    const QString text = QString(push->text()).remove('&');
    const int frame = push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push);
    if (!text.isEmpty() && textWidth(push, text) > push->width() - 2 * frame) return text;
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    if (!group->title().isEmpty() && textWidth(group, group->title()) > group->width()) return group->title();
  }
  return {};
}

}  // namespace

class ZoomFitTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void noPageCutsAText();
  void zoomMenuRemembersTheChoice();
  void rememberedZoomSetsTheScaleFactor_data();
  void rememberedZoomSetsTheScaleFactor();
};

void ZoomFitTest::noPageCutsAText() {
  Harness h;
  h.form->show();
  QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
  const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
  QCOMPARE(h.form->devicePixelRatioF(), scale);
  QStringList cuts;
  for (int i = 0; i < h.form->pageTabs->count(); ++i) {
    if (!h.form->pageTabs->isTabVisible(i)) continue;
    h.form->pageTabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    QWidget* page = h.form->pageTabs->currentWidget();
    // Drawn at the zoom, as the user sees it.
    const QPixmap shot = h.form->grab();
    QCOMPARE(shot.width(), qRound(h.form->width() * scale));
    for (QWidget* w : page->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(page)) continue;
      if (const QString text = cut(w); !text.isEmpty())
        cuts << QString("%1: %2 \"%3\" (%4 wide, needs %5)")
                    .arg(h.form->pageTabs->tabText(i), w->objectName(), text)
                    .arg(w->width())
                    .arg(textWidth(w, text));
    }
  }
  QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join('\n')));
}

void ZoomFitTest::zoomMenuRemembersTheChoice() {
  QSettings("Quorvane", "quorvane").remove(app::kZoomSetting);
  Harness h;
  const std::vector<QAction*>& items = h.form->menu().zoom;
  QCOMPARE(items.size(), app::kZoomLevels.size());
  QCOMPARE(items[0]->text(), QString("100 %"));
  QVERIFY(items[0]->isChecked());
  items[2]->trigger();
  QVERIFY(items[2]->isChecked());
  QVERIFY(!items[0]->isChecked());
  QCOMPARE(app::rememberedZoom(QSettings("Quorvane", "quorvane")), 150);
  // The next run's menu shows the choice.
  Harness next;
  QVERIFY(next.form->menu().zoom[2]->isChecked());
  QSettings("Quorvane", "quorvane").remove(app::kZoomSetting);
}

void ZoomFitTest::rememberedZoomSetsTheScaleFactor_data() {
  QTest::addColumn<QVariant>("stored");
  QTest::addColumn<QByteArray>("factor");  // empty: none set
  QTest::newRow("125 %") << QVariant(125) << QByteArray("1.25");
  QTest::newRow("200 %") << QVariant(200) << QByteArray("2");
  QTest::newRow("100 % sets none") << QVariant(100) << QByteArray();
  QTest::newRow("not a level") << QVariant(175) << QByteArray();
  QTest::newRow("not a number") << QVariant("big") << QByteArray();
}

void ZoomFitTest::rememberedZoomSetsTheScaleFactor() {
  QFETCH(QVariant, stored);
  QFETCH(QByteArray, factor);
  const QByteArray before = qgetenv("QT_SCALE_FACTOR");
  const bool wasSet = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
  QSettings("Quorvane", "quorvane").setValue(app::kZoomSetting, stored);
  qunsetenv("QT_SCALE_FACTOR");
  app::applyRememberedZoom();
  QCOMPARE(qgetenv("QT_SCALE_FACTOR"), factor);
  // A factor the user set wins.
  qputenv("QT_SCALE_FACTOR", "3");
  app::applyRememberedZoom();
  QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("3"));
  if (wasSet) {
    qputenv("QT_SCALE_FACTOR", before);
  } else {
    qunsetenv("QT_SCALE_FACTOR");
  }
  QSettings("Quorvane", "quorvane").remove(app::kZoomSetting);
}

}  // namespace zoom_fit_test

QUORVANE_WIDGET_TEST(zoom_fit_test, zoom_fit_test::ZoomFitTest)
#include "zoom_fit_test.moc"
