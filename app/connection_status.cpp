#include "app/connection_status.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include "app/main_window.h"
#include "app/setting_files.h"
#include "app/undo_history.h"
#include "protocol/sysex.h"

namespace app {
namespace {

// The start of the text the MIDI service raises once the JACK server is gone.
const char* const kJackStopped = "The JACK server has stopped";

}  // namespace

ConnectionStatus::ConnectionStatus(MainWindow& form) : QObject(&form), form_(form) {
  bar = form.statusBar();
  bar->setObjectName("connectionStatus");
  bar->setSizeGripEnabled(false);
  stateText = new QLabel(bar);
  stateText->setObjectName("connectionState");
  unsentText = new QLabel(bar);
  unsentText->setObjectName("unsentChanges");
  unsentText->hide();
  // Both stay in view while a note shows.
  bar->addPermanentWidget(unsentText);
  bar->addPermanentWidget(stateText);
  setState(State::NoDevice, "no device");

  // A tick or a search asks anew: no device until one answers.
  connect(&form.portLists(), &PortLists::portTicked, this, [this] { setState(State::NoDevice, "no device"); });
  connect(form.search, &QPushButton::clicked, this, [this] { setState(State::NoDevice, "no device"); });
  connect(&form.receiver(), &Receiver::identifyReply, this, [this](const midi::Bytes& message) {
    const protocol::IdentifyReply reply = protocol::parseIdentifyReply(message);
    setState(State::Device, QString("%1, channel %2")
                                .arg(QString::fromLatin1(reply.name.data(), static_cast<qsizetype>(reply.name.size()))
                                         .trimmed())
                                .arg(form_.RemoteState().Channel));
  });
  connect(&form.portLists(), &PortLists::portsGone, this,
          [this](const QStringList& names) {
            // The server's ports go with it: the cause stays in view.
            if (state_ != State::JackStopped) setState(State::PortGone, "port gone", names.join(", "));
          });
  connect(&form.outgoing(), &Outgoing::error, this, [this](const QString& text) {
    if (text.startsWith(kJackStopped)) setState(State::JackStopped, "JACK stopped", text);
  });
  connect(&form.settingFiles(), &SettingFiles::unsentChanged, this, &ConnectionStatus::showUnsent);
  // Undo and redo say what they did, and do nothing while nothing can be sent.
  form.undoHistory().setSendCheck([this] { return canSend(); });
  connect(&form.undoHistory(), &UndoHistory::said, this, &ConnectionStatus::note);
}

bool ConnectionStatus::canSend() const {
  if (state_ == State::JackStopped) return false;
  for (int i = 0; i < form_.lbxOutputDevices->count(); ++i) {
    if (form_.lbxOutputDevices->item(i)->checkState() == Qt::Checked) return true;
  }
  return false;
}

void ConnectionStatus::note(const QString& text) { bar->showMessage(text, kNoteMs); }

void ConnectionStatus::setState(State state, const QString& text, const QString& details) {
  state_ = state;
  stateText->setText(text);
  stateText->setToolTip(details);
}

void ConnectionStatus::showUnsent(int count) {
  unsentText->setText(count == 1 ? QString("1 change not sent") : QString("%1 changes not sent").arg(count));
  unsentText->setToolTip("Kept in the current setting: Send Setting to Device brings the device in line.");
  unsentText->setVisible(count > 0);
}

}  // namespace app
