#pragma once
// Small helpers for building the window's widgets by name.

#include <QLabel>
#include <QRect>
#include <QString>

namespace app {

template <typename W>
W* named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

inline QLabel* addLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* label = named(new QLabel(text, parent), name);
  label->setGeometry(geometry);
  return label;
}

}  // namespace app
