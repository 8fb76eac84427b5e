// The control registry: every control that carries a parameter is bound
// once, by its key in the map, with that parameter's address; an incoming
// change reaches its control through the registry, and the control's own
// handler then runs without sending anything back.

#include <set>
#include <utility>

#include <QtTest>

#include "harness.h"
#include "pages/control_registry.h"
#include "pages/geq_page.h"
#include "pages/io_page.h"
#include "pages/rta_page.h"
#include "pages/screendump_page.h"
#include "widget_test.h"

namespace control_registry_test {

using namespace testing_support;

namespace {

Bytes paramChange(std::uint8_t module, std::uint8_t offset, std::uint8_t length, std::uint8_t v, std::uint8_t u = 0) {
  Bytes m{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, module, 0x00, offset, length, v};
  if (length != 1) m.push_back(u);
  m.push_back(0xF7);
  return m;
}

}  // namespace

class ControlRegistryTest : public QObject {
  Q_OBJECT
 private slots:
  void everyBoundControlOnceWithItsAddress();
  void everyControlOfTheMapThatExistsIsBound();
  void unknownOrRepeatedBindingsAreErrors();
  void incomingChangesReachTheirControls();
};

void ControlRegistryTest::everyBoundControlOnceWithItsAddress() {
  Harness h;
  std::set<const QWidget*> seen;
  const auto bindings = h.f().registry().bindings();
  QVERIFY(bindings.size() > 62);  // the bands alone are 62
  for (const auto& [ref, control] : bindings) {
    QVERIFY2(seen.insert(control).second, qPrintable(control->objectName()));
    if (auto* bound = dynamic_cast<const state::BoundParameter*>(control)) {
      QCOMPARE(int(bound->paramModule), int(ref.module()));
      QCOMPARE(int(bound->paramOffset), int(ref.offset()));
      QCOMPARE(int(bound->pairFlag), ref.entry->pair() ? 1 : 0);
    }
    QCOMPARE(h.f().registry().parameterOf(control)->entry, ref.entry);
  }
}

void ControlRegistryTest::everyControlOfTheMapThatExistsIsBound() {
  Harness h;
  // Each map row with a control, and that control's object name (a block's
  // controls carry the name and a number).
  const std::pair<const char*, const char*> rows[] = {
      {"eq.sideShown", "linksrechts"},       {"geq.trueResponse", "trueresponce"},
      {"geq.left.band", "geql"},             {"geq.right.band", "geqr"},
      {"geq.left.gain", "MyShape1"},         {"geq.right.gain", "MyShape2"},
      {"deq.band.gain", "Deq_gain"},         {"io.input", "input"},
      {"io.digitalOutput", "digout"},        {"io.rtaInput", "rtainput"},
      {"io.clockSource", "clksource"},       {"io.gainOffset", "gain"},
      {"io.digitalOutputType", "digitype"},  {"io.noiseShaper", "Noiseshaper"},
      {"io.dither", "Dither"},               {"delay.path", "Delaypath"},
      {"delay.units", "DelayUnits"},         {"delay.left", "delayl"},
      {"delay.right", "delayr"},             {"delay.temperature", "temp"},
      {"util.noiseGain", "noisegain"},       {"fbd.maxDepth", "fbdmaxdepth"},
      {"fbd.sensitivity", "fbdsensitivity"}, {"fbd.threshold", "fbdtreshhold"},
      {"bypass.left.all", "allbypassedl"},   {"bypass.right.all", "allbypassedr"},
      {"rta.page", "rtapage"},               {"rta.channels", "rtachannels"},
      {"rta.levelMax", "levelmax"},          {"rta.rtaMax", "rtamax"},
      {"rta.range", "RTArange"},             {"rta.noiseCorrection", "Noisecorrect"},
      {"rta.micInput", "Micinput"},          {"rta.autoLevel", "autolevel"},
      {"rta.rate", "rtaRate"},               {"rta.peakRate", "Peakrate"},
      {"rta.lineSensitivity", "linesensi"},  {"rta.micSensitivity", "micsensi"},
      {"rta.phantomPower", "phantom"},       {"memory.sourceChannel", "sourcechannel"},
      {"memory.preset", "presetmemory"},     {"memory.module", "MEMMODULE"},
      {"memory.compareModule", "CompareModule"}, {"memory.compareAll", "CompareAll"},
      {"memory.geqRecallMode", "GEQRecallMode"}, {"meter.page", "meterpage"},
      {"meter.input", "meterinput"},         {"meter.weighting", "Meterweight"},
      {"meter.sendValues", "sendmetervalues"}, {"screen.menu", "Menuscreensel"},
      {"screen.page", "pageselector"},
  };
  for (const auto& [key, objectName] : rows) {
    const protocol::ParamEntry* e = protocol::findByKey(key);
    QVERIFY2(e, key);
    if (QWidget* single = h.f().findChild<QWidget*>(objectName); single && e->count > 1) {
      // One control for the whole block: the dynamic EQ's selected band.
      QVERIFY2(h.f().registry().control(*e, 0) == single, key);
      continue;
    }
    for (int i = 0; i < e->count; ++i) {
      const QString name = e->count > 1 ? objectName + QString::number(i) : QString(objectName);
      QWidget* w = h.f().findChild<QWidget*>(name);
      QVERIFY2(w, qPrintable(name));
      QVERIFY2(h.f().registry().control(*e, i) == w, qPrintable(name));
    }
  }
  // The bypass flags are bound to the module pictures of their page.
  QVERIFY(h.f().registry().control(*protocol::findByKey("bypass.left"), 0));
  QVERIFY(h.f().registry().control(*protocol::findByKey("bypass.right"), 5));
}

void ControlRegistryTest::unknownOrRepeatedBindingsAreErrors() {
  Harness h;
  pages::ControlRegistry registry;
  QWidget a, b;
  QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.bind(&a, "no such control"));
  QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.bind(&a, "geq.left.band", 31));
  registry.bind(&a, "rta.phantomPower");
  QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.bind(&b, "rta.phantomPower"));
}

