/*
 * Turns the bytes of one SysEx message into the records declared in decoders.h, checking the
 * message's length before each fixed read. A full dump is walked twice: through the parameter map
 * for ordinary parameters, and through the dump-field table for the dynamic EQ band details, the
 * stereo link and the preset name.
 */
#include "protocol/decoders.h"

#include <algorithm>

#include "protocol/sysex.h"

namespace protocol {

std::optional<ParamChangeMessage> decodeParamChange(std::span<const std::uint8_t> message) {
  if (message.size() < 12) return std::nullopt;
  ParamChangeMessage m;
  m.module = message[7];
  m.side = message[8];
  m.offset = message[9];
  m.length = message[10];
  m.v = message[11];
  // Any length byte other than 1 means a second value byte; with length 1, u keeps its 0, so
  // resolve can always hand decode both bytes.
  if (m.length != 1) {
    if (message.size() < 13) return std::nullopt;
    m.u = message[12];
  }
  return m;
}

std::optional<IncomingValue> resolve(const ParamChangeMessage& change) {
  // The side byte takes no part in the lookup: only module and offset choose the entry.
  const auto ref = findParameter(change.module, change.offset);
  if (!ref) return std::nullopt;
  // Both bytes go to decode, but only the Pair encoding reads the second one.
  const std::uint8_t bytes[2] = {change.v, change.u};
  return IncomingValue{*ref, decode(*ref->entry, bytes, Source::Change)};
}

std::optional<MeterValues> decodeMeters(std::span<const std::uint8_t> message) {
  if (message.size() < 14) return std::nullopt;
  MeterValues m;
  for (std::size_t k = 0; k < m.levels.size(); ++k) m.levels[k] = pairValue(message[8 + 2 * k], message[9 + 2 * k]);
  return m;
}

std::optional<FullDump> decodeFullDump(std::span<const std::uint8_t> message) {
  if (message.size() < static_cast<std::size_t>(kDumpMinimumLength)) return std::nullopt;
  FullDump d;
  for (const ParamEntry& e : parameterMap()) {
    if (e.dump < 0) continue;
    for (int i = 0; i < e.count; ++i) {
      const ParamRef ref{&e, i};
      // dumpOffset cannot be empty here, because entries without a dump place were skipped. An
      // instance whose bytes run past a short message is left out, and the walk goes on.
      const auto at = static_cast<std::size_t>(*ref.dumpOffset());
      if (at + e.length() > message.size()) continue;
      d.values.push_back({ref, decode(e, message.subspan(at, e.length()), Source::Dump)});
    }
  }
  // In map order every left band comes before every right one, so sorting by offset interleaves
  // them: left 0 at 13, right 0 at 14, left 1 at 15. The sort is stable, so equal offsets keep map
  // order.
  std::stable_sort(d.values.begin(), d.values.end(),
                   [](const DumpValue& a, const DumpValue& b) { return *a.ref.dumpOffset() < *b.ref.dumpOffset(); });

  d.selectedDeqBand = readDumpField(message, DumpFieldId::SelectedDeqBand);
  const ParamEntry* gain = findByKey("deq.band.gain");
  // Band b's bandwidth at 199 + 11b is its highest byte, so once it reads, every other field of
  // the band lies inside the message and can be dereferenced. Later bands sit further on, so the
  // first band that is missing ends the loop.
  for (int b = 0; b < gain->count; ++b) {
    const auto bandwidth = readDumpField(message, DumpFieldId::DeqBandwidth, b);
    if (!bandwidth) break;  // the band's last byte: the message holds it whole
    const ParamRef ref{gain, b};
    DeqBandRecord r;
    r.mgain = message[static_cast<std::size_t>(*ref.dumpOffset())];
    r.threshold = *readDumpField(message, DumpFieldId::DeqThreshold, b);
    r.ratio = *readDumpField(message, DumpFieldId::DeqRatio, b);
    r.attack = *readDumpField(message, DumpFieldId::DeqAttack, b);
    r.release = *readDumpField(message, DumpFieldId::DeqRelease, b);
    r.mode = *readDumpField(message, DumpFieldId::DeqMode, b);
    r.frq = *readDumpField(message, DumpFieldId::DeqFrequency, b);
    r.bndwdth = *bandwidth;
    d.deqBands.push_back(r);
  }
  d.stereoLink = readDumpField(message, DumpFieldId::StereoLink);
  const DumpField& name = dumpField(DumpFieldId::PresetName);
  // The name starts at 360 and runs for the name length, so the message must reach that far.
  if (message.size() >= static_cast<std::size_t>(name.dump + name.count)) {
    d.presetName.emplace(message.begin() + name.dump, message.begin() + name.dump + name.count);
  }
  return d;
}

std::optional<PresetReply> decodePresetReply(std::span<const std::uint8_t> message) {
  if (message.size() < kPresetReplyLength || !isDeq2496Message(message) || message[6] != kFullDump) return std::nullopt;
  const DumpField& name = dumpField(DumpFieldId::PresetName);
  // The name span points into message, so it is only valid while the caller's buffer lives.
  return PresetReply{message[7], message.subspan(static_cast<std::size_t>(name.dump), static_cast<std::size_t>(name.count))};
}

}  // namespace protocol
