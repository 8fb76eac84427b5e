#pragma once
// The hand-off of one input port's raw bytes from the MIDI service's thread
// to the UI thread: a lock-free ring of fixed size for exactly one writer
// (the service's callback) and one reader (the UI thread).
//
// The writer runs on JACK's realtime thread, so writing never allocates,
// locks, blocks or throws. Each delivery is stored as one record carrying a
// sequence number, so that the reader can merge several ports' rings in
// arrival order. What does not fit is lost, but never silently: a part that
// fits is stored and a loss marker with the count of the rest follows it;
// when not even a marker fits (one is already waiting at the end of the
// ring), the count goes to a counter the reader takes as well.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "midi/hex.h"

namespace midi {

class InputRing {
 public:
  static constexpr std::size_t kDefaultCapacity = 64 * 1024;
  // Size of a record's header: sequence number and size (or lost count).
  static constexpr std::size_t kHeaderSize = 16;

  struct Record {
    std::uint64_t seq = 0;
    std::uint64_t lost = 0;  // non-zero: a loss marker; this many bytes are missing here
    Bytes bytes;             // the bytes of a data record
  };

  // `capacity` is rounded up to a power of two, at least 64 bytes.
  explicit InputRing(std::size_t capacity = kDefaultCapacity);
  InputRing(const InputRing&) = delete;
  InputRing& operator=(const InputRing&) = delete;

  std::size_t capacity() const { return capacity_; }

  // --- writer
  // Stores as many of `bytes` as fit as one record tagged `seq` and accounts
  // for the rest as lost. Returns the count stored.
  std::size_t push(std::uint64_t seq, std::span<const std::uint8_t> bytes) noexcept;

  // --- reader
  // The end of what has been written so far: records taken up to this
  // position are complete; later ones wait for the next round.
  std::size_t published() const noexcept { return head_.load(std::memory_order_acquire); }
  // Whether a record lies before `end`, and its sequence number.
  bool peekSeq(std::size_t end, std::uint64_t& seq) const noexcept;
  // Takes the next record before `end` into `out` (its byte buffer is
  // reused); false when there is none.
  bool pop(std::size_t end, Record& out);
  // Bytes lost while not even a marker fitted; reads and resets the count.
  std::uint64_t takeUnmarkedLoss() noexcept { return unmarkedLoss_.exchange(0, std::memory_order_acq_rel); }

 private:
  static constexpr std::uint64_t kMarkerBit = std::uint64_t{1} << 63;
  void copyIn(std::size_t pos, const void* data, std::size_t size) noexcept;
  void copyOut(std::size_t pos, void* data, std::size_t size) const noexcept;
  void writeHeader(std::size_t pos, std::uint64_t seq, std::uint64_t word) noexcept;

  const std::size_t capacity_;
  const std::unique_ptr<std::uint8_t[]> buffer_;
  // Positions count bytes from the start and only grow; the buffer index is
  // the position modulo the capacity.
  alignas(64) std::atomic<std::size_t> head_{0};  // written by the writer
  alignas(64) std::atomic<std::size_t> tail_{0};  // written by the reader
  alignas(64) std::atomic<std::uint64_t> unmarkedLoss_{0};
};

}  // namespace midi
