#pragma once
// The "Midisettings" page: the two port lists with their captions, "Search
// Device" and the device found, the traffic log with its switch, and Dump
// Compare. It builds and lays out the widgets and writes the log; the
// connection flow that the lists and buttons drive lives in the window.

#include <cstdint>
#include <span>
#include <string>

#include <QString>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TrafficLog;

namespace state {
class PictureBox;
}

namespace app {

class MidiSettingsPage {
 public:
  explicit MidiSettingsPage(QWidget* page);

  // ---- The traffic log, written only while "Logging Midi Codes" is ticked
  // (and to the file QUORVANE_TRAFFIC_LOG names, if set, always).
  bool logging() const;
  void logOutgoing(const QString& port, const std::string& hexText);
  void logIncoming(std::span<const std::uint8_t> message);
  void logShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

  QListWidget* lbxInputDevices;
  QListWidget* lbxOutputDevices;
  QLabel* inputInUse;   // the input in use
  QLabel* outputInUse;   // the output in use
  QPushButton* search;
  QLabel* deviceStatus;   // the device found
  QCheckBox* loggingBox;
  QPushButton* clearLogButton;  // "Clear Log"
  TrafficLog* memLog;
  QCheckBox* dumpcompare;
  QCheckBox* showAllBox;  // "Show All"
  QPlainTextEdit* dumpCompareText;
  QPushButton* btnSendSysEx;
  state::PictureBox* hiddenKnob;
};

}  // namespace app
