#pragma once
// What the editor pages need from the main window: sending parameter
// changes, the connection variables, the traffic guards and
// the ticked output ports.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "protocol/parameter_map.h"
#include "protocol/sysex.h"
#include "state/event_timer.h"
#include "state/remote_state.h"

class QObject;
class QString;

namespace pages {

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  virtual state::RemoteStateRecord& RemoteState() = 0;
  // Sends one parameter change to every ticked output, unless an incoming
  // SysEx arrived less than 100 ms ago or sending is suppressed. Undo and
  // the current setting follow every change a handler makes.
  virtual void send(const protocol::ParamChangeRecord& change) = 0;
  // A change the user asked for by undo or redo: sent as send() sends,
  // also within 100 ms of incoming SysEx (the user asked for it now), and
  // never made a step of its own. False when no output port took it.
  virtual bool sendUserEdit(const protocol::ParamChangeRecord& change) = 0;
  // The side byte the editor's edits carry now: the channel mode the I/O
  // page last set.
  virtual protocol::Side side() const = 0;
  virtual void setSide(protocol::Side side) = 0;
  // The value byte of the last change handed to send(): a choice with
  // nothing selected sends it again.
  virtual std::uint8_t lastValueByte() const = 0;

  // One or two value bytes at an address.
  void send(std::uint8_t module, std::uint8_t offset, const protocol::ValueBytes& value, protocol::Side side) {
    send(protocol::ParamChangeRecord{.module = module,
                                     .side = side,
                                     .offset = offset,
                                     .length = value.length,
                                     .value = value.first(),
                                     .value2 = value.length == 2 ? value.second() : std::uint8_t{0}});
  }
  // A control value of a map parameter, encoded by the map.
  void send(const protocol::ParamRef& ref, int controlValue, protocol::Side side) {
    send(ref.module(), ref.offset(), protocol::encode(*ref.entry, controlValue), side);
  }
  // One value byte at an address.
  static protocol::ValueBytes oneByte(std::uint8_t value) { return protocol::ValueBytes{{value, 0}, 1}; }

  // Runs `send` for every ticked output port, highest index first. A port
  // whose send fails does not stop the others; the first error is shown to
  // the user once, after the loop.
  virtual void forEachCheckedOutput(const std::function<void(int port)>& send) = 0;
  // One short message to one output port (opened if needed); raises on failure.
  virtual void sendShort(int port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
  // One SysEx hex text to one output port, logged; raises on failure.
  virtual void sendSysEx(int port, const std::string& hexText) = 0;
  // One SysEx hex text to every ticked output port, highest index first, logged.
  virtual void SendToOutputs(const std::string& hexText) = 0;
  // Ticks or unticks "Logging Midi Codes".
  virtual void setLogging(bool on) = 0;
  // Shows an error to the user.
  virtual void showError(const QString& text) = 0;

  virtual state::EventTimer& Sysexin() = 0;  // incoming SysEx within 100 ms
  virtual state::EventTimer& CCin() = 0;     // incoming data within 1 s
  virtual state::EventTimer& ccout() = 0;    // graphic EQ sent within 1 s

  // The sender of calls that come from code rather than from a control.
  virtual QObject* mainWindow() = 0;
};

}  // namespace pages
