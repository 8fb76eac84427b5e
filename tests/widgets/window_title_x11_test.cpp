// The main window's title as an X11 window manager reads it: the caption
// alone, also after the device has renamed the program with a preset name.
// Runs on a real X server (under xvfb-run); see tests/CMakeLists.txt.

#include <QCursor>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "device/virtual_deq2496.h"
#include "harness.h"
#include "widget_test.h"

namespace window_title_x11_test {

using namespace testing_support;

namespace {

// A property of window `id` as xprop prints it, or what went wrong.
QString windowProperty(WId id, const char* property) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(id), property});
  if (!xprop.waitForFinished(30000) || xprop.exitCode() != 0) return "xprop failed: " + xprop.readAllStandardError();
  const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
  const QRegularExpressionMatch m = QRegularExpression("^\\S+ = \"(.*)\"$").match(out);
  return m.hasMatch() ? m.captured(1) : "unexpected output: " + out;
}

}  // namespace

class WindowTitleX11Test : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void captionStandsAlone();
};

void WindowTitleX11Test::initTestCase() {
  if (QGuiApplication::platformName() != "xcb") QSKIP("needs the xcb platform on an X server");
}

void WindowTitleX11Test::captionStandsAlone() {
  Harness h;
  h.tickInput(0);
  h.tickOutput(0);
  h.f().show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.f()));
  const QString caption = "Tarvels Quorvane Controll 1.8B";
  const WId id = h.f().winId();
  for (int round = 0; round < 2; ++round) {
    // Asking for the pointer waits for the X server's answer, so whatever the
    // window sent before it has been applied.
    QCoreApplication::processEvents();
    (void)QCursor::pos();
    QCOMPARE(windowProperty(id, "_NET_WM_NAME"), caption);
    QCOMPARE(windowProperty(id, "WM_NAME"), caption);
    if (round == 1) break;
    // A dump with a preset name renames the program, not the window.
    Bytes dump = device::VirtualDeq2496(0x00).fullDump();
    const std::string name = "Living Room     ";
    std::copy(name.begin(), name.end(), dump.begin() + 360);
    h.receive(0, dump);
    QCOMPARE(app::MainWindow::applicationTitle(), QString::fromStdString(name));
  }
}

}  // namespace window_title_x11_test

QUORVANE_WIDGET_TEST(window_title_x11_test, window_title_x11_test::WindowTitleX11Test)
#include "window_title_x11_test.moc"
