/*
 * Opens one duplex ALSA sequencer port and offers the other clients' MIDI ports as inputs and
 * outputs. A reader thread started in the constructor polls the sequencer: on client and port
 * announcements it sets dirty_ and calls the notifier, and the bytes of any other event go to each
 * open input whose source address matches. openInput and closeInput share the sinks_ slots with
 * that thread through atomics and the busy_ flag, while send writes straight to the destination
 * port. If the sequencer cannot be opened, seq_ stays null, no thread starts and both port lists
 * are empty.
 */
#include "midi/alsa_service.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

#include "midi/alsa_events.h"
#include "midi/rtmidi_service.h"

namespace midi {
namespace {

constexpr const char* kListPrefix = "ALSA: ";

// The client goes above the low 8 bits, the port into them: client 20, port 0 gives 5120. A free
// slot holds -1, which no packed address equals.
int packed(int client, int port) { return (client << 8) | port; }

}  // namespace

AlsaService::AlsaService(std::string clientName) {
  // Without read and write access to the sequencer device the service stays closed, with seq_
  // null.
  if (access("/dev/snd/seq", R_OK | W_OK) != 0) return;
  if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
    seq_ = nullptr;
    return;
  }
  snd_seq_set_client_name(seq_, clientName.c_str());
  ownClient_ = snd_seq_client_id(seq_);
  port_ = snd_seq_create_simple_port(
      seq_, clientName.c_str(),
      SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_SUBS_WRITE |
          SND_SEQ_PORT_CAP_DUPLEX,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  // On failure the sequencer is closed again and seq_ reset, so no reader thread is started.
  if (port_ < 0 || snd_midi_event_new(4096, &encoder_) < 0) {
    snd_seq_close(seq_);
    seq_ = nullptr;
    return;
  }
  snd_midi_event_no_status(encoder_, 1);
  // Clients and ports starting and leaving are announced to our port.
  snd_seq_connect_from(seq_, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
  // The eventfd is polled along with the sequencer's descriptors so that the destructor can wake
  // the reader at once.
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The lists are filled before the reader thread starts.
  readLists();
  reader_ = std::thread([this] { run(); });
}

AlsaService::~AlsaService() {
  {
    std::lock_guard lock(notifyMutex_);
    // The notifier is cleared under the lock before stopping, so the reader cannot call into it
    // while the owner goes away.
    notify_ = nullptr;
  }
  if (reader_.joinable()) {
    stop_.store(true);
    const std::uint64_t one = 1;
    if (::write(stopFd_, &one, sizeof one) < 0) {
      // The reader also looks at stop_ every 100 ms.
    }
    // Joined before the eventfd, encoder and sequencer are released, since the reader uses all
    // three.
    reader_.join();
  }
  if (stopFd_ >= 0) ::close(stopFd_);
  if (encoder_) snd_midi_event_free(encoder_);
  if (seq_) snd_seq_close(seq_);
}

void AlsaService::notify() {
  std::lock_guard lock(notifyMutex_);
  // Runs on the reader thread; the mutex keeps the notifier from being replaced or cleared during
  // the call.
  if (notify_) notify_();
}

void AlsaService::setPortsChangedNotifier(std::function<void()> notify) {
  std::lock_guard lock(notifyMutex_);
  notify_ = std::move(notify);
}

void AlsaService::run() {
  snd_midi_event_t* decoder = nullptr;
  // A decoder of its own, used only on this thread; if it cannot be made the thread ends and no
  // input is delivered.
  if (snd_midi_event_new(16, &decoder) < 0) return;
  snd_midi_event_no_status(decoder, 1);
  std::uint8_t scratch[16];
  const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
  // One extra pollfd, the last, for stopFd_.
  std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
  snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(count), POLLIN);
  fds.back() = {stopFd_, POLLIN, 0};
  while (!stop_.load()) {
    // The 100 ms timeout lets the loop see stop_ even when no wakeup arrives.
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    snd_seq_event_t* ev = nullptr;
    // Drains every pending event before polling again.
    while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
      switch (ev->type) {
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_CHANGE:
          // The lists are only marked here; they are read again by refreshPorts.
          dirty_.store(true);
          notify();
          continue;
        default:
          break;
      }
      const std::span<const std::uint8_t> bytes = alsaEventBytes(decoder, *ev, scratch);
      if (bytes.empty()) continue;
      const int from = packed(ev->source.client, ev->source.port);
      // busy_ covers the whole fan-out, so waitForReader in closeInput can wait until no delivery
      // is under way.
      busy_.store(true);
      for (Input& in : sinks_) {
        // Every slot with a matching address gets the bytes, so a port opened twice feeds both
        // sinks.
        if (in.address.load() != from) continue;
        if (InputSink* sink = in.sink.load()) sink->midiBytes(bytes);
      }
      busy_.store(false);
    }
  }
  snd_midi_event_free(decoder);
}

