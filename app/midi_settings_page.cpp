#include "app/midi_settings_page.h"

#include <QCheckBox>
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

MidiSettingsPage::MidiSettingsPage(QWidget* p) {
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

  search = named(new QPushButton("Search Device", p), "search");
  search->setGeometry(16, 206, 150, 30);

  Label77 = addLabel(p, "Label77", "No Device Found ", {180, 204, 594, 34});
  QFont big = Label77->font();
  big.setPointSize(16);
  big.setBold(true);
  Label77->setFont(big);

  loggingBox = named(new QCheckBox("Logging Midi Codes", p), "logging");
  loggingBox->setGeometry(16, 248, 180, 20);
  Button2 = named(new QPushButton("Clear Log", p), "Button2");
  Button2->setGeometry(200, 244, 110, 28);

  dumpcompare = named(new QCheckBox("Dump Compare", p), "dumpcompare");
  dumpcompare->setGeometry(404, 248, 150, 20);
  CheckBox1 = named(new QCheckBox("Show All", p), "CheckBox1");
  CheckBox1->setGeometry(560, 248, 120, 20);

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

  MyImage1 = named(new state::PictureBox(p), "MyImage1");
  MyImage1->setGeometry(700, 8, 14, 15);
  MyImage1->setPicture(state::bandKnobPicture(MyImage1->devicePixelRatioF()));
  MyImage1->hide();

  // The log and the comparison show while their boxes are ticked.
  QObject::connect(loggingBox, &QCheckBox::toggled, memLog, [this] { memLog->setVisible(loggingBox->isChecked()); });
  QObject::connect(Button2, &QPushButton::clicked, memLog, [this] { memLog->clear(); });
  QObject::connect(dumpcompare, &QCheckBox::toggled, Memo1, [this] { Memo1->setVisible(dumpcompare->isChecked()); });
}

bool MidiSettingsPage::logging() const { return loggingBox->isChecked(); }

void MidiSettingsPage::logOutgoing(const QString& port, const std::string& hexText) {
  if (logging()) memLog->insertLine(" --> " + port + " " + QString::fromStdString(hexText));
}

void MidiSettingsPage::logIncoming(std::span<const std::uint8_t> message) {
  if (!logging()) return;
  memLog->insertLine(
      QString("<Bytes>{ %1 }<SysEx>{%2}").arg(message.size()).arg(QString::fromStdString(midi::StreamToHex(message))));
}

void MidiSettingsPage::logShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (logging()) memLog->insertLine(QString::asprintf("Type %.2X  %.2X, %.2X", status, data1, data2));
}

}  // namespace app
