/*
 * Keeps the two port lists in step with the MIDI service's ports, and opens or closes a port when
 * its item is ticked or unticked. A timer polls every kRereadMs, and the service's notifier queues
 * a reread onto this object. refresh rereads the ports, renumbers the paced output's queues,
 * rebuilds the lists while keeping the items that survive, and ticks remembered ports that come
 * back. Once remember is given settings, ticks are stored there by port name; outputs that are not
 * hardware cannot be ticked.
 */
#include "app/port_lists.h"

#include <algorithm>

#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>

#include "app/paced_output.h"
#include "state/remote_state.h"

namespace app {
namespace {

// A new item is unticked, and its UserRole is unset and so reads false, which matches that state
// for itemChanged's comparison.
QListWidgetItem* portItem(const QString& name) {
  auto* item = new QListWidgetItem(name);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
  return item;
}

}  // namespace

PortLists::PortLists(midi::MidiService& service, midi::MidiInputs& inputs, midi::MidiOutputs& outputs,
                     PacedOutput& paced, state::RemoteStateRecord& remote, QListWidget* inputList,
                     QListWidget* outputList, Labels labels, QObject* parent)
    : QObject(parent), service_(service), inputs_(inputs), outputs_(outputs), paced_(paced), remote_(remote),
      inputList_(inputList), outputList_(outputList), labels_(labels) {
  fill();
  connect(inputList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { itemChanged(inputList_, item); });
  connect(outputList_, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { itemChanged(outputList_, item); });
  timer_ = new QTimer(this);
  timer_->setObjectName("portTimer");
  timer_->setInterval(kRereadMs);
  // The polling path: it rereads only when the service reports that the ports may have changed.
  connect(timer_, &QTimer::timeout, this, [this] {
    if (service_.portsMayHaveChanged()) refresh();
  });
  timer_->start();
  // Called on the service's thread: the reading happens here, once for a
  // burst of changes (a client registers its ports one by one).
  service_.setPortsChangedNotifier([this] {
    // Queued with this object as context, so the reread runs in this object's thread, and a call
    // still pending when the object is deleted is dropped.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (service_.portsMayHaveChanged()) refresh();
        },
        Qt::QueuedConnection);
  });
}

// The notifier is cleared so the service cannot call into a destroyed object.
PortLists::~PortLists() { service_.setPortsChangedNotifier({}); }

void PortLists::fill() {
  // Signals are blocked so that adding items runs no tick handler.
  for (auto [list, names] : {std::pair{inputList_, inputs_.Devices()}, std::pair{outputList_, outputs_.Devices()}}) {
    QSignalBlocker block(list);
    for (const std::string& name : names) list->addItem(portItem(QString::fromStdString(name)));
  }
  // Every output is new here, so a null mapping locks each non-hardware one.
  lockSynthesizers(nullptr);
}

// An output that is not hardware keeps only ItemIsSelectable, so it is neither enabled nor
// tickable. With a mapping, only new rows (from[i] < 0) are touched.
void PortLists::lockSynthesizers(const std::vector<int>* from) {
  QSignalBlocker block(outputList_);
  for (int i = 0; i < outputList_->count(); ++i) {
    if (from && (*from)[static_cast<std::size_t>(i)] >= 0) continue;
    if (!outputs_.isHardware(i)) outputList_->item(i)->setFlags(Qt::ItemIsSelectable);
  }
}

// UserRole follows the tick too, so itemChanged later sees no user change in this one.
void PortLists::setItemChecked(QListWidget* list, int index, bool checked) {
  QSignalBlocker block(list);
  list->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  list->item(index)->setData(Qt::UserRole, checked);
}

