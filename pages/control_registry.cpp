#include "pages/control_registry.h"

#include <string>

#include <QAbstractButton>
#include <QAbstractSlider>

#include "state/bound_controls.h"

namespace pages {

using protocol::ParamEntry;
using protocol::ParamRef;
using protocol::Received;

const ParamEntry& ControlRegistry::entry(std::string_view key) {
  const ParamEntry* e = protocol::findByKey(key);
  if (!e) throw std::logic_error("no single parameter has the key " + std::string(key));
  return *e;
}

const ParamEntry& ControlRegistry::bind(QWidget* control, std::string_view key, int index) {
  const ParamEntry& e = entry(key);
  if (index < 0 || index >= e.count) throw std::logic_error("no parameter " + std::to_string(index) + " in " + std::string(key));
  if (!controls_.emplace(Key{&e, index}, control).second) {
    throw std::logic_error("parameter " + std::string(key) + " bound twice");
  }
  if (auto* bound = dynamic_cast<state::BoundParameter*>(control)) {
    bound->bind(e.module, e.offsetOf(index));
    bound->pairFlag = e.pair() ? 1 : 0;
  }
  return e;
}

QWidget* ControlRegistry::control(const ParamEntry& entry, int index) const {
  const auto it = controls_.find({&entry, index});
  return it == controls_.end() ? nullptr : it->second;
}

std::optional<ParamRef> ControlRegistry::parameterOf(const QWidget* control) const {
  for (const auto& [key, widget] : controls_) {
    if (widget == control) return ParamRef{key.first, key.second};
  }
  return std::nullopt;
}

std::vector<std::pair<ParamRef, QWidget*>> ControlRegistry::bindings() const {
  std::vector<std::pair<ParamRef, QWidget*>> out;
  for (const auto& [key, widget] : controls_) out.push_back({ParamRef{key.first, key.second}, widget});
  return out;
}

void ControlRegistry::setHandler(Received kind, Handler handler, Origin origin) {
  (origin == Origin::Dump ? dumpHandlers_ : handlers_)[kind] = std::move(handler);
}

void ControlRegistry::apply(const ParamRef& ref, int value, Origin origin) const {
  const Received kind = ref.entry->received;
  if (kind == Received::Ignored) return;
  if (origin == Origin::Dump) {
    if (const auto it = dumpHandlers_.find(kind); it != dumpHandlers_.end()) {
      it->second(ref, value);
      return;
    }
  }
  if (const auto it = handlers_.find(kind); it != handlers_.end()) {
    it->second(ref, value);
    return;
  }
  QWidget* w = control(*ref.entry, ref.index);
  if (!w) return;
  switch (kind) {
    case Received::ItemIndex:
    case Received::MenuScreen:
      if (auto* select = qobject_cast<state::ChoiceGroup*>(w)) select->setItemIndex(value);
      break;
    case Received::Position:
      if (auto* slider = qobject_cast<QAbstractSlider*>(w)) slider->setValue(value);
      break;
    case Received::Checked:
    case Received::AllBypassed:
      if (auto* box = qobject_cast<QAbstractButton*>(w)) box->setChecked(value != 0);
      break;
    case Received::CheckImage:
      if (auto* image = qobject_cast<state::CheckPicture*>(w)) image->setChecked(value != 0);
      break;
    default:
      break;  // a page's own kind without its page
  }
}

}  // namespace pages
