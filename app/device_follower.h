#pragma once
// Follows the device: applies its full dump to every page (through the
// control registry, in dump order, then the pages' own parts), shows the
// preset name and the application title, lists what changed since the
// previous dump when Dump Compare is on, and applies the device's own
// parameter changes. Everything it sets runs the controls' handlers, whose
// messages the receive guard holds back.

#include <QObject>

#include "midi/devices.h"
#include "pages/control_registry.h"
#include "pages/incoming_records.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace app {

class DeviceFollower final : public QObject {
  Q_OBJECT
 public:
  struct Widgets {
    QLabel* presetname;
    QCheckBox* dumpcompare;
    QCheckBox* showAll;  // "Show All"
    QPlainTextEdit* compareView;
  };
  DeviceFollower(pages::ControlRegistry& registry, pages::IncomingRecords& incoming, Widgets widgets,
                 midi::Bytes& dumpCopy, QObject* parent = nullptr);

  void applyFullDump(const protocol::FullDump& dump, std::span<const std::uint8_t> message);
  void applyParamChange(const protocol::ParamChangeMessage& change);

  // The preset name as shown: one character per byte, a placeholder for a
  // byte that is no printable character.
  static QString presetNameText(const std::string& bytes);

 private:
  void compare(std::span<const std::uint8_t> message);

  pages::ControlRegistry& registry_;
  pages::IncomingRecords& incoming_;
  Widgets w_;
  midi::Bytes& dumpCopy_;
};

}  // namespace app
