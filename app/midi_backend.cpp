/*
 * Reads the backend choice from the environment and builds the system's MIDI service. It joins
 * native JACK and ALSA clients in one composite when either of them attaches, and it falls back to
 * RtMidi otherwise.
 */
#include "app/midi_backend.h"

#include <cstdlib>
#include <string_view>

#include "midi/alsa_service.h"
#include "midi/composite_service.h"
#include "midi/jack_service.h"
#include "midi/rtmidi_service.h"

namespace app {

MidiBackend requestedMidiBackend() {
  const char* value = std::getenv("QUORVANE_MIDI_BACKEND");
  // Only the exact text "rtmidi" selects RtMidi; "native", any other text or an unset variable all
  // give Native.
  if (value && std::string_view(value) == "rtmidi") return MidiBackend::RtMidi;
  return MidiBackend::Native;
}

SystemMidi createSystemMidi(const std::string& clientName) { return createSystemMidi(clientName, requestedMidiBackend()); }

SystemMidi createSystemMidi(const std::string& clientName, MidiBackend backend) {
  if (backend == MidiBackend::Native) {
    auto jack = std::make_unique<midi::JackService>(clientName);
    auto alsa = std::make_unique<midi::AlsaService>(clientName);
    // When neither client attaches, both are dropped here and RtMidi takes over.
    if (jack->attached() || alsa->attached()) {
      // ALSA's ports first, as RtMidi lists them.
      auto both = std::make_unique<midi::CompositeService>();
      both->add(std::move(alsa));
      both->add(std::move(jack));
      return {std::move(both), MidiBackend::Native};
    }
  }
  // Reached both when RtMidi was asked for and when the native clients failed; the returned
  // backend says which one was used.
  return {std::make_unique<midi::RtMidiService>(clientName), MidiBackend::RtMidi};
}

}  // namespace app
