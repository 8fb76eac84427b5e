/*
 * Implements the single-writer, single-reader byte ring. head_ and tail_ are running byte counts
 * that only grow and are masked into a power-of-two buffer, so head minus tail is the number of
 * bytes queued even after the counters wrap. begin stores a message's 4-byte length and write
 * appends its bytes; release stores publish them to the reader's acquire loads.
 */
#include "midi/output_queue.h"

#include <algorithm>
#include <bit>

namespace midi {

// A request of 100 gives 128; a request of 0 gives 64.
OutputQueue::OutputQueue(std::size_t capacity)
    : capacity_(std::bit_ceil(std::max<std::size_t>(capacity, 64))),
      buffer_(std::make_unique<std::uint8_t[]>(capacity_)) {}

void OutputQueue::copyIn(std::size_t pos, const void* data, std::size_t size) noexcept {
  // Copies in up to two runs across the buffer's end: with capacity 64, pos 62 and size 4, 2 bytes
  // go at 62 and 2 at 0.
  const std::size_t at = pos & (capacity_ - 1);
  const std::size_t first = std::min(size, capacity_ - at);
  std::memcpy(buffer_.get() + at, data, first);
  std::memcpy(buffer_.get(), static_cast<const std::uint8_t*>(data) + first, size - first);
}

void OutputQueue::copyOut(std::size_t pos, void* data, std::size_t size) const noexcept {
  const std::size_t at = pos & (capacity_ - 1);
  const std::size_t first = std::min(size, capacity_ - at);
  std::memcpy(data, buffer_.get() + at, first);
  std::memcpy(static_cast<std::uint8_t*>(data) + first, buffer_.get(), size - first);
}

bool OutputQueue::begin(std::size_t size) noexcept {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  const std::size_t tail = tail_.load(std::memory_order_acquire);
  // The length is stored in native byte order and read back the same way; sizes over 32 bits are
  // refused.
  if (capacity_ - (head - tail) < kHeaderSize || size == 0 || size > 0xFFFFFFFFu) return false;
  const auto length = static_cast<std::uint32_t>(size);
  copyIn(head, &length, kHeaderSize);
  head_.store(head + kHeaderSize, std::memory_order_release);
  return true;
}

std::size_t OutputQueue::write(std::span<const std::uint8_t> bytes) noexcept {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  const std::size_t tail = tail_.load(std::memory_order_acquire);
  const std::size_t n = std::min(bytes.size(), capacity_ - (head - tail));
  if (n == 0) return 0;
  copyIn(head, bytes.data(), n);
  head_.store(head + n, std::memory_order_release);
  return n;
}

void OutputQueue::discard() noexcept {
  tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
  pieceLeft_ = 0;
}

}  // namespace midi
