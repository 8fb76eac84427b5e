#include "midi/jack_service.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace midi {
namespace {

constexpr const char* kJackStopped =
    "The JACK server has stopped: its MIDI ports no longer work. Start it again and tick the ports anew.";
constexpr const char* kListPrefix = "JACK: ";

void silent(const char*) {}

// Whether thread `tid` of this process still runs.
bool threadRuns(pid_t tid) { return std::filesystem::exists("/proc/self/task/" + std::to_string(tid)); }

// A JACK MIDI port buffer as OutputQueue::drainInto writes into it; every
// event goes at the start of the period.
struct JackBuffer {
  void* buffer;
  std::size_t maxEventSize() const noexcept { return jack_midi_max_event_size(buffer); }
  std::uint8_t* reserve(std::size_t size) noexcept { return jack_midi_event_reserve(buffer, 0, size); }
};

}  // namespace

// One JACK client and the table of its ports that the process callback
// walks. The callbacks below run on JACK's threads.
struct JackService::Client {
  JackService* owner = nullptr;
  jack_client_t* jack = nullptr;
  std::array<std::atomic<Port*>, kMaxPorts> slots{};
  // Set while the process callback runs.
  std::atomic<bool> busy{false};
  // Periods the process callback has run.
  std::atomic<std::uint64_t> cycles{0};
  // The server went away: set when JACK reports it, and `reported` once
  // that report has returned, with the thread it ran on in `reporter`.
  std::atomic<bool> gone{false};
  std::atomic<bool> reported{false};
  std::atomic<pid_t> reporter{0};
  // Outputs whose connection JACK has not yet shown in the graph.
  std::mutex pendingMutex;
  std::vector<Port*> pending;

