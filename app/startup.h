#pragma once
// What the program sets up before its main window exists.

#include "app/application_title.h"
#include "app/main_window.h"

namespace app {

inline void setUpApplication() { setApplicationTitle(MainWindow::kApplicationTitle); }

}  // namespace app
