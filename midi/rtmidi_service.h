#pragma once
// The system's MIDI ports through RtMidi: the ALSA sequencer's and JACK's
// ports in one list, each name saying which service it belongs to. A service
// that is not there (no /dev/snd/seq, no JACK server running) is left out
// quietly, and taken in when a later reading finds it. The lists are read by
// one ALSA client and one JACK client kept for the purpose, so reading them
// again makes no clients come and go; the editor's own ports are left out.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "midi/service.h"

class RtMidiIn;
class RtMidiOut;

namespace midi {

// Whether the JACK server can no longer be reached: a new client could not
// connect to it at all. A client refused for another reason (a busy server
// that did not answer in time, say) says nothing of the ports already open,
// which are then closed as usual rather than left as a stopped server's.
bool jackServerUnreachable();

// ALSA sequencer port types that make a port a software or hardware
// synthesizer rather than a way out to MIDI equipment.
bool isAlsaSynthPortType(unsigned int type);

class RtMidiService final : public MidiService {
 public:
  explicit RtMidiService(std::string clientName = "Quorvane");
  ~RtMidiService() override;

  std::vector<PortCaps> inputPorts() override;
  std::vector<PortCaps> outputPorts() override;
  void refreshPorts() override;
  MidiResult openInput(int index, InputSink* sink, Handle& handle) override;
  MidiResult closeInput(Handle handle) override;
  MidiResult openOutput(int index, Handle& handle) override;
  MidiResult closeOutput(Handle handle) override;
  MidiResult sendShort(Handle handle, std::uint32_t packed) override;
  MidiResult sendLong(Handle handle, std::span<const std::uint8_t> bytes) override;
  std::optional<std::string> errorText(MidiResult code) override;

  // Result code whose text is RtMidi's own message for the last failure.
  static constexpr MidiResult kErrRtMidi = 1000;

 private:
  struct Port {
    int api;              // RtMidi::Api
    std::string rtName;   // the name RtMidi gives the port
    PortCaps caps;
  };
  struct Listers;
  void listAlsa();
  void listJack();
  // A port the editor itself opened ("<client>:<client> in" and alike).
  bool ownPort(const std::string& rtName) const;
  MidiResult failed(const std::string& text);
  // Once the JACK server has gone, the open JACK ports are dead: sending on
  // them fails, and closing them leaves RtMidi alone. `closing`, a port
  // about to be closed, makes it ask the server first.
  void noteJackGone(Handle closing = kNoHandle);

  std::string clientName_;
  std::unique_ptr<Listers> listers_;
  std::vector<Port> inputs_;
  std::vector<Port> outputs_;
  std::map<Handle, std::unique_ptr<RtMidiIn>> openInputs_;
  std::map<Handle, std::unique_ptr<RtMidiOut>> openOutputs_;
  Handle nextHandle_ = 1;
  std::set<Handle> deadJack_;
  std::string lastError_;
};

}  // namespace midi
