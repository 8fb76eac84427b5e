/*
 * Builds the fixed-size main window and routes MIDI traffic between its pages and the ports. The
 * constructor runs in a set order: timers, port objects, the tab pages from kPages (with the MIDI
 * settings controls), the preset strip, then the traffic units, which read controls and page units
 * built before them; follower, undo, setting files, menu and status come last. Incoming messages
 * go from MidiInputs' callbacks to the Receiver. Parameter changes pass send() or sendUserEdit(),
 * which note them for undo, then deliver(), which hands them to every ticked output and tells the
 * setting files whether any port took them.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include "app/application_title.h"
#include "app/connection.h"
#include "app/connection_status.h"
#include "app/device_follower.h"
#include "app/info_text.h"
#include "app/menu_bar.h"
#include "app/midi_settings_page.h"
#include "app/preset_strip.h"
#include "app/setting_files.h"
#include "app/traffic_log.h"
#include "app/undo_history.h"
#include "app/widgets.h"
#include "pages/geq_page.h"
#include "pages/links_page.h"
#include "pages/memory_page.h"
#include "pages/peq_page.h"
#include "state/pictures.h"

namespace app {
namespace {

constexpr int kClientWidth = 794;
constexpr int kClientHeight = 575;
// The tabs take the top 505 px of the 575-px client area; the 70 px below them are left for the
// preset strip.
constexpr int kPageControlHeight = 505;
const QColor kBackground(232, 232, 232);

}  // namespace

// Timers are made first because the pages, strip and units take them; the pages come before the
// strip and units, which look up the memory, GEQ, PEQ and links page units and the MIDI settings
// lists.
MainWindow::MainWindow(midi::MidiService& service, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(kCaption);
  QFont font("Verdana");
  font.setPointSize(8);
  font.setBold(true);
  setFont(font);
  // The pages and the strip keep their client area; the menu bar sits above it.
  central_ = named(new QWidget(this), "ClientArea");
  central_->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(central_);

  // Each timer is a child of the window, so Qt deletes it with the window.
  auto makeTimer = [this](const char* name, int interval, std::function<void()> onTimer) {
    auto* timer = new state::EventTimer(name, interval, this);
    timer->setHandler(std::move(onTimer));
    return timer;
  };
  // Sysexin, CCin and ccout stop themselves on timeout, so isRunning() means less than their
  // interval has passed since the last start; send() holds changes back while Sysexin runs.
  sysexin_ = makeTimer("Sysexin", 100, [this] { sysexin_->stop(); });
  ccin_ = makeTimer("CCin", 1000, [this] { ccin_->stop(); });
  ccout_ = makeTimer("ccout", 1000, [this] { ccout_->stop(); });
  // Five seconds after start-up the window leaves the Info page once.
  infoPageTimer_ = makeTimer("Timer2", 5000, [this] { leaveInfoPage(); });
  // No handler here: buildStrip hands this timer to the memory page, which paces the preset
  // collection with it.
  presetTimer_ = makeTimer("Timer1", 150, nullptr);
  // For the first second neither control changes go out nor short messages come in.
  ccin_->start();
  ccout_->start();

  // Both must exist before buildUnits, which hands them to Outgoing and PortLists and sets the
  // input's callbacks.
  midiInput_ = std::make_unique<midi::MidiInputs>(service);
  midiOutput_ = std::make_unique<midi::MidiOutputs>(service);
  buildPages();
  buildStrip();
  buildUnits(service);

  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kBackground);
  setPalette(palette);
  // Runs once every widget built above exists: only the bound choice groups, check boxes and
  // sliders and widgets named Panel… fill their rect with the grey window colour.
  for (QWidget* w : findChildren<QWidget*>()) {
    if (qobject_cast<state::ChoiceGroup*>(w) || qobject_cast<state::BoundCheckBox*>(w) ||
        qobject_cast<state::BoundSlider*>(w) || w->objectName().startsWith("Panel")) {
      w->setAutoFillBackground(true);
    }
  }
  // The device's dumps and own edits reach every page.
  follower_ = new DeviceFollower(registry_, incoming_, {presetname, dumpcompare, showAllBox, dumpCompareText}, DumpCopy, this);
  settingFiles_ = new SettingFiles(*this);
  // Seeded after the pages are built, because send() asks undo for the known value of each
  // address.
  undo_ = new UndoHistory(*this, registry_, incoming_, this);
  undo_->seedFromEditor(geqPage(), deqPage(), bands_);
  menuBar_ = new MenuBar(*this, *settingFiles_);
  // The menu's items follow the port lists whenever they change.
  connect(portLists_, &PortLists::listsChanged, menuBar_, &MenuBar::updateItems);
  status_ = new ConnectionStatus(*this);
  // The client area stays 794×575 and the window grows by the menu and status bars' hint heights;
  // menuBar() and statusBar() create the bars if they do not exist yet.
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
  infoPageTimer_->start();
  // Only the pictures are set; nothing goes to the device.
  setCheckPicture(geqPage().stereolink, true);
  setCheckPicture(geqPage().trueResponse, true);

  pageTabs->setCurrentIndex(kPageInfo);
  // Centred on the primary screen; without one the window keeps its default place.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

// After the window closed nothing is open any more; errors are not shown then.
MainWindow::~MainWindow() { closeInputs(false); }

// Errors from closing go to showError only when reportErrors is set; otherwise they are dropped.
void MainWindow::closeInputs(bool reportErrors) {
  try {
    midiInput_->CloseAll();
  } catch (const std::exception& e) {
    if (reportErrors) showError(QString::fromStdString(e.what()));
  }
}

// ---------------------------------------------------------------- building

void MainWindow::buildPages() {
  pageTabs = named(new QTabWidget(central_), "PageControl1");
  pageTabs->setGeometry(0, 0, kClientWidth, kPageControlHeight);
  // With tabs not stretched and scroll buttons on, more tabs than fit in 794 px are reached by
  // scrolling.
  pageTabs->setUsesScrollButtons(true);
  pageTabs->tabBar()->setExpanding(false);
  pageTabs->tabBar()->setStyleSheet("QTabBar::tab { padding: 3px 6px; }");
  // Every table entry gets a tab, shown or hidden, enabled or not; only the tab's visibility and
  // enabled state differ.
  for (const PageSpec& spec : kPages) {
    auto* page = named(new QWidget, spec.name);
    const int index = pageTabs->addTab(page, spec.caption);
    pageTabs->setTabVisible(index, spec.shown);
    pageTabs->setTabEnabled(index, spec.enabled);
  }
  addLabel(page(kPageFbd), "FbdTitle", "FeedBack Destroyer", {16, 16, 300, 20});
  addLabel(page(kPageWidth), "WidthTitle", "Stereo Imager", {16, 16, 300, 20});
  addLabel(page(kPageDyn), "DynTitle", "Dynamics Processor", {16, 16, 300, 20});

  // One slot per page; entries without a unit factory stay empty, the others build their unit on
  // their tab's widget with the shared context_.
  pages_.resize(kPageCount);
  for (int i = 0; i < kPageCount; ++i) {
    if (kPages[i].unit) pages_[static_cast<std::size_t>(i)] = kPages[i].unit(page(static_cast<Page>(i)), context_);
  }
  // Needs the units built above: Update All on the links page refreshes the PEQ band and selects
  // the next.
  connect(linksPage().updateAllButton, &QPushButton::clicked, this, [this] { peqPage().refreshBandAndSelectNext(); });

  tiledPanel = named(new state::TiledPanel(page(kPageLinks)), "MyPanel1");
  tiledPanel->setGeometry(16, 60, 300, 200);

  buildMidiSettings(page(kPageMidiSettings));
  infoText = buildInfoPage(page(kPageInfo), kClientWidth - 6, kPageControlHeight - 30);
  // Reordered only after every tab, title and unit exists.
  orderPageTabs(*pageTabs);
}

void MainWindow::buildStrip() {
  strip_ = std::make_unique<PresetStrip>(central_, *this);
  // The strip's side selector is bound under "eq.sideShown" so the registry can give its parameter
  // in sideShownClick.
  sideShown = context_.bound(strip_->sideShown, "eq.sideShown");
  connect(sideShown, &state::ChoiceGroup::clicked, this, [this] { sideShownClick(); });
  // The side shown can also change from the device (its mode message).
  connect(&channelMode_, &state::ChannelMode::shownSideChanged, sideShown,
          [this](int side) { sideShown->setItemIndex(side); });
  // "show" chooses a side only in Dual Mono; switching to it re-sends the side shown.
  connect(&channelMode_, &state::ChannelMode::modeChanged, this, [this](int mode) {
    sideShown->setEnabled(mode == state::ChannelMode::DualMono);
    // Switching to Dual Mono sends the side shown at once, so the device shows the side the
    // selector shows.
    if (mode == state::ChannelMode::DualMono) sideShownClick();
  });
  // The device's mode message sets "show" as well, also when the mode it
  // reports is the one already shown.
  connect(&channelMode_, &state::ChannelMode::modeReported, sideShown,
          [this](int mode) { sideShown->setEnabled(mode == state::ChannelMode::DualMono); });
  // The strip's controls are mirrored into the window's public fields for the other units.
  clone = strip_->clone;
  connect(clone, &QPushButton::clicked, this, [this] { cloneClick(); });
  presetname = strip_->presetname;
  showPresetBox = strip_->showPresetBox;
  loadPresetBox = strip_->loadPresetBox;

  // The preset collection: the memory page paces it with presetTimer and takes
  // the replies; its list goes to the preset selectors and the compare page.
  pages::MemoryPage& memory = memoryPage();
  memory.setTimer(*presetTimer_);
  connect(&memory, &pages::MemoryPage::collectingChanged, this, [this](bool on) { strip_->setCollecting(on); });
  connect(&memory, &pages::MemoryPage::presetsCollected, this,
          [this](const QStringList& lines, const QList<int>& numbers) {
            // One collected list fills both the strip's preset selectors and the compare page.
            strip_->fill(lines, numbers);
            comparePage().setMemories(lines);
          });
}

// The page's controls are copied into public fields, which buildUnits reads, so this runs before
// buildUnits.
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
}

// ---------------------------------------------------------------- errors and log

void MainWindow::showError(const QString& text) {
  // With a sink set, no message box appears.
  if (errorSink_) {
    errorSink_(text);
    return;
  }
  // One box at a time: while it is up, further errors go into its text.
  errorBox_.show(this, kApplicationTitle, text);
}

QStringList MainWindow::logLines() const { return memLog->lines(); }

QString MainWindow::applicationTitle() { return app::applicationTitle(); }

// ---------------------------------------------------------------- sending

void MainWindow::send(const protocol::ParamChangeRecord& change) {
  lastValueByte_ = change.value;
  // A change is held back within 100 ms of Sysexin's last start, or while the remote state
  // suppresses sending.
  const bool heldBack = sysexin_->isRunning() || remoteState_.SuppressSend;
  // Read before noteChange so it is the value the address had before this change.
  const auto before = undo_ ? undo_->known(change.module, change.offset) : std::nullopt;
  // Every change a handler makes, sent or not, so undo knows the value each
  // address had before the user's next edit.
  if (undo_) undo_->noteChange(change, !heldBack);
  // A held-back change is noted for undo as not sent, and not delivered.
  if (!heldBack) deliver(change, before);
}

// Unlike send(), a user edit is never held back; the result says whether any output took it.
bool MainWindow::sendUserEdit(const protocol::ParamChangeRecord& change) {
  lastValueByte_ = change.value;
  const auto before = undo_ ? undo_->known(change.module, change.offset) : std::nullopt;
  if (undo_) undo_->noteChange(change, true);
  return deliver(change, before);
}

bool MainWindow::deliver(const protocol::ParamChangeRecord& change, const std::optional<protocol::ValueBytes>& before) {
  // Noted as sent first; when no output takes the text (count 0, e.g. none ticked), the setting
  // files mark it unsent with the earlier value before.
  settingFiles_->noteSent(change);
  // The text carries the device id from the remote state.
  if (outgoing_->sendToChecked(protocol::paramChangeText(remoteState_.DeviceId, change)) > 0) return true;
  settingFiles_->noteUnsent(change, before);
  return false;
}

// ---------------------------------------------------------------- units

void MainWindow::buildUnits(midi::MidiService& service) {
  // Outgoing comes first: PortLists takes its paced output, and errors from both go to showError.
  outgoing_ = new Outgoing(*midiOutput_, lbxOutputDevices, *midiSettings_, this);
  connect(outgoing_, &Outgoing::error, this, &MainWindow::showError);
  portLists_ = new PortLists(service, *midiInput_, *midiOutput_, outgoing_->paced(), remoteState_, lbxInputDevices,
                             lbxOutputDevices, {inputInUse, outputInUse, deviceStatus}, this);
  connect(portLists_, &PortLists::error, this, &MainWindow::showError);
  connection_ = new Connection(*this, lbxInputDevices, lbxOutputDevices,
                               {deviceStatus, inputInUse, outputInUse, presetname}, this);
  // Ticking a port starts the same search as the Search button.
  connect(portLists_, &PortLists::portTicked, connection_, &Connection::search);
  connect(search, &QPushButton::clicked, connection_, &Connection::search);
  receiver_ = new Receiver(*this, incoming_, *midiSettings_, geqPage(), *presetTimer_, this);
  connect(receiver_, &Receiver::identifyReply, connection_, &Connection::identifyReply);
  pages::MemoryPage& memory = memoryPage();
  // The receiver asks the memory page whether a SysEx message is a preset reply and, if so, hands
  // it over.
  receiver_->setPresetCollector({[&memory](const midi::Bytes& m) { return memory.isPresetReply(m); },
                                 [&memory](const midi::Bytes& m) { memory.CollectPresetReply(m); }});
  // Short messages and SysEx arrive with their port index and go straight to the receiver.
  midiInput_->OnMidiData = [this](int index, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    receiver_->onShortMessage(index, status, d1, d2);
  };
  midiInput_->OnSysExData = [this](int index, const midi::Bytes& message) { receiver_->onSysEx(index, message); };
  midiInput_->OnError = [this](const std::string& text) { showError(QString::fromStdString(text)); };
  // Meters are applied once the input has drained what came in, not per message.
  midiInput_->OnDrained = [this] { receiver_->applyMeters(); };
}

void MainWindow::loggingClick() { memLog->setVisible(logging->isChecked()); }

void MainWindow::setLogging(bool on) { logging->setChecked(on); }

void MainWindow::clearlog() { memLog->clear(); }

void MainWindow::dumpcompareClick() { dumpCompareText->setVisible(dumpcompare->isChecked()); }

// Stopping makes it fire once; the page changes only if the user is still on Info.
void MainWindow::leaveInfoPage() {
  infoPageTimer_->stop();
  if (pageTabs->currentIndex() == kPageInfo) pageTabs->setCurrentIndex(kPageMidiSettings);
}

void MainWindow::setCheckPicture(state::CheckPicture* img, bool checked) { img->setChecked(checked); }

void MainWindow::sideShownClick() {
  const int side = sideShown->ItemIndex();
  // No item chosen means nothing is stored or sent.
  if (side < 0) return;
  // The channel mode learns the side before it goes to the device with the selector's parameter.
  channelMode_.setShownSide(side);
  send(*registry_.parameterOf(sideShown), side, side_);
}

// ---------------------------------------------------------------- window events

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show picks the Info page; later shows keep the page the user was on.
  if (shown_) return;
  shown_ = true;
  pageTabs->setCurrentIndex(kPageInfo);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Inputs close while the window still stands, so their errors are shown.
  closeInputs(true);
  QMainWindow::closeEvent(event);
}

}  // namespace app
