// Parts of the main window: the error box that never stacks, the traffic
// log's cap and the About box.

#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include "app/error_box.h"
#include "app/menu_bar.h"
#include "app/traffic_log.h"
#include "harness.h"
#include "widget_test.h"

namespace window_parts_test {

using namespace testing_support;

namespace {

std::vector<QMessageBox*> visibleBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
  }
  return boxes;
}

}  // namespace

class WindowPartsTest : public QObject {
  Q_OBJECT
 private slots:
  void errorsInARowShareOneBox();
  void aFloodOfDistinctErrorsIsCountedNotListed();
  void theLogKeepsTheNewestLines();
  void aboutBoxNamesTheLicence();
};

void WindowPartsTest::errorsInARowShareOneBox() {
  Harness h;
  h.f().setErrorSink(nullptr);
  // Each call returns at once: no box runs an event loop of its own.
  h.f().showError("Port A failed");
  h.f().showError("Port A failed");
  h.f().showError("Port B failed");
  h.f().showError("Port A failed");
  auto boxes = visibleBoxes();
  QCOMPARE(boxes.size(), std::size_t(1));
  QCOMPARE(boxes[0]->windowModality(), Qt::NonModal);
  QCOMPARE(boxes[0]->icon(), QMessageBox::Critical);
  QCOMPARE(boxes[0]->text(), QString("Port A failed (3 times)\nPort B failed"));

  // Closed, the box starts afresh with the next error.
  QTest::mouseClick(boxes[0]->button(QMessageBox::Ok), Qt::LeftButton);
  QVERIFY(visibleBoxes().empty());
  h.f().showError("Port C failed");
  boxes = visibleBoxes();
  QCOMPARE(boxes.size(), std::size_t(1));
  QCOMPARE(boxes[0]->text(), QString("Port C failed"));
  boxes[0]->close();

  // Incoming MIDI whose handler fails, message after message, still gives one box.
  h.f().setErrorSink(nullptr);
  h.tickInput(0);
  h.f().MidiInput().OnSysExData = [](int, const Bytes&) { throw std::runtime_error("cannot decode"); };
  for (int k = 0; k < 5; ++k) h.memory->inject(0, {0xF0, 0x01, 0xF7});
  h.deliver();
  boxes = visibleBoxes();
  QCOMPARE(boxes.size(), std::size_t(1));
  QCOMPARE(boxes[0]->text(), QString("cannot decode (5 times)"));
  boxes[0]->close();
}

void WindowPartsTest::aFloodOfDistinctErrorsIsCountedNotListed() {
  QWidget parent;
  app::ErrorBox errors;
  for (int k = 0; k < 100; ++k) errors.show(&parent, "Quorvane", QString("error %1").arg(k));
  QVERIFY(errors.visibleBox());
  QCOMPARE(visibleBoxes().size(), std::size_t(1));
  const QStringList lines = errors.visibleBox()->text().split('\n');
  QCOMPARE(lines.size(), app::ErrorBox::kMaxListed + 1);
  QCOMPARE(lines.first(), QString("error 0"));
  QCOMPARE(lines[app::ErrorBox::kMaxListed - 1], QString("error %1").arg(app::ErrorBox::kMaxListed - 1));
  QCOMPARE(lines.last(), QString("... and %1 more").arg(100 - app::ErrorBox::kMaxListed));
  errors.visibleBox()->close();
  QVERIFY(!errors.visibleBox());
}

void WindowPartsTest::theLogKeepsTheNewestLines() {
  TrafficLog log;
  log.resize(300, 100);
  log.show();
  constexpr int kExtra = 25;
  for (int k = 0; k < TrafficLog::kMaxLines + kExtra; ++k) log.insertLine(QString("line %1").arg(k));
  QCOMPARE(log.lineCount(), TrafficLog::kMaxLines);
  const QStringList lines = log.lines();
  QCOMPARE(lines.first(), QString("line %1").arg(TrafficLog::kMaxLines + kExtra - 1));
  QCOMPARE(lines.last(), QString("line %1").arg(kExtra));
  // A reader in the middle of a full log keeps the line being read.
  QScrollBar* bar = log.verticalScrollBar();
  bar->setValue(500);
  const QString shown = log.lines()[bar->value()];
  log.insertLine("newest");
  QCOMPARE(log.lineCount(), TrafficLog::kMaxLines);
  QCOMPARE(log.lines()[bar->value()], shown);
  QCOMPARE(log.lines().last(), QString("line %1").arg(kExtra + 1));
}

void WindowPartsTest::aboutBoxNamesTheLicence() {
  Harness h;
  // The box runs an event loop of its own: read it and close it from there.
  QString text;
  QTimer::singleShot(0, [&text] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        text = box->text();
        box->close();
      }
    }
  });
  h.f().menu().about->trigger();
  QCOMPARE(text, QString("Tarvels Quorvane Controll 1.8B\nA remote-control editor for the Behringer DEQ2496.\n"
                         "Quorvane is free software under the GNU General Public License, version 3 or later."));
}

}  // namespace window_parts_test

QUORVANE_WIDGET_TEST(window_parts_test, window_parts_test::WindowPartsTest)
#include "window_parts_test.moc"
