// The JACK service against a real JACK server (dummy driver, started by the
// test under a name of its own and stopped by its process id): one client
// with named ports, SysEx in and out whole, in pieces and longer than 8192
// bytes, and the server's end as the user sees it.
//
// The other side is a plain JACK client of the test's own ("Peer") with one
// MIDI input, which records what it receives, and one MIDI output, which
// sends a prepared list of events, one per period. It can be held in its
// process callback, as a client starved of the processor is.

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "midi/input_assembler.h"
#include "midi/input_ring.h"
#include "midi/jack_service.h"
#include "midi/rtmidi_service.h"

namespace {

using midi::Bytes;
using Clock = std::chrono::steady_clock;

template <typename F>
bool waitFor(F done, int ms = 10000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    pclose(p);
  }
  return out;
}

// jackd with the dummy driver under a name no other test uses.
class Server {
 public:
  // A name for each server: libjack keeps what it knew of one that went
  // away, and a new one of the same name would confuse it.
  Server() : name_("quorvane-jack-service-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
  }
  ~Server() { stop(); }
  const std::string& name() const { return name_; }

  bool start() {
    pid_ = fork();
    if (pid_ == 0) {
      if (FILE* log = freopen("/dev/null", "w", stdout)) (void)log;
      if (FILE* log = freopen("/dev/null", "w", stderr)) (void)log;
      execlp("jackd", "jackd", "--no-realtime", "-n", name_.c_str(), "-d", "dummy", "-r", "48000", "-p", "256",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid_ > 0 && waitFor([&] { return run("jack_lsp -s " + name_ + " 2>/dev/null").find("system:") != std::string::npos; });
  }
  void stop() {
    halt();
    removeLeft();
  }
  // Stops the server (SIGTERM), leaving what its clients left in /dev/shm.
  void halt() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // A server stopped under its clients leaves their semaphores behind.
  void removeLeft() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
      const std::string file = entry.path().filename().string();
      if (file.find(name_) != std::string::npos) std::filesystem::remove(entry.path(), ec);
    }
  }

 private:
  static inline int count_ = 0;
  std::string name_;
  pid_t pid_ = -1;
};

