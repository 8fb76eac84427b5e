#pragma once
// The device's messages as records, for whoever follows them: the window's
// dispatcher decodes each message once and raises the matching signal; the
// pages and the registry connect to what they need.

#include <cstdint>
#include <span>

#include <QObject>

#include "protocol/decoders.h"
#include "protocol/screen_dump.h"

namespace pages {

class IncomingRecords final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void fullDump(const protocol::FullDump& dump, std::span<const std::uint8_t> message);
  // Raised after a full dump's map parameters were applied, for the parts
  // the pages keep beyond the map (band rows, dynamic EQ records, stereo).
  void dumpApplied(const protocol::FullDump& dump);
  void paramChange(const protocol::ParamChangeMessage& change);
  void meters(const protocol::MeterValues& values);
  void screenDump(const protocol::ScreenPicture& picture);
};

}  // namespace pages
