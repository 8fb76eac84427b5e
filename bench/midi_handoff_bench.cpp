// The hand-off of incoming MIDI from the service's thread to the UI thread.
// A thread of its own stands for the MIDI service (JACK's process thread):
// it pushes messages into the input port's ring; the Qt event loop wakes on
// the event counter, assembles them and hands each whole message to the
// handler. One iteration is one burst of `range(0)` parameter changes, from
// the moment the service thread is asked for it until the handler has had
// the last of them; it includes waking both threads.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

#include "bench/wire.h"
#include "midi/devices.h"
#include "midi/memory_service.h"

namespace {

void BM_ReceiveHandOff(benchmark::State& state) {
  const auto burst = static_cast<int>(state.range(0));
  midi::MemoryService service{midi::MemoryService::ports("In", 1), midi::MemoryService::ports("Out", 1)};
  midi::MidiInputs input(service);
  std::int64_t delivered = 0;
  bool whole = true;
  const midi::Bytes message{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, 0x00, 0x00, 0x05, 0x01, 0x1E, 0xF7};
  input.OnSysExData = [&](int, const midi::Bytes& bytes) {
    whole = whole && bytes == message;
    ++delivered;
  };
  input.Open(0);

  std::atomic<std::int64_t> asked{0};  // bursts asked of the service thread
  std::atomic<bool> stop{false};
  std::thread serviceThread([&] {
    std::int64_t done = 0;
    for (;;) {
      asked.wait(done, std::memory_order_acquire);
      if (stop.load(std::memory_order_acquire)) return;
      const std::int64_t due = asked.load(std::memory_order_acquire);
      for (; done < due; ++done) {
        for (int k = 0; k < burst; ++k) service.inject(0, message);
      }
    }
  });

  std::int64_t expected = 0;
  bench::Wire wire(state);
  for (auto _ : state) {
    expected += burst;
    asked.fetch_add(1, std::memory_order_release);
    asked.notify_one();
    while (delivered < expected) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  wire.report(static_cast<double>(burst) * static_cast<double>(message.size()));
  stop.store(true, std::memory_order_release);
  asked.fetch_add(1, std::memory_order_release);
  asked.notify_one();
  serviceThread.join();
  input.Close(0);

  if (!whole || input.lostBytes() != 0) state.SkipWithError("a message arrived broken or bytes were lost");
}
BENCHMARK(BM_ReceiveHandOff)->Arg(1)->Arg(32)->ArgName("messages")->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
