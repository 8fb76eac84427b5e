#pragma once
// What the program sets up before its main window exists.

#include <QGuiApplication>

#include "app/main_window.h"

namespace app {

inline void setUpApplication() { QGuiApplication::setApplicationDisplayName(MainWindow::kApplicationTitle); }

}  // namespace app