void ControlRegistryTest::incomingChangesReachTheirControls() {
  Harness h;
  h.tickInput(0);
  h.tickOutput(0);
  h.quiet();
  h.takeSent();
  auto& rta = h.f().rtaPage();
  auto& io = h.f().ioPage();
  auto& sd = h.f().screenDumpPage();

  h.receive(0, paramChange(9, 0, 1, 2));
  QCOMPARE(rta.rtapage->ItemIndex(), 1);  // "2"
  h.receive(0, paramChange(9, 0, 1, 0));
  QCOMPARE(rta.rtapage->ItemIndex(), -1);
  h.receive(0, paramChange(127, 5, 1, 11));
  QCOMPARE(sd.Menuscreensel->ItemIndex(), 10);  // MEM
  h.receive(0, paramChange(127, 0, 1, 12));
  QCOMPARE(sd.Menuscreensel->ItemIndex(), 11);  // METER
  h.receive(0, paramChange(9, 13, 1, 3));
  QVERIFY(rta.phantom->isChecked());
  h.receive(0, paramChange(5, 7, 1, 1));
  QVERIFY(io.Noiseshaper->isChecked());
  h.receive(0, paramChange(5, 4, 1, 4));  // clock source WClck: its handler ticks the option
  QCOMPARE(io.clksource->ItemIndex(), 4);
  QVERIFY(io.wordclock->isChecked());
  h.receive(0, paramChange(0, 1, 1, 0));
  QVERIFY(!h.f().geqPage().trueResponse->Checked());
  // Right band 7 to +15 dB while "System Exclusive > Recieve" is on; not while it is off.
  h.receive(0, paramChange(0, 40, 1, 0));
  QCOMPARE(int(h.f().geqPage().GeqValues[40]), 0);
  h.f().geqPage().sysExReceive->setChecked(false);
  h.receive(0, paramChange(0, 40, 1, 60));
  QCOMPARE(int(h.f().geqPage().GeqValues[40]), 0);
  // Unknown modules and offsets change nothing and raise nothing.
  h.receive(0, paramChange(3, 0, 1, 1));
  h.receive(0, paramChange(5, 12, 1, 1));
  QVERIFY(h.errors.isEmpty());
  // Every handler that ran was held back by the receive guard.
  QVERIFY(h.takeSent().empty());
}

}  // namespace control_registry_test

QUORVANE_WIDGET_TEST(control_registry_test, control_registry_test::ControlRegistryTest)
#include "control_registry_test.moc"
