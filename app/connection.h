#pragma once
// Finding the device: "Search Device" sends the identify request, the
// identify reply names the device and its channel and, 10 ms later, asks
// for the full dump ("clone"). The labels show the device and the ports it
// was found on.

#include <QObject>

#include "midi/devices.h"

class QLabel;
class QListWidget;

namespace pages {
class EditorHost;
}
namespace state {
class EventTimer;
}

namespace app {

class Connection final : public QObject {
  Q_OBJECT
 public:
  struct Labels {
    QLabel* deviceStatus;  // the device found
    QLabel* inputInUse;
    QLabel* outputInUse;
    QLabel* presetName;    // its text becomes the program's display name
  };
  Connection(pages::EditorHost& host, QListWidget* inputList, QListWidget* outputList, Labels labels,
             QObject* parent);

  // "Search Device": the identify request to every ticked output.
  void search();
  // "clone": the full-dump request.
  void requestDump();
  void identifyReply(const midi::Bytes& message);
  // Runs 10 ms after the identify reply, then requests the dump.
  state::EventTimer& dumpDelay() { return *dumpDelay_; }

 private:
  pages::EditorHost& host_;
  QListWidget* inputList_;
  QListWidget* outputList_;
  Labels labels_;
  state::EventTimer* dumpDelay_;
};

}  // namespace app
