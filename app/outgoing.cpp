/*
 * Routes every outgoing message through a PacedOutput whose sink does the real sending. A message
 * that does not start with 0xF0 goes out as a short message; a SysEx message goes out whole and is
 * logged under its port's caption. forEachChecked walks the ticked rows of the output list, and
 * setPacedPorts turns port indexes into names for the pacing decision.
 */
#include "app/outgoing.h"

#include <algorithm>

#include <QListWidget>

#include "app/midi_settings_page.h"
#include "midi/hex.h"

namespace app {

Outgoing::Outgoing(midi::MidiOutputs& outputs, QListWidget* outputList, MidiSettingsPage& log, QObject* parent)
    : QObject(parent), outputs_(outputs), outputList_(outputList) {
  paced_ = new PacedOutput(
      [this, &log](int port, const midi::Pacer::Message& m) {
        // An empty message is dropped without a word.
        if (m.bytes.empty()) return;
        if (m.bytes.front() != 0xF0) {
          // Short message: data bytes that are missing are sent as 0.
          outputs_.Send(port, m.bytes[0], m.bytes.size() > 1 ? m.bytes[1] : 0, m.bytes.size() > 2 ? m.bytes[2] : 0);
          return;
        }
        outputs_.SendSysEx(port, std::span<const std::uint8_t>(m.bytes));
        // Logged only after a send that did not throw, and only when the list has an item at that
        // index.
        if (QListWidgetItem* item = outputList_->item(port)) log.logOutgoing(item->text(), m.text);
      },
      [this](const std::string& text) { emit error(QString::fromStdString(text)); }, parent);
}

int Outgoing::forEachChecked(const std::function<void(int port)>& send) {
  QString firstError;
  int took = 0;
  // From the last row down. An exception from one port is caught, and only the ports that
  // succeeded are counted.
  for (int i = outputList_->count() - 1; i >= 0; --i) {
    if (outputList_->item(i)->checkState() != Qt::Checked) continue;
    try {
      send(i);
      ++took;
    } catch (const std::exception& e) {
      if (firstError.isEmpty()) firstError = QString::fromStdString(e.what());
    }
  }
  if (!firstError.isEmpty()) emit error(firstError);
  return took;
}

void Outgoing::sendShort(int port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  midi::Bytes bytes{status, data1, data2};
  // Cut to the status byte plus its data count, clamped to 0 to 2; a count of 1 leaves {status,
  // data1}. The empty text means the sink never logs it.
  bytes.resize(static_cast<std::size_t>(1 + std::clamp(midi::shortMessageDataBytes(status), 0, 2)));
  paced_->send(port, {std::move(bytes), {}});
}

void Outgoing::sendSysEx(int port, const std::string& hexText) {
  // The hex text travels with the bytes so the sink can log it exactly as it was given.
  paced_->send(port, {midi::HexToStream(hexText), hexText});
}

int Outgoing::sendToChecked(const std::string& hexText) {
  return forEachChecked([&](int port) { sendSysEx(port, hexText); });
}

void Outgoing::setPacedPorts(std::function<bool(const QString& portName)> paced) {
  // Asked at each send. A missing predicate or a port with no list item counts as unpaced.
  paced_->setPaced([this, paced = std::move(paced)](int port) {
    const QListWidgetItem* item = outputList_->item(port);
    return paced && item && paced(item->text());
  });
}

}  // namespace app
