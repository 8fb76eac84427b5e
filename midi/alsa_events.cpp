/*
 * Converts between raw MIDI bytes and ALSA sequencer events without a sequencer: incoming events
 * become byte spans, outgoing SysEx is split into chunks, and each chunk is wrapped in a SYSEX
 * event.
 */
#include "midi/alsa_events.h"

#include <algorithm>

namespace midi {

std::span<const std::uint8_t> alsaEventBytes(snd_midi_event_t* decoder, const snd_seq_event_t& ev,
                                             std::span<std::uint8_t> scratch) {
  if (ev.type == SND_SEQ_EVENT_SYSEX) {
    if (!ev.data.ext.ptr) return {};
    // The span points into the event's own data and lasts only as long as the event.
    return {static_cast<const std::uint8_t*>(ev.data.ext.ptr), ev.data.ext.len};
  }
  if (ev.type >= SND_SEQ_EVENT_CLIENT_START && ev.type <= SND_SEQ_EVENT_PORT_UNSUBSCRIBED) return {};
  const long n = snd_midi_event_decode(decoder, scratch.data(), static_cast<long>(scratch.size()), &ev);
  if (n <= 0) return {};
  return scratch.first(static_cast<std::size_t>(n));
}

std::vector<std::span<const std::uint8_t>> alsaSysExChunks(std::span<const std::uint8_t> message, std::size_t chunk) {
  std::vector<std::span<const std::uint8_t>> chunks;
  // A chunk size of 0 is raised to 1 so the loop always advances; 600 bytes in 256-byte chunks
  // give 256, 256 and 88.
  chunk = std::max<std::size_t>(chunk, 1);
  while (!message.empty()) {
    const std::size_t n = std::min(chunk, message.size());
    chunks.push_back(message.first(n));
    message = message.subspan(n);
  }
  return chunks;
}

snd_seq_event_t alsaSysExEvent(std::span<const std::uint8_t> chunk) {
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  // The event keeps only a pointer, so the chunk's bytes must outlive it.
  snd_seq_ev_set_sysex(&ev, static_cast<unsigned>(chunk.size()), const_cast<std::uint8_t*>(chunk.data()));
  return ev;
}

}  // namespace midi
