#pragma once
// The system's JACK MIDI ports through libjack, as one JACK client: the
// editor appears in a patchbay as a single client ("Quorvane", or with the
// number JACK adds for a second instance) whose ports are named `in` and
// `out`, then `in-2`, `out-2` and so on, one per open port, each connected
// to the port ticked for it.
//
// One process callback serves every port: it copies each input's events to
// its sink (the input ring) and writes each output's queued messages into
// the port's buffer (see OutputQueue for how a message too long for one
// period's buffer goes out). It never allocates, locks or throws.
//
// An output keeps what is sent to it until JACK reports its connection in
// the graph that the periods run: jack_connect returns once the server has
// taken the connection, but on a busy server the graph may go on without
// it for many periods, and what a period writes to a port not connected in
// its graph is lost.
//
// The port lists are read again only after JACK has reported a port or a
// client coming or going; while no server answers, each reading asks again.
// When the server goes away the open ports are dead: sending fails with a
// message saying so, connectionProblem() says the same, and the lists are
// empty until a server answers again. The client of a server that went
// away is closed on the thread that uses the service, once JACK's report
// of the end has run its course.

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "midi/output_queue.h"
#include "midi/service.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace midi {

class JackService final : public MidiService {
 public:
  explicit JackService(std::string clientName = "Quorvane");
  ~JackService() override;

  // Whether a client is open on a running server.
  bool attached() const;
  // The client's name as JACK gave it (empty while not attached).
  std::string clientName() const;
  // Buffer overruns (xruns) the server reported to the client.
  std::uint64_t xruns() const { return xruns_.load(std::memory_order_relaxed); }

  std::vector<PortCaps> inputPorts() override;
  std::vector<PortCaps> outputPorts() override;
  void refreshPorts() override;
  bool portsMayHaveChanged() override;
  void setPortsChangedNotifier(std::function<void()> notify) override;
  std::string connectionProblem() override;
  MidiResult openInput(int index, InputSink* sink, Handle& handle) override;
  MidiResult closeInput(Handle handle) override;
  MidiResult openOutput(int index, Handle& handle) override;
  MidiResult closeOutput(Handle handle) override;
  MidiResult sendShort(Handle handle, std::uint32_t packed) override;
  MidiResult sendLong(Handle handle, std::span<const std::uint8_t> bytes) override;
  std::optional<std::string> errorText(MidiResult code) override;

  // Result code whose text says what JACK refused.
  static constexpr MidiResult kErrJack = 1100;
  static constexpr int kMaxPorts = 32;

 private:
  struct Client;
  struct Port {
    jack_port_t* port = nullptr;
    bool input = false;
    InputSink* sink = nullptr;            // inputs
    std::unique_ptr<OutputQueue> queue;   // outputs
    std::string target;                   // the ticked port it is connected to
    int slot = -1;
    bool dead = false;                    // its client's server went away
    // The client it was opened on, until that client is closed.
    Client* client = nullptr;
    // Outputs: set once JACK reports the connection in the graph the
    // periods run; the process callback writes nothing before.
    std::atomic<bool> connected{false};
    // Outputs: the period from which output may go, two after the one
    // running when jack_connect returned.
    std::uint64_t firstCycle = 0;
  };

  bool attach();
  // Leaves a client whose server has gone: its ports are dead from now on,
  // and the client is closed (see closeDead).
  void detach();
  // Closes the clients of servers that went away, once JACK's report of
  // the end has returned and the thread that made it has ended (or, with
  // a library whose thread lives on, a moment later); waits up to `patience`
  // for that. What cannot be closed yet stays for the next call.
  void closeDead(std::chrono::milliseconds patience);
  void readLists();
  MidiResult open(int index, bool input, InputSink* sink, Handle& handle);
  MidiResult close(Handle handle, bool input);
  MidiResult send(Handle handle, std::span<const std::uint8_t> bytes);
  MidiResult failed(const std::string& text);
  // Returns once `client`'s process callback no longer uses a port taken
  // out of its table.
  static void waitForProcess(const Client& client);
  std::string portName(bool input) const;
  void notify();

  static int process(std::uint32_t frames, void* self) noexcept;

  const std::string requestedName_;
  std::unique_ptr<Client> client_;
  // Clients of servers that went away, not yet closed.
  std::vector<std::unique_ptr<Client>> deadClients_;
  std::vector<std::string> inputs_;   // full JACK names of the ports we read from
  std::vector<std::string> outputs_;  // ... and write to
  std::map<Handle, std::unique_ptr<Port>> open_;
  Handle nextHandle_ = 1;
  std::string lastError_;
  bool everAttached_ = false;

  std::atomic<bool> dirty_{true};
  std::atomic<std::uint64_t> xruns_{0};
  std::mutex notifyMutex_;
  std::function<void()> notify_;
};

}  // namespace midi
