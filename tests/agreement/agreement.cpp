#define QTEST_QPA_MOUSE_HANDLING
#include "agreement.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include "app/filter_import_dialog.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/setting_files.h"
#include "app/startup.h"
#include "app/undo_history.h"
#include "device/virtual_service.h"
#include "midi/composite_service.h"
#include "pages/bypass_page.h"
#include "pages/delay_page.h"
#include "pages/deq_page.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/memory_page.h"
#include "pages/peq_page.h"
#include "pages/peq_scale.h"
#include "pages/rta_page.h"
#include "protocol/parameter_map.h"
#include "state/tables/band_tables.h"
#include "state/tables/value_tables.h"

namespace agreement {
namespace {

using Bytes = std::vector<std::uint8_t>;
using protocol::ParamEntry;
using protocol::ParamRef;

// ---------------------------------------------------------------- the device

// The built-in virtual device behind a plug: unplugged, its ports leave the
// system's lists at the next read, nothing reaches it and nothing comes from
// it. It counts the Program Changes it gets (each recalls a preset).
class PluggableDevice final : public midi::MidiService, private midi::InputSink {
 public:
  PluggableDevice() : inner_(0x13) {}

  device::VirtualDeq2496& device() { return inner_.device(); }
  void plug(bool in) { plugged_ = in; }
  bool plugged() const { return plugged_; }
  int recalls() const { return recalls_; }
  // Data requests (for the current setting or a preset).
  int requests() const { return requests_; }
  // Every SysEx message that reached it.
  int received() const { return received_; }

  // An edit on the device's panel, reported as the device reports it.
  void panelEdit(std::uint8_t module, std::uint8_t offset, std::span<const std::uint8_t> values, bool reported = true) {
    if (!plugged_) return;
    if (reported) inner_.editOnDevice(module, offset, values);
    else inner_.device().edit(module, offset, values);
  }
  // Bytes the device sends on its own (meters, an unasked dump).
  void emitBytes(const Bytes& bytes) {
    if (plugged_ && editor_) editor_->midiBytes(bytes);
  }

  std::vector<midi::PortCaps> inputPorts() override { return listed_ ? inner_.inputPorts() : std::vector<midi::PortCaps>{}; }
  std::vector<midi::PortCaps> outputPorts() override { return listed_ ? inner_.outputPorts() : std::vector<midi::PortCaps>{}; }
  void refreshPorts() override { listed_ = plugged_; }
  midi::MidiResult openInput(int index, midi::InputSink* sink, midi::Handle& handle) override {
    if (!plugged_) return midi::kErrBadDevice;
    editor_ = sink;
    return inner_.openInput(index, this, handle);
  }
  midi::MidiResult closeInput(midi::Handle handle) override {
    editor_ = nullptr;
    return inner_.closeInput(handle);
  }
  midi::MidiResult openOutput(int index, midi::Handle& handle) override {
    if (!plugged_) return midi::kErrBadDevice;
    return inner_.openOutput(index, handle);
  }
  midi::MidiResult closeOutput(midi::Handle handle) override { return inner_.closeOutput(handle); }
  midi::MidiResult sendShort(midi::Handle handle, std::uint32_t packed) override {
    if (!plugged_) return midi::kErrNotReady;
    if ((packed & 0xF0) == 0xC0) ++recalls_;
    return inner_.sendShort(handle, packed);
  }
  midi::MidiResult sendLong(midi::Handle handle, std::span<const std::uint8_t> bytes) override {
    if (!plugged_) return midi::kErrNotReady;
    if (qEnvironmentVariableIsSet("QUORVANE_AGREEMENT_TRACE")) {
      std::string hex;
      for (std::uint8_t b : bytes) hex += QString::asprintf("%02X ", b).toStdString();
      std::printf("    to the device: %s\n", hex.c_str());
    }
    if (bytes.size() > 7 && bytes[6] == 0x60) ++requests_;
    ++received_;
    return inner_.sendLong(handle, bytes);
  }
  std::optional<std::string> errorText(midi::MidiResult code) override { return midi::standardErrorText(code); }

 private:
  void midiBytes(std::span<const std::uint8_t> bytes) noexcept override {
    if (plugged_ && editor_) editor_->midiBytes(bytes);
  }
  device::VirtualService inner_;
  midi::InputSink* editor_ = nullptr;
  bool plugged_ = true;
  bool listed_ = true;
  int recalls_ = 0;
  int requests_ = 0;
  int received_ = 0;
};

// ---------------------------------------------------------------- steps

// The kinds of step, with what their arguments mean.
const std::vector<std::string>& kinds() {
  static const std::vector<std::string> k = {
      // user gestures
      "geqDrag",       // a: band offset 3..64, b: y pressed, c: y released (0..194)
      "geqGainDrag",   // a: 0 left / 1 right, b: x pressed, c: x released (0..194)
      "flat",          // the GEQ menu's "Flat"
      "peqDrag",       // a, b: x, y pressed (per mille of the field), c: x released; y kept
      "peqRow",        // a: grid row 1..10
      "peqMode",       // a: item
      "peqBandwidth",  // a: item
      "sliderKey",     // a: slider (see sliders()), b: key (see sliderKeys)
      "sliderWheel",   // a: slider, b: wheel steps (-3..3)
      "delayEntry",    // a: 0 left / 1 right, b: digits typed (as a number, 0..99999)
      "bypassClick",   // a: module 1..12
      "bypassAll",     // a: 0 left / 1 right
      "select",        // a: selector (see selectors()), b: item
      "mode",          // a: 0 Stereo / 1 Dual Mono
      "show",          // a: 0 Left / 1 Right
      "undo",          // Ctrl+Z
      "redo",          // Ctrl+Shift+Z
      "page",          // a: tab index
      "getValues",     // "Get Values From DEQ2496"
      "openSetting",   // a: seed of the file's changes, b: 1 cut short
      "sendSetting",   // Send Setting to Device
      "importFilters", // a: seed of the filters, b: count 1..4
      "loadPreset",    // a: line of "Load Preset" chosen with the mouse
      "showPreset",    // a: line of "Show Preset" chosen with the mouse
      "presetWheel",   // a: 0 Show / 1 Load box, b: wheel steps; chooses nothing
      "presetKey",     // a: 0 Show / 1 Load box, b: 0 Return, 1 Down; chooses nothing
      // device events
      "panelEdit",     // a: parameter (see editable()), b: value seed
      "meters",        // a, b, c: levels 0..240
      "dump",          // the device sends its full dump unasked
      "unplug",        // the device's port goes
      "replug",        // it comes back and the user ticks it again
      "panelThenUndo", // a panel edit (a, b) and Ctrl+Z at once, within 100 ms
      "panelThenDrag", // a panel edit (a, b) and a GEQ drag of band c at once
      // a fault of the wire, never generated: the tests' own proof that the
      // checks can fail
      "lostEdit",      // a panel edit (a, b) whose report never arrives
  };
  return k;
}

constexpr int kSliderKeys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};

}  // namespace

