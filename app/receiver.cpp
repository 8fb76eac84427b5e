/*
 * Routes every incoming MIDI message on the UI thread. onSysEx first offers a SysEx message to the
 * preset collector; a reply it claims is handed over and nothing else happens, with the pacing
 * timer stopped around it. Any other SysEx goes through protocol::planIncoming, whose plan says
 * whether the traffic guards start, whether a device byte is taken and which decoder applies;
 * dispatch then decodes and raises the record through IncomingRecords, or identifyReply.
 * onShortMessage moves a graphic EQ band from a controller message on the device's channel and
 * logs each message that passes its first check.
 */
#include "app/receiver.h"

#include <QAction>

#include "app/midi_settings_page.h"
#include "pages/editor_host.h"
#include "pages/geq_page.h"
#include "pages/incoming_records.h"
#include "protocol/decoders.h"
#include "protocol/screen_dump.h"
#include "state/event_timer.h"

namespace app {

Receiver::Receiver(pages::EditorHost& host, pages::IncomingRecords& incoming, MidiSettingsPage& log,
                   pages::GeqPage& geq, state::EventTimer& presetTimer, QObject* parent)
    : QObject(parent), host_(host), incoming_(incoming), log_(log), geq_(geq), presetTimer_(presetTimer) {}

void Receiver::onSysEx(int, const midi::Bytes& message) {
  // Both callbacks are std::function values that may be empty; with no isReply set, every message
  // takes the usual path below.
  if (presetCollector_.isReply && presetCollector_.isReply(message)) {
    // During the collection the next request follows 150 ms after this
    // reply, also when taking it fails.
    state::EventTimer* tick = host_.RemoteState().GatheringPresets ? &presetTimer_ : nullptr;
    if (tick) tick->stop();
    // The destructor restarts the timer on every way out of this block, an exception from collect
    // included; with no collection running the pointer is null and nothing restarts.
    struct Restart {
      state::EventTimer* timer;
      ~Restart() {
        if (timer) timer->start();
      }
    } restart{tick};
    if (presetCollector_.collect) presetCollector_.collect(message);
    return;
  }

  const protocol::IncomingPlan plan = protocol::planIncoming(message);
  // The plan decides this per message; the Room EQ window's apply refuses to send while Sysexin
  // runs.
  if (plan.startGuards) {
    host_.Sysexin().start();
    host_.CCin().start();
  }
  // The log view paints later, once, however many lines come in meanwhile.
  log_.logIncoming(message);

  // Only a plan that carries a byte overwrites DeviceId; other messages keep the last one.
  if (plan.deviceId) host_.RemoteState().DeviceId = *plan.deviceId;
  if (plan.decoder) dispatch(*plan.decoder, message);
}

void Receiver::dispatch(protocol::Function function, const midi::Bytes& message) {
  switch (function) {
    case protocol::kIdentifyReply:
      emit identifyReply(message);
      break;
    case protocol::kFullDump:
      if (const auto dump = protocol::decodeFullDump(message)) emit incoming_.fullDump(*dump, message);
      break;
    case protocol::kParamChange:
      if (const auto change = protocol::decodeParamChange(message)) emit incoming_.paramChange(*change);
      break;
    case protocol::kMeters:
      if (const auto meters = protocol::decodeMeters(message)) emit incoming_.meters(*meters);
      break;
    case protocol::kScreenDump:
      emit incoming_.screenDump(protocol::decodeScreenDump(message));
      break;
    default:
      break;
  }
}

void Receiver::onShortMessage(int, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  // Active Sensing (0xFE) is dropped unlogged, as is every short message while ccout runs or CC
  // receive is unticked.
  if (status == 0xFE || host_.ccout().isRunning() || !geq_.ccReceive->isChecked()) return;
  state::RemoteStateRecord& remote = host_.RemoteState();
  // Control change status is 0xB0 plus the channel, e.g. channel 2 gives 0xB2; only controller
  // numbers within the band range move a band.
  if (status == 0xB0 + remote.Channel && data1 >= pages::GeqPage::kFirstBand && data1 <= pages::GeqPage::kLastBand) {
    host_.CCin().start();
    // The band follows the device; nothing goes back to it.
    remote.SuppressSend = 1;
    // The controller value is flipped onto the band scale: data2 = 10 sets the band to 50.
    geq_.setBandFromDevice(data1, 60 - data2);
    remote.SuppressSend = 0;
    emit bandFromDevice(data1, geq_.GeqValues[data1]);
  }
  log_.logShort(status, data1, data2);
}

}  // namespace app
