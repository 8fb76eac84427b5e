#pragma once
// What the editor pages need from the main window: the pending parameter
// change and its sender, the connection variables, the traffic guards and
// the ticked output ports.

#include <cstdint>
#include <functional>

#include "protocol/sysex.h"
#include "state/event_timer.h"
#include "state/remote_state.h"

class QObject;

namespace pages {

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  virtual protocol::ParamChangeRecord& ParamChange() = 0;
  virtual state::RemoteStateRecord& RemoteState() = 0;
  // Sends ParamChange to every ticked output, unless an incoming SysEx
  // arrived less than 100 ms ago or sending is suppressed.
  virtual void sendsysex() = 0;

  // Runs `send` for every ticked output port, highest index first. A port
  // whose send fails does not stop the others; the first error is shown to
  // the user once, after the loop.
  virtual void forEachCheckedOutput(const std::function<void(int port)>& send) = 0;
  // One short message to one output port (opened if needed); raises on failure.
  virtual void sendShort(int port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;

  virtual state::EventTimer& Sysexin() = 0;  // incoming SysEx within 100 ms
  virtual state::EventTimer& CCin() = 0;     // incoming data within 1 s
  virtual state::EventTimer& ccout() = 0;    // graphic EQ sent within 1 s

  // The sender of calls that come from code rather than from a control.
  virtual QObject* mainWindow() = 0;
};

}  // namespace pages
