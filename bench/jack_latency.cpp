// The editor over JACK, measured against the standalone virtual DEQ2496:
//
// Latency: the editor (offscreen, on the system's MIDI ports through the
// backend QUORVANE_MIDI_BACKEND picks, native by default, its outputs paced
// and its input frame-paced as in the program) connects to the device and reads its
// setting. A JACK client of this program, "QuorvaneLatency", listens on the
// editor's output beside the device. Each edit is a mouse move over a graphic
// EQ band; its time is the JACK clock (jack_get_time) just before the move
// is delivered, and its arrival the JACK clock in the listening client's
// process callback of the cycle that carries the message, the same cycle in
// which the device gets it. Edits are spaced at random so that they fall at
// every point of the JACK period, and slowly enough that the cable pacing
// never holds one back.
//
// Meter flood (--flood SECONDS): the listener is closed and the window shows
// the "RTA & Meter" page. The process's CPU time (all threads, getrusage) is
// taken over SECONDS of the event loop twice: connected but quiet, then
// while the device streams meter messages ("meters RATE" on its command
// input). For each window it also prints each thread's wake-ups a second
// (voluntary and involuntary context switches, /proc/self/task/*/status).
//
// It prints the editor's JACK clients and ports as well (every client of
// the server whose name starts with "Quorvane", but the listener).
//
//   jack_latency --device NAME [--edits N] [--flood SECONDS --device-input FIFO [--meter-rate R]]
//
// Prints "key value" lines; exit status 1 when something does not come.

#include <jack/jack.h>
#include <jack/midiport.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>

#include "app/main_window.h"
#include "app/startup.h"
#include "midi/composite_service.h"
#include "app/midi_backend.h"
#include "pages/geq_page.h"

namespace {

struct Options {
  std::string device;
  int edits = 1200;
  int floodSeconds = 0;
  std::string deviceInput;
  int meterRate = 220;
};

[[noreturn]] void usage(const char* message) {
  std::fprintf(stderr,
               "%s\nusage: jack_latency --device NAME [--edits N] [--flood SECONDS --device-input FIFO "
               "[--meter-rate R]]\n",
               message);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
      return argv[++i];
    };
    if (arg == "--device") o.device = value();
    else if (arg == "--edits") o.edits = std::atoi(value().c_str());
    else if (arg == "--flood") o.floodSeconds = std::atoi(value().c_str());
    else if (arg == "--device-input") o.deviceInput = value();
    else if (arg == "--meter-rate") o.meterRate = std::atoi(value().c_str());
    else usage(("unknown argument " + arg).c_str());
  }
  if (o.device.empty()) usage("--device is needed");
  if (o.floodSeconds > 0 && o.deviceInput.empty()) usage("--flood needs --device-input");
  return o;
}

// Runs the event loop until `done` holds or `timeoutMs` has passed.
template <typename Done>
bool waitUntil(Done done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

int indexOf(QListWidget* list, const QString& name) {
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text() == name) return i;
  }
  return -1;
}

