#pragma once
// The main window on an in-memory MIDI service (and the built-in virtual
// device after it), with errors collected instead of shown and helpers to
// tick ports, feed input and read what went out.
//
// A test that shows an error must say so beforehand with expectError; when
// the harness goes, the test fails on any error nobody expected and on any
// expected error that never came.

#include <memory>

#include <QCoreApplication>
#include <QListWidget>
#include <QStringList>
#include <QTest>

#include "app/main_window.h"
#include "app/startup.h"
#include "device/virtual_service.h"
#include "midi/composite_service.h"
#include "midi/memory_service.h"

namespace testing_support {

using midi::Bytes;
using Sent = midi::MemoryService::Sent;

class Harness {
 public:
  // `outputs` may mark ports as synthesizers (hardware = false).
  explicit Harness(int inputs = 3, std::vector<midi::PortCaps> outputs = midi::MemoryService::ports("Out", 3)) {
    app::setUpApplication();
    auto mem = std::make_unique<midi::MemoryService>(midi::MemoryService::ports("In", inputs), std::move(outputs));
    memory = mem.get();
    auto dev = std::make_unique<device::VirtualService>(0x13);
    virtualDevice = dev.get();
    service.add(std::move(mem));
    service.add(std::move(dev));
    form = std::make_unique<app::MainWindow>(service);
    form->setErrorSink([this](const QString& text) { collectError(text); });
  }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;
  // Fails the running test on unexpected errors and on expected ones that
  // did not come (unless it has failed already).
  ~Harness() {
    if (!QTest::currentTestFunction() || QTest::currentTestFailed()) return;
    QStringList problems;
    for (const QString& e : unexpected_) problems << "unexpected error: " + e;
    for (const QString& e : expected_) problems << "expected error did not come: " + e;
    if (!problems.isEmpty()) QTest::qFail(qPrintable(problems.join("\n")), __FILE__, __LINE__);
  }

  // The next error that contains `part` is expected; each call expects one.
  void expectError(const QString& part) { expected_ << part; }

  app::MainWindow& f() { return *form; }

  void tickInput(int index, bool on = true) { tick(form->lbxInputDevices, index, on); }
  void tickOutput(int index, bool on = true) { tick(form->lbxOutputDevices, index, on); }
  int virtualInput() const { return form->lbxInputDevices->count() - 1; }
  int virtualOutput() const { return form->lbxOutputDevices->count() - 1; }

  // Bytes as from input `index`, delivered through the event loop.
  void receive(int index, const Bytes& bytes) {
    memory->inject(index, bytes);
    deliver();
  }
  static void deliver() { QCoreApplication::processEvents(); }

  std::vector<Sent> takeSent() { return memory->takeSent(); }
  // Only the long messages, as bytes.
  std::vector<Bytes> takeSysEx() {
    std::vector<Bytes> out;
    for (Sent& s : memory->takeSent()) {
      if (!s.isShort) out.push_back(std::move(s.bytes));
    }
    return out;
  }

  // Lets the traffic guards run out, as a second of quiet would.
  void quiet() {
    form->Sysexin().elapse();
    form->CCin().elapse();
    form->ccout().elapse();
  }

  midi::CompositeService service;
  midi::MemoryService* memory = nullptr;
  device::VirtualService* virtualDevice = nullptr;
  std::unique_ptr<app::MainWindow> form;
  QStringList errors;

 private:
  void collectError(const QString& text) {
    errors << text;
    for (qsizetype k = 0; k < expected_.size(); ++k) {
      if (text.contains(expected_[k])) {
        expected_.removeAt(k);
        return;
      }
    }
    unexpected_ << text;
  }

  QStringList expected_;
  QStringList unexpected_;

  static void tick(QListWidget* list, int index, bool on) {
    list->item(index)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
};

// A parameter change as the editor sends it to device byte 0: one value
// byte, or (pair) a 14-bit value in two.
inline Bytes change(int module, int offset, int value) {
  return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, std::uint8_t(module), 0x00, std::uint8_t(offset), 0x01,
          std::uint8_t(value), 0xF7};
}
inline Bytes pair(int module, int offset, int value) {
  return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, std::uint8_t(module), 0x00, std::uint8_t(offset), 0x02,
          std::uint8_t(value / 128), std::uint8_t(value % 128), 0xF7};
}

inline Bytes identifyReply(std::uint8_t deviceByte, const std::string& name) {
  Bytes m{0xF0, 0x00, 0x20, 0x32, deviceByte, 0x12, 0x02};
  m.insert(m.end(), name.begin(), name.end());
  m.push_back(0x00);
  m.push_back(0xF7);
  return m;
}

}  // namespace testing_support
