// Development aid: renders every shown page of the main window (offscreen)
// into PNG files, to look at the layout without a display.
//
//   render_pages OUTPUT_DIR

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include "app/main_window.h"
#include "device/virtual_service.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString out = argc > 1 ? argv[1] : ".";
  QDir().mkpath(out);
  device::VirtualService service;
  app::MainWindow window(service);
  window.show();
  for (int i = 0; i < window.pageTabs->count(); ++i) {
    if (!window.pageTabs->isTabVisible(i)) continue;
    window.pageTabs->setCurrentIndex(i);
    QApplication::processEvents();
    window.grab().save(QString("%1/page%2-%3.png").arg(out).arg(i, 2, 10, QChar('0')).arg(window.page(app::Page(i))->objectName()));
  }
  return 0;
}
