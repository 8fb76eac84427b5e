// Development aid: renders the Room EQ window (offscreen) into a PNG, with
// a synthetic room (+10 dB at 50 Hz, Q 5; +6 dB at 120 Hz, Q 4) fitted by
// "Fit PEQ" with "Cut only" and applied to the built-in virtual device.
//
//   render_room_eq OUTPUT.png

#include <cmath>

#include <QApplication>
#include <QCheckBox>

#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/room_eq_window.h"
#include "device/virtual_service.h"
#include "state/tables/rew_filters.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString out = argc > 1 ? argv[1] : "room-eq.png";
  device::VirtualService service;
  app::MainWindow window(service);
  window.show();

  QByteArray text = "* Measurement data measured by REW V5.20.13\n* Freq(Hz), SPL(dB), Phase(degrees)\n";
  const state::FilterSpec modes[] = {{state::FilterKind::Bell, 50.0, 10.0, state::octavesFromQ(5.0)},
                                     {state::FilterKind::Bell, 120.0, 6.0, state::octavesFromQ(4.0)}};
  for (double hz = 15.0; hz < 22000.0; hz *= std::exp2(1.0 / 48)) {
    double db = 75.0;
    for (const auto& m : modes) db += state::magnitudeDb(state::designBiquad(m), hz);
    text += QByteArray::number(hz, 'f', 3) + ", " + QByteArray::number(db, 'f', 3) + ", 0.0\n";
  }
  app::RoomEqWindow& room = window.menu().roomEq();
  room.setSide(state::Side::Left);
  room.setMeasurementText(text, "room-left.txt");
  room.cutOnly->setChecked(true);
  room.fitPeq();
  room.apply();
  room.resize(1100, 760);
  room.show();
  QApplication::processEvents();
  return room.grab().save(out) ? 0 : 1;
}
