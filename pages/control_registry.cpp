/*
 * Keeps a one-to-one binding between parameter entries, each with an element index, and the
 * widgets that show them, and looks these up both ways. Binding checks the key and index, gives a
 * bound parameter its module, offset and pair flag, and gives the widget a description chosen by
 * its kind, which describe() can later override piece by piece. apply() routes an incoming value
 * to a per-kind handler, to a dump handler first for dumps, or else sets the bound widget
 * directly.
 */
#include "pages/control_registry.h"

#include <string>

#include <cmath>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QListWidget>
#include <QScrollBar>
#include <QStringList>

#include "state/accessible_value.h"
#include "state/bound_controls.h"

namespace pages {
namespace {

// "rta.lineSensitivity" -> "Rta line sensitivity": the key's last two parts
// in words, for controls with no caption of their own.
QString nameFromKey(std::string_view key) {
  // Only the last two dot-separated parts are kept: for example, "a.b.cD" keeps "b" and "cD".
  QStringList parts = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())).split('.');
  while (parts.size() > 2) parts.removeFirst();
  QString words;
  for (const QString& part : parts) {
    for (const QChar c : part) {
      // Each capital starts a new lower-case word, so "cD" becomes "c d" and the example ends as
      // "B c d" after trimming and capitalising.
      if (c.isUpper()) words += ' ';
      words += c.toLower();
    }
    words += ' ';
  }
  words = words.trimmed();
  if (!words.isEmpty()) words[0] = words[0].toUpper();
  return words;
}

QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

// The generic description of a bound control by its kind.
void describeBound(QWidget* control, const protocol::ParamEntry& e, int index) {
  state::ValueDescription d;
  const QString keyName = nameFromKey(e.key);
  // A value's code is the entry's encoding of it: a two-byte encoding is joined by pairValue, and
  // a one-byte encoding is its first byte.
  auto code = [&e](int value) -> std::optional<int> {
    const protocol::ValueBytes bytes = protocol::encode(e, value);
    return bytes.length == 2 ? protocol::pairValue(bytes.first(), bytes.second()) : bytes.first();
  };
  // The first matching cast wins, so the order of these tests decides how a widget is described.
  if (auto* select = qobject_cast<state::ChoiceGroup*>(control)) {
    d.name = [select, keyName] { return select->title().isEmpty() ? keyName : select->title(); };
    // With no item chosen (index -1), the text is "none" and there is no code.
    d.valueText = [select] { return select->ItemIndex() < 0 ? QStringLiteral("none") : select->itemText(select->ItemIndex()); };
    d.code = [select, code]() -> std::optional<int> {
      if (select->ItemIndex() < 0) return std::nullopt;
      return code(select->ItemIndex());
    };
    d.value = [select] { return double(select->ItemIndex()); };
    d.setValue = [select](double v) { select->setItemIndex(static_cast<int>(std::lround(v))); };
    d.maximum = select->count() - 1;
    d.role = QAccessible::Grouping;
  } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
    d.name = [slider, keyName] { return slider->accessibleName().isEmpty() ? keyName : slider->accessibleName(); };
    d.valueText = [slider] { return QString::number(slider->value()); };
    d.code = [slider, code] { return code(slider->value()); };
    d.value = [slider] { return double(slider->value()); };
    d.setValue = [slider](double v) { slider->setValue(static_cast<int>(std::lround(v))); };
    d.minimum = slider->minimum();
    d.maximum = slider->maximum();
    d.step = slider->singleStep();
    d.role = qobject_cast<QScrollBar*>(control) ? QAccessible::ScrollBar : QAccessible::Slider;
  } else if (auto* box = qobject_cast<QAbstractButton*>(control)) {
    // A check box keeps its own interface: its name is its text, its value
    // its checked state.
    d.name = [box, keyName] { return box->text().isEmpty() ? keyName : box->text(); };
    d.valueText = [box] { return onOff(box->isChecked()); };
    d.code = [box, code] { return code(box->isChecked() ? 1 : 0); };
  } else if (auto* image = qobject_cast<state::CheckPicture*>(control)) {
    d.name = [keyName] { return keyName; };
    d.valueText = [image] { return onOff(image->Checked()); };
    d.code = [image, code] { return code(image->Checked() ? 1 : 0); };
    d.value = [image] { return image->Checked() ? 1.0 : 0.0; };
    // Set as a click sets it: the page's handler decides and sends.
    d.setValue = [image](double v) {
      // The threshold is 0.5. Setting 0.7 on an unchecked picture emits one clicked, and a value
      // that matches the current state emits nothing.
      if ((v >= 0.5) != image->Checked()) emit image->clicked();
    };
    d.maximum = 1;
    d.role = QAccessible::CheckBox;
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    // A list keeps its own interface, which reads its items.
    if (list->accessibleName().isEmpty()) list->setAccessibleName(keyName);
    // The list takes the key's words as its accessible name only when it has none, while this
    // description's name is always the key's words.
    d.name = [keyName] { return keyName; };
    d.valueText = [list] { return list->currentItem() ? list->currentItem()->text() : QStringLiteral("none"); };
  } else {
    d.name = [keyName] { return keyName; };
  }
  (void)index;
  state::describe(control, std::move(d));
}

}  // namespace