class Peer {
 public:
  bool open() {
    jack_status_t status{};
    client_ = jack_client_open("Peer", JackNoStartServer, &status);
    if (!client_) return false;
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, &Peer::process, this);
    return in_ && out_ && jack_activate(client_) == 0;
  }
  ~Peer() {
    if (client_ && !leaveOpen) jack_client_close(client_);
  }
  // Sends `events`, one per period, from the next period on.
  void send(std::vector<Bytes> events) {
    script_ = std::move(events);
    next_.store(0);
    armed_.store(true);
  }
  bool sent() const { return !armed_.load(); }
  // The bytes received so far, and the number of events they came in.
  Bytes received() const { return Bytes(got_.begin(), got_.begin() + gotSize_.load()); }
  int events() const { return events_.load(); }
  // Forgets what it received (while nothing arrives).
  void clear() {
    gotSize_.store(0);
    events_.store(0);
  }
  // Periods its process callback has run.
  int cycles() const { return cycles_.load(); }
  // The bytes a MIDI port's buffer holds in one period.
  std::size_t bufferSize() const { return jack_port_type_get_buffer_size(client_, JACK_DEFAULT_MIDI_TYPE); }
  // Holds the process callback, from its next period on, until release().
  void hold() { held_.store(Hold::Asked); }
  bool holding() const { return held_.load() == Hold::Holding; }
  void release() { held_.store(Hold::No); }
  bool leaveOpen = false;

 private:
  enum class Hold { No, Asked, Holding };

  static int process(jack_nframes_t frames, void* self) {
    auto& p = *static_cast<Peer*>(self);
    Hold asked = Hold::Asked;
    if (p.held_.compare_exchange_strong(asked, Hold::Holding)) {
      while (p.held_.load() == Hold::Holding) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    p.cycles_.fetch_add(1);
    void* in = jack_port_get_buffer(p.in_, frames);
    const std::uint32_t count = jack_midi_get_event_count(in);
    std::size_t size = p.gotSize_.load();
    for (std::uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t e;
      if (jack_midi_event_get(&e, in, i) != 0) continue;
      for (std::size_t k = 0; k < e.size && size < p.got_.size(); ++k) p.got_[size++] = e.buffer[k];
      p.events_.fetch_add(1);
    }
    p.gotSize_.store(size);
    void* out = jack_port_get_buffer(p.out_, frames);
    jack_midi_clear_buffer(out);
    if (p.armed_.load()) {
      const std::size_t n = p.next_.fetch_add(1);
      if (n < p.script_.size()) {
        const Bytes& e = p.script_[n];
        if (std::uint8_t* at = jack_midi_event_reserve(out, 0, e.size())) std::copy(e.begin(), e.end(), at);
      }
      if (n + 1 >= p.script_.size()) p.armed_.store(false);
    }
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* in_ = nullptr;
  jack_port_t* out_ = nullptr;
  std::vector<Bytes> script_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> armed_{false};
  std::array<std::uint8_t, 256 * 1024> got_{};
  std::atomic<std::size_t> gotSize_{0};
  std::atomic<int> events_{0};
  std::atomic<Hold> held_{Hold::No};
  std::atomic<int> cycles_{0};
};

// A plain JACK client that counts its periods.
class PeriodCounter {
 public:
  bool open() {
    jack_status_t status{};
    client_ = jack_client_open("Counter", JackNoStartServer, &status);
    if (!client_) return false;
    jack_set_process_callback(
        client_,
        [](jack_nframes_t, void* self) {
          static_cast<PeriodCounter*>(self)->cycles_.fetch_add(1);
          return 0;
        },
        this);
    return jack_activate(client_) == 0;
  }
  ~PeriodCounter() {
    if (client_) jack_client_close(client_);
  }
  int cycles() const { return cycles_.load(); }

 private:
  jack_client_t* client_ = nullptr;
  std::atomic<int> cycles_{0};
};

// What the service delivers, through the input ring and the assembler as
// the editor takes it.
struct Received : midi::InputSink, midi::InputAssembler::Receiver {
  midi::InputRing ring{256 * 1024};
  midi::InputAssembler assembler;
  std::vector<Bytes> sysex;
  std::atomic<std::uint64_t> seq{0};
  void midiBytes(std::span<const std::uint8_t> bytes) noexcept override { ring.push(seq.fetch_add(1), bytes); }
  void shortMessage(std::uint32_t) override {}
  void sysExMessage(Bytes bytes) override { sysex.push_back(std::move(bytes)); }
  void pull() {
    midi::InputRing::Record r;
    while (ring.pop(ring.published(), r)) assembler.feed(r.bytes, *this);
  }
  // Forgets what came in, a message cut short included.
  void clear() {
    pull();
    assembler.~InputAssembler();
    new (&assembler) midi::InputAssembler();
    sysex.clear();
  }
};

int indexOf(const std::vector<midi::PortCaps>& ports, const std::string& name) {
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

Bytes sysEx(std::size_t size, std::uint8_t fill = 0x11) {
  Bytes m(size, fill);
  m.front() = 0xF0;
  m.back() = 0xF7;
  for (std::size_t i = 1; i + 1 < size; ++i) m[i] = static_cast<std::uint8_t>((i * 7) & 0x7F);
  return m;
}

class JackServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start()) << "jackd did not start";
    ASSERT_TRUE(peer.open());
    service = std::make_unique<midi::JackService>("Quorvane");
    ASSERT_TRUE(service->attached());
    service->refreshPorts();
  }
  // Ticks the peer's ports: its output as our input, its input as our output.
  void connect(midi::Handle& in, midi::Handle& out) {
    const int i = indexOf(service->inputPorts(), "JACK: Peer:out");
    const int o = indexOf(service->outputPorts(), "JACK: Peer:in");
    ASSERT_GE(i, 0);
    ASSERT_GE(o, 0);
    ASSERT_EQ(service->openInput(i, &received, in), midi::kOk);
    ASSERT_EQ(service->openOutput(o, out), midi::kOk);
  }

  // JACK drops what a client that missed its period would have read, and
  // tells every client of such a period (an xrun); on a busy machine that
  // happens. `attempt` sends and says whether all of it arrived as sent;
  // when it did not and JACK reported an xrun meanwhile, what is still on
  // its way goes by, `clear` forgets what came, and it is made again.
  // Without an xrun, what was sent must arrive.
  template <typename Attempt, typename Clear>
  bool arrives(Attempt attempt, Clear clear) {
    for (int i = 1;; ++i) {
      const std::uint64_t xruns = service->xruns();
      if (attempt()) return true;
      if (service->xruns() == xruns || i == kAttempts) return false;
      std::printf("xruns during attempt %d: made again\n", i);
      quiet();
      clear();
    }
  }
  // Waits until nothing has arrived on either side for 20 periods.
  void quiet() {
    for (;;) {
      const std::size_t size = peer.received().size();
      const std::uint64_t seq = received.seq.load();
      const int from = peer.cycles();
      if (!waitFor([&] { return peer.cycles() >= from + 20; })) return;
      if (peer.received().size() == size && received.seq.load() == seq) return;
    }
  }
  static constexpr int kAttempts = 4;

  Server server;
  Peer peer;
  std::unique_ptr<midi::JackService> service;
  Received received;
};