std::string Step::text() const {
  return kind + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
}

std::optional<Step> Step::parse(const std::string& line) {
  std::istringstream in(line);
  Step s;
  if (!(in >> s.kind)) return std::nullopt;
  in >> s.a >> s.b >> s.c;
  const auto& k = kinds();
  if (std::find(k.begin(), k.end(), s.kind) == k.end()) return std::nullopt;
  return s;
}

std::string print(const Steps& steps) {
  std::string out;
  for (const Step& s : steps) out += s.text() + "\n";
  return out;
}

std::optional<Steps> parseSteps(const std::string& text, std::string* error) {
  Steps out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    auto s = Step::parse(line.substr(first));
    if (!s) {
      if (error) *error = line;
      return std::nullopt;
    }
    out.push_back(*s);
  }
  return out;
}

namespace {

// Every map parameter a panel edit may change: those the dump carries and
// those the editor follows when the device reports them.
std::vector<ParamRef> editable() {
  std::vector<ParamRef> out;
  for (const ParamEntry& e : protocol::parameterMap()) {
    if (e.module == protocol::kModuleMenuScreen || e.module == protocol::kModuleScreenPage) continue;
    if (e.dump < 0 && e.received == protocol::Received::Ignored) continue;
    if (e.received == protocol::Received::ChannelMode) continue;
    for (int i = 0; i < e.count; ++i) out.push_back({&e, i});
  }
  return out;
}

}  // namespace

Steps generate(std::uint64_t seed, int count) {
  std::mt19937_64 rng(seed);
  auto pick = [&](int lo, int hi) { return static_cast<int>(lo + rng() % static_cast<std::uint64_t>(hi - lo + 1)); };
  const int editables = static_cast<int>(editable().size());
  // Weighted kinds: the everyday gestures more often than files and ports.
  struct W {
    const char* kind;
    int weight;
  };
  static const W weights[] = {
      {"geqDrag", 10},      {"geqGainDrag", 2}, {"flat", 1},           {"peqDrag", 8},     {"peqRow", 5},
      {"peqMode", 4},       {"peqBandwidth", 4}, {"sliderKey", 8},     {"sliderWheel", 4}, {"delayEntry", 3},
      {"bypassClick", 4},   {"bypassAll", 2},   {"select", 6},         {"mode", 3},        {"show", 3},
      {"undo", 6},          {"redo", 4},        {"page", 4},           {"getValues", 1},   {"openSetting", 1},
      {"sendSetting", 1},   {"importFilters", 1}, {"loadPreset", 1},   {"showPreset", 1},  {"presetWheel", 1},
      {"presetKey", 1},     {"panelEdit", 10},  {"meters", 3},         {"dump", 1},        {"unplug", 1},
      {"replug", 2},        {"panelThenUndo", 1}, {"panelThenDrag", 1},
  };
  int total = 0;
  for (const W& w : weights) total += w.weight;
  Steps out;
  for (int n = 0; n < count; ++n) {
    int r = pick(0, total - 1);
    const W* w = weights;
    while (r >= w->weight) r -= (w++)->weight;
    Step s{w->kind};
    const std::string& k = s.kind;
    if (k == "geqDrag") s = {k, pick(3, 64), pick(0, 194), pick(0, 194)};
    else if (k == "geqGainDrag") s = {k, pick(0, 1), pick(0, 194), pick(0, 194)};
    else if (k == "peqDrag") s = {k, pick(0, 999), pick(0, 999), pick(0, 999)};
    else if (k == "peqRow") s = {k, pick(1, 10)};
    else if (k == "peqMode") s = {k, pick(0, 4)};
    else if (k == "peqBandwidth") s = {k, pick(0, 30)};
    else if (k == "sliderKey") s = {k, pick(0, 63), pick(0, 5)};
    else if (k == "sliderWheel") s = {k, pick(0, 63), pick(-3, 3)};
    else if (k == "delayEntry") s = {k, pick(0, 1), pick(0, 99999)};
    else if (k == "bypassClick") s = {k, pick(1, 12)};
    else if (k == "bypassAll") s = {k, pick(0, 1)};
    else if (k == "select") s = {k, pick(0, 63), pick(0, 11)};
    else if (k == "mode" || k == "show") s = {k, pick(0, 1)};
    else if (k == "page") s = {k, pick(0, 14)};
    else if (k == "openSetting") s = {k, pick(0, 9999), pick(0, 5) == 0 ? 1 : 0};
    else if (k == "importFilters") s = {k, pick(0, 9999), pick(1, 4)};
    else if (k == "loadPreset" || k == "showPreset") s = {k, pick(0, 16)};
    else if (k == "presetWheel") s = {k, pick(0, 1), pick(-2, 2)};
    else if (k == "presetKey") s = {k, pick(0, 1), pick(0, 1)};
    else if (k == "panelEdit" || k == "panelThenUndo") s = {k, pick(0, editables - 1), pick(0, 9999)};
    else if (k == "panelThenDrag") s = {k, pick(0, editables - 1), pick(0, 9999), pick(3, 64)};
    else if (k == "meters") s = {k, pick(0, 240), pick(0, 240), pick(0, 240)};
    out.push_back(s);
  }
  return out;
}

