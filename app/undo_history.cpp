#include "app/undo_history.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QUndoCommand>

#include "pages/deq_page.h"
#include "pages/geq_page.h"
#include "protocol/decoders.h"
#include "state/bound_controls.h"
#include "state/tables/band_tables.h"

namespace app {
namespace {

bool same(const protocol::ValueBytes& a, const protocol::ValueBytes& b) {
  return a.length == b.length && a.first() == b.first() && (a.length < 2 || a.second() == b.second());
}

protocol::ValueBytes bytesOf(const protocol::ParamChangeRecord& change) {
  protocol::ValueBytes v;
  v.bytes = {change.value, change.length == 2 ? change.value2 : std::uint8_t{0}};
  v.length = change.length == 2 ? 2 : 1;
  return v;
}

// One undoable step. Pushing runs redo(); the edit has already been made
// then, so the first redo does nothing.
class Step final : public QUndoCommand {
 public:
  Step(UndoHistory& history, std::vector<UndoHistory::Change> changes)
      : QUndoCommand(QString("Edit of %1 parameter(s)").arg(changes.size())),
        history_(history),
        changes_(std::move(changes)) {}
  void undo() override { reached_ = history_.replay(changes_, true); }
  // Later changes of the same run: an address changed before keeps its
  // first old value.
  void absorb(const std::vector<UndoHistory::Change>& later) {
    for (const UndoHistory::Change& c : later) {
      const auto it = std::find_if(changes_.begin(), changes_.end(), [&](const UndoHistory::Change& old) {
        return old.module == c.module && old.offset == c.offset;
      });
      if (it != changes_.end()) {
        it->after = c.after;
      } else {
        changes_.push_back(c);
      }
    }
    setText(QString("Edit of %1 parameter(s)").arg(changes_.size()));
  }
  void redo() override {
    if (done_) {
      done_ = false;
      return;
    }
    reached_ = history_.replay(changes_, false);
  }
  bool reached() const { return reached_; }

