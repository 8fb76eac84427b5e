#pragma once
// Small helpers for building the window's widgets by name.

#include <QLabel>
#include <QRect>
#include <QString>

#include "pages/generic_handlers.h"

namespace app {

template <typename W>
W* named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

inline QLabel* addLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  return pages::addText(parent, name, text, geometry);
}

}  // namespace app