// itemChanged fires for any change to an item's data, including the UserRole write below, hence
// the comparison.
void PortLists::itemChanged(QListWidget* list, QListWidgetItem* item) {
  const bool checked = item->checkState() == Qt::Checked;
  // Only a change of the tick counts (the item remembers the last one).
  if (item->data(Qt::UserRole).toBool() == checked) return;
  item->setData(Qt::UserRole, checked);
  const int index = list->row(item);
  list->setCurrentRow(index);
  if (list == inputList_) {
    inputTicked(index);
  } else {
    outputTicked(index);
  }
}

void PortLists::inputTicked(int index) { ticked(inputList_, inputs_, remote_.InIndex, index); }

void PortLists::outputTicked(int index) { ticked(outputList_, outputs_, remote_.OutIndex, index); }

// Opens or closes the port, sets lastTicked to the index or to kNoPort, and stores the tick.
// Closing an output also drops its queued paced messages, and portTicked is sent only after
// success.
void PortLists::ticked(QListWidget* list, midi::MidiPorts& ports, std::uint8_t& lastTicked, int index) {
  const bool checked = list->item(index)->checkState() == Qt::Checked;
  try {
    if (checked) {
      ports.Open(index);
      // An Open that returns without error but leaves the port closed counts as a failure too.
      if (!ports.isOpen(index)) throw midi::MidiError("The MIDI port could not be opened.");
      lastTicked = static_cast<std::uint8_t>(index);
    } else {
      ports.Close(index);
      if (&ports == &outputs_) paced_.drop(index);
      lastTicked = state::kNoPort;
    }
    rememberTick(list, list->item(index)->text(), checked);
  } catch (const std::exception& e) {
    // A port that did not open is unticked again, so nothing trips over it.
    if (checked) setItemChecked(list, index, false);
    emit error(QString::fromStdString(e.what()));
    return;
  }
  emit portTicked();
}

void PortLists::refresh() {
  // The service rereads first so that both Refresh calls see the new ports.
  service_.refreshPorts();
  const midi::MidiPorts::PortListChange in = inputs_.Refresh();
  const midi::MidiPorts::PortListChange out = outputs_.Refresh();
  // Renumbered before the lists change, so queued messages follow their port to its new index.
  if (out.changed) paced_.renumber(out.from);
  applyChange(inputList_, in, inputs_.Devices(), remote_.InIndex, labels_.inputInUse, "No Midi Input Selected");
  applyChange(outputList_, out, outputs_.Devices(), remote_.OutIndex, labels_.outputInUse, "No Midi Output Selected");
  // Only the new rows are locked; existing items keep their flags.
  if (out.changed) lockSynthesizers(&out.from);
  QStringList gone;
  for (const auto* change : {&in, &out}) {
    for (const std::string& name : change->closed) gone << QString::fromStdString(name);
  }
  if (!gone.isEmpty()) {
    // A note, not an error: unplugging an interface is no fault.
    labels_.deviceStatus->setText("Port gone: " + gone.join(", "));
    emit portsGone(gone);
  }
  const QString problem = QString::fromStdString(service_.connectionProblem());
  // Sent only when the text changes: "" then "X" emits once, and later rereads with "X" stay
  // silent.
  if (problem != problem_) {
    problem_ = problem;
    emit connectionProblem(problem);
    // A server that stopped under ticked ports is worth telling.
    if (!problem.isEmpty() && !gone.isEmpty()) emit error(problem);
  }
  if (in.changed || out.changed) emit listsChanged();
  // Remembered ports that came back are ticked again, inputs first, and
  // each tick searches the device.
  for (auto [list, change] : {std::pair{inputList_, &in}, std::pair{outputList_, &out}}) {
    // A from entry below 0 marks a port that is new at that index.
    std::vector<int> added;
    for (std::size_t k = 0; k < change->from.size(); ++k) {
      if (change->from[k] < 0) added.push_back(static_cast<int>(k));
    }
    if (!added.empty()) tickRemembered(list, &added);
  }
}