namespace {

// ---------------------------------------------------------------- the world

class World {
 public:
  World() {
    app::setUpApplication();
    auto dev = std::make_unique<PluggableDevice>();
    dev_ = dev.get();
    service_.add(std::move(dev));
    form_ = std::make_unique<app::MainWindow>(service_);
    form_->setErrorSink([this](const QString& text) { errors_ << text; });
    form_->settingFiles().setDialogs({[this] { return openPath_; }, [this](const QString&) { return savePath_; },
                                      [](const QStringList&) { return 0; }, [](int, int) { return true; },
                                      [this](const QString& text) { report_ = text; }});
    form_->menu().filterFiles->setDialogs({[this] { return filterPath_; }, [](const QString&) { return QString(); },
                                           [](app::FilterImportDialog& dialog) { dialog.apply(); }});
    // Until the mode first really changes or the device reports it, the
    // window keeps its start state, "show" enabled in Stereo.
    QObject::connect(&form_->channelMode(), &state::ChannelMode::modeChanged, [this] { modeSettled_ = true; });
    QObject::connect(&form_->channelMode(), &state::ChannelMode::modeReported, [this] { modeSettled_ = true; });
    form_->show();
    form_->activateWindow();
    if (!QTest::qWaitForWindowActive(form_.get())) errors_ << "the window never became active";
    tick(true);
    settle();
    // The preset list, once, as "Get Presets" on the memory page fills it.
    auto& memory = form_->memoryPage();
    memory.getPresetsButton->click();
    for (int k = 0; k < pages::MemoryPage::kRequests && form_->presetTimer().isRunning(); ++k) {
      form_->presetTimer().elapse();
      QCoreApplication::processEvents();
    }
    memory.lateReplies->elapse();
    settle();
    recallsExpected_ = dev_->recalls();
  }

  app::MainWindow& f() { return *form_; }
  int messagesToDevice() const { return dev_->received(); }
  device::VirtualDeq2496& device() { return dev_->device(); }

  // Runs one step and lets what it started run out. A step the window
  // cannot take now (a control hidden or disabled) does nothing, as a user
  // could not make it.
  void perform(const Step& s);
  // The views compared after step `last`: every check that fails, once
  // (only check `only`, when set).
  std::vector<Finding> check(const Step& last, const std::string& only = {});
  // After a held-back failure: the editor reads the device again.
  void resync() {
    if (!dev_->plugged()) perform({"replug"});
    form_->cloneClick();
    settle();
    loose_.clear();
    // The dump does not carry every parameter: the device reports those
    // again where the screen lost them.
    for (const ParamEntry& e : protocol::parameterMap()) {
      if (e.dump >= 0 || e.received == protocol::Received::Ignored) continue;
      for (int i = 0; i < e.count; ++i) {
        const Bytes stored = device().parameter(e.module, e.offsetOf(i));
        if (!stored.empty()) dev_->panelEdit(e.module, e.offsetOf(i), stored);
      }
    }
    settle();
  }

