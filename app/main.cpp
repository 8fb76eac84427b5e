// The editor: the main window over the system's MIDI ports (JACK and ALSA)
// and the built-in virtual DEQ2496.

#include <QApplication>
#include <QSettings>

#include "app/main_window.h"
#include "app/measure_mode.h"
#include "app/startup.h"
#include "app/zoom.h"
#include "device/virtual_service.h"
#include "app/midi_backend.h"
#include "midi/composite_service.h"

int main(int argc, char** argv) {
  // View > Zoom's choice, as Qt's scale factor: it must be set before the
  // application object exists.
  app::applyRememberedZoom();
  QApplication application(argc, argv);
  app::setUpApplication();

  midi::CompositeService service;
  service.add(app::createSystemMidi().service);
  service.add(std::make_unique<device::VirtualService>());

  app::MainWindow window(service);
  // A stream of meters wakes the window at most once a display frame.
  window.MidiInput().setFramePacing(16);
  // A port with a MIDI cable behind it takes no more than the cable carries;
  // the built-in virtual device has no cable.
  window.setPacedPorts([](const QString& name) { return name != device::VirtualService::kPortName; });
  // The ports ticked in the last run are ticked again where they are there.
  QSettings settings("Quorvane", "quorvane");
  window.rememberPorts(&settings);
  app::startMeasureMode(window, device::VirtualService::kPortName);
  window.show();
  return application.exec();
}
