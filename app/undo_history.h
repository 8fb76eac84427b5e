#pragma once
// Undo and redo of the user's edits, on a QUndoStack.
//
// Every parameter change a control's handler makes passes through the
// window's one send point, which hands it here, sent or held back. The value
// it replaces comes from a table of the last value of every address: filled
// from the controls at start, from every full dump (the device's or a
// setting file's), from the device's own changes and from every change a
// handler makes. The changes the user sends in one gesture gather into one
// step holding the old and the new value of each address they changed:
//  - while a mouse button is held, everything sent until it is released
//    (a drag from press to release, the parametric field's release);
//  - key presses and wheel turns on a stepping control (a slider, a
//    graphic EQ fader or gain bar, the parametric field): everything sent
//    until no such step has come for half a second, so holding a key or
//    turning the wheel is one step (the run's first changes make the step
//    at once, so it can be undone at any time; later ones join it);
//  - otherwise everything sent in one turn of the event loop (a menu
//    command such as "Flat", a key press elsewhere, a typed entry).
// Undoing a step sets the controls back with sending held back (also those
// that do not follow the device's own changes: the graphic EQ with its
// receiving off, the dynamic EQ's band gains), then sends the old values as
// the user's edits in the order the edit sent them; redo does the same with
// the new values. A step is undone or redone only while the device can be
// reached; otherwise nothing changes. Either way undo says what it did. What
// undo and redo send makes no step of its own, and a loaded dump or setting
// file clears the stack.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QTimer>
#include <QUndoStack>

#include "pages/control_registry.h"
#include "pages/editor_host.h"
#include "pages/incoming_records.h"
#include "protocol/parameter_map.h"
#include "protocol/sysex.h"

namespace pages {
class DeqPage;
class GeqPage;
}
namespace state {
struct BandTables;
}

namespace app {

class UndoHistory final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kUndoLimit = 1000;
  // Key and wheel steps closer together than this make one undo step.
  static constexpr int kRunMs = 500;

  // One address a step changed, with its value bytes before and after.
  struct Change {
    std::uint8_t module = 0;
    std::uint8_t offset = 0;
    // None when nothing was known of the address before the edit: undo
    // leaves it as it is.
    std::optional<protocol::ValueBytes> before;
    protocol::ValueBytes after;
  };

  UndoHistory(pages::EditorHost& host, pages::ControlRegistry& registry, pages::IncomingRecords& incoming,
              QObject* parent = nullptr);
  ~UndoHistory() override;

  QUndoStack& stack() { return stack_; }

  // The values the bound controls show now (radio groups, sliders, check
  // boxes, check images), as the editor starts.
  void seedFromControls();
  // The value a parameter has now, for those the controls do not hold.
  void seed(const protocol::ParamRef& ref, int controlValue);
  // The values undo starts from: the controls', and those no control holds
  // (the graphic EQ's bands and gains, the parametric EQ's band records).
  // The pages are kept: undo sets their bands.
  void seedFromEditor(pages::GeqPage& geq, pages::DeqPage& deq, state::BandTables& bands);
  // Whether the device can be reached now; without it, always.
  void setSendCheck(std::function<bool()> check) { canSend_ = std::move(check); }
  // A parameter change a control's handler made; `sent` when it went out to
  // the device (held-back changes only update the table).
  void noteChange(const protocol::ParamChangeRecord& change, bool sent);
  // The last value known for an address.
  std::optional<protocol::ValueBytes> known(std::uint8_t module, std::uint8_t offset) const;
  // Sets the control of an address back to a value the device has, sending
  // nothing, and takes it as the address's value.
  void showDeviceValue(std::uint8_t module, std::uint8_t offset, const protocol::ValueBytes& bytes);

  // Ends the step being gathered (the event loop does this by itself).
  void closeStep();
  // Undo and redo as the Edit menu runs them: a step still being gathered
  // is closed first, so it is the one undone.
  void undo();
  void redo();
  // The run of key and wheel steps: its timer is restarted by every step,
  // and its timeout ends the run (tests call endRun() in its place).
  QTimer& runTimer() { return runTimer_; }
  bool inRun() const { return inRun_; }
  void endRun();
  // Sets the controls to the old (`undo`) or new values of a step and sends
  // them; false when a value reached no output port.
  bool replay(const std::vector<Change>& changes, bool undo);

 signals:
  // What undo or redo did, for the user.
  void said(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Key = std::pair<std::uint8_t, std::uint8_t>;
  void scheduleClose();
  void step(bool undo);
  void clear();
  void takeDump(const protocol::FullDump& dump);
  void takeIncoming(const protocol::ParamChangeMessage& change);
  // Sets the control of an address to the value `bytes` carry, sending
  // nothing.
  void applyToControl(std::uint8_t module, std::uint8_t offset, const protocol::ValueBytes& bytes);

  pages::EditorHost& host_;
  pages::ControlRegistry& registry_;
  pages::GeqPage* geq_ = nullptr;
  pages::DeqPage* deq_ = nullptr;
  state::BandTables* bands_ = nullptr;
  std::function<bool()> canSend_;
  QUndoStack stack_;
  std::map<Key, protocol::ValueBytes> values_;
  std::vector<Change> gathering_;
  bool mouseHeld_ = false;
  bool closeQueued_ = false;
  bool replaying_ = false;
  bool inRun_ = false;
  QTimer runTimer_;
  // The step the current run's first changes made (not owned).
  QUndoCommand* runStep_ = nullptr;
};

}  // namespace app
