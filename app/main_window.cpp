#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

#include "app/traffic_log.h"
#include "pages/delay_page.h"
#include "pages/generic_handlers.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/modules_page.h"
#include "pages/rta_page.h"
#include "pages/screendump_page.h"
#include "protocol/incoming.h"
#include "state/pictures.h"

namespace app {
namespace {

constexpr int kClientWidth = 794;
constexpr int kClientHeight = 575;
constexpr int kPageControlHeight = 505;
const QColor kBackground(232, 232, 232);

struct PageSpec {
  const char* name;
  const char* caption;  // a doubled ampersand shows as one
  bool shown;
  bool enabled;
};

constexpr PageSpec kPages[kPageCount] = {
    {"GEQ", "GEQ", true, true},
    {"PEQ", "PEQ", true, true},
    {"DEQ", "DEQ", true, true},
    {"FBD", "FBD", false, true},
    {"WIDTH", "WIDTH", false, true},
    {"DYN", "DYN", false, true},
    {"UTIL", "UTIL", false, true},
    {"IO", "IO | Util", true, true},
    {"Delay", "DELAY", true, true},
    {"BYPASS", "BYPASS", true, true},
    {"RTA", "RTA && Meter", true, true},
    {"lockmodule", "Compare", false, false},
    {"MEMORY", "Memory ", true, true},
    {"METER", "METER", false, true},
    {"scrndmp", "ScreenDump", true, true},
    {"Midisettings", "Midisettings", true, true},
    {"info", "Info", true, true},
    {"TabSheet1", "modules", false, false},
    {"TabSheet2", "TabSheet2", false, true},
    {"TabSheet3", "links", true, true},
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

template <typename W>
W* named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* label = named(new QLabel(text, parent), name);
  label->setGeometry(geometry);
  return label;
}

}  // namespace

TForm1::TForm1(midi::MidiService& service, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(kCaption);
  QFont font("Verdana");
  font.setPointSize(8);
  font.setBold(true);
  setFont(font);
  setFixedSize(kClientWidth, kClientHeight);

  auto makeTimer = [this](const char* name, int interval, std::function<void()> onTimer) {
    auto* timer = new state::EventTimer(name, interval, this);
    timer->setHandler(std::move(onTimer));
    return timer;
  };
  sysexin_ = makeTimer("Sysexin", 100, [this] { sysexin_->stop(); });
  ccin_ = makeTimer("CCin", 1000, [this] { ccin_->stop(); });
  ccout_ = makeTimer("ccout", 1000, [this] { ccout_->stop(); });
  timer2_ = makeTimer("Timer2", 5000, [this] { Timer2Timer(); });
  waitclone_ = makeTimer("waitclone", 10, [this] { cloneClick(); });
  timer1_ = makeTimer("Timer1", 150, nullptr);
  // For the first second neither control changes go out nor short messages come in.
  ccin_->start();
  ccout_->start();

  midiInput_ = std::make_unique<midi::TMidiInput>(service);
  midiOutput_ = std::make_unique<midi::TMidiOutput>(service);

  buildPages();
  buildStrip();

  // The connection variables start at 0 (RemoteStateRecord), DumpCopy empty.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kBackground);
  setPalette(palette);
  for (QWidget* w : findChildren<QWidget*>()) {
    if (qobject_cast<state::TMySelect*>(w) || qobject_cast<state::TMyCheckBox*>(w) ||
        qobject_cast<state::TMyTrackBar*>(w) || w->objectName().startsWith("Panel")) {
      w->setAutoFillBackground(true);
    }
  }
  fillPortLists();
  midiInput_->OnMidiData = [this](int index, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    DoMidiInData(index, status, d1, d2);
  };
  midiInput_->OnSysExData = [this](int index, const midi::Bytes& message) { DoSysExData(index, message); };
  midiInput_->OnError = [this](const std::string& text) { showError(QString::fromStdString(text)); };
  timer2_->start();
  checkimage(geqPage_->stereolink, true);
  checkimage(geqPage_->trueresponce, true);

  PageControl1->setCurrentIndex(kPageInfo);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TForm1::~TForm1() {
  // FormDestroy: after FormClose nothing is open any more.
  try {
    midiInput_->CloseAll();
  } catch (const std::exception&) {
  }
}

// ---------------------------------------------------------------- building

void TForm1::buildPages() {
  PageControl1 = named(new QTabWidget(this), "PageControl1");
  PageControl1->setGeometry(0, 0, kClientWidth, kPageControlHeight);
  PageControl1->setUsesScrollButtons(true);
  PageControl1->tabBar()->setExpanding(false);
  PageControl1->tabBar()->setStyleSheet("QTabBar::tab { padding: 3px 6px; }");
  for (const PageSpec& spec : kPages) {
    auto* page = named(new QWidget, spec.name);
    const int index = PageControl1->addTab(page, spec.caption);
    PageControl1->setTabVisible(index, spec.shown);
    PageControl1->setTabEnabled(index, spec.enabled);
  }
  addLabel(page(kPageFbd), "FbdTitle", "FeedBack Destroyer", {16, 16, 300, 20});
  addLabel(page(kPageWidth), "WidthTitle", "Stereo Imager", {16, 16, 300, 20});
  addLabel(page(kPageDyn), "DynTitle", "Dynamics Processor", {16, 16, 300, 20});

  geqPage_ = std::make_unique<pages::GeqPage>(page(kPageGeq), *this);
  generic_ = std::make_unique<pages::GenericHandlers>(*this);
  ioPage_ = std::make_unique<pages::IoPage>(page(kPageIo), *generic_);
  rtaPage_ = std::make_unique<pages::RtaPage>(page(kPageRta), *generic_);
  delayPage_ = std::make_unique<pages::DelayPage>(page(kPageDelay), *generic_);
  screenDumpPage_ = std::make_unique<pages::ScreenDumpPage>(page(kPageScreenDump), *generic_);
  modulesPage_ = std::make_unique<pages::ModulesPage>(page(kPageModules), *generic_);
  pages::addPageBackground(page(kPageMemory), "Image19");
  pages::addPageBackground(page(kPageBypass), "Image20");

  MyPanel1 = named(new state::TMyPanel(page(kPageLinks)), "MyPanel1");
  MyPanel1->setGeometry(16, 60, 300, 200);

  buildMidiSettings(page(kPageMidiSettings));
  buildInfo(page(kPageInfo));
}

void TForm1::buildStrip() {
  linksrechts = pages::addSelect(this, "linksrechts", "show", {"Left", "Right"}, 2, {4, 508, 130, 44}, 0);

  clone = named(new QPushButton("Get Values From DEQ2496", this), "clone");
  clone->setGeometry(140, 514, 196, 30);
  connect(clone, &QPushButton::clicked, this, [this] { cloneClick(); });

  addLabel(this, "Label10", "Preset Name :", {346, 510, 150, 16});
  presetname = addLabel(this, "presetname", "Empty", {346, 528, 150, 18});

  auto addPresetPanel = [this](const char* panelName, int x, const char* labelName, const char* caption,
                               const char* comboName) {
    auto* panel = named(new QFrame(this), panelName);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(x, 507, 144, 64);
    addLabel(panel, labelName, caption, {6, 4, 132, 16});
    auto* combo = named(new QComboBox(panel), comboName);
    combo->setEditable(true);
    combo->lineEdit()->setReadOnly(true);
    combo->setEditText("No Memories");
    combo->setGeometry(6, 24, 132, 26);
    return combo;
  };
  ComboBox1 = addPresetPanel("Panel1", 502, "Label9", "Show Preset", "ComboBox1");
  ComboBox2 = addPresetPanel("Panel2", 648, "Label14", "Load Preset", "ComboBox2");
}

void TForm1::buildMidiSettings(QWidget* p) {
  addLabel(p, "LabelIn", "MIDI In", {16, 8, 200, 16});
  lbxInputDevices = named(new QListWidget(p), "lbxInputDevices");
  lbxInputDevices->setGeometry(16, 26, 370, 150);
  lbxInputDevices->setToolTip("Select Input");
  Label22 = addLabel(p, "Label22", "No Midi Input Selected", {16, 180, 370, 16});

  addLabel(p, "LabelOut", "MIDI Out", {404, 8, 200, 16});
  lbxOutputDevices = named(new QListWidget(p), "lbxOutputDevices");
  lbxOutputDevices->setGeometry(404, 26, 370, 150);
  lbxOutputDevices->setToolTip("Select Output");
  Label24 = addLabel(p, "Label24", "No Midi Output Selected", {404, 180, 370, 16});

  connect(lbxInputDevices, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { portItemChanged(lbxInputDevices, item); });
  connect(lbxOutputDevices, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { portItemChanged(lbxOutputDevices, item); });

  search = named(new QPushButton("Search Device", p), "search");
  search->setGeometry(16, 206, 150, 30);
  connect(search, &QPushButton::clicked, this, [this] { searchClick(); });

  Label77 = addLabel(p, "Label77", "No Device Found ", {180, 204, 594, 34});
  QFont big = Label77->font();
  big.setPointSize(16);
  big.setBold(true);
  Label77->setFont(big);

  logging = named(new QCheckBox("Logging Midi Codes", p), "logging");
  logging->setGeometry(16, 248, 180, 20);
  connect(logging, &QCheckBox::toggled, this, [this] { loggingClick(); });
  Button2 = named(new QPushButton("Clear Log", p), "Button2");
  Button2->setGeometry(200, 244, 110, 28);
  connect(Button2, &QPushButton::clicked, this, [this] { clearlog(); });

  dumpcompare = named(new QCheckBox("Dump Compare", p), "dumpcompare");
  dumpcompare->setGeometry(404, 248, 150, 20);
  CheckBox1 = named(new QCheckBox("Show All", p), "CheckBox1");
  CheckBox1->setGeometry(560, 248, 120, 20);
  connect(dumpcompare, &QCheckBox::toggled, this, [this] { dumpcompareClick(); });
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { dumpcompareClick(); });

  memLog = named(new TrafficLog(p), "memLog");
  memLog->setGeometry(16, 278, 370, 196);
  memLog->hide();

  Memo1 = named(new QPlainTextEdit("Memo1", p), "Memo1");
  Memo1->setGeometry(404, 278, 370, 196);
  Memo1->setReadOnly(true);
  Memo1->hide();

  // Outside the visible area, bound to nothing.
  btnSendSysEx = named(new QPushButton("Send", p), "btnSendSysEx");
  btnSendSysEx->setGeometry(-200, -200, 75, 25);

  MyImage1 = named(new state::TMyImage(p), "MyImage1");
  MyImage1->setGeometry(700, 8, 14, 15);
  MyImage1->setPicture(state::bandKnobPicture());
  MyImage1->hide();
}

void TForm1::buildInfo(QWidget* p) {
  infoText = named(new QPlainTextEdit(kInfoText, p), "infoText");
  infoText->setReadOnly(true);
  infoText->setGeometry(0, 0, kClientWidth - 6, kPageControlHeight - 30);
}

void TForm1::fillPortLists() {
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

QWidget* TForm1::page(Page index) const { return PageControl1->widget(index); }

// ---------------------------------------------------------------- errors and log

void TForm1::showError(const QString& text) {
  if (errorSink_) {
    errorSink_(text);
    return;
  }
  // One box at a time: while it is up, further errors go into its text.
  errorBox_.show(this, kApplicationTitle, text);
}

void TForm1::logLine(const QString& line) { memLog->insertLine(line); }

QStringList TForm1::logLines() const { return memLog->lines(); }

QString TForm1::applicationTitle() { return QGuiApplication::applicationDisplayName(); }

// ---------------------------------------------------------------- sending

void TForm1::forEachCheckedOutput(const std::function<void(int port)>& send) {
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

void TForm1::sendShort(int port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  midiOutput_->Send(port, status, data1, data2);
}

void TForm1::SendToOutputs(const std::string& hexText) {
  forEachCheckedOutput([&](int port) {
    midiOutput_->SendSysEx(port, hexText);
    if (logging->isChecked()) {
      logLine(" --> " + lbxOutputDevices->item(port)->text() + " " + QString::fromStdString(hexText));
    }
  });
}

void TForm1::sendsysex() {
  if (sysexin_->isRunning() || remoteState_.SuppressSend) return;
  SendToOutputs(protocol::paramChangeText(remoteState_.DeviceId, paramChange_));
}

// ---------------------------------------------------------------- receiving

void TForm1::setDecoder(protocol::Function function, Decoder decoder) { decoders_[function] = std::move(decoder); }

void TForm1::DoSysExData(int, const midi::Bytes& message) {
  if (remoteState_.GatheringPresets) {
    timer1_->stop();
    struct Restart {
      state::EventTimer* timer;
      ~Restart() { timer->start(); }
    } restart{timer1_};
    if (presetCollector_) presetCollector_(message);
    return;
  }

  const protocol::IncomingPlan plan = protocol::planIncoming(message);
  if (plan.startGuards) {
    sysexin_->start();
    ccin_->start();
  }
  // The log view paints later, once, however many lines come in meanwhile.
  if (logging->isChecked()) {
    logLine(QString("<Bytes>{ %1 }<SysEx>{%2}").arg(message.size()).arg(QString::fromStdString(midi::StreamToHex(message))));
  }

  if (plan.deviceId) remoteState_.DeviceId = *plan.deviceId;
  if (!plan.decoder) return;
  if (*plan.decoder == protocol::kIdentifyReply) {
    identifyReply(message);
  } else if (auto it = decoders_.find(*plan.decoder); it != decoders_.end()) {
    it->second(message);
  }
}

void TForm1::identifyReply(const midi::Bytes& message) {
  const protocol::IdentifyReply reply = protocol::parseIdentifyReply(message);
  remoteState_.Channel = remoteState_.DeviceId & 0x0F;
  Label77->setText(QString::fromLatin1(reply.name.data(), static_cast<qsizetype>(reply.name.size())) +
                   " Channel :" + QString::number(remoteState_.Channel));
  QGuiApplication::setApplicationDisplayName(presetname->text());
  waitclone_->start();
  if (remoteState_.OutIndex < lbxOutputDevices->count()) {
    Label24->setText(lbxOutputDevices->item(remoteState_.OutIndex)->text());
  }
  if (remoteState_.InIndex < lbxInputDevices->count()) {
    Label22->setText(lbxInputDevices->item(remoteState_.InIndex)->text());
  }
}

void TForm1::DoMidiInData(int, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (status == 0xFE || ccout_->isRunning() || !geqPage_->CCRecieve->isChecked()) return;
  if (status == 0xB0 + remoteState_.Channel && data1 >= pages::GeqPage::kFirstBand &&
      data1 <= pages::GeqPage::kLastBand) {
    ccin_->start();
    geqPage_->change(this, {}, 3 * data2, data1);
  }
  if (logging->isChecked()) logLine(QString::asprintf("Type %.2X  %.2X, %.2X", status, data1, data2));
}

// ---------------------------------------------------------------- connection

void TForm1::setItemChecked(QListWidget* list, int index, bool checked) {
  QSignalBlocker block(list);
  list->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  list->item(index)->setData(Qt::UserRole, checked);
}

void TForm1::portItemChanged(QListWidget* list, QListWidgetItem* item) {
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

void TForm1::lbxInputDevicesClickCheck(int index) {
  portClickCheck(lbxInputDevices, *midiInput_, remoteState_.InIndex, index);
}

void TForm1::lbxOutputDevicesClickCheck(int index) {
  portClickCheck(lbxOutputDevices, *midiOutput_, remoteState_.OutIndex, index);
}

void TForm1::portClickCheck(QListWidget* list, midi::TMidiDevices& ports, std::uint8_t& lastTicked, int index) {
  const bool checked = list->item(index)->checkState() == Qt::Checked;
  try {
    if (checked) {
      ports.Open(index);
      if (!ports.isOpen(index)) throw midi::MidiError("The MIDI port could not be opened.");
      lastTicked = static_cast<std::uint8_t>(index);
    } else {
      ports.Close(index);
      lastTicked = state::kNoPort;
    }
  } catch (const std::exception& e) {
    // A port that did not open is unticked again, so nothing trips over it.
    if (checked) setItemChecked(list, index, false);
    showError(QString::fromStdString(e.what()));
    return;
  }
  searchClick();
}

void TForm1::searchClick() {
  Label77->setText("No Device Found ");
  SendToOutputs(protocol::identifyRequestText());
}

void TForm1::cloneClick() {
  waitclone_->stop();
  SendToOutputs(protocol::dataRequestText(remoteState_.DeviceId, 0x00));
}

void TForm1::loggingClick() { memLog->setVisible(logging->isChecked()); }

void TForm1::clearlog() { memLog->clear(); }

void TForm1::dumpcompareClick() { Memo1->setVisible(dumpcompare->isChecked()); }

void TForm1::Timer2Timer() {
  timer2_->stop();
  if (PageControl1->currentIndex() == kPageInfo) PageControl1->setCurrentIndex(kPageMidiSettings);
}

void TForm1::checkimage(state::TMyCheckImage* img, bool aan) { img->setChecked(aan); }

// ---------------------------------------------------------------- window events

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  PageControl1->setCurrentIndex(kPageInfo);
}

void TForm1::closeEvent(QCloseEvent* event) {
  try {
    midiInput_->CloseAll();
  } catch (const std::exception& e) {
    showError(QString::fromStdString(e.what()));
  }
  QMainWindow::closeEvent(event);
}

}  // namespace app
