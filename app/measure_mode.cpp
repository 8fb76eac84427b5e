#include "app/measure_mode.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>

#include "app/main_window.h"
#include "pages/memory_page.h"
#include "pages/peq_page.h"
#include "pages/screendump_page.h"

namespace app {
namespace {

long long wallClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// "VmRSS" and "VmHWM" lines of /proc/self/status, printed as "NAME KB".
void printMemory() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("VmRSS:") && !line.startsWith("VmHWM:")) continue;
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() >= 2) std::printf("%s %s\n", words[0].chopped(1).constData(), words[1].constData());
  }
}

// The processor time the process has used so far (all threads), in ms.
double cpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return 1e3 * static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-3 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Notes the first show and the first paint of the window, then quits.
class StartupProbe final : public QObject {
 public:
  explicit StartupProbe(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && !shown_) {
      shown_ = true;
      std::printf("shown %lld\n", wallClockNs());
      // Should no paint come (a platform without one), report all the same.
      QTimer::singleShot(2000, this, [this] { finish(); });
    } else if (event->type() == QEvent::Paint && shown_ && !painted_) {
      painted_ = true;
      std::printf("painted %lld\ncpu_ms %.1f\n", wallClockNs(), cpuMs());
      // The memory once the paint has ended.
      QTimer::singleShot(0, this, [this] { finish(); });
    }
    return false;
  }

 private:
  void finish() {
    if (finished_) return;
    finished_ = true;
    printMemory();
    std::fflush(stdout);
    QApplication::quit();
  }
  bool shown_ = false;
  bool painted_ = false;
  bool finished_ = false;
};

// A file name from a tab caption: its letters and digits, lower case.
QString fileNameOf(const QString& caption) {
  QString name;
  for (const QChar c : caption) {
    if (c.isLetterOrNumber()) name += c.toLower();
  }
  return name;
}

int indexOf(const QListWidget* list, const QString& text) {
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text() == text) return i;
  }
  return -1;
}

// Connects, loads what the pages show, and saves each visible page. The
// pages show a setting in use: a preset recalled with "Load Preset", three
// parametric bands set on the PEQ field and a preset line clicked.
class ScreenshotRun final : public QObject {
 public:
  ScreenshotRun(MainWindow& window, QString dir, QString port)
      : QObject(&window), window_(window), dir_(std::move(dir)), port_(std::move(port)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { fail(); });
    // Once the window is up and the event loop runs.
    QTimer::singleShot(200, this, [this] { connectDevice(); });
  }

 private:
  void step(const char* what, int timeoutMs) {
    step_ = what;
    deadline_.start(timeoutMs);
  }
  void fail() {
    std::fprintf(stderr, "screenshots: no %s in time\n", step_);
    QApplication::exit(1);
  }

  void connectDevice() {
    const int in = indexOf(window_.lbxInputDevices, port_);
    const int out = indexOf(window_.lbxOutputDevices, port_);
    if (in < 0 || out < 0) {
      std::fprintf(stderr, "screenshots: %s is not listed\n", qPrintable(port_));
      QApplication::exit(1);
      return;
    }
    step("setting from the device", 10000);
    auto* once = new QObject(this);
    connect(&window_.incoming(), &pages::IncomingRecords::dumpApplied, once, [this, once] {
      once->deleteLater();
      // Let the second dump (ticking searches too) come in before going on.
      QTimer::singleShot(500, this, [this] { collectPresets(); });
    });
    window_.pageTabs->setCurrentIndex(kPageMidiSettings);
    window_.lbxInputDevices->item(in)->setCheckState(Qt::Checked);
    window_.lbxOutputDevices->item(out)->setCheckState(Qt::Checked);
    window_.search->click();
  }

  void collectPresets() {
    step("end of the preset collection", 30000);
    auto* once = new QObject(this);
    connect(&window_.memoryPage(), &pages::MemoryPage::collectingChanged, once, [this, once](bool collecting) {
      if (collecting) return;
      once->deleteLater();
      QTimer::singleShot(100, this, [this] { loadPreset(); });
    });
    window_.memoryPage().getPresetsButton->click();
  }

  void loadPreset() {
    QComboBox* load = window_.loadPresetBox;
    const int item = load->findData(3);  // preset 3
    if (item < 0) {
      fetchScreen();
      return;
    }
    step("preset's setting", 10000);
    auto* once = new QObject(this);
    connect(&window_.incoming(), &pages::IncomingRecords::dumpApplied, once, [this, once] {
      once->deleteLater();
      // Past the guard that holds back edits right after incoming data.
      QTimer::singleShot(300, this, [this] {
        editBands();
        fetchScreen();
      });
    });
    load->setCurrentIndex(item);
    emit load->activated(item);
  }

  // Three parametric bands, set as the user does: the grid row, the mode,
  // a click on the field.
  void editBands() {
    pages::PeqPage& peq = window_.peqPage();
    const struct {
      int band, x, y;
    } kBands[] = {{1, 130, 100}, {2, 330, 175}, {3, 520, 110}};
    for (const auto& b : kBands) {
      peq.bandGrid->setCurrentCell(b.band, 1);
      peq.Peqmode->setItemIndex(1);
      peq.scaleMouseRelease(Qt::LeftButton, {}, b.x, b.y);
    }
    pages::MemoryPage& memory = window_.memoryPage();
    if (memory.presetmemory->count() > 3) {
      memory.presetmemory->setCurrentRow(3);
      memory.presetLineClick();
    }
  }

  void fetchScreen() {
    step("screen dump", 10000);
    auto* once = new QObject(this);
    connect(&window_.incoming(), &pages::IncomingRecords::screenDump, once, [this, once] {
      once->deleteLater();
      QTimer::singleShot(300, this, [this] { savePages(); });
    });
    window_.screenDumpPage().Screendump->click();
  }

  void savePages() {
    deadline_.stop();
    QDir().mkpath(dir_);
    QTabWidget* tabs = window_.pageTabs;
    int failed = 0;
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabVisible(i)) continue;
      tabs->setCurrentIndex(i);
      QApplication::processEvents();
      QApplication::processEvents();
      const QString file = QDir(dir_).filePath(fileNameOf(tabs->tabText(i)) + ".png");
      if (window_.grab().save(file)) {
        std::printf("%s\n", qPrintable(file));
      } else {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
        ++failed;
      }
    }
    std::fflush(stdout);
    QApplication::exit(failed == 0 ? 0 : 1);
  }

  MainWindow& window_;
  QString dir_;
  QString port_;
  QTimer deadline_;
  const char* step_ = "";
};

}  // namespace

void startMeasureMode(MainWindow& window, const QString& builtInPort) {
  if (qEnvironmentVariable("QUORVANE_MEASURE") == "startup") new StartupProbe(window);
  if (const QString dir = qEnvironmentVariable("QUORVANE_SCREENSHOTS"); !dir.isEmpty()) {
    new ScreenshotRun(window, dir, builtInPort);
  }
}

}  // namespace app