void PortLists::applyChange(QListWidget* list, const midi::MidiPorts::PortListChange& change,
                            const std::vector<std::string>& names, std::uint8_t& lastTicked, QLabel* inUse,
                            const QString& noneText) {
  // from maps each new index to its old one, or to -1 for a new port. Old [A,B,C] and new [A,C,D]
  // give from {0,2,-1}: B is removed, D goes in at row 2, and lastTicked 2 (C) becomes 1.
  if (!change.changed) return;
  std::vector<bool> kept(static_cast<std::size_t>(list->count()), false);
  for (const int from : change.from) {
    if (from >= 0) kept[static_cast<std::size_t>(from)] = true;
  }
  const QString inUseText = inUse->text();
  bool inUseGone = false;
  QSignalBlocker block(list);
  // Items of ports still there stay as they are (tick and all); the others
  // go, from the last one up, and the new ones come in at their places.
  for (int i = list->count() - 1; i >= 0; --i) {
    if (kept[static_cast<std::size_t>(i)]) continue;
    QListWidgetItem* item = list->takeItem(i);
    // The in-use label is matched by the item's text.
    inUseGone = inUseGone || item->text() == inUseText;
    delete item;
  }
  for (std::size_t k = 0; k < change.from.size(); ++k) {
    if (change.from[k] < 0) list->insertItem(static_cast<int>(k), portItem(QString::fromStdString(names[k])));
  }
  if (lastTicked != state::kNoPort) {
    const auto it = std::find(change.from.begin(), change.from.end(), int{lastTicked});
    // An old index missing from the mapping belongs to a port that is gone.
    lastTicked = it == change.from.end() ? state::kNoPort : static_cast<std::uint8_t>(it - change.from.begin());
  }
  if (inUseGone) inUse->setText(noneText);
}

void PortLists::remember(QSettings* settings) {
  settings_ = settings;
  // Null settings turn storing off; otherwise both lists are read and matching items are ticked at
  // once.
  if (!settings) return;
  rememberedInputs_ = settings->value("ports/inputs").toStringList();
  rememberedOutputs_ = settings->value("ports/outputs").toStringList();
  tickRemembered(inputList_, nullptr);
  tickRemembered(outputList_, nullptr);
}

void PortLists::tickRemembered(QListWidget* list, const std::vector<int>* rows) {
  const QStringList& remembered = list == inputList_ ? rememberedInputs_ : rememberedOutputs_;
  if (remembered.isEmpty()) return;
  std::vector<int> all;
  if (!rows) {
    for (int i = 0; i < list->count(); ++i) all.push_back(i);
    rows = &all;
  }
  // By item, not by row: a tick may run handlers that change the list.
  std::vector<QListWidgetItem*> items;
  for (const int row : *rows) {
    QListWidgetItem* item = list->item(row);
    // Only items that are unticked and tickable; locked outputs and ports already open are passed
    // over.
    if (item && remembered.contains(item->text()) && item->checkState() != Qt::Checked &&
        (item->flags() & Qt::ItemIsUserCheckable)) {
      items.push_back(item);
    }
  }
  for (QListWidgetItem* item : items) {
    // A row below 0 means an earlier tick's handlers removed the item. setCheckState raises
    // itemChanged, which opens the port.
    if (list->row(item) >= 0) item->setCheckState(Qt::Checked);
  }
}

void PortLists::rememberTick(QListWidget* list, const QString& name, bool ticked) {
  QStringList& remembered = list == inputList_ ? rememberedInputs_ : rememberedOutputs_;
  // A name is stored once; unticking removes every copy of it.
  if (ticked && !remembered.contains(name)) remembered << name;
  if (!ticked) remembered.removeAll(name);
  // Without settings only the list in memory changes.
  if (!settings_) return;
  settings_->setValue(list == inputList_ ? "ports/inputs" : "ports/outputs", remembered);
  // sync writes at once, so the tick survives an abrupt exit.
  settings_->sync();
}

}  // namespace app
