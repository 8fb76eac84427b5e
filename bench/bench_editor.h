#pragma once
// The main window on an in-memory MIDI service for the benchmarks: output 0
// ticked (input 0 too where asked), the start-up guards run out, and the
// record of sent messages and the log trimmed now and then so they do not
// grow without end; the bytes sent are counted on the way for the cable
// comparison.

#include <cstdint>

#include <QListWidget>

#include "app/main_window.h"
#include "bench/wire.h"
#include "midi/memory_service.h"

namespace bench {

struct BenchEditor {
  midi::MemoryService service{midi::MemoryService::ports("In", 1), midi::MemoryService::ports("Out", 2)};
  app::MainWindow form{service};

  explicit BenchEditor(bool tickInput = false) {
    form.lbxOutputDevices->item(0)->setCheckState(Qt::Checked);
    if (tickInput) form.lbxInputDevices->item(0)->setCheckState(Qt::Checked);
    quiet();
    service.takeSent();
  }
  void quiet() {
    form.Sysexin().elapse();
    form.CCin().elapse();
    form.ccout().elapse();
  }
  void trim(std::int64_t iteration) {
    if (iteration % 4096 == 0) {
      countSent();
      form.clearlog();
    }
  }
  // Moves the record of sent messages into the byte count of `wire`.
  void countSent() {
    for (const auto& sent : service.takeSent()) {
      if (wire) wire->add(sent.bytes.size());
    }
  }
  // Counts the bytes sent from here on into `w`.
  void countInto(Wire& w) {
    service.takeSent();
    wire = &w;
  }

  Wire* wire = nullptr;
};

}  // namespace bench
