// The editor tried as a new user tries it, on a real X server: the program
// itself (started as a user starts it, with the built-in virtual device
// ticked in both port lists, as a previous run leaves it) driven with
// xdotool's pointer and keys.
//  - A click on the left 1 kHz fader and three Down presses send three
//    changes to the device; one Ctrl+Z sends the old value back.
//  - Three wheel notches on the left 20 Hz fader send three changes.
//  - With View > Zoom at 150 % remembered, the window opens half as big
//    again (that no text is cut at 150 % on X is zoom_fit_x11_150).
//
// The test starts its own Xvfb on a display the server picks free
// (-displayfd) and stops it by its process id, as it does the editor. Where
// the controls lie it learns from the same window built in this process on
// that display. What reached the device it reads from the editor's traffic
// log, which QUORVANE_TRAFFIC_LOG copies to a file. Every wait polls for
// what it waits for, up to a deadline.
//
// Exit status 77 (skipped) when Xvfb or xdotool is missing.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include "harness.h"
#include "pages/geq_page.h"

using namespace testing_support;

namespace {

// ---------------------------------------------------------------- the X server

// An Xvfb of our own; the server itself picks a display no one uses and
// writes its number to the pipe.
class XServer {
 public:
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(fds[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-dpi", "96", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1) break;  // the server went away
      if (c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
      std::fprintf(stderr, "Xvfb gave no display number\n");
      stop();
      return false;
    }
    display_ = ":" + QByteArray::fromStdString(number);
    return true;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!reaped(10000)) {
      kill(pid_, SIGKILL);
      reaped(10000);
    }
    pid_ = -1;
  }

  QByteArray display() const { return display_; }

 private:
  bool reaped(int ms) {
    QDeadlineTimer deadline(ms);
    do {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
      usleep(10000);
    } while (!deadline.hasExpired());
    return false;
  }

  pid_t pid_ = -1;
  QByteArray display_;
};

// ---------------------------------------------------------------- xdotool

// Runs xdotool; its output, or nothing when it failed.
std::optional<QString> xdotool(const QStringList& arguments) {
  QProcess p;
  p.start("xdotool", arguments);
  if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// ---------------------------------------------------------------- the traffic log

// A parameter change that went to the built-in virtual device.
struct Change {
  int module, offset, value;
  bool operator==(const Change&) const = default;
};

QByteArray bytesOf(QString hex) {
  hex.remove(' ');
  return QByteArray::fromHex(hex.toLatin1());
}

class TrafficLog {
 public:
  explicit TrafficLog(QString path) : path_(std::move(path)) {}
  const QString& path() const { return path_; }

  QStringList lines() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out = QString::fromUtf8(f.readAll()).split('\n');
    out.removeAll(QString());
    return out;
  }
  // The changes sent to the virtual device from line `from` on.
  std::vector<Change> changes(int from = 0) const {
    const QString prefix = QString(" --> ") + device::VirtualService::kPortName + " ";
    std::vector<Change> out;
    const QStringList all = lines();
    for (int i = from; i < all.size(); ++i) {
      if (!all[i].startsWith(prefix)) continue;
      const QByteArray m = bytesOf(all[i].mid(prefix.size()));
      if (m.size() == 13 && quint8(m[6]) == 0x22) out.push_back({quint8(m[7]), quint8(m[9]), quint8(m[11])});
    }
    return out;
  }
  // The last full dump that came from the device, or nothing.
  QByteArray lastDump() const {
    QByteArray dump;
    for (const QString& line : lines()) {
      const int open = line.indexOf("<SysEx>{");
      if (open < 0) continue;
      const QByteArray m = bytesOf(line.mid(open + 8).chopped(1));
      if (m.size() > 7 && quint8(m[6]) == 0x20) dump = m;
    }
    return dump;
  }

 private:
  QString path_;
};

// "module/offset=value ..." for the failure messages.
QString text(const std::vector<Change>& changes) {
  QStringList parts;
  for (const Change& c : changes) parts << QString("%1/%2=%3").arg(c.module).arg(c.offset).arg(c.value);
  return parts.join(' ');
}

std::vector<Change> onlyOffset(const std::vector<Change>& changes, int offset) {
  std::vector<Change> out;
  for (const Change& c : changes) {
    if (c.module == 0 && c.offset == offset) out.push_back(c);
  }
  return out;
}

// Polls `done` every 20 ms until it holds or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(20);
  }
  return true;
}

