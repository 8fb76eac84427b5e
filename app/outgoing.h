#pragma once
// Every message the editor sends leaves through here: to one output port or
// to every ticked one (highest index first), through the paced output, which
// hands it on at once or at the MIDI cable's rate; the log shows each SysEx
// message as it goes.

#include <cstdint>
#include <functional>
#include <string>

#include <QObject>

#include "app/paced_output.h"
#include "midi/devices.h"

class QListWidget;

namespace app {

class MidiSettingsPage;

class Outgoing final : public QObject {
  Q_OBJECT
 public:
  Outgoing(midi::MidiOutputs& outputs, QListWidget* outputList, MidiSettingsPage& log, QObject* parent);

  PacedOutput& paced() { return *paced_; }
  // Runs `send` for every ticked output port, highest index first. A port
  // whose send fails does not stop the others; the first error is raised
  // once, after the loop. Returns how many ports took it without failing.
  int forEachChecked(const std::function<void(int port)>& send);
  void sendShort(int port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void sendSysEx(int port, const std::string& hexText);
  // Returns how many ports took it (see forEachChecked).
  int sendToChecked(const std::string& hexText);
  // Which outputs are paced to the MIDI cable's rate, by port name.
  void setPacedPorts(std::function<bool(const QString& portName)> paced);

 signals:
  void error(const QString& text);

 private:
  midi::MidiOutputs& outputs_;
  QListWidget* outputList_;
  PacedOutput* paced_;
};

}  // namespace app
