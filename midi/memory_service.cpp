/*
 * Implements an in-memory MidiService for tests. Each direction keeps a Ports record with three
 * parts: byId holds every port ever added under a fixed id, system holds the ids present now in
 * order, and listed holds the ids as of the last refreshPorts. Open calls index into listed, then
 * check that the port is still in system; the test's own calls index into system. Once their first
 * port or handle checks pass, open, close and send calls consume a matching failure queued by
 * failNext. Sends are appended to sent_ for takeSent. Input state is guarded by sinkMutex_.
 */
#include "midi/memory_service.h"

#include <algorithm>

namespace midi {

// ---------------------------------------------------------------- Ports

int MemoryService::Ports::id(int systemIndex) const {
  // An index outside the system's current ports gives -1, which callers treat as no port.
  if (systemIndex < 0 || systemIndex >= static_cast<int>(system.size())) return -1;
  return system[static_cast<std::size_t>(systemIndex)];
}

std::optional<int> MemoryService::Ports::indexOf(int portId) const {
  const auto it = std::find(system.begin(), system.end(), portId);
  if (it == system.end()) return std::nullopt;
  // The position of the id in system, which is the port's index as the system numbers it now.
  return static_cast<int>(it - system.begin());
}

int MemoryService::Ports::named(const std::string& name) const {
  // Only ports present now are searched, in system order, so the first match wins if two share a
  // name.
  for (const int i : system) {
    if (byId[static_cast<std::size_t>(i)].caps.name == name) return i;
  }
  return -1;
}

int MemoryService::Ports::namedEver(const std::string& name) const {
  const int now = named(name);
  if (now >= 0) return now;
  // The most recent one of that name that went away.
  for (int i = static_cast<int>(byId.size()) - 1; i >= 0; --i) {
    if (byId[static_cast<std::size_t>(i)].caps.name == name) return i;
  }
  return -1;
}

void MemoryService::Ports::add(PortCaps caps, int at) {
  // Ids are byId positions handed out in order and never reused, so an id keeps naming the same
  // Port record after removal.
  const int portId = static_cast<int>(byId.size());
  byId.push_back({std::move(caps)});
  // Any at below 0 or past the end appends; for example, at 5 with 3 ports present inserts at
  // index 3.
  if (at < 0 || at > static_cast<int>(system.size())) at = static_cast<int>(system.size());
  system.insert(system.begin() + at, portId);
}

void MemoryService::Ports::remove(const std::string& name) {
  const int portId = named(name);
  // Only the system list loses the id; the Port record stays in byId, so its handle stays valid
  // and namedEver still finds it. An unknown name does nothing.
  if (portId >= 0) system.erase(std::find(system.begin(), system.end(), portId));
}

std::vector<PortCaps> MemoryService::Ports::listedCaps() const {
  std::vector<PortCaps> caps;
  for (const int i : listed) caps.push_back(byId[static_cast<std::size_t>(i)].caps);
  return caps;
}

// ---------------------------------------------------------------- the service

MemoryService::MemoryService(std::vector<PortCaps> inputs, std::vector<PortCaps> outputs) {
  for (PortCaps& caps : inputs) inputs_.add(std::move(caps), -1);
  for (PortCaps& caps : outputs) outputs_.add(std::move(caps), -1);
  // Without this first read, listed would be empty and every open would fail with kErrBadDevice.
  refreshPorts();
}

std::vector<PortCaps> MemoryService::ports(const std::string& prefix, int n) {
  std::vector<PortCaps> caps;
  // Names are the prefix, a space and the number: ports("In", 2) gives "In 0" and "In 1".
  for (int i = 0; i < n; ++i) caps.push_back({prefix + " " + std::to_string(i), true});
  return caps;
}

void MemoryService::refreshPorts() {
  std::lock_guard lock(sinkMutex_);
  // Copies the ids, so later adds and removes change system but not the indexes that openInput and
  // openOutput resolve.
  inputs_.listed = inputs_.system;
  outputs_.listed = outputs_.system;
}

void MemoryService::addInput(PortCaps caps, int at) {
  std::lock_guard lock(sinkMutex_);
  inputs_.add(std::move(caps), at);
}

void MemoryService::addOutput(PortCaps caps, int at) { outputs_.add(std::move(caps), at); }

void MemoryService::removeInput(const std::string& name) {
  std::lock_guard lock(sinkMutex_);
  inputs_.remove(name);
}

void MemoryService::removeOutput(const std::string& name) { outputs_.remove(name); }

std::optional<int> MemoryService::inputIndex(const std::string& name) const {
  std::lock_guard lock(sinkMutex_);
  const int portId = inputs_.named(name);
  // The result is the position in system now, not in the last listed snapshot.
  return portId < 0 ? std::nullopt : inputs_.indexOf(portId);
}

std::optional<int> MemoryService::outputIndex(const std::string& name) const {
  const int portId = outputs_.named(name);
  return portId < 0 ? std::nullopt : outputs_.indexOf(portId);
}

bool MemoryService::inputOpen(const std::string& name) const {
  std::lock_guard lock(sinkMutex_);
  const int portId = inputs_.namedEver(name);
  // An input counts as open while it holds a sink; a removed port still reports its last state.
  return portId >= 0 && inputs_.byId[static_cast<std::size_t>(portId)].sink != nullptr;
}

bool MemoryService::outputOpen(const std::string& name) const {
  const int portId = outputs_.namedEver(name);
  return portId >= 0 && outputs_.byId[static_cast<std::size_t>(portId)].open;
}

void MemoryService::inject(int index, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(sinkMutex_);
  const int portId = inputs_.id(index);
  // A removed or closed port swallows the bytes. The sink runs while sinkMutex_ is held, and
  // std::mutex is not recursive, so the sink must not call back into methods that lock it.
  if (portId < 0) return;
  if (InputSink* sink = inputs_.byId[static_cast<std::size_t>(portId)].sink) sink->midiBytes(bytes);
}

void MemoryService::failNext(Op op, int index, MidiResult code) { failures_.push_back({op, index, code}); }

std::vector<MemoryService::Sent> MemoryService::takeSent() {
  std::vector<Sent> out;
  out.swap(sent_);
  return out;
}

bool MemoryService::inputOpen(int index) const {
  std::lock_guard lock(sinkMutex_);
  const int portId = inputs_.id(index);
  return portId >= 0 && inputs_.byId[static_cast<std::size_t>(portId)].sink != nullptr;
}

bool MemoryService::outputOpen(int index) const {
  const int portId = outputs_.id(index);
  return portId >= 0 && outputs_.byId[static_cast<std::size_t>(portId)].open;
}

int MemoryService::inputOpenCount(int index) const {
  std::lock_guard lock(sinkMutex_);
  // An index with no port now gives id -1, which becomes a huge size_t, so at() throws
  // std::out_of_range.
  return inputs_.byId.at(static_cast<std::size_t>(inputs_.id(index))).openCount;
}

int MemoryService::inputCloseCount(int index) const {
  std::lock_guard lock(sinkMutex_);
  return inputs_.byId.at(static_cast<std::size_t>(inputs_.id(index))).closeCount;
}

MidiResult MemoryService::takeFailure(Op op, int index) {
  // Takes the first queued failure, in failNext order, for this op whose index is -1 or equals
  // index; it is erased, so each failNext fires once.
  auto it = std::find_if(failures_.begin(), failures_.end(),
                         [&](const Failure& f) { return f.op == op && (f.index < 0 || f.index == index); });
  if (it == failures_.end()) return kOk;
  const MidiResult code = it->code;
  failures_.erase(it);
  return code;
}

MidiResult MemoryService::openInput(int index, InputSink* sink, Handle& handle) {
  std::unique_lock lock(sinkMutex_);
  if (index < 0 || index >= static_cast<int>(inputs_.listed.size())) return kErrBadDevice;
  // The index picks from listed, the snapshot of the last refresh, while the port itself is then
  // named by its fixed id.
  const int portId = inputs_.listed[static_cast<std::size_t>(index)];
  // Listed once, gone since.
  if (!inputs_.indexOf(portId)) return kErrBadDevice;
  // The lock is dropped while the failure queue is consulted; byId may grow in between, so the
  // Port reference is taken only after relocking.
  lock.unlock();
  if (MidiResult r = takeFailure(Op::OpenInput, index)) return r;
  lock.lock();
  Port& port = inputs_.byId[static_cast<std::size_t>(portId)];
  // A second open of the same port fails while the first still holds a sink.
  if (port.sink) return kErrAllocated;
  port.sink = sink;
  ++port.openCount;
  // The handle encodes the fixed id: port id 2 opens as 1002, so it still closes after the port is
  // removed or reordered.
  handle = kInputBase + static_cast<Handle>(portId);
  return kOk;
}

MidiResult MemoryService::closeInput(Handle handle) {
  std::unique_lock lock(sinkMutex_);
  // Any handle below kInputBase plus byId.size() names some Port record, removed ones included.
  if (handle < kInputBase || handle >= kInputBase + inputs_.byId.size()) return kErrInvalidHandle;
  const int portId = static_cast<int>(handle - kInputBase);
  // A removed port has no system index, so only a failure queued for any port (-1) can hit its
  // close.
  const int index = inputs_.indexOf(portId).value_or(-1);
  lock.unlock();
  if (MidiResult r = takeFailure(Op::CloseInput, index)) return r;
  lock.lock();
  Port& port = inputs_.byId[static_cast<std::size_t>(portId)];
  // Closing an already closed port, or one never opened, gives kErrInvalidHandle.
  if (!port.sink) return kErrInvalidHandle;
  port.sink = nullptr;
  ++port.closeCount;
  return kOk;
}

int MemoryService::outputId(Handle handle) const {
  if (handle < kOutputBase || handle >= kOutputBase + outputs_.byId.size()) return -1;
  const int portId = static_cast<int>(handle - kOutputBase);
  // A handle of a closed output is invalid, so sends and closes after closeOutput fail.
  return outputs_.byId[static_cast<std::size_t>(portId)].open ? portId : -1;
}

MidiResult MemoryService::openOutput(int index, Handle& handle) {
  if (index < 0 || index >= static_cast<int>(outputs_.listed.size())) return kErrBadDevice;
  const int portId = outputs_.listed[static_cast<std::size_t>(index)];
  // Listed at the last refresh but removed from the system since.
  if (!outputs_.indexOf(portId)) return kErrBadDevice;
  if (MidiResult r = takeFailure(Op::OpenOutput, index)) return r;
  Port& port = outputs_.byId[static_cast<std::size_t>(portId)];
  if (port.open) return kErrAllocated;
  port.open = true;
  handle = kOutputBase + static_cast<Handle>(portId);
  return kOk;
}

MidiResult MemoryService::closeOutput(Handle handle) {
  const int portId = outputId(handle);
  if (portId < 0) return kErrInvalidHandle;
  if (MidiResult r = takeFailure(Op::CloseOutput, outputs_.indexOf(portId).value_or(-1))) return r;
  outputs_.byId[static_cast<std::size_t>(portId)].open = false;
  return kOk;
}

MidiResult MemoryService::sendShort(Handle handle, std::uint32_t packed) {
  const int portId = outputId(handle);
  if (portId < 0) return kErrInvalidHandle;
  // Sent records carry the system index at send time, or -1 when the port was removed while open.
  const int index = outputs_.indexOf(portId).value_or(-1);
  if (MidiResult r = takeFailure(Op::SendShort, index)) return r;
  const auto status = static_cast<std::uint8_t>(packed & 0xFF);
  Bytes bytes{status};
  const int n = shortMessageDataBytes(status);
  // Data bytes sit above the status byte, lowest first: packed 0x00403C90, with two data bytes for
  // status 0x90, gives 90 3C 40.
  for (int k = 1; k <= n; ++k) bytes.push_back(static_cast<std::uint8_t>((packed >> (8 * k)) & 0xFF));
  sent_.push_back({index, true, std::move(bytes)});
  return kOk;
}

MidiResult MemoryService::sendLong(Handle handle, std::span<const std::uint8_t> bytes) {
  const int portId = outputId(handle);
  if (portId < 0) return kErrInvalidHandle;
  const int index = outputs_.indexOf(portId).value_or(-1);
  if (MidiResult r = takeFailure(Op::SendLong, index)) return r;
  sent_.push_back({index, false, Bytes(bytes.begin(), bytes.end())});
  return kOk;
}

std::optional<std::string> MemoryService::errorText(MidiResult code) {
  // A text set by setErrorText takes precedence over the standard one, even for a standard code.
  if (auto it = texts_.find(code); it != texts_.end()) return it->second;
  return standardErrorText(code);
}

}  // namespace midi