 private:
  UndoHistory& history_;
  std::vector<UndoHistory::Change> changes_;
  bool done_ = true;
  bool reached_ = true;
};

bool isSteppingControl(const QObject* object) {
  if (!object->isWidgetType()) return false;
  return dynamic_cast<const state::BoundParameter*>(object) != nullptr ||
         object->property(state::kSteppingControl).toBool();
}

}  // namespace

UndoHistory::UndoHistory(pages::EditorHost& host, pages::ControlRegistry& registry, pages::IncomingRecords& incoming,
                         QObject* parent)
    : QObject(parent), host_(host), registry_(registry) {
  stack_.setUndoLimit(kUndoLimit);
  runTimer_.setSingleShot(true);
  runTimer_.setInterval(kRunMs);
  connect(&runTimer_, &QTimer::timeout, this, &UndoHistory::endRun);
  // After the follower has applied them: the dump's values are the new
  // starting point, and nothing before them can be undone.
  connect(&incoming, &pages::IncomingRecords::fullDump, this,
          [this](const protocol::FullDump& dump, std::span<const std::uint8_t>) { takeDump(dump); });
  connect(&incoming, &pages::IncomingRecords::paramChange, this, &UndoHistory::takeIncoming);
  // Mouse presses and releases anywhere in the program mark the gestures.
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

UndoHistory::~UndoHistory() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

void UndoHistory::seedFromEditor(pages::GeqPage& geq, pages::DeqPage& deq, state::BandTables& bands) {
  geq_ = &geq;
  deq_ = &deq;
  bands_ = &bands;
  seedFromControls();
  for (const char* key : {"geq.left.band", "geq.right.band"}) {
    const protocol::ParamEntry& e = pages::ControlRegistry::entry(key);
    for (int i = 0; i < e.count; ++i) seed({&e, i}, geq.GeqValues[e.offsetOf(i)]);
  }
  // The gains as their markers stand.
  seed({&pages::ControlRegistry::entry("geq.left.gain"), 0}, geq.gainValue(pages::GeqPage::kLeftGain));
  seed({&pages::ControlRegistry::entry("geq.right.gain"), 0}, geq.gainValue(pages::GeqPage::kRightGain));
  for (const state::Side side : {state::Side::Left, state::Side::Right}) {
    const std::string prefix = side == state::Side::Left ? "peq.left." : "peq.right.";
    for (int n = 1; n <= state::PeqSide::kBands; ++n) {
      const state::PeqBand* band = bands.side(side).band(n);
      if (!band) continue;
      auto seedField = [&](const char* field, int value) {
        seed({&pages::ControlRegistry::entry(prefix + field), n - 1}, value);
      };
      seedField("bandwidth", band->BwIndex);
      seedField("frequency", band->frequencyIndex());
      seedField("gain", band->GainIndex);
      seedField("type", band->BandType);
    }
  }
}

void UndoHistory::seedFromControls() {
  for (const auto& [ref, widget] : registry_.bindings()) {
    std::optional<int> value;
    if (auto* select = qobject_cast<state::ChoiceGroup*>(widget)) {
      if (select->ItemIndex() >= 0) value = select->ItemIndex();
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
      value = slider->value();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      value = button->isChecked() ? 1 : 0;
    } else if (auto* image = qobject_cast<state::CheckPicture*>(widget)) {
      value = image->Checked() ? 1 : 0;
    }
    if (value) seed(ref, *value);
  }
}

void UndoHistory::seed(const protocol::ParamRef& ref, int controlValue) {
  values_[{ref.module(), ref.offset()}] = protocol::encode(*ref.entry, controlValue);
}

std::optional<protocol::ValueBytes> UndoHistory::known(std::uint8_t module, std::uint8_t offset) const {
  const auto it = values_.find({module, offset});
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void UndoHistory::showDeviceValue(std::uint8_t module, std::uint8_t offset, const protocol::ValueBytes& bytes) {
  std::uint8_t& suppress = host_.RemoteState().SuppressSend;
  const std::uint8_t before = suppress;
  suppress = 1;
  applyToControl(module, offset, bytes);
  suppress = before;
  values_[{module, offset}] = bytes;
}

void UndoHistory::noteChange(const protocol::ParamChangeRecord& change, bool sent) {
  const Key key{change.module, change.offset};
  const protocol::ValueBytes now = bytesOf(change);
  const std::optional<protocol::ValueBytes> before = known(key.first, key.second);
  values_[key] = now;
  if (!sent || replaying_) return;
  // An address the gesture has changed before keeps its first old value.
  const auto it = std::find_if(gathering_.begin(), gathering_.end(),
                               [&](const Change& c) { return c.module == key.first && c.offset == key.second; });
  if (it != gathering_.end()) {
    it->after = now;
  } else {
    gathering_.push_back({key.first, key.second, before, now});
  }
  if (!mouseHeld_) scheduleClose();
}

void UndoHistory::scheduleClose() {
  if (closeQueued_) return;
  closeQueued_ = true;
  // Runs once what the current event set off has been handled.
  QMetaObject::invokeMethod(
      this,
      [this] {
        closeQueued_ = false;
        if (!mouseHeld_) closeStep();
      },
      Qt::QueuedConnection);
}

void UndoHistory::closeStep() {
  std::vector<Change> changes;
  changes.swap(gathering_);
  // A gesture that ended where it began changed nothing.
  const bool changed = std::any_of(changes.begin(), changes.end(),
                                   [](const Change& c) { return !c.before || !same(*c.before, c.after); });
  if (!changed) return;
  // A run's later steps join the step its first one made, while that is
  // still the last step done: Undo is there from the run's first step on.
  if (inRun_ && runStep_ && stack_.index() == stack_.count() && stack_.command(stack_.count() - 1) == runStep_) {
    static_cast<Step*>(runStep_)->absorb(changes);
    return;
  }
  auto* step = new Step(*this, std::move(changes));
  stack_.push(step);
  runStep_ = inRun_ ? step : nullptr;
}

void UndoHistory::endRun() {
  closeStep();
  runTimer_.stop();
  inRun_ = false;
  runStep_ = nullptr;
}

void UndoHistory::undo() { step(true); }

void UndoHistory::redo() { step(false); }

void UndoHistory::step(bool undo) {
  endRun();
  if (undo ? !stack_.canUndo() : !stack_.canRedo()) return;
  const QString what = undo ? stack_.undoText() : stack_.redoText();
  const QString verb = undo ? "Undo" : "Redo";
  if (canSend_ && !canSend_()) {
    emit said(QString("%1 not done: the device cannot be reached, so nothing changed (%2).").arg(verb, what));
    return;
  }
  if (undo) {
    stack_.undo();
  } else {
    stack_.redo();
  }
  const auto* done = static_cast<const Step*>(stack_.command(undo ? stack_.index() : stack_.index() - 1));
  if (done && !done->reached()) {
    emit said(QString("%1 done on the screen and in the setting, but not sent to the device (%2).").arg(verb, what));
    return;
  }
  emit said(QString("%1: %2.").arg(undo ? "Undone" : "Redone", what));
}

void UndoHistory::clear() {
  runTimer_.stop();
  inRun_ = false;
  runStep_ = nullptr;
  gathering_.clear();
  stack_.clear();
}

void UndoHistory::takeDump(const protocol::FullDump& dump) {
  for (const protocol::DumpValue& v : dump.values) seed(v.ref, v.value);
  clear();
}

void UndoHistory::takeIncoming(const protocol::ParamChangeMessage& change) {
  if (const auto value = protocol::resolve(change)) seed(value->ref, value->value);
}

void UndoHistory::applyToControl(std::uint8_t module, std::uint8_t offset, const protocol::ValueBytes& bytes) {
  const auto ref = protocol::findParameter(module, offset);
  if (!ref) return;
  const int value = protocol::decode(*ref->entry, std::span(bytes.bytes.data(), bytes.length));
  const protocol::Received kind = ref->entry->received;
  // The graphic EQ follows its own undo also while it ignores the device.
  if (geq_ && kind == protocol::Received::GeqBand) {
    geq_->setBandFromDevice(ref->offset(), value);
    return;
  }
  if (geq_ && kind == protocol::Received::GeqGain) {
    geq_->setGainFromDevice(ref->offset(), value);
    return;
  }
  // The dynamic EQ's gain slider shows the selected band only; the other
  // bands' gains live in their records and grid rows.
  if (deq_ && bands_ && ref->entry == &pages::ControlRegistry::entry("deq.band.gain")) {
    if (state::DeqBand* band = bands_->deqBand(ref->index)) {
      band->mgain = static_cast<std::uint8_t>(std::clamp(60 - value, 0, 60));
      deq_->updateDEQrow(ref->index, ref->index == bands_->SelectedDeqBand);
    }
    return;
  }
  if (kind != protocol::Received::Ignored) {
    registry_.apply(*ref, value);
    return;
  }
  // Parameters the device never changes by itself still have a control.
  QWidget* w = registry_.control(*ref->entry, ref->index);
  if (auto* select = qobject_cast<state::ChoiceGroup*>(w)) {
    select->setItemIndex(value);
  } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
    slider->setValue(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setChecked(value != 0);
  } else if (auto* image = qobject_cast<state::CheckPicture*>(w)) {
    image->setChecked(value != 0);
  }
}

bool UndoHistory::replay(const std::vector<Change>& changes, bool undo) {
  struct Restore {
    bool& replaying;
    std::uint8_t& suppress;
    std::uint8_t before;
    ~Restore() {
      replaying = false;
      suppress = before;
    }
  } restore{replaying_, host_.RemoteState().SuppressSend, host_.RemoteState().SuppressSend};
  replaying_ = true;

  // The controls first, last change first when undoing, with sending held
  // back: their handlers recompute what depends on them.
  host_.RemoteState().SuppressSend = 1;
  auto set = [&](const Change& c) {
    if (undo && !c.before) return;
    applyToControl(c.module, c.offset, undo ? *c.before : c.after);
  };
  if (undo) {
    std::for_each(changes.rbegin(), changes.rend(), set);
  } else {
    std::for_each(changes.begin(), changes.end(), set);
  }
  host_.RemoteState().SuppressSend = restore.before;

  // Then the values themselves, in the order the edit sent them, as the
  // user's own edits: no guard of incoming traffic holds them back.
  bool reached = true;
  for (const Change& c : changes) {
    if (undo && !c.before) continue;
    const protocol::ValueBytes& v = undo ? *c.before : c.after;
    reached = host_.sendUserEdit({.module = c.module,
                                  .side = host_.side(),
                                  .offset = c.offset,
                                  .length = v.length,
                                  .value = v.first(),
                                  .value2 = v.length == 2 ? v.second() : std::uint8_t{0}}) &&
              reached;
  }
  return reached;
}

bool UndoHistory::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (!mouseHeld_) {
        // A new gesture: what came before it is a step of its own.
        endRun();
        mouseHeld_ = true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton && mouseHeld_) {
        mouseHeld_ = false;
        // What the release itself sends still belongs to the gesture.
        scheduleClose();
      }
      break;
    case QEvent::KeyPress:
    case QEvent::Wheel:
      if (!mouseHeld_ && isSteppingControl(watched)) {
        if (!inRun_) {
          // The run starts a step of its own.
          closeStep();
          inRun_ = true;
        }
        // Each step moves the run's end half a second on.
        runTimer_.start();
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace app
