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

#include <rtmidi/RtMidi.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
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
};

[[noreturn]] void usage(const char* message) {
  std::cerr << message << "\nusage: quorvane-virtual-deq2496 [--api jack|alsa] [--name NAME] "
                          "[--device-byte HEX] [--verbose]\n";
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
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      usage("A DEQ2496 in software, on MIDI ports of its own.");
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

  std::mutex mutex_;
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
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    in.cancelCallback();
    in.closePort();
    out.closePort();
  } catch (const RtMidiError& e) {
    std::cerr << "error: " << e.getMessage() << std::endl;
    return 1;
  }
  return 0;
}
