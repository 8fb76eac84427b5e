/*
 * Presents several MIDI services as one, listing their ports one after the other in the order they
 * were added. Each member's input and output counts are cached so that `locate` can turn an index
 * in the combined list into a member and that member's own index. Opening a port returns a new
 * composite handle, and `open_` maps it to the member and the member's inner handle. Every later
 * call goes through `onOpen`, which sets `lastService_` so that `errorText` asks the member that
 * produced the last code.
 */
#include "midi/composite_service.h"

#include <functional>

namespace midi {

void CompositeService::add(std::unique_ptr<MidiService> service) {
  Member member;
  // The counts are taken here so that `locate` works even before anyone has read the combined
  // list.
  member.inputCount = static_cast<int>(service->inputPorts().size());
  member.outputCount = static_cast<int>(service->outputPorts().size());
  member.service = std::move(service);
  members_.push_back(std::move(member));
}

std::vector<PortCaps> CompositeService::ports(bool input) {
  std::vector<PortCaps> all;
  for (auto& m : members_) {
    auto ports = input ? m.service->inputPorts() : m.service->outputPorts();
    (input ? m.inputCount : m.outputCount) = static_cast<int>(ports.size());
    all.insert(all.end(), ports.begin(), ports.end());
  }
  return all;
}

void CompositeService::refreshPorts() {
  for (auto& m : members_) m.service->refreshPorts();
  // The counts that turn a port index into a member's own follow at once.
  ports(true);
  ports(false);
}

bool CompositeService::portsMayHaveChanged() {
  for (auto& m : members_) {
    // Stops at the first member that reports a change, so the rest are not asked.
    if (m.service->portsMayHaveChanged()) return true;
  }
  return false;
}

void CompositeService::setPortsChangedNotifier(std::function<void()> notify) {
  // Every member gets its own copy of the same notifier.
  for (auto& m : members_) m.service->setPortsChangedNotifier(notify);
}

std::string CompositeService::connectionProblem() {
  std::string all;
  for (auto& m : members_) {
    const std::string problem = m.service->connectionProblem();
    if (problem.empty()) continue;
    // Joins only the non-empty problems, so "a" and "b" give "a, b", and no problems give an empty
    // string.
    if (!all.empty()) all += ", ";
    all += problem;
  }
  return all;
}

std::pair<MidiService*, int> CompositeService::locate(int index, bool input) {
  for (auto& m : members_) {
    const int n = input ? m.inputCount : m.outputCount;
    // With members of 3 and 2 inputs, index 4 fails 4<3, becomes 1, then matches the second member
    // as 1. A negative index never matches.
    if (index >= 0 && index < n) return {m.service.get(), index};
    index -= n;
  }
  return {nullptr, -1};
}

MidiResult CompositeService::open(int index, bool input, InputSink* sink, Handle& handle) {
  auto [service, local] = locate(index, input);
  // Cleared first so that a bad index or handle falls back to the standard error text.
  lastService_ = nullptr;
  if (!service) return kErrBadDevice;
  lastService_ = service;
  Handle inner = kNoHandle;
  const MidiResult r = input ? service->openInput(local, sink, inner) : service->openOutput(local, inner);
  if (r != kOk) return r;
  // A composite handle is only used up when the member's open succeeds.
  handle = nextHandle_++;
  open_[handle] = {service, inner};
  return kOk;
}

MidiResult CompositeService::onOpen(Handle handle, bool erase,
                                    const std::function<MidiResult(MidiService&, Handle)>& call) {
  auto it = open_.find(handle);
  lastService_ = nullptr;
  if (it == open_.end()) return kErrInvalidHandle;
  lastService_ = it->second.service;
  const MidiResult r = call(*it->second.service, it->second.inner);
  // A failed close keeps the entry, so the handle stays valid for another try.
  if (r == kOk && erase) open_.erase(it);
  return r;
}

MidiResult CompositeService::openInput(int index, InputSink* sink, Handle& handle) {
  return open(index, true, sink, handle);
}
MidiResult CompositeService::openOutput(int index, Handle& handle) { return open(index, false, nullptr, handle); }

MidiResult CompositeService::closeInput(Handle handle) {
  return onOpen(handle, true, [](MidiService& s, Handle h) { return s.closeInput(h); });
}
MidiResult CompositeService::closeOutput(Handle handle) {
  return onOpen(handle, true, [](MidiService& s, Handle h) { return s.closeOutput(h); });
}
MidiResult CompositeService::sendShort(Handle handle, std::uint32_t packed) {
  return onOpen(handle, false, [packed](MidiService& s, Handle h) { return s.sendShort(h, packed); });
}
MidiResult CompositeService::sendLong(Handle handle, std::span<const std::uint8_t> bytes) {
  return onOpen(handle, false, [bytes](MidiService& s, Handle h) { return s.sendLong(h, bytes); });
}

std::optional<std::string> CompositeService::errorText(MidiResult code) {
  if (lastService_) {
    if (auto text = lastService_->errorText(code)) return text;
  }
  return standardErrorText(code);
}

}  // namespace midi
