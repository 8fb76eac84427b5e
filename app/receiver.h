#pragma once
// Everything the device sends, on the UI thread: a preset reply goes to the
// preset collection; every other SysEx message starts the traffic guards,
// is logged, sets the device byte and, where it has a decoder, is decoded
// once and raised as its record (the identify reply as a signal of its
// own). A graphic EQ controller message moves its band.

#include <cstdint>
#include <functional>

#include <QObject>

#include "midi/devices.h"
#include "protocol/incoming.h"

namespace pages {
class EditorHost;
class GeqPage;
class IncomingRecords;
}  // namespace pages
namespace state {
class EventTimer;
}

namespace app {

class MidiSettingsPage;

class Receiver final : public QObject {
  Q_OBJECT
 public:
  // The preset collection's part of the incoming SysEx: `isReply` picks the
  // preset replies, `collect` takes them (not logged, not decoded, no
  // guards, no device byte); every other message is dispatched as usual.
  struct PresetCollector {
    std::function<bool(const midi::Bytes& message)> isReply;
    std::function<void(const midi::Bytes& message)> collect;
  };

  // `presetTimer` paces the collection: it restarts after each reply.
  Receiver(pages::EditorHost& host, pages::IncomingRecords& incoming, MidiSettingsPage& log, pages::GeqPage& geq,
           state::EventTimer& presetTimer, QObject* parent);

  void setPresetCollector(PresetCollector collector) { presetCollector_ = std::move(collector); }
  // One whole incoming SysEx message (or 8192-byte piece).
  void onSysEx(int index, const midi::Bytes& message);
  // One incoming short message.
  void onShortMessage(int index, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

 signals:
  void identifyReply(const midi::Bytes& message);
  // A graphic EQ band the device moved by a control change: its parameter
  // offset and the value the band took (0..60).
  void bandFromDevice(std::uint8_t offset, int value);

 private:
  // Decodes a message of the device and raises its record.
  void dispatch(protocol::Function function, const midi::Bytes& message);

  pages::EditorHost& host_;
  pages::IncomingRecords& incoming_;
  MidiSettingsPage& log_;
  pages::GeqPage& geq_;
  state::EventTimer& presetTimer_;
  PresetCollector presetCollector_;
};

}  // namespace app