 private:
  void settle() {
    for (int k = 0; k < 4; ++k) {
      QCoreApplication::processEvents();
      if (form_->waitclone().isRunning()) form_->waitclone().elapse();
      QCoreApplication::processEvents();
    }
    form_->Sysexin().elapse();
    form_->CCin().elapse();
    form_->ccout().elapse();
    QCoreApplication::processEvents();
  }
  void tick(bool on) {
    QListWidget* lists[] = {form_->lbxInputDevices, form_->lbxOutputDevices};
    for (QListWidget* list : lists) {
      for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == device::VirtualService::kPortName) {
          list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
      }
    }
  }
  QWidget* sliderAt(int n);
  state::ChoiceGroup* selectorAt(int n);
  void clickButton(QAbstractButton* b) {
    if (!b || !b->isVisible() || !b->isEnabled()) return;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  void choose(state::ChoiceGroup* g, int item) {
    if (!g || g->count() == 0) return;
    clickButton(g->button(item % g->count()));
  }
  void showPage(int index) {
    QTabBar* bar = form_->pageTabs->tabBar();
    if (index < 0 || index >= bar->count()) return;
    if (!bar->isTabVisible(index)) return;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  // Shows the page that holds `w`.
  void showPageOf(QWidget* w) {
    for (int p = 0; p < form_->pageTabs->count(); ++p) {
      if (form_->pageTabs->widget(p)->isAncestorOf(w)) showPage(p);
    }
  }
  void keyUndo(bool redo) {
    QTest::keySequence(form_.get(), redo ? QKeySequence(QKeySequence::Redo) : QKeySequence(QKeySequence::Undo));
  }
  void panelEdit(int which, int seed, bool reported = true);
  void geqDrag(int offset, int y0, int y1);
  void writeFile(const QString& path, const Bytes& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  }
  void choosePreset(QComboBox* box, int line);
  void performStep(const Step& s);

  midi::CompositeService service_;
  PluggableDevice* dev_ = nullptr;
  std::unique_ptr<app::MainWindow> form_;
  QStringList errors_;
  QTemporaryDir dir_;
  QString openPath_, savePath_, filterPath_;
  QString report_;
  int recallsExpected_ = 0;
  bool modeSettled_ = false;
  // A failure seen while a step ran, reported with the next check.
  std::optional<std::pair<std::string, std::string>> pending_;

 public:
  // Why the device may differ from the editor now ("" while it must not):
  // a setting opened and not sent, a preset only shown, the device gone.
  std::string loose_;
};

QWidget* World::sliderAt(int n) {
  auto& d = form_->delayPage();
  auto& r = form_->rtaPage();
  QWidget* all[] = {form_->deqPage().Deq_gain, d.delayl, d.delayr, d.temp, form_->ioPage().gain, r.linesensi,
                    r.micsensi, r.noisegain, r.levelmax, form_->peqPage().fbdsensitivity,
                    form_->peqPage().fbdThreshold, form_->peqPage().fbdmaxdepth};
  return all[n % std::size(all)];
}

state::ChoiceGroup* World::selectorAt(int n) {
  auto& io = form_->ioPage();
  auto& r = form_->rtaPage();
  auto& d = form_->delayPage();
  state::ChoiceGroup* all[] = {io.input,     io.digout,    io.digitype,  io.Dither,      io.clksource, r.rtainput,
                               r.rtachannels, r.rtapage,   r.RTArange,   r.rtaRate,      r.Micinput,   r.Peakrate,
                               r.meterpage,  r.meterinput, r.Meterweight, d.DelayUnits,  d.Delaypath};
  return all[n % std::size(all)];
}

// A valid value for a parameter from `seed`: within what its control takes.
int valueFor(const ParamEntry& e, QWidget* control, int seed) {
  if (auto* g = qobject_cast<state::ChoiceGroup*>(control)) return g->count() ? seed % g->count() : 0;
  if (auto* s = qobject_cast<QAbstractSlider*>(control)) return s->minimum() + seed % (s->maximum() - s->minimum() + 1);
  switch (e.encoding) {
    case protocol::Encoding::Flag: return seed % 2;
    case protocol::Encoding::GainCode: return seed % 61;
    case protocol::Encoding::PeqType: return seed % 5;
    case protocol::Encoding::PeqBandwidth: return seed % 31;
    case protocol::Encoding::Pair: return seed % 601;  // the frequency index
    case protocol::Encoding::InvertedPosition: return seed % 61;
    default: return seed % 2;
  }
}

void World::panelEdit(int which, int seed, bool reported) {
  static const std::vector<ParamRef> all = editable();
  const ParamRef ref = all[static_cast<std::size_t>(which) % all.size()];
  QWidget* control = form_->registry().control(*ref.entry, ref.index);
  const protocol::ValueBytes v = protocol::encode(*ref.entry, valueFor(*ref.entry, control, seed));
  dev_->panelEdit(ref.module(), ref.offset(), std::span(v.bytes.data(), v.length), reported);
}

void World::geqDrag(int offset, int y0, int y1) {
  QWidget* w = form_->geqPage().fader(std::clamp(offset, 3, 64));
  if (!w->isVisible()) return;
  QTest::mousePress(w, Qt::LeftButton, {}, {6, y0});
  QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, {}, {7, (y0 + y1) / 2});
  QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, {}, {7, y1});
  QTest::mouseRelease(w, Qt::LeftButton, {}, {7, y1});
}

void World::choosePreset(QComboBox* box, int line) {
  if (!box->isEnabled() || box->count() == 0) return;
  box->showPopup();
  QAbstractItemView* view = box->view();
  const QModelIndex index = view->model()->index(line % box->count(), 0);
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  if (view->isVisible()) box->hidePopup();
}

// Steps that must leave the device's setting as it is: they choose, show or
// read, but edit nothing.
bool readsOnly(const std::string& kind) {
  static const std::set<std::string> kinds = {"peqRow", "page", "meters", "getValues", "showPreset", "presetWheel",
                                              "presetKey", "unplug", "replug", "dump", "openSetting", "mode"};
  return kinds.count(kind) > 0;
}

void World::perform(const Step& s) {
  const Bytes before = device().fullDump();
  performStep(s);
  if (readsOnly(s.kind) && !pending_ && device().fullDump() != before) {
    pending_ = {"the device's setting stays as it is after " + s.kind, "its dump changed after " + s.text()};
  }
}

