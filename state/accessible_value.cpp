/*
 * Attaches a ValueDescription to a widget through a hidden child Holder, which also answers the
 * widget's tooltip events. describe installs, once, an accessibility factory that builds a
 * DescribedControl for any widget whose holder has a value getter. DescribedControl and toolTipOf
 * fetch the description again through descriptionOf on every call, so a replaced description takes
 * effect without rebuilding anything. valueChanged tells assistive technology of a new value, and
 * decibelText formats gains for value texts.
 */
#include "state/accessible_value.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>
#include <QWidget>

namespace state {
namespace {

// holderOf finds the holder by this object name, looking only among the control's direct children.
constexpr const char* kHolderName = "quorvane_value_description";

// Keeps a control's description and shows its tooltip when one is asked for.
class Holder final : public QObject {
 public:
  // Parented to the control, the holder and its description are destroyed with it.
  Holder(QWidget* control, ValueDescription description) : QObject(control), description(std::move(description)) {
    setObjectName(kHolderName);
    control->installEventFilter(this);
  }
  ValueDescription description;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Other events, and events of any other object, go on to their usual handling.
    if (event->type() != QEvent::ToolTip || watched != parent()) return false;
    auto* control = static_cast<QWidget*>(watched);
    // The text is built when the tooltip is asked for, so it shows the current value.
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTipOf(control), control);
    return true;
  }
};

Holder* holderOf(const QObject* control) {
  return control ? control->findChild<Holder*>(kHolderName, Qt::FindDirectChildrenOnly) : nullptr;
}

// A described control with a value: name, value text and the value
// interface from its description.
class DescribedControl final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  DescribedControl(QWidget* control, QAccessible::Role role) : QAccessibleWidget(control, role) {}

  QString text(QAccessible::Text t) const override {
    if (const ValueDescription* d = descriptionOf(widget())) {
      if (t == QAccessible::Name && d->name) return d->name();
      if (t == QAccessible::Value && d->valueText) return d->valueText();
      // The description text is the whole tooltip, even when name or valueText is missing.
      if (t == QAccessible::Description) return toolTipOf(widget());
    }
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QVariant currentValue() const override {
    const ValueDescription* d = descriptionOf(widget());
    return d && d->value ? QVariant(d->value()) : QVariant();
  }
  void setCurrentValue(const QVariant& value) override {
    const ValueDescription* d = descriptionOf(widget());
    // A disabled control ignores the set; the value is clamped first, so 75 with a range of 0..60
    // sets 60.
    if (d && d->setValue && widget()->isEnabled()) d->setValue(std::clamp(value.toDouble(), d->minimum, d->maximum));
  }
  QVariant maximumValue() const override {
    const ValueDescription* d = descriptionOf(widget());
    return d ? QVariant(d->maximum) : QVariant();
  }
  QVariant minimumValue() const override {
    const ValueDescription* d = descriptionOf(widget());
    return d ? QVariant(d->minimum) : QVariant();
  }
  QVariant minimumStepSize() const override {
    const ValueDescription* d = descriptionOf(widget());
    return d ? QVariant(d->step) : QVariant();
  }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  const Holder* holder = holderOf(object);
  // Returning nullptr leaves widgets without a value getter to Qt's own interface.
  if (!holder || !holder->description.value) return nullptr;
  return new DescribedControl(static_cast<QWidget*>(object), holder->description.role);
}

}  // namespace

void describe(QWidget* control, ValueDescription description) {
  // The static initializer runs only on the first call, so the factory is installed once.
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
  // Read before description is moved into the holder, after which it is empty.
  const bool hasValue = static_cast<bool>(description.value);
  if (Holder* holder = holderOf(control)) {
    holder->description = std::move(description);
  } else {
    new Holder(control, std::move(description));
  }
  if (!hasValue) return;
  // An interface made before (a slider makes one as it is set up) would
  // stand in the way of this one: it goes.
  QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(control);
  // Deleting the other cached interface makes the next query go through the factory; an existing
  // DescribedControl is kept, since it reads the new description anyway.
  if (cached && !dynamic_cast<DescribedControl*>(cached))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

const ValueDescription* descriptionOf(const QWidget* control) {
  const Holder* holder = holderOf(control);
  return holder ? &holder->description : nullptr;
}

QString toolTipOf(const QWidget* control) {
  const ValueDescription* d = descriptionOf(control);
  if (!d) return {};
  // The name part is tipName, else name, else empty, and ": " always follows, as in "31.5 Hz: -3.5
  // dB (code 37)".
  QString text = (d->tipName ? d->tipName() : d->name ? d->name() : QString()) + ": ";
  text += d->valueText ? d->valueText() : QString();
  if (d->code) {
    // The code part appears only when a code getter exists and returns a value.
    if (const std::optional<int> code = d->code()) text += QString(" (code %1)").arg(*code);
  }
  return text;
}

void valueChanged(QWidget* control) {
  // Nothing is sent while no assistive technology is active, or for a control without a
  // description.
  if (!QAccessible::isActive() || !descriptionOf(control)) return;
  const ValueDescription* d = descriptionOf(control);
  QAccessibleValueChangeEvent event(control, d->value ? QVariant(d->value()) : QVariant());
  QAccessible::updateAccessibility(&event);
}

QString decibelText(double db, int decimals) {
  // The sign is chosen after rounding: -0.04 with one decimal gives "0.0 dB" with no sign, and -3
  // gives "−3.0 dB" with U+2212.
  QString text = QString::number(std::abs(db), 'f', decimals);
  const bool zero = QString::number(0.0, 'f', decimals) == text;
  if (db < 0 && !zero) text.prepend(QChar(0x2212));
  if (db > 0 && !zero) text.prepend('+');
  return text + " dB";
}

}  // namespace state
