#include "midi/memory_service.h"

#include <algorithm>

namespace midi {

MemoryService::MemoryService(std::vector<PortCaps> inputs, std::vector<PortCaps> outputs)
    : inputs_(std::move(inputs)),
      outputs_(std::move(outputs)),
      sinks_(inputs_.size(), nullptr),
      outputOpen_(outputs_.size(), false),
      inputOpenCount_(inputs_.size(), 0),
      inputCloseCount_(inputs_.size(), 0) {}

std::vector<PortCaps> MemoryService::ports(const std::string& prefix, int n) {
  std::vector<PortCaps> caps;
  for (int i = 0; i < n; ++i) caps.push_back({prefix + " " + std::to_string(i), true});
  return caps;
}

void MemoryService::inject(int index, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(sinkMutex_);
  if (InputSink* sink = sinks_.at(static_cast<std::size_t>(index))) sink->midiBytes(bytes);
}

void MemoryService::failNext(Op op, int index, MidiResult code) { failures_.push_back({op, index, code}); }

std::vector<MemoryService::Sent> MemoryService::takeSent() {
  std::vector<Sent> out;
  out.swap(sent_);
  return out;
}

bool MemoryService::inputOpen(int index) const {
  std::lock_guard lock(sinkMutex_);
  return sinks_.at(static_cast<std::size_t>(index)) != nullptr;
}

bool MemoryService::outputOpen(int index) const { return outputOpen_.at(static_cast<std::size_t>(index)); }

MidiResult MemoryService::takeFailure(Op op, int index) {
  auto it = std::find_if(failures_.begin(), failures_.end(),
                         [&](const Failure& f) { return f.op == op && (f.index < 0 || f.index == index); });
  if (it == failures_.end()) return kOk;
  const MidiResult code = it->code;
  failures_.erase(it);
  return code;
}

MidiResult MemoryService::openInput(int index, InputSink* sink, Handle& handle) {
  if (index < 0 || index >= static_cast<int>(inputs_.size())) return kErrBadDevice;
  if (MidiResult r = takeFailure(Op::OpenInput, index)) return r;
  std::lock_guard lock(sinkMutex_);
  if (sinks_[static_cast<std::size_t>(index)]) return kErrAllocated;
  sinks_[static_cast<std::size_t>(index)] = sink;
  ++inputOpenCount_[static_cast<std::size_t>(index)];
  handle = kInputBase + static_cast<Handle>(index);
  return kOk;
}

MidiResult MemoryService::closeInput(Handle handle) {
  if (handle < kInputBase || handle >= kInputBase + inputs_.size()) return kErrInvalidHandle;
  const int index = static_cast<int>(handle - kInputBase);
  if (MidiResult r = takeFailure(Op::CloseInput, index)) return r;
  std::lock_guard lock(sinkMutex_);
  if (!sinks_[static_cast<std::size_t>(index)]) return kErrInvalidHandle;
  sinks_[static_cast<std::size_t>(index)] = nullptr;
  ++inputCloseCount_[static_cast<std::size_t>(index)];
  return kOk;
}

int MemoryService::outputIndex(Handle handle) const {
  if (handle < kOutputBase || handle >= kOutputBase + outputs_.size()) return -1;
  const int index = static_cast<int>(handle - kOutputBase);
  return outputOpen_[static_cast<std::size_t>(index)] ? index : -1;
}

MidiResult MemoryService::openOutput(int index, Handle& handle) {
  if (index < 0 || index >= static_cast<int>(outputs_.size())) return kErrBadDevice;
  if (MidiResult r = takeFailure(Op::OpenOutput, index)) return r;
  if (outputOpen_[static_cast<std::size_t>(index)]) return kErrAllocated;
  outputOpen_[static_cast<std::size_t>(index)] = true;
  handle = kOutputBase + static_cast<Handle>(index);
  return kOk;
}

MidiResult MemoryService::closeOutput(Handle handle) {
  const int index = outputIndex(handle);
  if (index < 0) return kErrInvalidHandle;
  if (MidiResult r = takeFailure(Op::CloseOutput, index)) return r;
  outputOpen_[static_cast<std::size_t>(index)] = false;
  return kOk;
}

MidiResult MemoryService::sendShort(Handle handle, std::uint32_t packed) {
  const int index = outputIndex(handle);
  if (index < 0) return kErrInvalidHandle;
  if (MidiResult r = takeFailure(Op::SendShort, index)) return r;
  const auto status = static_cast<std::uint8_t>(packed & 0xFF);
  Bytes bytes{status};
  const int n = shortMessageDataBytes(status);
  for (int k = 1; k <= n; ++k) bytes.push_back(static_cast<std::uint8_t>((packed >> (8 * k)) & 0xFF));
  sent_.push_back({index, true, std::move(bytes)});
  return kOk;
}

MidiResult MemoryService::sendLong(Handle handle, std::span<const std::uint8_t> bytes) {
  const int index = outputIndex(handle);
  if (index < 0) return kErrInvalidHandle;
  if (MidiResult r = takeFailure(Op::SendLong, index)) return r;
  sent_.push_back({index, false, Bytes(bytes.begin(), bytes.end())});
  return kOk;
}

std::optional<std::string> MemoryService::errorText(MidiResult code) {
  if (auto it = texts_.find(code); it != texts_.end()) return it->second;
  return standardErrorText(code);
}

}  // namespace midi