void AlsaService::waitForReader() const {
  while (busy_.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void AlsaService::refreshPorts() { readLists(); }

void AlsaService::readLists() {
  // dirty_ is cleared first, so an announcement arriving during the scan marks the lists dirty
  // again.
  dirty_.store(false);
  inputs_.clear();
  outputs_.clear();
  // The lists are cleared before the null check, so without a sequencer both stay empty.
  if (!seq_) return;
  snd_seq_client_info_t* cinfo;
  snd_seq_port_info_t* pinfo;
  snd_seq_client_info_alloca(&cinfo);
  snd_seq_port_info_alloca(&pinfo);
  snd_seq_client_info_set_client(cinfo, -1);
  while (snd_seq_query_next_client(seq_, cinfo) >= 0) {
    const int client = snd_seq_client_info_get_client(cinfo);
    // The system client and this service's own client are skipped, so the service never lists
    // itself.
    if (client == SND_SEQ_CLIENT_SYSTEM || client == ownClient_) continue;
    snd_seq_port_info_set_client(pinfo, client);
    snd_seq_port_info_set_port(pinfo, -1);
    while (snd_seq_query_next_port(seq_, pinfo) >= 0) {
      const unsigned type = snd_seq_port_info_get_type(pinfo);
      // Only generic MIDI, synth and application ports are offered.
      if ((type & (SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION)) == 0) {
        continue;
      }
      const unsigned caps = snd_seq_port_info_get_capability(pinfo);
      const int port = snd_seq_port_info_get_port(pinfo);
      // Named as RtMidi names them, so that remembered ports are found again.
      const std::string name = std::string(snd_seq_client_info_get_name(cinfo)) + ":" +
                               snd_seq_port_info_get_name(pinfo) + " " + std::to_string(client) + ":" +
                               std::to_string(port);
      // An input needs a port that can be read and subscribed to for reading; an output needs the
      // same for writing.
      if ((caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ)) {
        inputs_.push_back({client, port, name, true});
      }
      if ((caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE)) {
        // An output's hardware flag is false for port types isAlsaSynthPortType recognises.
        outputs_.push_back({client, port, name, !isAlsaSynthPortType(type)});
      }
    }
  }
}

std::vector<PortCaps> AlsaService::inputPorts() {
  std::vector<PortCaps> caps;
  // Each name gets the "ALSA: " prefix; the order matches inputs_, whose indices openInput takes.
  for (const Address& a : inputs_) caps.push_back({kListPrefix + a.name, a.hardware});
  return caps;
}

std::vector<PortCaps> AlsaService::outputPorts() {
  std::vector<PortCaps> caps;
  for (const Address& a : outputs_) caps.push_back({kListPrefix + a.name, a.hardware});
  return caps;
}

MidiResult AlsaService::failed(const std::string& what, int code) {
  // The text is kept for errorText and overwritten by the next failure.
  lastError_ = what + ": " + snd_strerror(code);
  return kErrAlsa;
}

MidiResult AlsaService::openInput(int index, InputSink* sink, Handle& handle) {
  if (index < 0 || index >= static_cast<int>(inputs_.size())) return kErrBadDevice;
  const Address& a = inputs_[static_cast<std::size_t>(index)];
  int slot = -1;
  // Takes the first slot with a negative address; with all kMaxInputs taken the open is refused.
  for (int i = 0; i < kMaxInputs && slot < 0; ++i) {
    if (sinks_[static_cast<std::size_t>(i)].address.load() < 0) slot = i;
  }
  if (slot < 0) return kErrAllocated;
  Input& in = sinks_[static_cast<std::size_t>(slot)];
  // The sink is stored before the address, so the reader, which matches on the address, finds the
  // sink already set.
  in.sink.store(sink);
  in.address.store(packed(a.client, a.port));
  if (const int r = snd_seq_connect_from(seq_, port_, a.client, a.port); r < 0) {
    // On a failed connect the slot is freed again before returning.
    in.address.store(-1);
    in.sink.store(nullptr);
    return failed("The ALSA sequencer could not connect " + a.name, r);
  }
  // Each successful open gets a new number from the counter.
  handle = nextHandle_++;
  open_[handle] = {true, a.client, a.port, slot};
  return kOk;
}

MidiResult AlsaService::closeInput(Handle handle) {
  auto it = open_.find(handle);
  if (it == open_.end() || !it->second.input) return kErrInvalidHandle;
  Input& in = sinks_[static_cast<std::size_t>(it->second.slot)];
  // The slot is freed before waiting, so the reader stops matching it, and a delivery already
  // under way ends before the caller can drop its sink.
  in.address.store(-1);
  in.sink.store(nullptr);
  waitForReader();
  // A port that has gone has no subscription left to undo.
  snd_seq_disconnect_from(seq_, port_, it->second.client, it->second.port);
  open_.erase(it);
  return kOk;
}

MidiResult AlsaService::openOutput(int index, Handle& handle) {
  if (index < 0 || index >= static_cast<int>(outputs_.size())) return kErrBadDevice;
  const Address& a = outputs_[static_cast<std::size_t>(index)];
  if (const int r = snd_seq_connect_to(seq_, port_, a.client, a.port); r < 0) {
    return failed("The ALSA sequencer could not connect " + a.name, r);
  }
  handle = nextHandle_++;
  open_[handle] = {false, a.client, a.port, -1};
  return kOk;
}

MidiResult AlsaService::closeOutput(Handle handle) {
  auto it = open_.find(handle);
  if (it == open_.end() || it->second.input) return kErrInvalidHandle;
  // The disconnect's result is not checked, so closing always succeeds for a valid handle.
  snd_seq_disconnect_to(seq_, port_, it->second.client, it->second.port);
  open_.erase(it);
  return kOk;
}

MidiResult AlsaService::send(const Open& to, std::span<const std::uint8_t> bytes) {
  std::vector<snd_seq_event_t> events;
  // A message starting with F0 goes out as SysEx chunks; any other bytes are fed one by one to the
  // encoder, which completes an event each time it returns 1.
  if (!bytes.empty() && bytes[0] == 0xF0) {
    for (auto chunk : alsaSysExChunks(bytes)) events.push_back(alsaSysExEvent(chunk));
  } else {
    // Reset so partial state from an earlier call cannot combine with these bytes.
    snd_midi_event_reset_encode(encoder_);
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    for (const std::uint8_t b : bytes) {
      if (snd_midi_event_encode_byte(encoder_, b, &ev) == 1) {
        events.push_back(ev);
        snd_seq_ev_clear(&ev);
      }
    }
  }
  // One deadline covers all events of the message.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (snd_seq_event_t& ev : events) {
    // Straight to the port it is meant for, not to every subscriber.
    snd_seq_ev_set_source(&ev, port_);
    snd_seq_ev_set_dest(&ev, to.client, to.port);
    snd_seq_ev_set_direct(&ev);
    for (;;) {
      const int r = snd_seq_event_output_direct(seq_, &ev);
      if (r >= 0) break;
      // The kernel's pool is full for now: the port drains at its own pace.
      if (r != -EAGAIN || std::chrono::steady_clock::now() > deadline) {
        return failed("The ALSA sequencer did not take the MIDI output", r);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  return kOk;
}

MidiResult AlsaService::sendShort(Handle handle, std::uint32_t packedMessage) {
  auto it = open_.find(handle);
  if (it == open_.end() || it->second.input) return kErrInvalidHandle;
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(packedMessage & 0xFF),
                                 static_cast<std::uint8_t>((packedMessage >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((packedMessage >> 16) & 0xFF)};
  // Only the status and the data bytes shortMessageDataBytes counts for it are encoded.
  return send(it->second, std::span(bytes, 1 + static_cast<std::size_t>(shortMessageDataBytes(bytes[0]))));
}

MidiResult AlsaService::sendLong(Handle handle, std::span<const std::uint8_t> bytes) {
  auto it = open_.find(handle);
  if (it == open_.end() || it->second.input) return kErrInvalidHandle;
  return send(it->second, bytes);
}

std::optional<std::string> AlsaService::errorText(MidiResult code) {
  // kErrAlsa gives the text of the most recent failed call; other codes get the standard text.
  if (code == kErrAlsa) return lastError_;
  return standardErrorText(code);
}

}  // namespace midi