  static void onShutdown(void* self) {
    auto* c = static_cast<Client*>(self);
    c->reporter.store(gettid());
    c->gone.store(true);
    c->owner->dirty_.store(true);
    c->owner->notify();
    c->reported.store(true);
  }
  static void onPortRegistration(jack_port_id_t, int, void* self) { static_cast<Client*>(self)->changed(); }
  static void onClientRegistration(const char*, int, void* self) { static_cast<Client*>(self)->changed(); }
  static void onPortRename(jack_port_id_t, const char*, const char*, void* self) {
    static_cast<Client*>(self)->changed();
  }
  // A connection made or broken (jackd reports it once the server has
  // taken it, PipeWire once it is in place), and a new graph running.
  static void onPortConnect(jack_port_id_t, jack_port_id_t, int, void* self) {
    static_cast<Client*>(self)->confirmConnections();
  }
  static int onGraphOrder(void* self) {
    static_cast<Client*>(self)->confirmConnections();
    return 0;
  }
  // Names the threads JACK starts for the client (process and
  // notifications), for top and /proc.
  static void onThreadStart(void*) { pthread_setname_np(pthread_self(), "quorvane-jack"); }
  static int onXrun(void* self) {
    static_cast<Client*>(self)->owner->xruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  void changed() {
    owner->dirty_.store(true);
    owner->notify();
  }
  // Lets the outputs whose connection the graph now holds send. Never on
  // the process thread: jack_port_connected may wait for a graph change
  // (jackd) or take a lock (PipeWire).
  void confirmConnections() {
    std::lock_guard lock(pendingMutex);
    std::erase_if(pending, [](Port* port) {
      if (jack_port_connected(port->port) <= 0) return false;
      port->connected.store(true, std::memory_order_release);
      return true;
    });
  }
  void stopWaiting(Port* port) {
    std::lock_guard lock(pendingMutex);
    std::erase(pending, port);
  }
};

JackService::JackService(std::string clientName) : requestedName_(std::move(clientName)) {
  // libjack writes every failed connection attempt to stderr unless told not to.
  jack_set_error_function(silent);
  jack_set_info_function(silent);
  attach();
  readLists();
}

JackService::~JackService() {
  {
    std::lock_guard lock(notifyMutex_);
    notify_ = nullptr;
  }
  if (client_ && client_->gone.load()) detach();
  if (client_) {
    jack_deactivate(client_->jack);
    jack_client_close(client_->jack);
  }
  closeDead(std::chrono::seconds(2));
  // A client JACK never finished reporting the end of: libjack may still
  // touch it and its ports, so they are left as they are.
  for (auto& [h, port] : open_) {
    if (port->dead && port->client) port.release();
  }
  for (auto& dead : deadClients_) dead.release();
}

bool JackService::attached() const { return client_ && !client_->gone.load(); }

std::string JackService::clientName() const { return attached() ? jack_get_client_name(client_->jack) : std::string(); }

bool JackService::attach() {
  jack_status_t status{};
  jack_client_t* jack = jack_client_open(requestedName_.c_str(), JackNoStartServer, &status);
  if (!jack) return false;
  auto client = std::make_unique<Client>();
  client->owner = this;
  client->jack = jack;
  Client* c = client.get();
  jack_set_process_callback(jack, &JackService::process, c);
  jack_on_shutdown(jack, &Client::onShutdown, c);
  jack_set_port_registration_callback(jack, &Client::onPortRegistration, c);
  jack_set_client_registration_callback(jack, &Client::onClientRegistration, c);
  jack_set_port_rename_callback(jack, &Client::onPortRename, c);
  jack_set_port_connect_callback(jack, &Client::onPortConnect, c);
  jack_set_graph_order_callback(jack, &Client::onGraphOrder, c);
  jack_set_xrun_callback(jack, &Client::onXrun, c);
  jack_set_thread_init_callback(jack, &Client::onThreadStart, c);
  if (jack_activate(jack) != 0) {
    jack_client_close(jack);
    return false;
  }
  client_ = std::move(client);
  everAttached_ = true;
  dirty_.store(true);
  return true;
}

void JackService::detach() {
  for (auto& [h, port] : open_) {
    if (port->client == client_.get()) port->dead = true;
  }
  deadClients_.push_back(std::move(client_));
  // JACK reports the end as soon as it notices, so this rarely waits.
  closeDead(std::chrono::milliseconds(500));
}

void JackService::closeDead(std::chrono::milliseconds patience) {
  // libjack-jackd2 stops the client's threads by cancelling them when it
  // closes it: not while one still runs the shutdown report. Its threads
  // end after the report; PipeWire's stays and is stopped without
  // cancelling, so after a grace period its client is closed all the same.
  constexpr auto kGrace = std::chrono::milliseconds(100);
  auto waitWhile = [&](auto holds) {
    const auto start = std::chrono::steady_clock::now();
    while (holds() && std::chrono::steady_clock::now() - start < kGrace) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    std::erase_if(deadClients_, [&](std::unique_ptr<Client>& dead) {
      if (!dead->reported.load()) return false;
      waitWhile([&] { return threadRuns(dead->reporter.load()); });
      // A period the server's end cut short may still be in the callback.
      waitWhile([&] { return dead->busy.load(); });
      jack_client_close(dead->jack);
      for (auto& [h, port] : open_) {
        if (port->client == dead.get()) port->client = nullptr;
      }
      return true;
    });
    if (deadClients_.empty() || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int JackService::process(std::uint32_t frames, void* self) noexcept {
  auto& client = *static_cast<Client*>(self);
  client.busy.store(true);
  const std::uint64_t cycle = client.cycles.load(std::memory_order_relaxed);
  for (auto& slot : client.slots) {
    Port* port = slot.load();
    if (!port) continue;
    void* buffer = jack_port_get_buffer(port->port, frames);
    if (!buffer) continue;
    if (port->input) {
      const std::uint32_t count = jack_midi_get_event_count(buffer);
      for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) == 0 && event.size > 0) {
          port->sink->midiBytes({event.buffer, event.size});
        }
      }
    } else {
      // An output buffer is filled anew every period.
      jack_midi_clear_buffer(buffer);
      if (cycle < port->firstCycle || !port->connected.load(std::memory_order_acquire)) continue;
      JackBuffer out{buffer};
      port->queue->drainInto(out, jack_midi_max_event_size(buffer));
    }
  }
  client.cycles.store(cycle + 1, std::memory_order_release);
  client.busy.store(false);
  return 0;
}

void JackService::waitForProcess(const Client& client) {
  // The port has been taken out of the table: a period that began before
  // that may still hold it, one that begins after cannot.
  while (client.busy.load() && !client.gone.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void JackService::notify() {
  std::lock_guard lock(notifyMutex_);
  if (notify_) notify_();
}

void JackService::setPortsChangedNotifier(std::function<void()> notify) {
  std::lock_guard lock(notifyMutex_);
  notify_ = std::move(notify);
}

bool JackService::portsMayHaveChanged() { return dirty_.load() || !attached(); }

std::string JackService::connectionProblem() {
  if (everAttached_ && !attached()) return kJackStopped;
  return {};
}

void JackService::refreshPorts() {
  if (client_ && client_->gone.load()) detach();
  closeDead(std::chrono::milliseconds(0));
  if (!client_) attach();
  readLists();
}

void JackService::readLists() {
  dirty_.store(false);
  inputs_.clear();
  outputs_.clear();
  if (!attached()) return;
  const std::string own = std::string(jack_get_client_name(client_->jack)) + ":";
  // A port the editor reads from is a JACK output.
  auto read = [&](unsigned long flags, std::vector<std::string>& into) {
    const char** names = jack_get_ports(client_->jack, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (!names) return;
    for (const char** n = names; *n; ++n) {
      const std::string name = *n;
      if (name.compare(0, own.size(), own) != 0) into.push_back(name);
    }
    jack_free(names);
  };
  read(JackPortIsOutput, inputs_);
  read(JackPortIsInput, outputs_);
}

std::vector<PortCaps> JackService::inputPorts() {
  std::vector<PortCaps> caps;
  for (const std::string& name : inputs_) caps.push_back({kListPrefix + name, true});
  return caps;
}

std::vector<PortCaps> JackService::outputPorts() {
  std::vector<PortCaps> caps;
  for (const std::string& name : outputs_) caps.push_back({kListPrefix + name, true});
  return caps;
}

std::string JackService::portName(bool input) const {
  const std::string base = input ? "in" : "out";
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    bool taken = false;
    for (const auto& [h, port] : open_) {
      if (!port->dead && port->input == input && jack_port_short_name(port->port) == name) taken = true;
    }
    if (!taken) return name;
  }
}

MidiResult JackService::failed(const std::string& text) {
  lastError_ = text;
  return kErrJack;
}

MidiResult JackService::open(int index, bool input, InputSink* sink, Handle& handle) {
  const auto& list = input ? inputs_ : outputs_;
  if (index < 0 || index >= static_cast<int>(list.size())) return kErrBadDevice;
  if (!attached()) return failed(kJackStopped);
  int slot = -1;
  for (int i = 0; i < kMaxPorts && slot < 0; ++i) {
    if (!client_->slots[static_cast<std::size_t>(i)].load()) slot = i;
  }
  if (slot < 0) return kErrAllocated;
  auto port = std::make_unique<Port>();
  port->input = input;
  port->sink = sink;
  port->target = list[static_cast<std::size_t>(index)];
  port->slot = slot;
  port->client = client_.get();
  if (!input) port->queue = std::make_unique<OutputQueue>();
  const std::string name = portName(input);
  port->port = jack_port_register(client_->jack, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                  input ? JackPortIsInput : JackPortIsOutput, 0);
  if (!port->port) return failed("JACK refused the port " + name + ".");
  // From before the connection on, so that no report of it is missed.
  if (!input) {
    std::lock_guard lock(client_->pendingMutex);
    client_->pending.push_back(port.get());
  }
  const std::string own = jack_port_name(port->port);
  const int r = input ? jack_connect(client_->jack, port->target.c_str(), own.c_str())
                      : jack_connect(client_->jack, own.c_str(), port->target.c_str());
  if (r != 0 && r != EEXIST) {
    if (!input) client_->stopWaiting(port.get());
    jack_port_unregister(client_->jack, port->port);
    return failed("JACK could not connect " + own + " to " + port->target + ".");
  }
  if (!input) {
    port->firstCycle = client_->cycles.load(std::memory_order_acquire) + 2;
    // The graph may hold the connection already (jackd waits a period for
    // a pending change here); else JACK's report of it lets the output
    // send. Not under pendingMutex: PipeWire's libjack takes a lock of its
    // own here that its thread may hold while it reports.
    if (jack_port_connected(port->port) > 0) {
      port->connected.store(true, std::memory_order_release);
      client_->stopWaiting(port.get());
    }
  }
  client_->slots[static_cast<std::size_t>(slot)].store(port.get());
  handle = nextHandle_++;
  open_[handle] = std::move(port);
  return kOk;
}

MidiResult JackService::close(Handle handle, bool input) {
  auto it = open_.find(handle);
  if (it == open_.end() || it->second->input != input) return kErrInvalidHandle;
  Port& port = *it->second;
  if (client_ && client_->gone.load()) detach();
  if (port.dead) {
    // Its client is gone with its server; libjack must not be asked to
    // unregister anything. Once the client is closed nothing refers to the
    // port; while JACK has not finished reporting the end, libjack may
    // still look at it, and it is left where it is.
    if (port.client) it->second.release();
    open_.erase(it);
    return kOk;
  }
  client_->slots[static_cast<std::size_t>(port.slot)].store(nullptr);
  if (!input) client_->stopWaiting(&port);
  waitForProcess(*client_);
  jack_port_unregister(client_->jack, port.port);
  open_.erase(it);
  return kOk;
}

MidiResult JackService::openInput(int index, InputSink* sink, Handle& handle) {
  return open(index, true, sink, handle);
}
MidiResult JackService::closeInput(Handle handle) { return close(handle, true); }
MidiResult JackService::openOutput(int index, Handle& handle) { return open(index, false, nullptr, handle); }
MidiResult JackService::closeOutput(Handle handle) { return close(handle, false); }

MidiResult JackService::send(Handle handle, std::span<const std::uint8_t> bytes) {
  auto it = open_.find(handle);
  if (it == open_.end() || it->second->input) return kErrInvalidHandle;
  Port& port = *it->second;
  if (port.dead || (client_ && client_->gone.load())) return failed(kJackStopped);
  if (bytes.empty()) return kOk;
  OutputQueue& queue = *port.queue;
  // The queue holds a quarter of a megabyte: it is full only when the
  // server has stopped taking output, so waiting is bounded.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  auto wait = [&] {
    if (client_->gone.load()) return false;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
  };
  while (!queue.begin(bytes.size())) {
    if (!wait()) return failed(client_->gone.load() ? kJackStopped : "The JACK server does not take MIDI output.");
  }
  while (!bytes.empty()) {
    const std::size_t n = queue.write(bytes);
    bytes = bytes.subspan(n);
    if (n == 0 && !wait()) {
      return failed(client_->gone.load() ? kJackStopped : "The JACK server does not take MIDI output.");
    }
  }
  return kOk;
}

MidiResult JackService::sendShort(Handle handle, std::uint32_t packed) {
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((packed >> 16) & 0xFF)};
  return send(handle, std::span(bytes, 1 + static_cast<std::size_t>(shortMessageDataBytes(bytes[0]))));
}

MidiResult JackService::sendLong(Handle handle, std::span<const std::uint8_t> bytes) { return send(handle, bytes); }

std::optional<std::string> JackService::errorText(MidiResult code) {
  if (code == kErrJack) return lastError_;
  return standardErrorText(code);
}

}  // namespace midi