// The JACK client that notes when a SysEx message reaches it.
class Listener {
 public:
  bool open() {
    jack_status_t status{};
    client_ = jack_client_open("QuorvaneLatency", JackNoStartServer, &status);
    if (!client_) return false;
    port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!port_) return false;
    jack_set_process_callback(client_, &Listener::process, this);
    // Every client hears of a late cycle: the count over the edits, which
    // is what a PipeWire server tells (its log does not name the client).
    jack_set_xrun_callback(client_, &Listener::xrun, this);
    return jack_activate(client_) == 0;
  }
  void close() {
    if (client_) jack_client_close(client_);
    client_ = nullptr;
  }
  ~Listener() { close(); }

  // Connects every port that feeds `target` to this client as well.
  int listenBeside(const std::string& target) {
    int connected = 0;
    jack_port_t* targetPort = jack_port_by_name(client_, target.c_str());
    if (!targetPort) return 0;
    const char** feeders = jack_port_get_all_connections(client_, targetPort);
    for (const char** p = feeders; p && *p; ++p) {
      if (jack_connect(client_, *p, jack_port_name(port_)) == 0) ++connected;
    }
    jack_free(feeders);
    return connected;
  }
  jack_nframes_t period() const { return jack_get_buffer_size(client_); }
  // The editor's clients and their ports, as "editor_clients N" and
  // "editor_ports a,b".
  void printEditorPorts() const {
    std::set<std::string> clients;
    std::string ports;
    const char** names = jack_get_ports(client_, "^Quorvane", nullptr, 0);
    for (const char** n = names; n && *n; ++n) {
      const std::string name = *n;
      const std::string client = name.substr(0, name.find(':'));
      if (client == jack_get_client_name(client_)) continue;
      clients.insert(client);
      ports += (ports.empty() ? "" : ",") + name;
    }
    if (names) jack_free(names);
    std::printf("editor_clients %zu\neditor_ports %s\n", clients.size(), ports.c_str());
  }
  jack_nframes_t rate() const { return jack_get_sample_rate(client_); }

  std::atomic<std::uint64_t> arrivals{0};
  std::atomic<jack_time_t> lastArrival{0};
  std::atomic<std::uint64_t> xruns{0};

 private:
  static int xrun(void* arg) {
    static_cast<Listener*>(arg)->xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  static int process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<Listener*>(arg);
    void* buffer = jack_port_get_buffer(self->port_, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
      if (event.buffer[0] != 0xF0) continue;
      self->lastArrival.store(jack_get_time(), std::memory_order_relaxed);
      self->arrivals.fetch_add(1, std::memory_order_release);
    }
    return 0;
  }
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// Context switches of each thread of this process, by thread id, with the
// thread's name.
struct ThreadSwitches {
  std::string name;
  long long count = 0;
};
std::map<std::string, ThreadSwitches> threadSwitches() {
  std::map<std::string, ThreadSwitches> all;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    ThreadSwitches t;
    std::ifstream comm(task.path() / "comm");
    std::getline(comm, t.name);
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        t.count += std::atoll(line.substr(line.find(':') + 1).c_str());
      }
    }
    // The main thread is the UI thread.
    if (task.path().filename().string() == std::to_string(getpid())) t.name = "UI";
    all[task.path().filename().string()] = t;
  }
  return all;
}

