#include "midi/rtmidi_service.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <set>

namespace midi {
namespace {

// Collects RtMidi's reports instead of letting it print or throw: warnings
// are dropped, an error is kept for the caller to turn into a result code.
struct ErrorTrap {
  std::string error;
  static void callback(RtMidiError::Type type, const std::string& text, void* user) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    static_cast<ErrorTrap*>(user)->error = text;
  }
};

// The trap outlives every RtMidi object that reports into it.
ErrorTrap& trap() {
  static ErrorTrap t;
  return t;
}

template <typename T>
void arm(T& rt) {
  rt.setErrorCallback(&ErrorTrap::callback, &trap());
}

void silent(const char*) {}

bool alsaPresent() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

bool jackPresent() {
  // libjack writes every failed connection attempt to stderr unless told not to.
  jack_set_error_function(silent);
  jack_set_info_function(silent);
  jack_status_t status{};
  jack_client_t* probe = jack_client_open("QuorvaneProbe", JackNoStartServer, &status);
  if (!probe) return false;
  jack_client_close(probe);
  return true;
}

// "client:port" numbers of the ALSA ports that are synthesizers.
std::set<std::string> alsaSynthPorts() {
  std::set<std::string> synths;
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return synths;
  snd_seq_client_info_t* cinfo;
  snd_seq_port_info_t* pinfo;
  snd_seq_client_info_alloca(&cinfo);
  snd_seq_port_info_alloca(&pinfo);
  snd_seq_client_info_set_client(cinfo, -1);
  while (snd_seq_query_next_client(seq, cinfo) >= 0) {
    const int client = snd_seq_client_info_get_client(cinfo);
    snd_seq_port_info_set_client(pinfo, client);
    snd_seq_port_info_set_port(pinfo, -1);
    while (snd_seq_query_next_port(seq, pinfo) >= 0) {
      if (isAlsaSynthPortType(snd_seq_port_info_get_type(pinfo))) {
        synths.insert(std::to_string(client) + ":" + std::to_string(snd_seq_port_info_get_port(pinfo)));
      }
    }
  }
  snd_seq_close(seq);
  return synths;
}

// RtMidi ends an ALSA port name with " client:port".
std::string alsaAddress(const std::string& rtName) {
  const auto space = rtName.rfind(' ');
  return space == std::string::npos ? std::string() : rtName.substr(space + 1);
}

// The ports may have moved since they were listed: a port is found again by
// its name. Returns the port count when it is gone.
unsigned findPort(RtMidi& rt, const std::string& name) {
  const unsigned n = rt.getPortCount();
  for (unsigned i = 0; i < n; ++i) {
    if (rt.getPortName(i) == name) return i;
  }
  return n;
}

void onInput(double, std::vector<unsigned char>* message, void* user) {
  if (message && !message->empty()) static_cast<InputSink*>(user)->midiBytes(*message);
}

}  // namespace

bool isAlsaSynthPortType(unsigned int type) {
  constexpr unsigned int kSynth = SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_SYNTHESIZER |
                                  SND_SEQ_PORT_TYPE_DIRECT_SAMPLE | SND_SEQ_PORT_TYPE_SAMPLE;
  return (type & kSynth) != 0;
}

RtMidiService::RtMidiService(std::string clientName) : clientName_(std::move(clientName)) {
  if (alsaPresent()) listApi(RtMidi::LINUX_ALSA);
  if (jackPresent()) listApi(RtMidi::UNIX_JACK);
}

RtMidiService::~RtMidiService() = default;

void RtMidiService::listApi(int api) {
  const auto rtApi = static_cast<RtMidi::Api>(api);
  const std::string prefix = api == RtMidi::LINUX_ALSA ? "ALSA: " : "JACK: ";
  try {
    RtMidiIn in(rtApi, clientName_);
    arm(in);
    for (unsigned i = 0; i < in.getPortCount(); ++i) {
      const std::string name = in.getPortName(i);
      inputs_.push_back({api, name, {prefix + name, true}});
    }
    RtMidiOut out(rtApi, clientName_);
    arm(out);
    const std::set<std::string> synths = api == RtMidi::LINUX_ALSA ? alsaSynthPorts() : std::set<std::string>{};
    for (unsigned i = 0; i < out.getPortCount(); ++i) {
      const std::string name = out.getPortName(i);
      outputs_.push_back({api, name, {prefix + name, !synths.contains(alsaAddress(name))}});
    }
  } catch (const RtMidiError&) {
    // The service went away while being listed: it is left out.
  }
  trap().error.clear();
}

