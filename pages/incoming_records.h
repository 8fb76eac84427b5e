#pragma once
// The device's messages as records, for whoever follows them: the window's
// dispatcher decodes each message once and raises the matching signal; the
// pages and the registry connect to what they need.

#include <cstdint>
#include <span>

#include <QObject>

#include "protocol/decoders.h"

namespace pages {

class IncomingRecords final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void fullDump(const protocol::FullDump& dump, std::span<const std::uint8_t> message);
  void paramChange(const protocol::ParamChangeMessage& change);
  void meters(const protocol::MeterValues& values);
  void screenDump(std::span<const std::uint8_t> message);
};

}  // namespace pages
