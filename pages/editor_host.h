#pragma once
// What the editor pages need from the main window: the pending parameter
// change and its sender, the connection variables, the traffic guards and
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

  virtual protocol::ParamChangeRecord& ParamChange() = 0;
  virtual state::RemoteStateRecord& RemoteState() = 0;
  // Sends ParamChange to every ticked output, unless an incoming SysEx
  // arrived less than 100 ms ago or sending is suppressed.
  virtual void sendsysex() = 0;

  // Fills ParamChange with one value byte (length 1, Value2 kept) or two
  // (length 2) and sends it.
  void sendParam(std::uint8_t module, std::uint8_t offset, std::uint8_t value,
                 std::optional<std::uint8_t> value2 = std::nullopt) {
    protocol::ParamChangeRecord& change = ParamChange();
    change.Module = module;
    change.Offset = offset;
    change.Value = value;
    change.Len = value2 ? 2 : 1;
    if (value2) change.Value2 = *value2;
    sendsysex();
  }
  // Sends a control value of a map parameter, encoded by the map.
  void sendParam(const protocol::ParamRef& ref, int controlValue) {
    const protocol::ValueBytes v = protocol::encode(*ref.entry, controlValue);
    sendParam(ref.module(), ref.offset(), v.first(),
              v.length == 2 ? std::optional<std::uint8_t>(v.second()) : std::nullopt);
  }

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