std::vector<PortCaps> RtMidiService::inputPorts() {
  std::vector<PortCaps> caps;
  for (const Port& p : inputs_) caps.push_back(p.caps);
  return caps;
}

std::vector<PortCaps> RtMidiService::outputPorts() {
  std::vector<PortCaps> caps;
  for (const Port& p : outputs_) caps.push_back(p.caps);
  return caps;
}

MidiResult RtMidiService::failed(const std::string& text) {
  lastError_ = text;
  trap().error.clear();
  return kErrRtMidi;
}

MidiResult RtMidiService::openInput(int index, InputSink* sink, Handle& handle) {
  if (index < 0 || index >= static_cast<int>(inputs_.size())) return kErrBadDevice;
  const Port& port = inputs_[static_cast<std::size_t>(index)];
  try {
    auto in = std::make_unique<RtMidiIn>(static_cast<RtMidi::Api>(port.api), clientName_);
    arm(*in);
    const unsigned found = findPort(*in, port.rtName);
    if (found == in->getPortCount()) return kErrBadDevice;
    in->ignoreTypes(false, false, false);  // SysEx, timing and active sensing all come through
    in->setCallback(&onInput, sink);
    in->openPort(found, clientName_ + " in");
    if (!trap().error.empty()) return failed(trap().error);
    handle = nextHandle_++;
    openInputs_[handle] = std::move(in);
    return kOk;
  } catch (const RtMidiError& e) {
    return failed(e.getMessage());
  }
}

MidiResult RtMidiService::closeInput(Handle handle) {
  auto it = openInputs_.find(handle);
  if (it == openInputs_.end()) return kErrInvalidHandle;
  try {
    it->second->closePort();
    it->second->cancelCallback();
  } catch (const RtMidiError& e) {
    return failed(e.getMessage());
  }
  // Destroying the RtMidiIn stops its thread: no callback runs after this.
  openInputs_.erase(it);
  return kOk;
}

MidiResult RtMidiService::openOutput(int index, Handle& handle) {
  if (index < 0 || index >= static_cast<int>(outputs_.size())) return kErrBadDevice;
  const Port& port = outputs_[static_cast<std::size_t>(index)];
  try {
    auto out = std::make_unique<RtMidiOut>(static_cast<RtMidi::Api>(port.api), clientName_);
    arm(*out);
    const unsigned found = findPort(*out, port.rtName);
    if (found == out->getPortCount()) return kErrBadDevice;
    out->openPort(found, clientName_ + " out");
    if (!trap().error.empty()) return failed(trap().error);
    handle = nextHandle_++;
    openOutputs_[handle] = std::move(out);
    return kOk;
  } catch (const RtMidiError& e) {
    return failed(e.getMessage());
  }
}

MidiResult RtMidiService::closeOutput(Handle handle) {
  auto it = openOutputs_.find(handle);
  if (it == openOutputs_.end()) return kErrInvalidHandle;
  openOutputs_.erase(it);
  return kOk;
}

MidiResult RtMidiService::sendShort(Handle handle, std::uint32_t packed) {
  auto it = openOutputs_.find(handle);
  if (it == openOutputs_.end()) return kErrInvalidHandle;
  unsigned char bytes[3] = {static_cast<unsigned char>(packed & 0xFF), static_cast<unsigned char>((packed >> 8) & 0xFF),
                            static_cast<unsigned char>((packed >> 16) & 0xFF)};
  try {
    it->second->sendMessage(bytes, 1 + static_cast<std::size_t>(shortMessageDataBytes(bytes[0])));
  } catch (const RtMidiError& e) {
    return failed(e.getMessage());
  }
  return trap().error.empty() ? kOk : failed(trap().error);
}

MidiResult RtMidiService::sendLong(Handle handle, std::span<const std::uint8_t> bytes) {
  auto it = openOutputs_.find(handle);
  if (it == openOutputs_.end()) return kErrInvalidHandle;
  if (bytes.empty()) return kOk;
  try {
    it->second->sendMessage(bytes.data(), bytes.size());
  } catch (const RtMidiError& e) {
    return failed(e.getMessage());
  }
  return trap().error.empty() ? kOk : failed(trap().error);
}

std::optional<std::string> RtMidiService::errorText(MidiResult code) {
  if (code == kErrRtMidi) return lastError_;
  return standardErrorText(code);
}

}  // namespace midi
