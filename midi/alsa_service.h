#pragma once
// The ALSA sequencer's MIDI ports through libasound, as one sequencer
// client ("Quorvane") with one duplex port: each ticked port is subscribed
// to it, and messages go straight to the ticked output they are meant for.
//
// One thread of the service's own reads the client's events: MIDI bytes go
// to the sink of the port they came from (SysEx chunks as they come, see
// alsa_events.h), and the system's announcements of clients and ports
// starting and leaving mark the lists for reading again. The thread copies
// into the sinks without allocating or locking.

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "midi/service.h"

typedef struct _snd_seq snd_seq_t;
typedef struct snd_midi_event snd_midi_event_t;

namespace midi {

class AlsaService final : public MidiService {
 public:
  explicit AlsaService(std::string clientName = "Quorvane");
  ~AlsaService() override;

  // Whether the sequencer client is open.
  bool attached() const { return seq_ != nullptr; }

  std::vector<PortCaps> inputPorts() override;
  std::vector<PortCaps> outputPorts() override;
  void refreshPorts() override;
  bool portsMayHaveChanged() override { return dirty_.load(); }
  void setPortsChangedNotifier(std::function<void()> notify) override;
  MidiResult openInput(int index, InputSink* sink, Handle& handle) override;
  MidiResult closeInput(Handle handle) override;
  MidiResult openOutput(int index, Handle& handle) override;
  MidiResult closeOutput(Handle handle) override;
  MidiResult sendShort(Handle handle, std::uint32_t packed) override;
  MidiResult sendLong(Handle handle, std::span<const std::uint8_t> bytes) override;
  std::optional<std::string> errorText(MidiResult code) override;

  static constexpr MidiResult kErrAlsa = 1200;
  static constexpr int kMaxInputs = 32;

 private:
  struct Address {
    int client;
    int port;
    std::string name;
    bool hardware;
  };
  struct Input {
    std::atomic<int> address{-1};  // client << 8 | port, -1 when free
    std::atomic<InputSink*> sink{nullptr};
  };
  struct Open {
    bool input;
    int client;
    int port;
    int slot;  // inputs
  };

  void readLists();
  void run();
  void waitForReader() const;
  MidiResult send(const Open& to, std::span<const std::uint8_t> bytes);
  MidiResult failed(const std::string& what, int code);
  void notify();

  snd_seq_t* seq_ = nullptr;
  int port_ = -1;
  int ownClient_ = -1;
  snd_midi_event_t* encoder_ = nullptr;
  std::vector<Address> inputs_;
  std::vector<Address> outputs_;
  std::map<Handle, Open> open_;
  Handle nextHandle_ = 1;
  std::string lastError_;

  std::array<Input, kMaxInputs> sinks_;
  std::atomic<bool> busy_{false};  // set while the reader hands bytes on
  std::atomic<bool> stop_{false};
  int stopFd_ = -1;
  std::thread reader_;
  std::atomic<bool> dirty_{true};
  std::mutex notifyMutex_;
  std::function<void()> notify_;
};

}  // namespace midi
