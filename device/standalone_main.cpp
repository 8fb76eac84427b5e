// The virtual DEQ2496 as a program of its own, on a pair of named JACK or
// ALSA MIDI ports: for end-to-end tests, and for trying other MIDI tools
// against a DEQ2496 without having one.
//
//   quorvane-virtual-deq2496 [--api jack|alsa] [--name NAME] [--device-byte HEX] [--verbose]
//
// RtMidi gives every port a client of its own, so the device shows as two
// clients: NAME-in with the port "midi" (the device's MIDI in) and NAME-out
// with the port "midi" (its MIDI out). It prints "ready" once both exist and
// runs until SIGINT or SIGTERM.
//
// Lines on standard input play edits made on the device's own panel:
//   set MODULE OFFSET VALUE [VALUE2]   stores the value and reports it as the
//                                      device does (a parameter change)
//   meters RATE                        streams meter values RATE times a
//                                      second (0 stops); --meters RATE at start
//   get MODULE OFFSET                  prints "value MODULE OFFSET V [V2]", the
//                                      value bytes the device holds (none for
//                                      a parameter it does not know)
//   raw HEX                            sends the bytes as they are on the MIDI
//                                      out (spaces allowed), whatever they are:
//                                      for testing how a receiver copes
// Each accepted line is answered "ok" (get by its value line), a wrong one
// "error: ...".

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "device/virtual_deq2496.h"
#include "midi/hex.h"
#include "midi/input_assembler.h"

namespace {

std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }

struct Options {
  RtMidi::Api api = RtMidi::UNIX_JACK;
  std::string name = "DEQ2496";
  std::uint8_t deviceByte = 0x00;
  bool verbose = false;
  int meterRate = 0;  // meter messages a second
};

constexpr const char* kUsage =
    "usage: quorvane-virtual-deq2496 [--api jack|alsa] [--name NAME] "
    "[--device-byte HEX] [--meters RATE] [--verbose]\n";

// A wrong argument: what is wrong and the usage on standard error, status 2.
[[noreturn]] void usage(const char* message) {
  std::cerr << message << '\n' << kUsage;
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
      return argv[++i];
    };
    if (arg == "--api") {
      const std::string api = value();
      if (api == "jack") o.api = RtMidi::UNIX_JACK;
      else if (api == "alsa") o.api = RtMidi::LINUX_ALSA;
      else usage("--api takes jack or alsa");
    } else if (arg == "--name") {
      o.name = value();
      if (o.name.empty()) usage("--name must not be empty");
    } else if (arg == "--device-byte") {
      const std::string hex = value();
      char* end = nullptr;
      const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
      if (hex.empty() || *end != '\0' || v > 0x7F) usage("--device-byte takes a hex value 00..7F");
      o.deviceByte = static_cast<std::uint8_t>(v);
    } else if (arg == "--meters") {
      o.meterRate = std::atoi(value().c_str());
      if (o.meterRate < 0 || o.meterRate > 1000) usage("--meters takes 0..1000 messages a second");
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << "A DEQ2496 in software, on MIDI ports of its own.\n" << kUsage;
      std::exit(0);
    } else {
      usage(("unknown argument " + arg).c_str());
    }
  }
  return o;
}

// The device's MIDI in: assembles messages and answers them on its MIDI out.
class Device final : public midi::InputAssembler::Receiver {
 public:
  Device(const Options& o, RtMidiOut& out) : device_(o.deviceByte, "DEQ2496"), out_(out), verbose_(o.verbose) {}

  void feed(const std::vector<unsigned char>& bytes) {
    std::lock_guard lock(mutex_);
    assembler_.feed(bytes, *this);
  }

  // An edit on the device's panel, reported on its MIDI out.
  void edit(std::uint8_t module, std::uint8_t offset, const std::vector<std::uint8_t>& values) {
    std::lock_guard lock(mutex_);
    send(device_.edit(module, offset, values));
  }

  // The value bytes the device holds for a parameter.
  std::vector<std::uint8_t> parameter(std::uint8_t module, std::uint8_t offset) {
    std::lock_guard lock(mutex_);
    return device_.parameter(module, offset);
  }

  // Arbitrary bytes on the MIDI out. A long run goes in pieces of at most
  // kRawPiece bytes, one JACK period or so apart, so that neither RtMidi's
  // output buffer nor a port's buffer for one period overflows.
  void raw(const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t kRawPiece = 1024;
    for (std::size_t at = 0; at < bytes.size(); at += kRawPiece) {
      if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::lock_guard lock(mutex_);
      const std::size_t n = std::min(kRawPiece, bytes.size() - at);
      if (verbose_) std::cout << "out: " << midi::StreamToHex(std::span(bytes).subspan(at, n)) << std::endl;
      out_.sendMessage(bytes.data() + at, n);
    }
  }

