#pragma once
// The system's MIDI service as the program uses it. On Linux the native
// services are the default: one JACK client through libjack and one ALSA
// sequencer client through libasound. RtMidi serves where they cannot
// start (neither a JACK server nor the ALSA sequencer answers), and when
// asked for: QUORVANE_MIDI_BACKEND=rtmidi (or =native for the default).

#include <memory>
#include <string>

#include "midi/service.h"

namespace app {

enum class MidiBackend { Native, RtMidi };

// The backend QUORVANE_MIDI_BACKEND asks for; native when it is unset or
// names none of the two.
MidiBackend requestedMidiBackend();

struct SystemMidi {
  std::unique_ptr<midi::MidiService> service;
  MidiBackend backend;
};

// The system's MIDI ports with the editor's clients named `clientName`.
SystemMidi createSystemMidi(const std::string& clientName = "Quorvane");
SystemMidi createSystemMidi(const std::string& clientName, MidiBackend backend);

}  // namespace app
