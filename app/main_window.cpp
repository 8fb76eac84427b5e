#include "app/main_window.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "app/device_follower.h"
#include "app/menu_bar.h"
#include "app/midi_settings_page.h"
#include "app/preset_strip.h"
#include "app/setting_files.h"
#include "app/traffic_log.h"
#include "app/undo_history.h"
#include "app/widgets.h"
#include "pages/bypass_page.h"
#include "pages/delay_page.h"
#include "pages/deq_page.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/links_page.h"
#include "pages/memory_page.h"
#include "pages/modules_page.h"
#include "pages/peq_page.h"
#include "pages/rta_page.h"
#include "pages/screendump_page.h"
#include "protocol/decoders.h"
#include "protocol/incoming.h"
#include "protocol/screen_dump.h"
#include "state/pictures.h"

namespace app {
namespace {

constexpr int kClientWidth = 794;
constexpr int kClientHeight = 575;
constexpr int kPageControlHeight = 505;
const QColor kBackground(232, 232, 232);

using PageFactory = std::unique_ptr<pages::EditorPage> (*)(QWidget* page, pages::PageContext& context);

template <typename Unit>
std::unique_ptr<pages::EditorPage> make(QWidget* page, pages::PageContext& context) {
  return std::make_unique<Unit>(page, context);
}

struct PageSpec {
  const char* name;
  const char* caption;  // a doubled ampersand shows as one
  bool shown;
  bool enabled;
  PageFactory unit;     // the page's own unit, if it has one
};

constexpr PageSpec kPages[kPageCount] = {
    {"GEQ", "GEQ", true, true, &make<pages::GeqPage>},
    {"PEQ", "PEQ", true, true, &make<pages::PeqPage>},
    {"DEQ", "DEQ", true, true, &make<pages::DeqPage>},
    {"FBD", "FBD", false, true, nullptr},
    {"WIDTH", "WIDTH", false, true, nullptr},
    {"DYN", "DYN", false, true, nullptr},
    {"UTIL", "UTIL", false, true, nullptr},
    {"IO", "IO | Util", true, true, &make<pages::IoPage>},
    {"Delay", "DELAY", true, true, &make<pages::DelayPage>},
    {"BYPASS", "BYPASS", true, true, &make<pages::BypassPage>},
    {"RTA", "RTA && Meter", true, true, &make<pages::RtaPage>},
    {"lockmodule", "Compare", false, false, &make<pages::ComparePage>},
    {"MEMORY", "Memory ", true, true, &make<pages::MemoryPage>},
    {"METER", "METER", false, true, nullptr},
    {"scrndmp", "ScreenDump", true, true, &make<pages::ScreenDumpPage>},
    {"Midisettings", "Midisettings", true, true, nullptr},
    {"info", "Info", true, true, nullptr},
    {"TabSheet1", "modules", false, false, &make<pages::ModulesPage>},
    {"TabSheet2", "TabSheet2", false, true, nullptr},
    {"TabSheet3", "links", true, true, &make<pages::LinksPage>},
};

const char* const kInfoText =
    "Remarks on this program\n"
    "\n"
    "This software is offered as it is: its makers take no responsibility for what it does, and it is "
    "not finished.\n"
    "\n"
    "It controls the Behringer Ultra-Curve Pro DEQ2496 from the PC.\n"
    "\n"
    "You need a MIDI interface and two MIDI cables. The MIDI standard allows cables of up to 15 m; "
    "shielded twisted-pair cable may reach further.\n"
    "\n"
    "Connect the PC's MIDI In to the DEQ2496's MIDI Out, and the DEQ2496's MIDI In to the PC's MIDI Out.\n"
    "\n"
    "On the DEQ2496, open page 2 of the UTILITY menu: switch MIDI on, choose any channel, switch all "
    "send and receive options on, and set the control change mode to Direct.\n"
    "\n"
    "In this program, open the Midisettings page, tick the MIDI input and the MIDI output the device "
    "is connected to, and click Search Device. The device's model is then shown, its channel is taken "
    "over, and every parameter this program knows is received and set.\n"
    "\n"
    "No device at hand? Tick \"DEQ2496 (built-in virtual device)\" in both lists to try every page.\n"
    "\n"
    "If the device or this program responds in an odd way, please report it.\n"
    "\n"
    "Have fun, and greetings!\n";

}  // namespace

MainWindow::MainWindow(midi::MidiService& service, QWidget* parent) : QMainWindow(parent), service_(service) {
  setWindowTitle(kCaption);
  QFont font("Verdana");
  font.setPointSize(8);
  font.setBold(true);
  setFont(font);
  // The pages and the strip keep their client area; the menu bar sits above it.
  central_ = named(new QWidget(this), "ClientArea");
  central_->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(central_);

  auto makeTimer = [this](const char* name, int interval, std::function<void()> onTimer) {
    auto* timer = new state::EventTimer(name, interval, this);
    timer->setHandler(std::move(onTimer));
    return timer;
  };
  sysexin_ = makeTimer("Sysexin", 100, [this] { sysexin_->stop(); });
  ccin_ = makeTimer("CCin", 1000, [this] { ccin_->stop(); });
  ccout_ = makeTimer("ccout", 1000, [this] { ccout_->stop(); });
  infoPageTimer_ = makeTimer("Timer2", 5000, [this] { leaveInfoPage(); });
  waitclone_ = makeTimer("waitclone", 10, [this] { cloneClick(); });
  presetTimer_ = makeTimer("Timer1", 150, nullptr);
  // For the first second neither control changes go out nor short messages come in.
  ccin_->start();
  ccout_->start();

  midiInput_ = std::make_unique<midi::MidiInputs>(service);
  midiOutput_ = std::make_unique<midi::MidiOutputs>(service);
  // Every outgoing message leaves through here, at once or when the pacer
  // lets it; the log shows it as it goes.
  paced_ = new PacedOutput(
      [this](int port, const midi::Pacer::Message& m) {
        if (m.bytes.empty()) return;
        if (m.bytes.front() != 0xF0) {
          midiOutput_->Send(port, m.bytes[0], m.bytes.size() > 1 ? m.bytes[1] : 0, m.bytes.size() > 2 ? m.bytes[2] : 0);
          return;
        }
        midiOutput_->SendSysEx(port, std::span<const std::uint8_t>(m.bytes));
        if (QListWidgetItem* item = lbxOutputDevices->item(port)) midiSettings_->logOutgoing(item->text(), m.text);
      },
      [this](const std::string& text) { showError(QString::fromStdString(text)); }, this);

  buildPages();
  buildStrip();

  // The connection variables start at 0 (RemoteStateRecord), DumpCopy empty.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kBackground);
  setPalette(palette);
  for (QWidget* w : findChildren<QWidget*>()) {
    if (qobject_cast<state::ChoiceGroup*>(w) || qobject_cast<state::BoundCheckBox*>(w) ||
        qobject_cast<state::BoundSlider*>(w) || w->objectName().startsWith("Panel")) {
      w->setAutoFillBackground(true);
    }
  }
  fillPortLists();
  portTimer_ = new QTimer(this);
  portTimer_->setObjectName("portTimer");
  portTimer_->setInterval(kPortRereadMs);
  connect(portTimer_, &QTimer::timeout, this, [this] { refreshPorts(); });
  portTimer_->start();
  midiInput_->OnMidiData = [this](int index, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    onShortMessage(index, status, d1, d2);
  };
  midiInput_->OnSysExData = [this](int index, const midi::Bytes& message) { onSysEx(index, message); };
  midiInput_->OnError = [this](const std::string& text) { showError(QString::fromStdString(text)); };
  // The device's dumps and own edits reach every page.
  follower_ = new DeviceFollower(registry_, incoming_, {presetname, dumpcompare, showAllBox, dumpCompareText}, DumpCopy, this);
  settingFiles_ = new SettingFiles(*this);
  undo_ = new UndoHistory(*this, registry_, incoming_, this);
  seedUndo();
  menuBar_ = new MenuBar(*this, *settingFiles_);
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  infoPageTimer_->start();
  setCheckPicture(geqPage().stereolink, true);
  setCheckPicture(geqPage().trueResponse, true);

  pageTabs->setCurrentIndex(kPageInfo);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

MainWindow::~MainWindow() {
  // FormDestroy: after FormClose nothing is open any more.
  try {
    midiInput_->CloseAll();
  } catch (const std::exception&) {
  }
}

// ---------------------------------------------------------------- building

void MainWindow::buildPages() {
  pageTabs = named(new QTabWidget(central_), "PageControl1");
  pageTabs->setGeometry(0, 0, kClientWidth, kPageControlHeight);
  pageTabs->setUsesScrollButtons(true);
  pageTabs->tabBar()->setExpanding(false);
  pageTabs->tabBar()->setStyleSheet("QTabBar::tab { padding: 3px 6px; }");
  for (const PageSpec& spec : kPages) {
    auto* page = named(new QWidget, spec.name);
    const int index = pageTabs->addTab(page, spec.caption);
    pageTabs->setTabVisible(index, spec.shown);
    pageTabs->setTabEnabled(index, spec.enabled);
  }
  addLabel(page(kPageFbd), "FbdTitle", "FeedBack Destroyer", {16, 16, 300, 20});
  addLabel(page(kPageWidth), "WidthTitle", "Stereo Imager", {16, 16, 300, 20});
  addLabel(page(kPageDyn), "DynTitle", "Dynamics Processor", {16, 16, 300, 20});

  pages_.resize(kPageCount);
  for (int i = 0; i < kPageCount; ++i) {
    if (kPages[i].unit) pages_[static_cast<std::size_t>(i)] = kPages[i].unit(page(static_cast<Page>(i)), context_);
  }
  connect(linksPage().updateall, &QPushButton::clicked, this, [this] { peqPage().updateallClick(); });

  tiledPanel = named(new state::TiledPanel(page(kPageLinks)), "MyPanel1");
  tiledPanel->setGeometry(16, 60, 300, 200);

  buildMidiSettings(page(kPageMidiSettings));
  buildInfo(page(kPageInfo));
}

void MainWindow::buildStrip() {
  strip_ = std::make_unique<PresetStrip>(central_, *this);
  sideShown = context_.bound(strip_->sideShown, "eq.sideShown");
  connect(sideShown, &state::ChoiceGroup::clicked, this, [this] { sideShownClick(); });
  // The side shown can also change from the device (its mode message).
  connect(&channelMode_, &state::ChannelMode::shownSideChanged, sideShown,
          [this](int side) { sideShown->setItemIndex(side); });
  // "show" chooses a side only in Dual Mono; switching to it re-sends the side shown.
  connect(&channelMode_, &state::ChannelMode::modeChanged, this, [this](int mode) {
    sideShown->setEnabled(mode == state::ChannelMode::DualMono);
    if (mode == state::ChannelMode::DualMono) sideShownClick();
  });
  clone = strip_->clone;
  connect(clone, &QPushButton::clicked, this, [this] { cloneClick(); });
  presetname = strip_->presetname;
  showPresetBox = strip_->showPresetBox;
  loadPresetBox = strip_->loadPresetBox;

  // The preset collection: the memory page paces it with presetTimer and takes
  // the replies; its list goes to the preset selectors and the compare page.
  pages::MemoryPage& memory = memoryPage();
  memory.setTimer(*presetTimer_);
  setPresetCollector({[&memory](const midi::Bytes& m) { return memory.isPresetReply(m); },
                      [&memory](const midi::Bytes& m) { memory.CollectPresetReply(m); }});
  connect(&memory, &pages::MemoryPage::collectingChanged, this, [this](bool on) { strip_->setCollecting(on); });
  connect(&memory, &pages::MemoryPage::presetsCollected, this,
          [this](const QStringList& lines, const QList<int>& numbers) {
            strip_->fill(lines, numbers);
            comparePage().setMemories(lines);
          });
}

void MainWindow::buildMidiSettings(QWidget* p) {
  midiSettings_ = std::make_unique<MidiSettingsPage>(p);
  MidiSettingsPage& m = *midiSettings_;
  lbxInputDevices = m.lbxInputDevices;
  lbxOutputDevices = m.lbxOutputDevices;
  inputInUse = m.inputInUse;
  outputInUse = m.outputInUse;
  search = m.search;
  deviceStatus = m.deviceStatus;
  logging = m.loggingBox;
  clearLogButton = m.clearLogButton;
  memLog = m.memLog;
  dumpcompare = m.dumpcompare;
  showAllBox = m.showAllBox;
  dumpCompareText = m.dumpCompareText;
  btnSendSysEx = m.btnSendSysEx;
  hiddenKnob = m.hiddenKnob;

  connect(lbxInputDevices, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { portItemChanged(lbxInputDevices, item); });
  connect(lbxOutputDevices, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { portItemChanged(lbxOutputDevices, item); });
  connect(search, &QPushButton::clicked, this, [this] { searchClick(); });
}

void MainWindow::buildInfo(QWidget* p) {
  infoText = named(new QPlainTextEdit(kInfoText, p), "infoText");
  infoText->setReadOnly(true);
  infoText->setGeometry(0, 0, kClientWidth - 6, kPageControlHeight - 30);
}

void MainWindow::fillPortLists() {
  auto fill = [](QListWidget* list, const std::vector<std::string>& names) {
    QSignalBlocker block(list);
    for (const std::string& name : names) {
      auto* item = new QListWidgetItem(QString::fromStdString(name), list);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  };
  fill(lbxInputDevices, midiInput_->Devices());
  fill(lbxOutputDevices, midiOutput_->Devices());
  // Synthesizers are listed but cannot be ticked.
  QSignalBlocker block(lbxOutputDevices);
  for (int i = 0; i < lbxOutputDevices->count(); ++i) {
    if (!midiOutput_->isHardware(i)) lbxOutputDevices->item(i)->setFlags(Qt::ItemIsSelectable);
  }
}

void MainWindow::seedUndo() {
  undo_->seedFromControls();
  const pages::GeqPage& geq = geqPage();
  for (const char* key : {"geq.left.band", "geq.right.band"}) {
    const protocol::ParamEntry& e = pages::ControlRegistry::entry(key);
    for (int i = 0; i < e.count; ++i) undo_->seed({&e, i}, geq.GeqValues[e.offsetOf(i)]);
  }
  // The gains as their markers stand.
  undo_->seed({&pages::ControlRegistry::entry("geq.left.gain"), 0}, geq.gainValue(pages::GeqPage::kLeftGain));
  undo_->seed({&pages::ControlRegistry::entry("geq.right.gain"), 0}, geq.gainValue(pages::GeqPage::kRightGain));
  for (const state::Side side : {state::Side::Left, state::Side::Right}) {
    const std::string prefix = side == state::Side::Left ? "peq.left." : "peq.right.";
    const state::PeqSide& bands = bands_.side(side);
    for (int n = 1; n <= 10; ++n) {
      const state::PeqBand* band = bands.band(n);
      if (!band) continue;
      auto seed = [&](const char* field, int value) {
        undo_->seed({&pages::ControlRegistry::entry(prefix + field), n - 1}, value);
      };
      seed("bandwidth", band->BwIndex);
      seed("frequency", band->frequencyIndex());
      seed("gain", band->GainIndex);
      seed("type", band->BandType);
    }
  }
}

QWidget* MainWindow::page(Page index) const { return pageTabs->widget(index); }

template <typename Unit>
Unit& MainWindow::pageUnit(Page index) const {
  return dynamic_cast<Unit&>(*pages_.at(static_cast<std::size_t>(index)));
}

pages::GeqPage& MainWindow::geqPage() { return pageUnit<pages::GeqPage>(kPageGeq); }
pages::IoPage& MainWindow::ioPage() { return pageUnit<pages::IoPage>(kPageIo); }
pages::RtaPage& MainWindow::rtaPage() { return pageUnit<pages::RtaPage>(kPageRta); }
pages::DelayPage& MainWindow::delayPage() { return pageUnit<pages::DelayPage>(kPageDelay); }
pages::BypassPage& MainWindow::bypassPage() { return pageUnit<pages::BypassPage>(kPageBypass); }
pages::ScreenDumpPage& MainWindow::screenDumpPage() { return pageUnit<pages::ScreenDumpPage>(kPageScreenDump); }
pages::MemoryPage& MainWindow::memoryPage() { return pageUnit<pages::MemoryPage>(kPageMemory); }
pages::ComparePage& MainWindow::comparePage() { return pageUnit<pages::ComparePage>(kPageCompare); }
pages::ModulesPage& MainWindow::modulesPage() { return pageUnit<pages::ModulesPage>(kPageModules); }
pages::PeqPage& MainWindow::peqPage() { return pageUnit<pages::PeqPage>(kPagePeq); }
pages::DeqPage& MainWindow::deqPage() { return pageUnit<pages::DeqPage>(kPageDeq); }
pages::LinksPage& MainWindow::linksPage() { return pageUnit<pages::LinksPage>(kPageLinks); }

// ---------------------------------------------------------------- errors and log

void MainWindow::showError(const QString& text) {
  if (errorSink_) {
    errorSink_(text);
    return;
  }
  // One box at a time: while it is up, further errors go into its text.
  errorBox_.show(this, kApplicationTitle, text);
}

QStringList MainWindow::logLines() const { return memLog->lines(); }

QString MainWindow::applicationTitle() { return QGuiApplication::applicationDisplayName(); }

// ---------------------------------------------------------------- sending

void MainWindow::forEachCheckedOutput(const std::function<void(int port)>& send) {
  QString firstError;
  for (int i = lbxOutputDevices->count() - 1; i >= 0; --i) {
    if (lbxOutputDevices->item(i)->checkState() != Qt::Checked) continue;
    try {
      send(i);
    } catch (const std::exception& e) {
      if (firstError.isEmpty()) firstError = QString::fromStdString(e.what());
    }
  }
  if (!firstError.isEmpty()) showError(firstError);
}

void MainWindow::sendShort(int port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  midi::Bytes bytes{status, data1, data2};
  bytes.resize(static_cast<std::size_t>(1 + std::clamp(midi::shortMessageDataBytes(status), 0, 2)));
  paced_->send(port, {std::move(bytes), {}});
}

void MainWindow::sendSysEx(int port, const std::string& hexText) {
  paced_->send(port, {midi::HexToStream(hexText), hexText});
}

void MainWindow::setPacedPorts(std::function<bool(const QString& portName)> paced) {
  paced_->setPaced([this, paced = std::move(paced)](int port) {
    const QListWidgetItem* item = lbxOutputDevices->item(port);
    return paced && item && paced(item->text());
  });
}

void MainWindow::SendToOutputs(const std::string& hexText) {
  forEachCheckedOutput([&](int port) { sendSysEx(port, hexText); });
}

void MainWindow::sendsysex() {
  const bool heldBack = sysexin_->isRunning() || remoteState_.SuppressSend;
  // Every change a handler makes, sent or not, so undo knows the value each
  // address had before the user's next edit.
  if (undo_) undo_->noteChange(paramChange_, !heldBack);
  if (heldBack) return;
  // The user's edit: the current setting follows it.
  settingFiles_->noteSent(paramChange_);
  SendToOutputs(protocol::paramChangeText(remoteState_.DeviceId, paramChange_));
}

// ---------------------------------------------------------------- receiving

void MainWindow::onSysEx(int, const midi::Bytes& message) {
  if (presetCollector_.isReply && presetCollector_.isReply(message)) {
    // During the collection the next request follows 150 ms after this
    // reply, also when taking it fails.
    state::EventTimer* tick = remoteState_.GatheringPresets ? presetTimer_ : nullptr;
    if (tick) tick->stop();
    struct Restart {
      state::EventTimer* timer;
      ~Restart() {
        if (timer) timer->start();
      }
    } restart{tick};
    if (presetCollector_.collect) presetCollector_.collect(message);
    return;
  }

  const protocol::IncomingPlan plan = protocol::planIncoming(message);
  if (plan.startGuards) {
    sysexin_->start();
    ccin_->start();
  }
  // The log view paints later, once, however many lines come in meanwhile.
  midiSettings_->logIncoming(message);

  if (plan.deviceId) remoteState_.DeviceId = *plan.deviceId;
  if (plan.decoder) dispatch(*plan.decoder, message);
}

void MainWindow::dispatch(protocol::Function function, const midi::Bytes& message) {
  switch (function) {
    case protocol::kIdentifyReply:
      identifyReply(message);
      break;
    case protocol::kFullDump:
      if (const auto dump = protocol::decodeFullDump(message)) emit incoming_.fullDump(*dump, message);
      break;
    case protocol::kParamChange:
      if (const auto change = protocol::decodeParamChange(message)) emit incoming_.paramChange(*change);
      break;
    case protocol::kMeters:
      if (const auto meters = protocol::decodeMeters(message)) emit incoming_.meters(*meters);
      break;
    case protocol::kScreenDump:
      emit incoming_.screenDump(protocol::decodeScreenDump(message));
      break;
    default:
      break;
  }
}

void MainWindow::identifyReply(const midi::Bytes& message) {
  const protocol::IdentifyReply reply = protocol::parseIdentifyReply(message);
  remoteState_.Channel = remoteState_.DeviceId & 0x0F;
  deviceStatus->setText(QString::fromLatin1(reply.name.data(), static_cast<qsizetype>(reply.name.size())) +
                   " Channel :" + QString::number(remoteState_.Channel));
  QGuiApplication::setApplicationDisplayName(presetname->text());
  waitclone_->start();
  if (remoteState_.OutIndex < lbxOutputDevices->count()) {
    outputInUse->setText(lbxOutputDevices->item(remoteState_.OutIndex)->text());
  }
  if (remoteState_.InIndex < lbxInputDevices->count()) {
    inputInUse->setText(lbxInputDevices->item(remoteState_.InIndex)->text());
  }
}

void MainWindow::onShortMessage(int, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  pages::GeqPage& geq = geqPage();
  if (status == 0xFE || ccout_->isRunning() || !geq.ccReceive->isChecked()) return;
  if (status == 0xB0 + remoteState_.Channel && data1 >= pages::GeqPage::kFirstBand &&
      data1 <= pages::GeqPage::kLastBand) {
    ccin_->start();
    // The band follows the device; nothing goes back to it.
    remoteState_.SuppressSend = 1;
    geq.change(this, {}, 3 * data2, data1);
    remoteState_.SuppressSend = 0;
  }
  midiSettings_->logShort(status, data1, data2);
}

// ---------------------------------------------------------------- connection

void MainWindow::setItemChecked(QListWidget* list, int index, bool checked) {
  QSignalBlocker block(list);
  list->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  list->item(index)->setData(Qt::UserRole, checked);
}

void MainWindow::portItemChanged(QListWidget* list, QListWidgetItem* item) {
  const bool checked = item->checkState() == Qt::Checked;
  // Only a change of the tick counts (the item remembers the last one).
  if (item->data(Qt::UserRole).toBool() == checked) return;
  item->setData(Qt::UserRole, checked);
  const int index = list->row(item);
  list->setCurrentRow(index);
  if (list == lbxInputDevices) {
    lbxInputDevicesClickCheck(index);
  } else {
    lbxOutputDevicesClickCheck(index);
  }
}

void MainWindow::lbxInputDevicesClickCheck(int index) {
  portClickCheck(lbxInputDevices, *midiInput_, remoteState_.InIndex, index);
}

void MainWindow::lbxOutputDevicesClickCheck(int index) {
  portClickCheck(lbxOutputDevices, *midiOutput_, remoteState_.OutIndex, index);
}

void MainWindow::portClickCheck(QListWidget* list, midi::MidiPorts& ports, std::uint8_t& lastTicked, int index) {
  const bool checked = list->item(index)->checkState() == Qt::Checked;
  try {
    if (checked) {
      ports.Open(index);
      if (!ports.isOpen(index)) throw midi::MidiError("The MIDI port could not be opened.");
      lastTicked = static_cast<std::uint8_t>(index);
    } else {
      ports.Close(index);
      if (&ports == midiOutput_.get()) paced_->drop(index);
      lastTicked = state::kNoPort;
    }
    rememberTick(list, list->item(index)->text(), checked);
  } catch (const std::exception& e) {
    // A port that did not open is unticked again, so nothing trips over it.
    if (checked) setItemChecked(list, index, false);
    showError(QString::fromStdString(e.what()));
    return;
  }
  searchClick();
}

// ---------------------------------------------------------------- port lists

void MainWindow::refreshPorts() {
  service_.refreshPorts();
  const midi::MidiPorts::PortListChange in = midiInput_->Refresh();
  const midi::MidiPorts::PortListChange out = midiOutput_->Refresh();
  if (out.changed) paced_->renumber(out.from);
  applyPortChange(lbxInputDevices, in, midiInput_->Devices(), remoteState_.InIndex, inputInUse, "No Midi Input Selected");
  applyPortChange(lbxOutputDevices, out, midiOutput_->Devices(), remoteState_.OutIndex, outputInUse,
                  "No Midi Output Selected");
  if (out.changed) {
    // Synthesizers are listed but cannot be ticked.
    QSignalBlocker block(lbxOutputDevices);
    for (int i = 0; i < lbxOutputDevices->count(); ++i) {
      if (out.from[static_cast<std::size_t>(i)] < 0 && !midiOutput_->isHardware(i)) {
        lbxOutputDevices->item(i)->setFlags(Qt::ItemIsSelectable);
      }
    }
  }
  QStringList gone;
  for (const auto* change : {&in, &out}) {
    for (const std::string& name : change->closed) gone << QString::fromStdString(name);
  }
  if (!gone.isEmpty()) {
    // A note, not an error: unplugging an interface is no fault.
    deviceStatus->setText("Port gone: " + gone.join(", "));
  }
  if (in.changed || out.changed) menuBar_->updateItems();
  // Remembered ports that came back are ticked again, inputs first, and
  // each tick searches the device.
  std::vector<int> newInputs, newOutputs;
  for (std::size_t k = 0; k < in.from.size(); ++k) {
    if (in.from[k] < 0) newInputs.push_back(static_cast<int>(k));
  }
  for (std::size_t k = 0; k < out.from.size(); ++k) {
    if (out.from[k] < 0) newOutputs.push_back(static_cast<int>(k));
  }
  if (!newInputs.empty()) tickRemembered(lbxInputDevices, &newInputs);
  if (!newOutputs.empty()) tickRemembered(lbxOutputDevices, &newOutputs);
}

void MainWindow::applyPortChange(QListWidget* list, const midi::MidiPorts::PortListChange& change,
                             const std::vector<std::string>& names, std::uint8_t& lastTicked, QLabel* inUse,
                             const QString& noneText) {
  if (!change.changed) return;
  std::vector<bool> kept(static_cast<std::size_t>(list->count()), false);
  for (const int from : change.from) {
    if (from >= 0) kept[static_cast<std::size_t>(from)] = true;
  }
  const QString inUseText = inUse->text();
  bool inUseGone = false;
  QSignalBlocker block(list);
  // Items of ports still there stay as they are (tick and all); the others
  // go, from the last one up, and the new ones come in at their places.
  for (int i = list->count() - 1; i >= 0; --i) {
    if (kept[static_cast<std::size_t>(i)]) continue;
    QListWidgetItem* item = list->takeItem(i);
    inUseGone = inUseGone || item->text() == inUseText;
    delete item;
  }
  for (std::size_t k = 0; k < change.from.size(); ++k) {
    if (change.from[k] >= 0) continue;
    auto* item = new QListWidgetItem(QString::fromStdString(names[k]));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    list->insertItem(static_cast<int>(k), item);
  }
  if (lastTicked != state::kNoPort) {
    const auto it = std::find(change.from.begin(), change.from.end(), int{lastTicked});
    lastTicked = it == change.from.end() ? state::kNoPort : static_cast<std::uint8_t>(it - change.from.begin());
  }
  if (inUseGone) inUse->setText(noneText);
}

void MainWindow::rememberPorts(QSettings* settings) {
  portSettings_ = settings;
  if (!settings) return;
  rememberedInputs_ = settings->value("ports/inputs").toStringList();
  rememberedOutputs_ = settings->value("ports/outputs").toStringList();
  tickRemembered(lbxInputDevices, nullptr);
  tickRemembered(lbxOutputDevices, nullptr);
}

void MainWindow::tickRemembered(QListWidget* list, const std::vector<int>* rows) {
  const QStringList& remembered = list == lbxInputDevices ? rememberedInputs_ : rememberedOutputs_;
  if (remembered.isEmpty()) return;
  std::vector<int> all;
  if (!rows) {
    for (int i = 0; i < list->count(); ++i) all.push_back(i);
    rows = &all;
  }
  // By item, not by row: a tick may run handlers that change the list.
  std::vector<QListWidgetItem*> items;
  for (const int row : *rows) {
    QListWidgetItem* item = list->item(row);
    if (item && remembered.contains(item->text()) && item->checkState() != Qt::Checked &&
        (item->flags() & Qt::ItemIsUserCheckable)) {
      items.push_back(item);
    }
  }
  for (QListWidgetItem* item : items) {
    if (list->row(item) >= 0) item->setCheckState(Qt::Checked);
  }
}

void MainWindow::rememberTick(QListWidget* list, const QString& name, bool ticked) {
  QStringList& remembered = list == lbxInputDevices ? rememberedInputs_ : rememberedOutputs_;
  if (ticked && !remembered.contains(name)) remembered << name;
  if (!ticked) remembered.removeAll(name);
  if (!portSettings_) return;
  portSettings_->setValue(list == lbxInputDevices ? "ports/inputs" : "ports/outputs", remembered);
  portSettings_->sync();
}

void MainWindow::searchClick() {
  deviceStatus->setText("No Device Found ");
  SendToOutputs(protocol::identifyRequestText());
}

void MainWindow::cloneClick() {
  waitclone_->stop();
  SendToOutputs(protocol::dataRequestText(remoteState_.DeviceId, 0x00));
}

void MainWindow::loggingClick() { memLog->setVisible(logging->isChecked()); }

void MainWindow::setLogging(bool on) { logging->setChecked(on); }

void MainWindow::clearlog() { memLog->clear(); }

void MainWindow::dumpcompareClick() { dumpCompareText->setVisible(dumpcompare->isChecked()); }

void MainWindow::leaveInfoPage() {
  infoPageTimer_->stop();
  if (pageTabs->currentIndex() == kPageInfo) pageTabs->setCurrentIndex(kPageMidiSettings);
}

void MainWindow::setCheckPicture(state::CheckPicture* img, bool checked) { img->setChecked(checked); }

void MainWindow::sideShownClick() {
  const int side = sideShown->ItemIndex();
  if (side < 0) return;
  channelMode_.setShownSide(side);
  sendParam(*registry_.parameterOf(sideShown), side);
}

// ---------------------------------------------------------------- window events

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  pageTabs->setCurrentIndex(kPageInfo);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  try {
    midiInput_->CloseAll();
  } catch (const std::exception& e) {
    showError(QString::fromStdString(e.what()));
  }
  QMainWindow::closeEvent(event);
}

}  // namespace app