void World::performStep(const Step& s) {
  const std::string& k = s.kind;
  auto& geq = form_->geqPage();
  auto& peq = form_->peqPage();
  bool recallChosen = false;
  if (k == "geqDrag") {
    showPage(app::kPageGeq);
    geqDrag(s.a, s.b, s.c);
  } else if (k == "geqGainDrag") {
    showPage(app::kPageGeq);
    QWidget* bar = s.a ? geq.rightGainBar : geq.leftGainBar;
    QTest::mousePress(bar, Qt::LeftButton, {}, {s.b, 6});
    QTest::mouseEvent(QTest::MouseMove, bar, Qt::NoButton, {}, {s.c, 6});
    QTest::mouseRelease(bar, Qt::LeftButton, {}, {s.c, 6});
  } else if (k == "flat") {
    geq.Flat1->trigger();
  } else if (k == "peqDrag") {
    showPage(app::kPagePeq);
    QWidget* field = peq.scale;
    const QPoint from(field->width() * s.a / 1000, field->height() * s.b / 1000);
    const QPoint to(field->width() * s.c / 1000, from.y());
    QTest::mousePress(field, Qt::LeftButton, {}, from);
    QTest::mouseEvent(QTest::MouseMove, field, Qt::NoButton, {}, (from + to) / 2);
    QTest::mouseEvent(QTest::MouseMove, field, Qt::NoButton, {}, to);
    QTest::mouseRelease(field, Qt::LeftButton, {}, to);
  } else if (k == "peqRow") {
    showPage(app::kPagePeq);
    QTableWidget* grid = peq.bandGrid;
    const int row = std::clamp(s.a, 1, 10);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 2)).center());
  } else if (k == "peqMode") {
    showPage(app::kPagePeq);
    choose(peq.Peqmode, s.a);
  } else if (k == "peqBandwidth") {
    showPage(app::kPagePeq);
    choose(peq.peqbandwidth(), s.a);
  } else if (k == "sliderKey" || k == "sliderWheel") {
    QWidget* w = sliderAt(s.a);
    showPageOf(w);
    if (!w->isVisible() || !w->isEnabled()) return settle();
    if (k == "sliderKey") {
      w->setFocus();
      QTest::keyClick(w, Qt::Key(kSliderKeys[s.b % 6]));
    } else {
      const QPoint at = w->rect().center();
      QWheelEvent wheel(at, w->mapToGlobal(at), {}, QPoint(0, 120 * s.b), Qt::NoButton, {}, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(w, &wheel);
    }
  } else if (k == "delayEntry") {
    showPage(app::kPageDelay);
    auto& d = form_->delayPage();
    QLineEdit* edit = s.a ? d.MaskEdit2 : d.MaskEdit1;
    if (!edit->isVisible()) return settle();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, QString::number(s.b).rightJustified(5, '0'));
  } else if (k == "bypassClick") {
    showPage(app::kPageBypass);
    state::PictureBox* image = form_->bypassPage().image(std::clamp(s.a, 1, 12));
    if (image->isVisible()) QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(60, 40));
  } else if (k == "bypassAll") {
    showPage(app::kPageBypass);
    auto& b = form_->bypassPage();
    QPushButton* button = s.a ? b.bypassAllRight : b.bypassAllLeft;
    if (button->isVisible() && button->isEnabled()) QTest::mouseClick(button, Qt::LeftButton);
  } else if (k == "select") {
    state::ChoiceGroup* g = selectorAt(s.a);
    showPageOf(g);
    choose(g, s.b);
  } else if (k == "mode") {
    showPage(app::kPageIo);
    choose(form_->ioPage().Mode, s.a);
  } else if (k == "show") {
    choose(form_->sideShown, s.a);
  } else if (k == "undo" || k == "redo") {
    keyUndo(k == "redo");
  } else if (k == "page") {
    showPage(s.a);
  } else if (k == "getValues") {
    if (form_->clone->isEnabled()) QTest::mouseClick(form_->clone, Qt::LeftButton);
    settle();
    if (dev_->plugged()) loose_.clear();
    return;
  } else if (k == "openSetting") {
    // A setting file: the device's own setting with a few values changed.
    Bytes dump = device().fullDump();
    std::mt19937 rng(static_cast<unsigned>(s.a));
    static const std::vector<ParamRef> all = editable();
    for (int n = 0; n < 4; ++n) {
      const ParamRef ref = all[rng() % all.size()];
      if (auto at = ref.dumpOffset()) {
        QWidget* control = form_->registry().control(*ref.entry, ref.index);
        const protocol::ValueBytes v = protocol::encode(*ref.entry, valueFor(*ref.entry, control, int(rng() % 10000)));
        std::copy_n(v.bytes.begin(), v.length, dump.begin() + *at);
      }
    }
    if (s.b) {
      dump.resize(200);
      dump.push_back(0xF7);
    }
    openPath_ = dir_.filePath("open.syx");
    writeFile(openPath_, dump);
    if (form_->menu().openSetting->isEnabled()) {
      const Bytes before = form_->settingFiles().currentSetting();
      form_->menu().openSetting->trigger();
      if (s.b) {
        // A cut file is refused with the problem named, and nothing changes.
        if (!errors_.isEmpty() && form_->settingFiles().currentSetting() == before) errors_.clear();
      } else {
        loose_ = "a setting opened and not sent";
      }
    }
  } else if (k == "sendSetting") {
    if (form_->menu().sendSetting->isEnabled()) {
      form_->menu().sendSetting->trigger();
      settle();
      if (dev_->plugged()) loose_.clear();
      return;
    }
  } else if (k == "importFilters") {
    std::mt19937 rng(static_cast<unsigned>(s.a));
    std::string text = "Filter Settings file\n\nRoom EQ V5.20\nNotes:\nEqualiser: Generic\n";
    bool allFlat = true;  // bells of 0 dB change nothing: a file of only those is refused
    for (int n = 1; n <= std::clamp(s.b, 1, 4); ++n) {
      const int hz = 30 + int(rng() % 15000);
      const double gain = (int(rng() % 241) - 120) / 10.0;
      allFlat = allFlat && gain == 0.0;
      const double q = 0.5 + (rng() % 80) / 10.0;
      char line[160];
      std::snprintf(line, sizeof line, "Filter %2d: ON  PK       Fc   %d Hz  Gain  %.1f dB  Q  %.2f\n", n, hz, gain, q);
      text += line;
    }
    filterPath_ = dir_.filePath("filters.txt");
    writeFile(filterPath_, Bytes(text.begin(), text.end()));
    if (form_->menu().importFilters->isEnabled()) {
      const Bytes before = form_->settingFiles().currentSetting();
      form_->menu().importFilters->trigger();
      // Refused with the problem named, and nothing changes.
      if (allFlat && errors_.size() == 1 && errors_.front().contains("was not imported") &&
          form_->settingFiles().currentSetting() == before) {
        errors_.clear();
      }
    }
  } else if (k == "loadPreset") {
    recallChosen = form_->loadPresetBox->isEnabled() && form_->loadPresetBox->count() > 0;
    choosePreset(form_->loadPresetBox, s.a);
    settle();
    if (recallChosen && dev_->plugged()) {
      recallsExpected_ = dev_->recalls();
      loose_.clear();
    }
  } else if (k == "showPreset") {
    const bool can = form_->showPresetBox->isEnabled() && form_->showPresetBox->count() > 0;
    choosePreset(form_->showPresetBox, s.a);
    if (can && dev_->plugged()) loose_ = "a preset shown, not loaded";
  } else if (k == "presetWheel" || k == "presetKey") {
    const int recalls = dev_->recalls(), requests = dev_->requests();
    QComboBox* box = s.a ? form_->loadPresetBox : form_->showPresetBox;
    if (k == "presetWheel") {
      const QPoint at = box->rect().center();
      QWheelEvent wheel(at, box->mapToGlobal(at), {}, QPoint(0, 120 * s.b), Qt::NoButton, {}, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(box, &wheel);
    } else {
      box->setFocus();
      QTest::keyClick(box, s.b ? Qt::Key_Down : Qt::Key_Return);
    }
    settle();
    if (dev_->recalls() != recalls || dev_->requests() != requests) {
      pending_ = {"the preset boxes act only on a choice", "a recall or a request went out after " + s.text()};
      recallsExpected_ = dev_->recalls();
    }
    return;
  } else if (k == "panelEdit") {
    panelEdit(s.a, s.b);
  } else if (k == "lostEdit") {
    panelEdit(s.a, s.b, false);
  } else if (k == "panelThenUndo") {
    panelEdit(s.a, s.b);
    QCoreApplication::processEvents();
    keyUndo(false);
  } else if (k == "panelThenDrag") {
    panelEdit(s.a, s.b);
    QCoreApplication::processEvents();
    if (geq.fader(3)->isVisible()) geqDrag(s.c, 20, 150);
  } else if (k == "meters") {
    dev_->emitBytes(device().meters(s.a, s.b, s.c));
  } else if (k == "dump") {
    dev_->emitBytes(device().fullDump());
    settle();
    if (dev_->plugged()) loose_.clear();
    return;
  } else if (k == "unplug") {
    if (!dev_->plugged()) return;
    dev_->plug(false);
    form_->refreshPorts();
    loose_ = "the device gone";
  } else if (k == "replug") {
    if (dev_->plugged()) return;
    dev_->plug(true);
    form_->refreshPorts();
    tick(false);
    tick(true);
    settle();
    loose_.clear();
    return;
  }
  settle();
  (void)recallChosen;
}

