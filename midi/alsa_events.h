#pragma once
// MIDI bytes to and from ALSA sequencer events, with no sequencer needed.
//
// The sequencer carries a SysEx as one or more SYSEX events: a long one
// comes in chunks (the kernel's MIDI drivers pass on what the cable has
// delivered so far), the later chunks without F0, the last with F7. The
// chunks are handed on as they are, in order, to the input's byte stream,
// whose assembler makes whole messages of them again; nothing else from
// the same port can come between them, since a status byte would end the
// SysEx on the cable too.
//
// Outgoing SysEx is sent in chunks of at most kSysExChunk bytes, so that
// no single event outgrows the client's output buffer or the kernel's
// event pool, however long the message.

#include <alsa/asoundlib.h>

#include <cstdint>
#include <span>
#include <vector>

namespace midi {

inline constexpr std::size_t kSysExChunk = 256;

// The bytes event `ev` stands for: a SysEx chunk's own bytes, or what
// `decoder` makes of another MIDI event (written into `scratch`). Empty for
// events that carry no MIDI bytes (announcements, subscriptions).
std::span<const std::uint8_t> alsaEventBytes(snd_midi_event_t* decoder, const snd_seq_event_t& ev,
                                             std::span<std::uint8_t> scratch);

// The chunks a message goes out in: one for a short message, consecutive
// pieces of at most `chunk` bytes for a SysEx.
std::vector<std::span<const std::uint8_t>> alsaSysExChunks(std::span<const std::uint8_t> message,
                                                           std::size_t chunk = kSysExChunk);

// A SYSEX event for one chunk (the event points into `chunk`).
snd_seq_event_t alsaSysExEvent(std::span<const std::uint8_t> chunk);

}  // namespace midi
