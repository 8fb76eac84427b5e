#pragma once
// Whether the editor reaches the device, shown on every page in a status bar
// under the page strip: the device and its channel once it answered, "no
// device" while none has, "port gone" when a ticked port went away, "JACK
// stopped" when the JACK server did. Beside it, once an edit could not be
// sent, how many were not ("3 changes not sent"): they stay in the current
// setting, and Send Setting to Device brings the device back in line. Short
// notes (what undo did) show there for a while too.

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

namespace app {

class MainWindow;

class ConnectionStatus final : public QObject {
  Q_OBJECT
 public:
  enum class State { NoDevice, Device, PortGone, JackStopped };
  static constexpr int kNoteMs = 5000;

  explicit ConnectionStatus(MainWindow& form);

  State state() const { return state_; }
  // An output port is ticked and the server behind it is running.
  bool canSend() const;
  // A note for the user, shown for a while.
  void note(const QString& text);

  QStatusBar* bar;
  QLabel* stateText;   // the connection state
  QLabel* unsentText;  // "N changes not sent", hidden while there are none

 private:
  void setState(State state, const QString& text, const QString& details = {});
  void showUnsent(int count);

  MainWindow& form_;
  State state_ = State::NoDevice;
};

}  // namespace app
