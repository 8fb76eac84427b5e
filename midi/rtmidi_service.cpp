#include "midi/rtmidi_service.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <atomic>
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

// The clients that read the port lists, kept between readings.
struct RtMidiService::Listers {
  std::unique_ptr<RtMidiIn> alsaIn;
  std::unique_ptr<RtMidiOut> alsaOut;
  jack_client_t* jack = nullptr;
  // Set on JACK's own thread when the server goes away.
  std::atomic<bool> jackGone{false};

  // Once a new client has failed to reach the stopped server, libjack
  // crashes in closing a client of that server: this one is then left open,
  // like the RtMidi objects of a stopped server.
  bool jackClosable = true;

  ~Listers() { closeJack(); }
  void closeJack() {
    if (jack && jackClosable) jack_client_close(jack);
    jack = nullptr;
    jackGone = false;
    jackClosable = true;
  }
  static void onJackShutdown(void* self) { static_cast<Listers*>(self)->jackGone = true; }
};

RtMidiService::RtMidiService(std::string clientName)
    : clientName_(std::move(clientName)), listers_(std::make_unique<Listers>()) {
  refreshPorts();
}

namespace {
constexpr const char* kJackStopped =
    "The JACK server has stopped: its MIDI ports no longer work. Start it again and tick the ports anew.";

// RtMidi objects of a JACK server that went away: destroying one would
// unregister its port in libjack and crash, so they are kept, unused, until
// the program ends.
template <typename T>
void abandon(std::unique_ptr<T> rt) {
  static std::vector<std::unique_ptr<T>>* kept = new std::vector<std::unique_ptr<T>>;
  kept->push_back(std::move(rt));
}

}  // namespace

bool jackServerUnreachable() {
  jack_status_t status{};
  jack_client_t* probe = jack_client_open("QuorvaneProbe", JackNoStartServer, &status);
  if (probe) {
    jack_client_close(probe);
    return false;
  }
  return (status & JackServerFailed) != 0;
}

RtMidiService::~RtMidiService() {
  // RtMidi would unregister the ports of a dead JACK client and crash.
  noteJackGone();
  for (Handle h : deadJack_) {
    if (auto in = openInputs_.find(h); in != openInputs_.end()) abandon(std::move(in->second));
    if (auto out = openOutputs_.find(h); out != openOutputs_.end()) abandon(std::move(out->second));
  }
}

void RtMidiService::noteJackGone(Handle closing) {
  // JACK's note of the server's end may come after the ports have vanished
  // from the lists: before a JACK port is closed, the server is asked.
  if (!listers_->jackGone && closing != kNoHandle && !deadJack_.contains(closing)) {
    bool jack = false;
    if (auto in = openInputs_.find(closing); in != openInputs_.end()) jack = in->second->getCurrentApi() == RtMidi::UNIX_JACK;
    if (auto out = openOutputs_.find(closing); out != openOutputs_.end()) {
      jack = out->second->getCurrentApi() == RtMidi::UNIX_JACK;
    }
    if (jack && jackServerUnreachable()) {
      listers_->jackGone = true;
      if (listers_->jack) listers_->jackClosable = false;
    }
  }
  if (!listers_->jackGone) return;
  for (const auto& [h, in] : openInputs_) {
    if (in->getCurrentApi() == RtMidi::UNIX_JACK) deadJack_.insert(h);
  }
  for (const auto& [h, out] : openOutputs_) {
    if (out->getCurrentApi() == RtMidi::UNIX_JACK) deadJack_.insert(h);
  }
}

void RtMidiService::refreshPorts() {
  inputs_.clear();
  outputs_.clear();
  listAlsa();
  listJack();
  trap().error.clear();
}

bool RtMidiService::ownPort(const std::string& rtName) const {
  const auto colon = rtName.find(':');
  if (colon == std::string::npos || rtName.compare(0, clientName_.size(), clientName_) != 0) return false;
  const std::string port = rtName.substr(colon + 1);
  for (const std::string& own : {clientName_ + " in", clientName_ + " out"}) {
    // JACK: "<client>:<port>"; ALSA adds " <client>:<port>" numbers.
    if (port == own || port.rfind(own + " ", 0) == 0) return true;
  }
  return false;
}

