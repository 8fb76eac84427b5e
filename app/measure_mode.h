#pragma once
// Two ways of running the editor for its own measurements, chosen by an
// environment variable the measuring scripts set; without it nothing changes.
//
//   QUORVANE_MEASURE=startup
//       At the window's first show and first paint, prints the wall-clock
//       times ("shown NS", "painted NS", nanoseconds since the epoch, for the
//       script that noted the launch time), then the resident memory
//       ("VmRSS KB", "VmHWM KB") once the first paint is done, and quits.
//   QUORVANE_SCREENSHOTS=DIR
//       Connects to the built-in virtual device (ticks it in both port
//       lists, searches), waits for its setting, collects its presets and
//       fetches its screen, then saves every visible page as DIR/NAME.png
//       (NAME from the tab's caption) and quits; exit status 1 when a step
//       does not finish within its time.

#include <QString>

namespace app {

class MainWindow;

// Sets up what the environment asks for; call before the window is shown.
// `builtInPort` is the name of the built-in virtual device's ports.
void startMeasureMode(MainWindow& window, const QString& builtInPort);

}  // namespace app
