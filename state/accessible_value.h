#pragma once
// What a screen reader and a tooltip tell of a control that stands for a
// device value: its name ("Left 1 kHz band"), its value as text with unit
// ("-3.0 dB"), the code the device holds, and, for a control with a value
// range, the number, range and step and how to set it as the user would.
//
// A control given a description gets an accessible interface of its own
// with the value interface (a drawn fader has no other), and a tooltip made
// when it is asked for: "31.5 Hz: -3.5 dB (code 37)".

#include <functional>
#include <optional>

#include <QAccessible>
#include <QString>

class QWidget;

namespace state {

struct ValueDescription {
  std::function<QString()> name;
  // The value as text, with its unit.
  std::function<QString()> valueText;
  // The value's code as the device has it; none where it has none.
  std::function<std::optional<int>()> code;
  // The tooltip's name where it is shorter than the name ("31.5 Hz").
  std::function<QString()> tipName;
  // The number the value interface reads and sets (none: no value
  // interface); setting it acts as the user's edit.
  std::function<double()> value;
  std::function<void(double)> setValue;
  double minimum = 0.0;
  double maximum = 0.0;
  double step = 1.0;
  QAccessible::Role role = QAccessible::Slider;
};

// Gives `control` its description (replacing one given before) and, when
// it has a value, the accessible interface made from it; without one the
// control keeps its own interface (a check box reads its text and state).
// Give it before anything asks for the control's interface.
void describe(QWidget* control, ValueDescription description);
// The description of a control, if it has one.
const ValueDescription* descriptionOf(const QWidget* control);
// "name: value (code c)" from a control's description; empty without one.
QString toolTipOf(const QWidget* control);
// Tells assistive technology that a described control's value changed.
void valueChanged(QWidget* control);

// "−3.0 dB": one decimal, the typographic minus, no sign at zero.
QString decibelText(double db, int decimals = 1);

}  // namespace state