TEST_F(JackServiceTest, OneClientWithNamedPortsConnectedToTheTickedOnes) {
  midi::Handle in1 = 0, out1 = 0, in2 = 0, out2 = 0;
  connect(in1, out1);
  connect(in2, out2);
  const std::string lsp = run("jack_lsp -c -s " + server.name());
  // Each port with the ports it is connected to, indented below it.
  EXPECT_NE(lsp.find("Quorvane:in\n   Peer:out\n"), std::string::npos) << lsp;
  EXPECT_NE(lsp.find("Quorvane:out\n   Peer:in\n"), std::string::npos) << lsp;
  EXPECT_NE(lsp.find("Quorvane:in-2\n   Peer:out\n"), std::string::npos) << lsp;
  EXPECT_NE(lsp.find("Quorvane:out-2\n   Peer:in\n"), std::string::npos) << lsp;
  std::set<std::string> clients;
  std::istringstream lines(lsp);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != ' ') clients.insert(line.substr(0, line.find(':')));
  }
  EXPECT_EQ(clients, (std::set<std::string>{"system", "Peer", "Quorvane"})) << lsp;
  // The editor's own ports are not offered for ticking.
  for (const auto& port : service->inputPorts()) EXPECT_EQ(port.name.find("Quorvane:"), std::string::npos);

  // Closing a pair takes its ports away; the next one opened takes the name.
  ASSERT_EQ(service->closeInput(in1), midi::kOk);
  ASSERT_EQ(service->closeOutput(out1), midi::kOk);
  const std::string after = run("jack_lsp -s " + server.name());
  EXPECT_EQ(after.find("Quorvane:in\n"), std::string::npos) << after;
  EXPECT_NE(after.find("Quorvane:in-2\n"), std::string::npos) << after;
}

// SysEx from the device: whole in one event, split over periods, and longer
// than 8192 bytes; each arrives whole (the longest in 8192-byte pieces, as
// the assembler hands it out).
TEST_F(JackServiceTest, ReceivesSysExWholeSplitAndLong) {
  midi::Handle in = 0, out = 0;
  connect(in, out);
  const Bytes whole = sysEx(16);
  const Bytes split = sysEx(300);
  const Bytes longer = sysEx(20000);
  std::vector<Bytes> events{whole};
  events.emplace_back(split.begin(), split.begin() + 100);
  events.emplace_back(split.begin() + 100, split.end());
  for (std::size_t at = 0; at < longer.size(); at += 1000) {
    events.emplace_back(longer.begin() + static_cast<long>(at),
                        longer.begin() + static_cast<long>(std::min(at + 1000, longer.size())));
  }
  Bytes joined;
  auto complete = [&] {
    received.pull();
    return received.sysex.size() >= 5;
  };
  ASSERT_TRUE(arrives(
      [&] {
        peer.send(events);
        if (!waitFor(complete)) return false;
        joined.clear();
        for (std::size_t k = 2; k < received.sysex.size(); ++k) {
          joined.insert(joined.end(), received.sysex[k].begin(), received.sysex[k].end());
        }
        return received.sysex.size() == 5 && received.sysex[0] == whole && received.sysex[1] == split &&
               joined == longer;
      },
      [&] { received.clear(); }));
  ASSERT_EQ(received.sysex.size(), 5u);
  EXPECT_EQ(received.sysex[0], whole);
  EXPECT_EQ(received.sysex[1], split);
  EXPECT_EQ(received.sysex[2].size(), 8192u);
  EXPECT_EQ(joined, longer);
}

// SysEx to the device: a short one whole in one event, one longer than a
// period's buffer in consecutive pieces, all bytes in order.
TEST_F(JackServiceTest, SendsSysExWholeAndLongInOrder) {
  midi::Handle in = 0, out = 0;
  connect(in, out);
  const Bytes whole = sysEx(16);
  // Longer than 8192 bytes and than the port's buffer (32 KiB on jackd2).
  const Bytes longer = sysEx(std::max<std::size_t>(20000, peer.bufferSize() + 5000));
  Bytes expected = whole;
  expected.insert(expected.end(), longer.begin(), longer.end());
  expected.insert(expected.end(), {0xB0, 0x07, 0x0A});
  Bytes first;
  int firstEvents = 0;
  ASSERT_TRUE(arrives(
      [&] {
        EXPECT_EQ(service->sendLong(out, whole), midi::kOk);
        if (!waitFor([&] { return peer.received().size() >= whole.size(); })) return false;
        first = peer.received();
        firstEvents = peer.events();
        EXPECT_EQ(service->sendLong(out, longer), midi::kOk);
        EXPECT_EQ(service->sendShort(out, 0x0A07B0), midi::kOk);
        if (!waitFor([&] { return peer.received().size() >= expected.size(); })) return false;
        return first == whole && firstEvents == 1 && peer.received() == expected;
      },
      [&] { peer.clear(); }));
  EXPECT_EQ(first, whole);
  EXPECT_EQ(firstEvents, 1);
  EXPECT_EQ(peer.received(), expected);
  EXPECT_GT(peer.events(), 3);
}