using protocol::ParamEntry;
using protocol::ParamRef;
using protocol::Received;

const ParamEntry& ControlRegistry::entry(std::string_view key) {
  const ParamEntry* e = protocol::findByKey(key);
  // An unknown key throws logic_error to the caller; there is no fallback entry.
  if (!e) throw std::logic_error("no single parameter has the key " + std::string(key));
  return *e;
}

const ParamEntry& ControlRegistry::bind(QWidget* control, std::string_view key, int index) {
  const ParamEntry& e = entry(key);
  // The index must lie in 0..count-1. Both checks run before anything is stored, so a failed bind
  // leaves the registry and the widget unchanged.
  if (index < 0 || index >= e.count) throw std::logic_error("no parameter " + std::to_string(index) + " in " + std::string(key));
  // Each (entry, index) pair may have only one widget. A second bind throws, and the first binding
  // stays.
  if (!controls_.emplace(Key{&e, index}, control).second) {
    throw std::logic_error("parameter " + std::string(key) + " bound twice");
  }
  // Only a BoundParameter learns its module, offset and pair flag; any other widget is just
  // recorded.
  if (auto* bound = dynamic_cast<state::BoundParameter*>(control)) {
    bound->bind(e.module, e.offsetOf(index));
    bound->pairFlag = e.pair() ? 1 : 0;
  }
  describeBound(control, e, index);
  return e;
}

void ControlRegistry::describe(QWidget* control, std::function<QString()> name, std::function<QString()> valueText,
                               std::function<QString()> tipName) {
  const state::ValueDescription* old = state::descriptionOf(control);
  // Starts from the widget's current description, so a part passed as an empty function keeps its
  // old value. For example, passing only tipName keeps the name and text set by bind.
  state::ValueDescription d = old ? *old : state::ValueDescription{};
  if (name) d.name = std::move(name);
  if (valueText) d.valueText = std::move(valueText);
  if (tipName) d.tipName = std::move(tipName);
  state::describe(control, std::move(d));
}

QWidget* ControlRegistry::control(const ParamEntry& entry, int index) const {
  const auto it = controls_.find({&entry, index});
  return it == controls_.end() ? nullptr : it->second;
}

// A linear scan over all bindings; a widget that is not bound gives nullopt.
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

// There is one handler per kind and origin, and a later call replaces the earlier one.
void ControlRegistry::setHandler(Received kind, Handler handler, Origin origin) {
  (origin == Origin::Dump ? dumpHandlers_ : handlers_)[kind] = std::move(handler);
}

void ControlRegistry::apply(const ParamRef& ref, int value, Origin origin) const {
  const Received kind = ref.entry->received;
  if (kind == Received::Ignored) return;
  // A dump uses its dump handler when one is set; otherwise it falls through to the normal
  // handler, then to the widget.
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
  // Each kind sets one widget type. A widget of another type is left as it is, and a parameter
  // with no widget was already dropped above.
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
