// Writes the fuzz targets' seed corpus: real messages of the virtual
// DEQ2496 and the editor's own outgoing hex texts, one file each.
//
//   fuzz_make_corpus DIR     writes DIR/<target>/<name>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "device/virtual_deq2496.h"
#include "midi/hex.h"
#include "protocol/sysex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Creates the target's directory before opening the file, so a fresh DIR works; the temporary
// stream is closed at the end of the statement, which writes the bytes out.
void write(const std::filesystem::path& dir, const std::string& target, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(dir / target);
  std::ofstream(dir / target / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes the string's characters without any terminator, so the hex texts are stored as plain text
// seeds.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes the left side by value so a chain such as Bytes{0x25} + identify + change appends left to
// right onto one growing copy.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_make_corpus DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // The device number 0x13 matches the address in the request texts below, so each gets an answer;
  // .at(0) takes the first reply and throws if there is none, rather than writing an empty seed.
  device::VirtualDeq2496 device(0x13, "DEQ2496");
  const Bytes identify = device.receive(midi::HexToStream(protocol::identifyRequestText())).at(0);
  const Bytes dump = device.receive(midi::HexToStream(protocol::dataRequestText(0x13, 0))).at(0);
  const Bytes preset = device.receive(midi::HexToStream(protocol::dataRequestText(0x13, 2))).at(0);
  // The edits use the same 5 and 11 as the ParamChangeRecord below, so the device's messages and
  // the editor's own text describe the same change.
  const Bytes change = device.edit(5, 2, Bytes{3});
  const Bytes pairChange = device.edit(5, 11, Bytes{117, 24});
  const Bytes meters = device.meters(12, 200, 120);
  const Bytes screen = device.screenDump();
  const Bytes foreign = {0xF0, 0x00, 0x20, 0x33, 0x13, 0x12, 0x22, 0x05, 0x01, 0x02, 0x01, 0x03, 0xF7};
  const Bytes otherModel = {0xF0, 0x00, 0x20, 0x32, 0x13, 0x11, 0x20, 0x05, 0x01, 0x02, 0x01, 0x03, 0xF7};

  write(dir, "fuzz_identify_reply", "reply", identify);
  write(dir, "fuzz_full_dump", "dump", dump);
  write(dir, "fuzz_full_dump", "preset", preset);
  // Keeps only the first 120 bytes of the dump, with no closing F7.
  write(dir, "fuzz_full_dump", "short", Bytes(dump.begin(), dump.begin() + 120));
  write(dir, "fuzz_param_change", "one-byte", change);
  write(dir, "fuzz_param_change", "pair", pairChange);
  write(dir, "fuzz_meters", "meters", meters);
  write(dir, "fuzz_screen_dump", "screen", screen);
  // The first 200 bytes of the screen message with F7 appended: a message that is closed early.
  write(dir, "fuzz_screen_dump", "cut", Bytes(screen.begin(), screen.begin() + 200) + Bytes{0xF7});
  write(dir, "fuzz_preset_reply", "preset", preset);
  write(dir, "fuzz_preset_reply", "live", dump);

  // names and all must pair up by position; both hold nine entries.
  const Bytes all[] = {identify, dump, preset, change, pairChange, meters, screen, foreign, otherModel};
  const char* names[] = {"identify", "dump", "preset", "change", "pair", "meters", "screen", "foreign", "model"};
  for (std::size_t k = 0; k < std::size(all); ++k) {
    write(dir, "fuzz_dispatch", names[k], all[k]);
    write(dir, "fuzz_decoders", names[k], all[k]);
  }

  protocol::ParamChangeRecord record{5, protocol::Side::Stereo, 11, 2, 117, 24};
  write(dir, "fuzz_hex_to_stream", "identify-request", text(protocol::identifyRequestText()));
  write(dir, "fuzz_hex_to_stream", "data-request", text(protocol::dataRequestText(0x13, 0)));
  write(dir, "fuzz_hex_to_stream", "change", text(protocol::paramChangeText(0x13, record)));
  write(dir, "fuzz_hex_to_stream", "log-text", text(midi::StreamToHex(meters)));

  // The assembler's inputs start with the byte that chooses the pieces.
  const Bytes controlChanges = {0xB3, 0x01, 0x40, 0x02, 0x41, 0xC3, 0x05, 0xFE};
  // The leading byte is the selector the assembler's fuzz target reads first; the rest is SysEx,
  // short messages and SysEx again.
  write(dir, "fuzz_input_assembler", "messages", Bytes{0x25} + identify + change + controlChanges + meters);
  // Real-time bytes F8 and FE land after the first five bytes of the change, inside the SysEx.
  write(dir, "fuzz_input_assembler", "realtime-inside",
        Bytes{0x03} + Bytes(change.begin(), change.begin() + 5) + Bytes{0xF8, 0xFE} +
            Bytes(change.begin() + 5, change.end()));
  // The meters message without its last byte, followed by a whole change: an unfinished SysEx
  // interrupted by the next one.
  write(dir, "fuzz_input_assembler", "unfinished", Bytes{0x91} + Bytes(meters.begin(), meters.end() - 1) + change);
  write(dir, "fuzz_input_assembler", "dump", Bytes{0x00} + dump);
  return 0;
}