// ---------------------------------------------------------------- the editor

// Where the controls lie in the window (relative to its top left corner),
// and its size, at 100 %.
struct Layout {
  QPoint geqTab;
  QPoint fader1kTop;  // inside the fader, above its active rows: a click moves nothing
  QPoint fader20Middle;
  QSize window;
};

// Left band offsets of the graphic EQ: 20 Hz and 1 kHz.
constexpr int k20Hz = pages::GeqPage::kFirstBand;
constexpr int k1kHz = pages::GeqPage::kFirstBand + 17;
// A left band's byte in the full dump.
int dumpByte(int offset) { return 13 + 2 * (offset - pages::GeqPage::kFirstBand); }

class Editor {
 public:
  Editor(const QString& configDir, const QString& logPath) : log_(logPath) {
    QFile::remove(logPath);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configDir);
    env.insert("QUORVANE_TRAFFIC_LOG", logPath);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("JACK_NO_START_SERVER", "1");
    env.remove("QT_SCALE_FACTOR");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(QUORVANE_EDITOR, QStringList{});
  }
  ~Editor() {
    // By its process id, as QProcess keeps it.
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }

  // The editor's window, once it shows.
  bool findWindow() {
    if (!process_.waitForStarted(20000)) return false;
    const QString pid = QString::number(process_.processId());
    return waitFor(
        [&] {
          window_ = xdotool({"search", "--onlyvisible", "--pid", pid, "--name", "Quorvane"})
                        .value_or(QString())
                        .section('\n', 0, 0);
          return !window_.isEmpty();
        },
        30000);
  }
  // Waits until the device's setting has come in and the traffic has been
  // quiet for half a second: the connection is made, and the guard that
  // holds back edits right after incoming data has run out.
  bool waitForTheDevice() {
    QElapsedTimer quietFor;
    qint64 size = -1;
    return waitFor(
        [&] {
          const qint64 now = QFileInfo(log_.path()).size();
          if (now != size) {
            size = now;
            quietFor.start();
          }
          return !log_.lastDump().isEmpty() && quietFor.elapsed() >= 500;
        },
        60000);
  }
  bool click(QPoint at, const QString& button = "1") {
    return xdotool({"mousemove", "--window", window_, QString::number(at.x()), QString::number(at.y()), "click", button})
        .has_value();
  }
  bool keys(const QStringList& names) {
    QStringList arguments{"key", "--delay", "30"};
    arguments << names;
    return xdotool(arguments).has_value();
  }
  QSize windowSize() const {
    const QString shell = xdotool({"getwindowgeometry", "--shell", window_}).value_or(QString());
    QSize size;
    for (const QString& line : shell.split('\n')) {
      if (line.startsWith("WIDTH=")) size.setWidth(line.mid(6).toInt());
      if (line.startsWith("HEIGHT=")) size.setHeight(line.mid(7).toInt());
    }
    return size;
  }
  const TrafficLog& log() const { return log_; }
  // The changes of left band `offset` logged after line `before`, once there
  // are `count` of them (or all there are after 20 s).
  std::vector<Change> bandChanges(int before, int offset, std::size_t count) const {
    std::vector<Change> changes;
    waitFor(
        [&] {
          changes = onlyOffset(log_.changes(before), offset);
          return changes.size() >= count;
        },
        20000);
    return changes;
  }

 private:
  QProcess process_;
  TrafficLog log_;
  QString window_;
};

}  // namespace

class NewUserX11Test : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void clickThreeDownsAndUndoOnTheLeft1kHzFader();
  void threeWheelNotchesOnTheLeft20HzFader();
  void zoom150OpensTheWindowHalfAsBigAgain();

 private:
  // A fresh place for the editor's settings: the virtual device ticked in
  // both lists, as a run that ticked it leaves them; `zoom` as View > Zoom.
  QString settings(int zoom = 100);
  QTemporaryDir dir_;
  Layout layout_;
  int runs_ = 0;
};

void NewUserX11Test::initTestCase() {
  QVERIFY(dir_.isValid());
  QStandardPaths::setTestModeEnabled(true);
  Harness h;
  h.form->show();
  QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
  h.form->pageTabs->setCurrentIndex(app::kPageGeq);
  QCoreApplication::processEvents();
  QTabBar* bar = h.form->pageTabs->tabBar();
  pages::GeqPage& geq = h.f().geqPage();
  layout_.geqTab = bar->mapTo(h.form.get(), bar->tabRect(app::kPageGeq).center());
  layout_.fader1kTop = geq.fader(k1kHz)->mapTo(h.form.get(), QPoint(7, 5));
  layout_.fader20Middle = geq.fader(k20Hz)->mapTo(h.form.get(), geq.fader(k20Hz)->rect().center());
  layout_.window = h.form->size();
}

