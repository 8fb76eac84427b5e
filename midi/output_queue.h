#pragma once
// The hand-off of outgoing messages from the UI thread to a realtime
// process callback (JACK's): a lock-free byte ring for exactly one writer
// and one reader, holding each message as a 4-byte length and its bytes.
//
// The writer never waits inside the ring: it stores what fits and says how
// much; a message longer than the free space is stored in parts as the
// reader makes room, and the reader may send the part it already has.
//
// drainInto() writes the queued messages into one period's MIDI buffer:
//  - a message that fits in the space left goes out whole, as one event;
//  - one that does not fit now but would fit in an empty buffer waits for
//    the next period, and everything behind it waits too (order is kept);
//  - one larger than an empty buffer (a long SysEx on a short period) goes
//    out in consecutive events of as many bytes as the buffer takes, over
//    as many periods as it needs, nothing else in between. JACK carries
//    such pieces as they are, and MIDI parsers read them as one SysEx
//    whose bytes arrive over time.
// drainInto never allocates, locks or throws.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace midi {

class OutputQueue {
 public:
  static constexpr std::size_t kDefaultCapacity = 256 * 1024;
  static constexpr std::size_t kHeaderSize = 4;

  // `capacity` is rounded up to a power of two, at least 64 bytes.
  explicit OutputQueue(std::size_t capacity = kDefaultCapacity);
  OutputQueue(const OutputQueue&) = delete;
  OutputQueue& operator=(const OutputQueue&) = delete;

  std::size_t capacity() const { return capacity_; }

  // --- writer (the UI thread)
  // Starts a message of `size` bytes (more than 0): false, and nothing
  // stored, when not even its length fits now.
  bool begin(std::size_t size) noexcept;
  // Stores as many of the message's next bytes as fit; returns the count.
  std::size_t write(std::span<const std::uint8_t> bytes) noexcept;
  // Everything written has been taken by the reader.
  bool empty() const noexcept { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }

  // --- reader (the process callback)
  // `Buffer` has `std::size_t maxEventSize()` (the largest event that fits
  // now) and `std::uint8_t* reserve(std::size_t size)` (room for one event,
  // nullptr when refused). `emptySize` is maxEventSize() of the buffer
  // while it was empty. Returns the bytes written.
  template <typename Buffer>
  std::size_t drainInto(Buffer& buffer, std::size_t emptySize) noexcept;

  // Drops everything queued. Only while no message is half written and the
  // reader is not running (a port being set up again).
  void discard() noexcept;

 private:
  void copyIn(std::size_t pos, const void* data, std::size_t size) noexcept;
  void copyOut(std::size_t pos, void* data, std::size_t size) const noexcept;

  const std::size_t capacity_;
  const std::unique_ptr<std::uint8_t[]> buffer_;
  alignas(64) std::atomic<std::size_t> head_{0};  // written by the writer
  alignas(64) std::atomic<std::size_t> tail_{0};  // written by the reader
  // Reader: bytes of the current message still to send once its length
  // has been taken (only for a message that goes out in pieces).
  std::size_t pieceLeft_ = 0;
};

template <typename Buffer>
std::size_t OutputQueue::drainInto(Buffer& buffer, std::size_t emptySize) noexcept {
  std::size_t written = 0;
  for (;;) {
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    std::size_t avail = head_.load(std::memory_order_acquire) - tail;
    const std::size_t space = buffer.maxEventSize();
    if (space == 0) break;
    if (pieceLeft_ == 0) {
      if (avail < kHeaderSize) break;
      std::uint32_t size = 0;
      copyOut(tail, &size, kHeaderSize);
      avail -= kHeaderSize;
      if (size <= emptySize) {
        // Whole or not at all: it waits until all of it is queued and the
        // buffer has room for it.
        if (size > space || avail < size) break;
        std::uint8_t* event = buffer.reserve(size);
        if (!event) break;
        copyOut(tail + kHeaderSize, event, size);
        tail_.store(tail + kHeaderSize + size, std::memory_order_release);
        written += size;
        continue;
      }
      tail += kHeaderSize;
      tail_.store(tail, std::memory_order_release);
      pieceLeft_ = size;
    }
    const std::size_t n = std::min({pieceLeft_, space, avail});
    if (n == 0) break;
    std::uint8_t* event = buffer.reserve(n);
    if (!event) break;
    copyOut(tail, event, n);
    tail_.store(tail + n, std::memory_order_release);
    pieceLeft_ -= n;
    written += n;
  }
  return written;
}

}  // namespace midi