TEST_F(JackServiceTest, TheServersEndIsReportedAndSendsFailWithASentence) {
  midi::Handle in = 0, out = 0;
  connect(in, out);
  EXPECT_EQ(service->connectionProblem(), "");
  std::atomic<int> notes{0};
  service->setPortsChangedNotifier([&] { ++notes; });
  peer.leaveOpen = true;  // its server is going
  server.stop();
  ASSERT_TRUE(waitFor([&] { return service->connectionProblem() != ""; }));
  EXPECT_GT(notes.load(), 0);
  EXPECT_TRUE(service->portsMayHaveChanged());
  const Bytes m = sysEx(16);
  EXPECT_EQ(service->sendLong(out, m), midi::JackService::kErrJack);
  const std::string text = *service->errorText(midi::JackService::kErrJack);
  EXPECT_EQ(text.rfind("The JACK server has stopped", 0), 0u) << text;
  service->refreshPorts();
  EXPECT_TRUE(service->inputPorts().empty());
  EXPECT_TRUE(service->outputPorts().empty());
  EXPECT_EQ(service->closeInput(in), midi::kOk);
  EXPECT_EQ(service->closeOutput(out), midi::kOk);
  service->setPortsChangedNotifier({});
}

// What the RtMidi backend asks before it closes a JACK port: a running
// server is reachable, a stopped one is not (only then are its ports left
// as a stopped server's instead of being closed). Alone in the process: once
// a new client has failed to reach a stopped server, libjack crashes in
// closing a client that server had (here the fixture's service would be one).
TEST(JackServerProbe, ARunningServerIsReachableAStoppedOneIsNot) {
  Server server;
  ASSERT_TRUE(server.start()) << "jackd did not start";
  EXPECT_FALSE(midi::jackServerUnreachable());
  server.stop();
  EXPECT_TRUE(midi::jackServerUnreachable());
}

// The RtMidi backend when the server stops under an open port that is then
// closed at once, before or after JACK's note of the server's end has come
// (when before, the backend asks a new client whether the server is still
// there): nothing crashes, then or when the lists are read again.
TEST(RtMidiJack, APortOfAStoppedServerClosedAtOnceAndTheListsReadAgain) {
  for (int round = 0; round < 4; ++round) {
    Server server;
    ASSERT_TRUE(server.start()) << "jackd did not start";
    Peer peer;
    ASSERT_TRUE(peer.open());
    midi::RtMidiService service("QuorvaneRt");
    const int i = indexOf(service.inputPorts(), "JACK: Peer:out");
    ASSERT_GE(i, 0);
    Received received;
    midi::Handle in = 0;
    ASSERT_EQ(service.openInput(i, &received, in), midi::kOk);
    peer.leaveOpen = true;  // its server is going
    server.halt();
    EXPECT_EQ(service.closeInput(in), midi::kOk);
    service.refreshPorts();
    EXPECT_EQ(indexOf(service.inputPorts(), "JACK: Peer:out"), -1);
    server.removeLeft();
  }
}

// A message sent as soon as the output is open, while the server cannot
// yet run the graph with the new connection (a client is late, as on a
// busy machine), waits for the connection and arrives. The late peer makes
// xruns: when the message was lost all the same, the output is opened anew
// and the whole made again.
TEST_F(JackServiceTest, OutputWaitsUntilTheGraphHoldsItsConnection) {
  PeriodCounter clock;
  ASSERT_TRUE(clock.open());
  // No input from the peer: the editor's client must not wait for it.
  midi::Handle out = 0;
  const int o = indexOf(service->outputPorts(), "JACK: Peer:in");
  ASSERT_GE(o, 0);
  const Bytes m = sysEx(16);
  EXPECT_TRUE(arrives(
      [&] {
        peer.hold();
        if (!waitFor([&] { return peer.holding(); })) return false;
        EXPECT_EQ(service->openOutput(o, out), midi::kOk);
        EXPECT_EQ(service->sendLong(out, m), midi::kOk);
        // Periods go by without the new graph: the server waits for the
        // late client before it takes a changed graph into use.
        const int from = clock.cycles();
        const bool waited = waitFor([&] { return clock.cycles() >= from + 10; });
        peer.release();
        return waited && waitFor([&] { return peer.received().size() >= m.size(); }) && peer.received() == m;
      },
      [&] {
        EXPECT_EQ(service->closeOutput(out), midi::kOk);
        peer.clear();
      }))
      << "the message was lost";
  EXPECT_EQ(peer.received(), m);
}

}  // namespace