  // One meter message; the levels sweep so that the bars move.
  void meterTick() {
    std::lock_guard lock(mutex_);
    sweep_ = (sweep_ + 7) % 241;
    send(device_.meters(sweep_, 240 - sweep_, 120));
  }

 private:
  // A Program Change on the device's channel recalls a preset.
  void shortMessage(std::uint32_t packed) override {
    device_.shortMessage(static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF));
  }
  void sysExMessage(midi::Bytes message) override {
    if (verbose_) std::cout << "in:  " << midi::StreamToHex(message) << std::endl;
    for (const auto& reply : device_.receive(message)) {
      if (verbose_) std::cout << "out: " << midi::StreamToHex(reply) << std::endl;
      out_.sendMessage(reply.data(), reply.size());
    }
  }

  void send(const midi::Bytes& message) {
    if (verbose_) std::cout << "out: " << midi::StreamToHex(message) << std::endl;
    out_.sendMessage(message.data(), message.size());
  }

  std::mutex mutex_;
  int sweep_ = 0;
  device::VirtualDeq2496 device_;
  RtMidiOut& out_;
  bool verbose_;
  midi::InputAssembler assembler_;
};

void onInput(double, std::vector<unsigned char>* message, void* user) {
  try {
    if (message) static_cast<Device*>(user)->feed(*message);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << std::endl;
  }
}

// Reads the command lines of standard input until it closes or the program stops.
void readCommands(Device& device, std::atomic<int>& meterRate) {
  std::string line;
  while (!g_stop && std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command.empty()) continue;
    if (command == "set") {
      int module = -1, offset = -1, value = -1, value2 = -1;
      words >> module >> offset >> value;
      if (!words || module < 0 || module > 127 || offset < 0 || offset > 127 || value < 0 || value > 127) {
        std::cout << "error: set MODULE OFFSET VALUE [VALUE2], each 0..127" << std::endl;
        continue;
      }
      std::vector<std::uint8_t> values{static_cast<std::uint8_t>(value)};
      if (words >> value2) {
        if (value2 < 0 || value2 > 127) {
          std::cout << "error: VALUE2 must be 0..127" << std::endl;
          continue;
        }
        values.push_back(static_cast<std::uint8_t>(value2));
      }
      device.edit(static_cast<std::uint8_t>(module), static_cast<std::uint8_t>(offset), values);
    } else if (command == "meters") {
      int rate = -1;
      words >> rate;
      if (!words || rate < 0 || rate > 1000) {
        std::cout << "error: meters RATE, 0..1000 a second" << std::endl;
        continue;
      }
      meterRate = rate;
    } else if (command == "get") {
      int module = -1, offset = -1;
      words >> module >> offset;
      if (!words || module < 0 || module > 127 || offset < 0 || offset > 127) {
        std::cout << "error: get MODULE OFFSET, each 0..127" << std::endl;
        continue;
      }
      std::cout << "value " << module << ' ' << offset;
      for (std::uint8_t v : device.parameter(static_cast<std::uint8_t>(module), static_cast<std::uint8_t>(offset))) {
        std::cout << ' ' << int(v);
      }
      std::cout << std::endl;
      continue;
    } else if (command == "raw") {
      std::string hex;
      std::getline(words, hex);
      const std::vector<std::uint8_t> bytes = midi::HexToStream(hex);
      if (bytes.empty()) {
        std::cout << "error: raw HEX, at least one byte" << std::endl;
        continue;
      }
      device.raw(bytes);
    } else {
      std::cout << "error: unknown command " << command << std::endl;
      continue;
    }
    std::cout << "ok" << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  try {
    RtMidiOut out(options.api, options.name + "-out");
    RtMidiIn in(options.api, options.name + "-in");
    Device device(options, out);
    out.openVirtualPort("midi");
    in.ignoreTypes(false, true, true);
    in.setCallback(&onInput, &device);
    in.openVirtualPort("midi");
    std::cout << "ready" << std::endl;
    std::atomic<int> meterRate{options.meterRate};
    // Standard input may never close: the reader is left to the process's end.
    std::thread(readCommands, std::ref(device), std::ref(meterRate)).detach();
    auto next = std::chrono::steady_clock::now();
    while (!g_stop) {
      const int rate = meterRate;
      if (rate <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        next = std::chrono::steady_clock::now();
        continue;
      }
      next += std::chrono::microseconds(1000000 / rate);
      std::this_thread::sleep_until(next);
      device.meterTick();
    }
    in.cancelCallback();
    in.closePort();
    out.closePort();
  } catch (const RtMidiError& e) {
    std::cerr << "error: " << e.getMessage() << std::endl;
    return 1;
  }
  return 0;
}