void RtMidiService::listAlsa() {
  Listers& l = *listers_;
  if (!alsaPresent()) {
    l.alsaIn.reset();
    l.alsaOut.reset();
    return;
  }
  try {
    if (!l.alsaIn) {
      auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, clientName_);
      auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, clientName_);
      arm(*in);
      arm(*out);
      l.alsaIn = std::move(in);
      l.alsaOut = std::move(out);
    }
    std::vector<Port> inputs, outputs;
    for (unsigned i = 0; i < l.alsaIn->getPortCount(); ++i) {
      const std::string name = l.alsaIn->getPortName(i);
      if (!name.empty() && !ownPort(name)) inputs.push_back({RtMidi::LINUX_ALSA, name, {"ALSA: " + name, true}});
    }
    const std::set<std::string> synths = alsaSynthPorts();
    for (unsigned i = 0; i < l.alsaOut->getPortCount(); ++i) {
      const std::string name = l.alsaOut->getPortName(i);
      if (name.empty() || ownPort(name)) continue;
      outputs.push_back({RtMidi::LINUX_ALSA, name, {"ALSA: " + name, !synths.contains(alsaAddress(name))}});
    }
    inputs_.insert(inputs_.end(), inputs.begin(), inputs.end());
    outputs_.insert(outputs_.end(), outputs.begin(), outputs.end());
  } catch (const RtMidiError&) {
    // The sequencer went away while being read: its ports are left out, and
    // the next reading starts afresh.
    l.alsaIn.reset();
    l.alsaOut.reset();
  }
}

void RtMidiService::listJack() {
  Listers& l = *listers_;
  if (l.jack && l.jackGone) {
    noteJackGone();
    l.closeJack();
  }
  if (!l.jack) {
    // libjack writes every failed connection attempt to stderr unless told not to.
    jack_set_error_function(silent);
    jack_set_info_function(silent);
    jack_status_t status{};
    l.jack = jack_client_open((clientName_ + "Ports").c_str(), JackNoStartServer, &status);
    if (!l.jack) return;
    jack_on_shutdown(l.jack, &Listers::onJackShutdown, &l);
  }
  // The same lists, in the same order, as RtMidi's JACK ports: a port the
  // editor reads from is a JACK output.
  auto read = [&](unsigned long flags, std::vector<Port>& into) {
    const char** names = jack_get_ports(l.jack, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (!names) return;
    for (const char** n = names; *n; ++n) {
      const std::string name = *n;
      if (ownPort(name)) continue;
      into.push_back({RtMidi::UNIX_JACK, name, {"JACK: " + name, true}});
    }
    jack_free(names);
  };
  read(JackPortIsOutput, inputs_);
  read(JackPortIsInput, outputs_);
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
  noteJackGone(handle);
  if (deadJack_.erase(handle)) {
    // Its server is gone and with it the callback thread; unregistering the
    // port would crash in libjack, so the RtMidiIn is left as it is.
    it->second->cancelCallback();
    abandon(std::move(it->second));
    openInputs_.erase(it);
    return kOk;
  }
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
  noteJackGone(handle);
  if (deadJack_.erase(handle)) abandon(std::move(it->second));  // as in closeInput
  openOutputs_.erase(it);
  return kOk;
}

MidiResult RtMidiService::sendShort(Handle handle, std::uint32_t packed) {
  auto it = openOutputs_.find(handle);
  if (it == openOutputs_.end()) return kErrInvalidHandle;
  noteJackGone();
  // RtMidi would take the bytes and drop them without a word.
  if (deadJack_.contains(handle)) return failed(kJackStopped);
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
  noteJackGone();
  if (deadJack_.contains(handle)) return failed(kJackStopped);  // as in sendShort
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
