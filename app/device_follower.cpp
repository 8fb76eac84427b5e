#include "app/device_follower.h"

#include "app/application_title.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace app {

DeviceFollower::DeviceFollower(pages::ControlRegistry& registry, pages::IncomingRecords& incoming, Widgets widgets,
                               midi::Bytes& dumpCopy, QObject* parent)
    : QObject(parent), registry_(registry), incoming_(incoming), w_(widgets), dumpCopy_(dumpCopy) {
  connect(&incoming, &pages::IncomingRecords::fullDump, this, &DeviceFollower::applyFullDump);
  connect(&incoming, &pages::IncomingRecords::paramChange, this, &DeviceFollower::applyParamChange);
}

void DeviceFollower::applyParamChange(const protocol::ParamChangeMessage& change) {
  if (const auto value = protocol::resolve(change)) registry_.apply(value->ref, value->value);
}

QString DeviceFollower::presetNameText(const std::string& bytes) {
  QString name;
  name.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    name += code >= 0x20 && code < 0x7F ? QChar(code) : QChar(0x00B7);
  }
  return name;
}

void DeviceFollower::applyFullDump(const protocol::FullDump& dump, std::span<const std::uint8_t> message) {
  // The parameters the map knows, in dump order: true response, the bands
  // left 1, right 1, left 2 ..., the gains, the parametric fields, the
  // dynamic gains, input/output and delay, the bypass flags.
  for (const protocol::DumpValue& v : dump.values) registry_.apply(v.ref, v.value, pages::ControlRegistry::Origin::Dump);
  // What the pages keep beyond the map: band rows, dynamic EQ records,
  // the stereo mode.
  emit incoming_.dumpApplied(dump);

  if (dump.presetName) w_.presetname->setText(presetNameText(*dump.presetName));
  if (w_.dumpcompare->isChecked()) {
    compare(message);
  } else {
    dumpCopy_.clear();
  }
  setApplicationTitle(w_.presetname->text());
}

void DeviceFollower::compare(std::span<const std::uint8_t> message) {
  // Bytes the previous dump did not have count as 0.
  dumpCopy_.resize(message.size(), 0);
  QStringList lines;
  const bool all = w_.showAll->isChecked();
  for (std::size_t j = 0; j < message.size(); ++j) {
    if (message[j] != dumpCopy_[j] || all) {
      lines << QString("%1 old= %2 new= %3").arg(j).arg(dumpCopy_[j]).arg(message[j]);
    }
    dumpCopy_[j] = message[j];
  }
  w_.compareView->setPlainText(lines.join('\n'));
}

}  // namespace app