// ---------------------------------------------------------------- the views

// The side a PEQ row (field) belongs to, from the map key.
bool isRight(const ParamEntry& e) { return e.key.find(".right") != std::string_view::npos; }

std::vector<Finding> World::check(const Step& last, const std::string& only) {
  std::vector<Finding> found;
  // Records a failed check (once per name); true when the check is new.
  auto fail = [&](const std::string& check, const std::string& detail) {
    if (!only.empty() && check != only) return false;
    for (const Finding& f : found) {
      if (f.check == check) return false;
    }
    found.push_back({true, 0, check, detail});
    return true;
  };
  if (pending_) {
    fail(pending_->first, pending_->second);
    pending_.reset();
  }
  if (!errors_.isEmpty()) {
    const std::string text = errors_.join(" | ").toStdString();
    errors_.clear();
    fail("no error shown", text);
  }
  // The connection: a recall only from a user's choice.
  if (dev_->recalls() != recallsExpected_) {
    recallsExpected_ = dev_->recalls();
    fail("a preset recalled only by the user's choice", "a Program Change reached the device");
  }
  // "show" is usable exactly in Dual Mono (and in the start state, before
  // any mode was set or reported), and the selectors say the mode.
  {
    const bool dual = form_->channelMode().mode() == state::ChannelMode::DualMono;
    if (form_->sideShown->isEnabled() != (dual || !modeSettled_)) {
      fail("\"show\" enabled exactly in Dual Mono", dual ? "Dual Mono, show disabled" : "Stereo, show enabled");
    }
    if (form_->ioPage().Mode->ItemIndex() != form_->channelMode().mode()) {
      fail("Mode shows the channel mode", "Mode item " + std::to_string(form_->ioPage().Mode->ItemIndex()));
    }
  }

  // Texts that show a control's value say that value, in at most five
  // significant digits.
  {
    auto& io = form_->ioPage();
    const QString text = io.gainText->text();
    bool ok = false;
    const double db = QString(text).remove(" dB").toDouble(&ok);
    if (!ok || std::abs(db - (io.gain->value() - 30) / 2.0) > 0.01) {
      fail("the Gain Offset text shows its value", "\"" + text.toStdString() + "\" at position " +
                                                       std::to_string(io.gain->value()));
    }
    auto& d = form_->delayPage();
    for (QLabel* label : {d.leftDelayText, d.rightDelayText, d.leftConvertedText, d.rightConvertedText}) {
      int digits = 0;
      bool leading = true;
      for (QChar ch : label->text()) {
        if (!ch.isDigit()) continue;
        if (leading && ch == '0') continue;
        leading = false;
        ++digits;
      }
      if (digits > 5) fail("the delay texts show at most five significant digits", label->text().toStdString());
    }
  }

  const auto& settingFiles = form_->settingFiles();
  if (!settingFiles.hasSetting()) return found;
  const Bytes& setting = settingFiles.currentSetting();
  if (setting.size() != std::size_t(protocol::kDumpLength)) {
    fail("the current setting is whole", "length " + std::to_string(setting.size()));
    return found;
  }
  const Bytes live = device().fullDump();
  const bool deviceCounts = loose_.empty();
  if (!deviceCounts) {
    // Where the device may differ, the window says so.
    const QString said = form_->statusBar() ? form_->statusBar()->currentMessage() : QString();
    bool says = false;
    for (QLabel* label : form_->statusBar() ? form_->statusBar()->findChildren<QLabel*>() : QList<QLabel*>{}) {
      if (label->isVisible() && !label->text().isEmpty()) says = true;
    }
    if (!says && said.isEmpty()) fail("the window says when the device may differ (" + loose_ + ")", "no status shown");
  }

  auto& geq = form_->geqPage();
  auto& peq = form_->peqPage();
  auto& bands = form_->bandTables();
  const int shown = form_->channelMode().shownSide();

  // What the controls show for one parameter, decoded to a control value.
  auto shownValue = [&](const ParamRef& ref) -> std::optional<int> {
    const ParamEntry& e = *ref.entry;
    QWidget* w = form_->registry().control(e, ref.index);
    switch (e.received) {
      case protocol::Received::GeqBand: return geq.GeqValues[ref.offset()];
      case protocol::Received::GeqGain: return geq.gainValue(ref.offset());
      case protocol::Received::PeqField: {
        const int n = ref.index + 1;
        const bool right = isRight(e);
        if ((right ? 1 : 0) == shown) {
          // The grid row as the user reads it: the type's label in column
          // 1, the bandwidth's in column 3; the frequency and gain by their
          // codes in columns 6 to 8 (Off shows no fields).
          const std::string_view key = e.key;
          const QString typeText = peq.cell(1, n);
          int type = -1;
          for (int t = 0; t <= state::kPeqTypeMax; ++t) {
            if (typeText.toStdString() == state::labelOrCode(state::peqModeLabel(t), t)) type = t;
          }
          if (key.ends_with("type")) return type;
          if (type <= 0) return std::nullopt;
          if (key.ends_with("bandwidth")) {
            const std::string bw = peq.cell(3, n).toStdString();
            for (int b = 0; b <= state::kBandwidthIndexMax; ++b) {
              if (bw == state::labelOrCode(state::bandwidthLabel(b), b)) return b;
            }
            return -1;
          }
          if (key.ends_with("frequency")) return peq.cell(6, n).toInt(nullptr, 16) * 128 + peq.cell(7, n).toInt(nullptr, 16);
          if (key.ends_with("gain")) return peq.cell(8, n).toInt();
          return std::nullopt;
        }
        const state::PeqBand* band = bands.side(right ? state::Side::Right : state::Side::Left).band(n);
        if (!band) return std::nullopt;
        const std::string_view key = e.key;
        if (key.ends_with("type")) return band->BandType;
        if (key.ends_with("frequency")) return band->frequencyIndex();
        if (key.ends_with("gain")) return band->GainIndex;
        if (key.ends_with("bandwidth")) return band->BwIndex;
        return std::nullopt;
      }
      case protocol::Received::Bypass: {
        const int k = ref.index + 1 + (isRight(e) ? 6 : 0);
        // The module's label is greyed while it is bypassed (its picture
        // fades for "All Bypassed" too).
        return form_->bypassPage().bypassed(k) ? 1 : 0;
      }
      default:
        break;
    }
    if (e.key == "deq.band.gain") {
      const state::DeqBand* band = bands.deqBand(ref.index);
      if (!band) return std::nullopt;
      if (ref.index == bands.SelectedDeqBand) return form_->deqPage().Deq_gain->value();
      return 60 - band->mgain;
    }
    if (!w) return std::nullopt;
    if (auto* g = qobject_cast<state::ChoiceGroup*>(w)) return g->ItemIndex();
    if (auto* s = qobject_cast<QAbstractSlider*>(w)) return s->value();
    if (auto* c = qobject_cast<state::CheckPicture*>(w)) return c->Checked() ? 1 : 0;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked() ? 1 : 0;
    return std::nullopt;
  };

  // The PEQ grid's code columns say what its labels say.
  for (int n = 1; n <= 10; ++n) {
    const std::string typeText = peq.cell(1, n).toStdString();
    if (typeText.empty() || peq.cell(5, n).isEmpty()) continue;
    const int type = peq.cell(5, n).toInt();
    const int bw = peq.cell(9, n).toInt();
    if (typeText != state::labelOrCode(state::peqModeLabel(type), type) ||
        peq.cell(3, n).toStdString() != state::labelOrCode(state::bandwidthLabel(bw), bw)) {
      fail("the PEQ grid's code columns match its labels",
           "row " + std::to_string(n) + ": " + typeText + " / " + peq.cell(3, n).toStdString() + " coded as type " +
               std::to_string(type) + ", bandwidth " + std::to_string(bw));
    }
  }

  for (const ParamEntry& e : protocol::parameterMap()) {
    if (e.received == protocol::Received::ChannelMode) continue;
    if (e.module == protocol::kModuleMenuScreen || e.module == protocol::kModuleScreenPage) continue;
    for (int i = 0; i < e.count; ++i) {
      const ParamRef ref{&e, i};
      const auto at = ref.dumpOffset();
      std::optional<int> a, b;
      if (at) {
        a = protocol::decode(e, std::span(live).subspan(std::size_t(*at)), protocol::Source::Dump);
        b = protocol::decode(e, std::span(setting).subspan(std::size_t(*at)), protocol::Source::Dump);
      } else {
        if (e.received == protocol::Received::Ignored) continue;
        const Bytes stored = device().parameter(e.module, ref.offset());
        if (stored.empty()) continue;
        a = protocol::decode(e, stored, protocol::Source::Change);
      }
      const std::optional<int> c = shownValue(ref);
      const std::string where = std::string(e.key) + "[" + std::to_string(i) + "]";
      const auto text = [&] {
        auto v = [](std::optional<int> x) { return x ? std::to_string(*x) : std::string("-"); };
        std::string out = where + ": device " + v(a) + ", setting " + v(b) + ", shown " + v(c);
        if (e.received == protocol::Received::PeqField && (isRight(e) ? 1 : 0) == shown) {
          out += " (grid row";
          for (int col = 1; col < pages::PeqPage::kGridColumns; ++col) out += " | " + peq.cell(col, i + 1).toStdString();
          out += ")";
        }
        return out;
      };
      const std::string key(e.key);
      if (b && c && *b != *c) {
        fail((a && *a == *c ? "the setting follows the screen after " : "the screen shows the setting after ") + last.kind +
                 ": " + key,
             text());
      }
      if (!deviceCounts) continue;
      // The device against the editor: named by the step that parted them.
      if (b && *a != *b) {
        // The screen with the device and the setting apart: the setting
        // lags; else the editor as a whole does, since the named step.
        if (!c || *c == *a) fail("the setting follows the device after " + last.kind + ": " + key, text());
        else fail("the device and the editor agree after " + last.kind + ": " + key, text());
      }
      if (!b && c && *a != *c) fail("the screen shows the device after " + last.kind + ": " + key, text());
    }
  }
  return found;
}

}  // namespace

