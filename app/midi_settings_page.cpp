/*
 * Builds the MIDI settings page's widgets at fixed positions on the given parent and writes the
 * MIDI traffic log. Each log method first asks logWanted, so no line is formatted when the Logging
 * box is unticked and no traffic file is open. writeLine then sends the line to the on-screen log,
 * to the file, or to both. The file comes from an environment variable and is opened once, on the
 * first log call.
 */
#include "app/midi_settings_page.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/traffic_log.h"
#include "app/widgets.h"
#include "midi/hex.h"
#include "state/bound_controls.h"
#include "state/pictures.h"

namespace app {
namespace {

// QUORVANE_TRAFFIC_LOG=FILE: every line the traffic log takes is also
// appended to FILE at once, whether or not "Logging Midi Codes" is ticked,
// so that a test driving the editor from outside sees what went to the
// device and what came back.
QFile* trafficFile() {
  // The static is set up on the first call only. An unset variable or a failed open leaves it null
  // for the rest of the run, and an opened file stays open until the process ends.
  static QFile* file = [] {
    const QString path = qEnvironmentVariable("QUORVANE_TRAFFIC_LOG");
    if (path.isEmpty()) return static_cast<QFile*>(nullptr);
    auto* f = new QFile(path);
    // Unbuffered append, so each line reaches the file as soon as it is written and an outside
    // reader sees it at once.
    if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
      delete f;
      return static_cast<QFile*>(nullptr);
    }
    return f;
  }();
  return file;
}

}  // namespace

MidiSettingsPage::MidiSettingsPage(QWidget* p) {
  addLabel(p, "LabelIn", "MIDI In", {16, 8, 200, 16});
  lbxInputDevices = named(new QListWidget(p), "lbxInputDevices");
  lbxInputDevices->setGeometry(16, 26, 370, 150);
  lbxInputDevices->setToolTip("Select Input");
  inputInUse = addLabel(p, "Label22", "No Midi Input Selected", {16, 180, 370, 16});

  addLabel(p, "LabelOut", "MIDI Out", {404, 8, 200, 16});
  lbxOutputDevices = named(new QListWidget(p), "lbxOutputDevices");
  lbxOutputDevices->setGeometry(404, 26, 370, 150);
  lbxOutputDevices->setToolTip("Select Output");
  outputInUse = addLabel(p, "Label24", "No Midi Output Selected", {404, 180, 370, 16});

  search = named(new QPushButton("Search Device", p), "search");
  search->setGeometry(16, 206, 150, 30);

  // The found device's status shows in 16-point bold, larger than the page's other text.
  deviceStatus = addLabel(p, "Label77", "No Device Found ", {180, 204, 594, 34});
  QFont big = deviceStatus->font();
  big.setPointSize(16);
  big.setBold(true);
  deviceStatus->setFont(big);

  loggingBox = named(new QCheckBox("Logging Midi Codes", p), "logging");
  loggingBox->setGeometry(16, 248, 180, 20);
  clearLogButton = named(new QPushButton("Clear Log", p), "Button2");
  clearLogButton->setGeometry(200, 244, 110, 28);

  dumpcompare = named(new QCheckBox("Dump Compare", p), "dumpcompare");
  dumpcompare->setGeometry(404, 248, 150, 20);
  showAllBox = named(new QCheckBox("Show All", p), "CheckBox1");
  showAllBox->setGeometry(560, 248, 120, 20);

  // Hidden at first; it shows only while "Logging Midi Codes" is ticked, through the connection at
  // the end.
  memLog = named(new TrafficLog(p), "memLog");
  memLog->setGeometry(16, 278, 370, 196);
  memLog->hide();

  dumpCompareText = named(new QPlainTextEdit("Memo1", p), "Memo1");
  dumpCompareText->setGeometry(404, 278, 370, 196);
  dumpCompareText->setReadOnly(true);
  dumpCompareText->hide();

  // Outside the visible area, bound to nothing; Tab passes over it too.
  btnSendSysEx = named(new QPushButton("Send", p), "btnSendSysEx");
  // A negative position puts the button outside the page, where it cannot be seen or clicked.
  btnSendSysEx->setGeometry(-200, -200, 75, 25);
  btnSendSysEx->setFocusPolicy(Qt::NoFocus);

  hiddenKnob = named(new state::PictureBox(p), "MyImage1");
  hiddenKnob->setGeometry(700, 8, 14, 15);
  // The picture is made for the widget's device pixel ratio so it stays sharp on high-density
  // screens.
  hiddenKnob->setPicture(state::bandKnobPicture(hiddenKnob->devicePixelRatioF()));
  hiddenKnob->hide();

  // The log and the comparison show while their boxes are ticked.
  QObject::connect(loggingBox, &QCheckBox::toggled, memLog, [this] { memLog->setVisible(loggingBox->isChecked()); });
  QObject::connect(clearLogButton, &QPushButton::clicked, memLog, [this] { memLog->clear(); });
  QObject::connect(dumpcompare, &QCheckBox::toggled, dumpCompareText, [this] { dumpCompareText->setVisible(dumpcompare->isChecked()); });
}

bool MidiSettingsPage::logging() const { return loggingBox->isChecked(); }

namespace {

// True when the log is ticked or a traffic file is open; otherwise no line needs building.
bool logWanted(const MidiSettingsPage& page) { return page.logging() || trafficFile(); }

// The screen gets the line only while logging is ticked, and the file gets it whenever it is open,
// with a newline, as UTF-8.
void writeLine(const MidiSettingsPage& page, const QString& line) {
  if (page.logging()) page.memLog->insertLine(line);
  if (QFile* file = trafficFile()) file->write((line + '\n').toUtf8());
}

}  // namespace

void MidiSettingsPage::logOutgoing(const QString& port, const std::string& hexText) {
  if (logWanted(*this)) writeLine(*this, " --> " + port + " " + QString::fromStdString(hexText));
}

void MidiSettingsPage::logIncoming(std::span<const std::uint8_t> message) {
  if (!logWanted(*this)) return;
  // A 10-byte message gives "<Bytes>{ 10 }<SysEx>{…}", with the hex that StreamToHex makes from
  // the bytes.
  writeLine(*this, QString("<Bytes>{ %1 }<SysEx>{%2}")
                       .arg(message.size())
                       .arg(QString::fromStdString(midi::StreamToHex(message))));
}

void MidiSettingsPage::logShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  // Each byte is printed as two uppercase hex digits: status 0xB0 with data 7 and 100 gives "Type
  // B0  07, 64".
  if (logWanted(*this)) writeLine(*this, QString::asprintf("Type %.2X  %.2X, %.2X", status, data1, data2));
}

}  // namespace app
