#pragma once
// The MIDI settings page's two port lists: filled from the system's ports,
// read again as soon as the MIDI service reports a change (a service that
// cannot tell is asked every 2 s), a tick opening (an untick closing) its port, and the
// ticked ports remembered by name in the settings, ticked again when they
// are there. The window searches the device after each tick that took.

#include <cstdint>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>

#include "midi/devices.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QSettings;
class QTimer;

namespace state {
struct RemoteStateRecord;
}

namespace app {

class PacedOutput;

class PortLists final : public QObject {
  Q_OBJECT
 public:
  // The labels of the ports in use and of the device found.
  struct Labels {
    QLabel* inputInUse;
    QLabel* outputInUse;
    QLabel* deviceStatus;
  };
  PortLists(midi::MidiService& service, midi::MidiInputs& inputs, midi::MidiOutputs& outputs, PacedOutput& paced,
            state::RemoteStateRecord& remote, QListWidget* inputList, QListWidget* outputList, Labels labels,
            QObject* parent);
  ~PortLists() override;

  // Reads the system's ports again (on this thread: after the service's
  // report of a change, and every 2 s when the service may have changed
  // unseen) and brings both lists up to date: ports that appeared are
  // added where the system lists them, ports that went away are removed.
  // Ports still there are neither closed nor reopened and keep their ticks,
  // and everything that holds a port index (the last ticked ports, the
  // paced queues, the input hand-off) follows them. A ticked port that went
  // away is closed, its queue dropped, and the device status line says so.
  // A remembered port that reappears is ticked again as the user would.
  void refresh();
  QTimer& timer() { return *timer_; }
  static constexpr int kRereadMs = 2000;
  // Remembers the ticked ports in `settings` from now on (by name; a port
  // that goes away stays remembered until the user unticks it) and ticks
  // the remembered ones that are there, inputs first, as the user would:
  // each tick opens the port and searches the device.
  void remember(QSettings* settings);
  QStringList remembered(bool inputs) const { return inputs ? rememberedInputs_ : rememberedOutputs_; }
  // Opens or closes input (output) port `index` as its item says.
  void inputTicked(int index);
  void outputTicked(int index);

 signals:
  // A port was opened or closed as its tick says: time to search the device.
  void portTicked();
  // The system's port lists changed.
  void listsChanged();
  // Ticked ports went away (and were closed), by name.
  void portsGone(const QStringList& names);
  void error(const QString& text);
  // What the service says of its connection changed ("" when it works).
  void connectionProblem(const QString& text);

 private:
  void fill();
  void itemChanged(QListWidget* list, QListWidgetItem* item);
  void ticked(QListWidget* list, midi::MidiPorts& ports, std::uint8_t& lastTicked, int index);
  // Ticks or unticks a port item without running its handler.
  void setItemChecked(QListWidget* list, int index, bool checked);
  void applyChange(QListWidget* list, const midi::MidiPorts::PortListChange& change,
                   const std::vector<std::string>& names, std::uint8_t& lastTicked, QLabel* inUse,
                   const QString& noneText);
  // Ticks the unticked items of `list` whose ports are remembered; only
  // those of rows `rows` when given.
  void tickRemembered(QListWidget* list, const std::vector<int>* rows);
  void rememberTick(QListWidget* list, const QString& name, bool ticked);
  // Synthesizers are listed but cannot be ticked (new rows only, when given).
  void lockSynthesizers(const std::vector<int>* from);

  midi::MidiService& service_;
  midi::MidiInputs& inputs_;
  midi::MidiOutputs& outputs_;
  PacedOutput& paced_;
  state::RemoteStateRecord& remote_;
  QListWidget* inputList_;
  QListWidget* outputList_;
  Labels labels_;
  QTimer* timer_;
  QSettings* settings_ = nullptr;
  QStringList rememberedInputs_;
  QStringList rememberedOutputs_;
  QString problem_;
};

}  // namespace app