QString NewUserX11Test::settings(int zoom) {
  const QString config = dir_.filePath(QString("config%1").arg(++runs_));
  QSettings s(config + "/Quorvane/quorvane.conf", QSettings::IniFormat);
  s.setValue("ports/inputs", QStringList{device::VirtualService::kPortName});
  s.setValue("ports/outputs", QStringList{device::VirtualService::kPortName});
  if (zoom != 100) s.setValue("view/zoom", zoom);
  s.sync();
  return config;
}

void NewUserX11Test::clickThreeDownsAndUndoOnTheLeft1kHzFader() {
  Editor editor(settings(), dir_.filePath("keys.log"));
  QVERIFY2(editor.findWindow(), "the editor's window did not show");
  QVERIFY2(editor.waitForTheDevice(), "no setting came from the built-in virtual device");
  const int start = quint8(editor.log().lastDump()[dumpByte(k1kHz)]);
  QVERIFY(start >= 3 && start <= 57);
  const int before = int(editor.log().lines().size());

  QVERIFY(editor.click(layout_.geqTab));
  QVERIFY(editor.click(layout_.fader1kTop));
  QVERIFY(editor.keys({"Down", "Down", "Down"}));
  const std::vector<Change> three{{0, k1kHz, start + 1}, {0, k1kHz, start + 2}, {0, k1kHz, start + 3}};
  QCOMPARE(text(editor.bandChanges(before, k1kHz, 3)), text(three));

  QVERIFY(editor.keys({"ctrl+z"}));
  std::vector<Change> withUndo = three;
  withUndo.push_back({0, k1kHz, start});
  QCOMPARE(text(editor.bandChanges(before, k1kHz, 4)), text(withUndo));
}

void NewUserX11Test::threeWheelNotchesOnTheLeft20HzFader() {
  Editor editor(settings(), dir_.filePath("wheel.log"));
  QVERIFY2(editor.findWindow(), "the editor's window did not show");
  QVERIFY2(editor.waitForTheDevice(), "no setting came from the built-in virtual device");
  const int start = quint8(editor.log().lastDump()[dumpByte(k20Hz)]);
  QVERIFY(start >= 3);
  const int before = int(editor.log().lines().size());

  QVERIFY(editor.click(layout_.geqTab));
  // Button 4 is a notch up: the band rises half a decibel a notch.
  for (int notch = 0; notch < 3; ++notch) QVERIFY(editor.click(layout_.fader20Middle, "4"));
  QCOMPARE(text(editor.bandChanges(before, k20Hz, 3)),
           text({{0, k20Hz, start - 1}, {0, k20Hz, start - 2}, {0, k20Hz, start - 3}}));
}

void NewUserX11Test::zoom150OpensTheWindowHalfAsBigAgain() {
  Editor editor(settings(150), dir_.filePath("zoom.log"));
  QVERIFY2(editor.findWindow(), "the editor's window did not show");
  // The client area is 794 wide whatever the fonts: 1191 pixels at 150 %.
  QCOMPARE(layout_.window.width(), 794);
  QSize size;
  QVERIFY(waitFor(
      [&] {
        size = editor.windowSize();
        return size.width() == 1191;
      },
      20000));
  QVERIFY2(size.height() >= layout_.window.height() * 3 / 2 - 3,
           qPrintable(QString("%1 high at 150 %, %2 at 100 %").arg(size.height()).arg(layout_.window.height())));
}

int main(int argc, char** argv) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()) {
    std::puts("Xvfb or xdotool is missing");
    return 77;
  }
  XServer x;
  if (!x.start()) return 1;
  qputenv("DISPLAY", x.display());
  qputenv("QT_QPA_PLATFORM", "xcb");
  qunsetenv("QT_SCALE_FACTOR");
  int status = 1;
  {
    QApplication application(argc, argv);
    NewUserX11Test test;
    status = QTest::qExec(&test, argc, argv);
  }
  x.stop();
  return status;
}

#include "new_user_x11_test.moc"
