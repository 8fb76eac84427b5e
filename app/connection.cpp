/*
 * Finds the device and starts its full dump. search resets the status label and sends the identify
 * request through the host. identifyReply shows the device and the ports it was found on, then
 * starts a timer whose handler is requestDump. requestDump stops that timer first, so a direct
 * call also cancels a pending delayed request. The device id and port indexes come from the host's
 * shared remote state record.
 */
#include "app/connection.h"

#include "app/application_title.h"

#include <QLabel>
#include <QListWidget>

#include "pages/editor_host.h"
#include "protocol/incoming.h"
#include "protocol/sysex.h"
#include "state/event_timer.h"

namespace app {

Connection::Connection(pages::EditorHost& host, QListWidget* inputList, QListWidget* outputList, Labels labels,
                       QObject* parent)
    : QObject(parent), host_(host), inputList_(inputList), outputList_(outputList), labels_(labels) {
  // The timer is parented to this connection, so Qt deletes it along with it.
  dumpDelay_ = new state::EventTimer("waitclone", 10, this);
  dumpDelay_->setHandler([this] { requestDump(); });
}

void Connection::search() {
  labels_.deviceStatus->setText("No Device Found ");
  host_.SendToOutputs(protocol::identifyRequestText());
}

void Connection::requestDump() {
  dumpDelay_->stop();
  host_.SendToOutputs(protocol::dataRequestText(host_.RemoteState().DeviceId, 0x00));
}

void Connection::identifyReply(const midi::Bytes& message) {
  const protocol::IdentifyReply reply = protocol::parseIdentifyReply(message);
  state::RemoteStateRecord& remote = host_.RemoteState();
  // The channel is the low four bits of the stored device id, not a field of the reply: id 0x13
  // gives channel 3.
  remote.Channel = remote.DeviceId & 0x0F;
  labels_.deviceStatus->setText(QString::fromLatin1(reply.name.data(), static_cast<qsizetype>(reply.name.size())) +
                                " Channel :" + QString::number(remote.Channel));
  setApplicationTitle(labels_.presetName->text());
  dumpDelay_->start();
  // These index checks keep item() from being asked past the end of either port list.
  if (remote.OutIndex < outputList_->count()) labels_.outputInUse->setText(outputList_->item(remote.OutIndex)->text());
  if (remote.InIndex < inputList_->count()) labels_.inputInUse->setText(inputList_->item(remote.InIndex)->text());
}

}  // namespace app
