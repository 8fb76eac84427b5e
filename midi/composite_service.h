#pragma once
// Several MIDI services shown as one: their ports follow each other in the
// order the services were added.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "midi/service.h"

namespace midi {

class CompositeService final : public MidiService {
 public:
  void add(std::unique_ptr<MidiService> service);

  std::vector<PortCaps> inputPorts() override { return ports(true); }
  std::vector<PortCaps> outputPorts() override { return ports(false); }
  void refreshPorts() override;
  bool portsMayHaveChanged() override;
  void setPortsChangedNotifier(std::function<void()> notify) override;
  std::string connectionProblem() override;
  MidiResult openInput(int index, InputSink* sink, Handle& handle) override;
  MidiResult closeInput(Handle handle) override;
  MidiResult openOutput(int index, Handle& handle) override;
  MidiResult closeOutput(Handle handle) override;
  MidiResult sendShort(Handle handle, std::uint32_t packed) override;
  MidiResult sendLong(Handle handle, std::span<const std::uint8_t> bytes) override;
  std::optional<std::string> errorText(MidiResult code) override;

 private:
  struct Member {
    std::unique_ptr<MidiService> service;
    int inputCount = 0;
    int outputCount = 0;
  };
  struct Open {
    MidiService* service;
    Handle inner;
  };
  // All members' ports one after the other; the counts are noted.
  std::vector<PortCaps> ports(bool input);
  // The member and its own index for a port of the whole list.
  std::pair<MidiService*, int> locate(int index, bool input);
  MidiResult open(int index, bool input, InputSink* sink, Handle& handle);
  MidiResult onOpen(Handle handle, bool erase, const std::function<MidiResult(MidiService&, Handle)>& call);

  std::vector<Member> members_;
  std::map<Handle, Open> open_;
  Handle nextHandle_ = 1;
  MidiService* lastService_ = nullptr;  // whose result code was returned last
};

}  // namespace midi