// "name:rate" for each thread that woke during the window, the busiest first.
std::string wakeUpsPerSecond(const std::map<std::string, ThreadSwitches>& before, double seconds) {
  std::vector<std::pair<double, std::string>> rates;
  for (const auto& [tid, after] : threadSwitches()) {
    const auto it = before.find(tid);
    const long long n = after.count - (it == before.end() ? 0 : it->second.count);
    if (n > 0) rates.emplace_back(static_cast<double>(n) / seconds, after.name);
  }
  std::sort(rates.rbegin(), rates.rend());
  std::string text;
  for (const auto& [rate, name] : rates) {
    char item[96];
    std::snprintf(item, sizeof item, "%s%s:%.0f", text.empty() ? "" : ",", name.c_str(), rate);
    text += item;
  }
  return text;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const Options options = parse(argc, argv);
  QApplication application(argc, argv);
  app::setUpApplication();

  midi::CompositeService service;
  app::SystemMidi system = app::createSystemMidi();
  std::printf("backend %s\n", system.backend == app::MidiBackend::Native ? "native" : "rtmidi");
  service.add(std::move(system.service));
  app::MainWindow window(service);
  window.MidiInput().setFramePacing(16);
  // As in the program: every port of the system goes at the cable's pace.
  window.setPacedPorts([](const QString&) { return true; });
  QStringList errors;
  window.setErrorSink([&](const QString& text) { errors << text; });
  int dumps = 0;
  QObject::connect(&window.incoming(), &pages::IncomingRecords::dumpApplied, [&] { ++dumps; });
  window.show();

  const QString device = QString::fromStdString(options.device);
  const int in = indexOf(window.lbxInputDevices, "JACK: " + device + "-out:midi");
  const int out = indexOf(window.lbxOutputDevices, "JACK: " + device + "-in:midi");
  if (in < 0 || out < 0) {
    std::fprintf(stderr, "the ports of %s are not listed\n", options.device.c_str());
    return 1;
  }
  window.lbxInputDevices->item(in)->setCheckState(Qt::Checked);
  window.lbxOutputDevices->item(out)->setCheckState(Qt::Checked);
  if (!waitUntil([&] { return dumps > 0; }, 10000)) {
    std::fprintf(stderr, "no setting from the device: %s\n", qPrintable(errors.join("; ")));
    return 1;
  }
  // Whatever else the connection brings in, then the guards run out.
  waitUntil([] { return false; }, 300);
  window.Sysexin().elapse();
  window.CCin().elapse();
  window.ccout().elapse();

  Listener listener;
  if (!listener.open() || listener.listenBeside(options.device + "-in:midi") == 0) {
    std::fprintf(stderr, "cannot listen beside %s-in:midi\n", options.device.c_str());
    return 1;
  }
  const double periodMs = 1000.0 * listener.period() / listener.rate();
  std::printf("period_ms %.3f\n", periodMs);
  listener.printEditorPorts();

  // One message an edit: the left band only.
  pages::GeqPage& geq = window.geqPage();
  geq.stereolink->setChecked(false);
  window.pageTabs->setCurrentIndex(app::kPageGeq);
  QApplication::processEvents();
  state::MouseShape* fader = geq.fader(20);

  std::mt19937 random(2496);
  std::uniform_int_distribution<int> pauseUs(4000, 14000);
  std::vector<double> latencies;
  int lost = 0;
  for (int n = 0; n < options.edits; ++n) {
    const std::uint64_t before = listener.arrivals.load(std::memory_order_acquire);
    const QPointF at(7, 30 + 3 * (n % 2));
    QMouseEvent move(QEvent::MouseMove, at, fader->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    const jack_time_t start = jack_get_time();
    QApplication::sendEvent(fader, &move);
    if (waitUntil([&] { return listener.arrivals.load(std::memory_order_acquire) > before; }, 500)) {
      latencies.push_back(static_cast<double>(listener.lastArrival.load(std::memory_order_relaxed) - start) / 1000.0);
    } else {
      ++lost;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
  }
  // Closed before the CPU is taken: its thread would count as the editor's.
  std::printf("listener_xruns %llu\n", static_cast<unsigned long long>(listener.xruns.load()));
  listener.close();
  if (latencies.empty()) {
    std::fprintf(stderr, "no edit reached the device\n");
    return 1;
  }
  std::printf("edits %zu\nlost %d\n", latencies.size(), lost);
  std::printf("latency_median_ms %.3f\nlatency_p99_ms %.3f\nlatency_max_ms %.3f\n", percentile(latencies, 0.5),
              percentile(latencies, 0.99), percentile(latencies, 1.0));
  std::fflush(stdout);

  if (options.floodSeconds > 0) {
    std::ofstream commands(options.deviceInput);
    int meters = 0;
    QObject::connect(&window.incoming(), &pages::IncomingRecords::meters, [&] { ++meters; });
    window.pageTabs->setCurrentIndex(app::kPageRta);
    // First the same time without meters: what being connected costs.
    {
      const double cpuBefore = cpuSeconds();
      const auto switchesBefore = threadSwitches();
      QElapsedTimer wall;
      wall.start();
      QEventLoop loop;
      QTimer::singleShot(options.floodSeconds * 1000, &loop, &QEventLoop::quit);
      loop.exec();
      const double seconds = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
      std::printf("idle_cpu_percent %.2f\n", 100.0 * (cpuSeconds() - cpuBefore) / seconds);
      std::printf("idle_wakeups %s\n", wakeUpsPerSecond(switchesBefore, seconds).c_str());
      std::fflush(stdout);
    }
    commands << "meters " << options.meterRate << std::endl;
    // The stream is running before the count starts.
    waitUntil([&] { return meters > 0; }, 2000);
    waitUntil([] { return false; }, 500);
    meters = 0;
    const std::uint64_t wakesBefore = window.MidiInput().wakeUps();
    const double cpuBefore = cpuSeconds();
    const auto switchesBefore = threadSwitches();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(options.floodSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
    const double cpu = cpuSeconds() - cpuBefore;
    commands << "meters 0" << std::endl;
    std::printf("flood_seconds %.1f\nmeters_applied_per_second %.1f\ncpu_percent %.2f\n", seconds, meters / seconds,
                100.0 * cpu / seconds);
    std::printf("flood_wakeups %s\n", wakeUpsPerSecond(switchesBefore, seconds).c_str());
    std::printf("input_wakeups_per_second %.1f\n",
                static_cast<double>(window.MidiInput().wakeUps() - wakesBefore) / seconds);
  }
  std::printf("errors %lld\n", static_cast<long long>(errors.size()));
  for (const QString& e : errors) std::fprintf(stderr, "error: %s\n", qPrintable(e));
  return 0;
}