namespace {

// Whether `check` starts with `pattern`, where '*' in the pattern stands
// for any text.
bool matches(const std::string& pattern, const std::string& check) {
  std::size_t at = 0;
  std::size_t from = 0;
  for (std::size_t star; (star = pattern.find('*', from)) != std::string::npos; from = star + 1) {
    const std::string part = pattern.substr(from, star - from);
    if (from == 0 ? !check.starts_with(part) : (at = check.find(part, at)) == std::string::npos) return false;
    at += part.size();
  }
  const std::string rest = pattern.substr(from);
  if (from == 0) return check.starts_with(rest);
  return check.find(rest, at) != std::string::npos;
}

bool heldBack(const Options& options, const std::string& check) {
  for (const std::string& pattern : options.heldBack) {
    if (matches(pattern, check)) return true;
  }
  return false;
}

// A failed check that leaves the views apart: the run reads the device again
// before it goes on.
bool partsTheViews(const std::string& check) {
  for (const char* prefix : {"the setting follows", "the screen shows", "the device and the editor", "the current setting",
                             "the preset boxes", "a preset recalled"}) {
    if (check.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

Result run(const Steps& steps, const Options& options) {
  Result result;
  World world;
  std::set<std::string> counted;
  // False at the first failure not held back.
  auto checked = [&](int index, const Step& last) -> bool {
    std::vector<Finding> found = world.check(last, options.only);
    // A held-back failure that parts the views explains the other
    // disagreements of the same step: they are its consequences.
    bool resync = false;
    for (const Finding& f : found) resync = resync || (heldBack(options, f.check) && partsTheViews(f.check));
    for (Finding& f : found) {
      f.step = index;
      if (!heldBack(options, f.check)) {
        if (resync && partsTheViews(f.check)) continue;
        result.failure = f;
        return false;
      }
      if (counted.insert(f.check).second) result.heldBackSeen.push_back(f);
    }
    if (!resync) return true;
    world.resync();
    for (Finding& f : world.check({"resync"}, options.only)) {
      if (heldBack(options, f.check) && !partsTheViews(f.check)) continue;
      f.step = index;
      f.check = "agreement after reading the device again: " + f.check;
      result.failure = f;
      return false;
    }
    return true;
  };
  if (!checked(-1, {"start"})) return result;
  const bool trace = qEnvironmentVariableIsSet("QUORVANE_AGREEMENT_TRACE");
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const int before = world.messagesToDevice();
    world.perform(steps[n]);
    if (trace) std::printf("%-32s -> %d messages to the device\n", steps[n].text().c_str(), world.messagesToDevice() - before);
    if (!checked(int(n), steps[n])) return result;
  }
  return result;
}

Steps shrink(const Steps& steps, const Options& options, const std::string& check) {
  auto fails = [&](const Steps& s) {
    const Result r = run(s, options);
    return r.failure.found() && r.failure.check == check;
  };
  Steps best = steps;
  // Nothing after the failing step matters.
  if (const Result r = run(best, options); r.failure.found()) best.resize(std::size_t(r.failure.step + 1));
  // Remove chunks, halving their size (a simple delta debugging).
  for (std::size_t chunk = std::max<std::size_t>(1, best.size() / 2);; chunk /= 2) {
    bool removed = true;
    while (removed) {
      removed = false;
      for (std::size_t at = 0; at < best.size(); at += chunk) {
        Steps candidate = best;
        candidate.erase(candidate.begin() + long(at), candidate.begin() + long(std::min(best.size(), at + chunk)));
        if (!candidate.empty() && fails(candidate)) {
          best = candidate;
          removed = true;
          break;
        }
      }
    }
    if (chunk == 1) break;
  }
  return best;
}

}  // namespace agreement
