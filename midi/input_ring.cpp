/*
 * Positions only grow and are masked into a power-of-two buffer. copyIn and copyOut split each
 * copy at the buffer's end. Each record starts with a 16-byte header holding the sequence number
 * and either a size or a lost count flagged by the top bit.
 */
#include "midi/input_ring.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace midi {

// A power of two lets pos & (capacity_ - 1) act as modulo: 100 becomes 128, and 10 becomes 64.
InputRing::InputRing(std::size_t capacity)
    : capacity_(std::bit_ceil(std::max<std::size_t>(capacity, 64))),
      buffer_(std::make_unique<std::uint8_t[]>(capacity_)) {}

void InputRing::copyIn(std::size_t pos, const void* data, std::size_t size) noexcept {
  const std::size_t at = pos & (capacity_ - 1);
  // Example with capacity 64, pos 60 and size 16: 4 bytes go to 60 and 12 to index 0.
  const std::size_t first = std::min(size, capacity_ - at);
  std::memcpy(buffer_.get() + at, data, first);
  std::memcpy(buffer_.get(), static_cast<const std::uint8_t*>(data) + first, size - first);
}

void InputRing::copyOut(std::size_t pos, void* data, std::size_t size) const noexcept {
  const std::size_t at = pos & (capacity_ - 1);
  const std::size_t first = std::min(size, capacity_ - at);
  std::memcpy(data, buffer_.get() + at, first);
  std::memcpy(static_cast<std::uint8_t*>(data) + first, buffer_.get(), size - first);
}

void InputRing::writeHeader(std::size_t pos, std::uint64_t seq, std::uint64_t word) noexcept {
  const std::uint64_t header[2] = {seq, word};
  copyIn(pos, header, kHeaderSize);
}

std::size_t InputRing::push(std::uint64_t seq, std::span<const std::uint8_t> bytes) noexcept {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  const std::size_t tail = tail_.load(std::memory_order_acquire);
  // head - tail is the count of unread bytes, which stays correct with unsigned wrapping.
  std::size_t space = capacity_ - (head - tail);
  std::size_t pos = head;
  std::size_t stored = 0;
  // A data record leaves room for one marker behind it, so that a loss
  // right after it can always be marked in place.
  if (!bytes.empty() && space > 2 * kHeaderSize) {
    // Example: space 100 and 200 bytes give stored 68, leaving 16 for the marker of the 132 lost.
    stored = std::min(bytes.size(), space - 2 * kHeaderSize);
    writeHeader(pos, seq, stored);
    copyIn(pos + kHeaderSize, bytes.data(), stored);
    pos += kHeaderSize + stored;
    space -= kHeaderSize + stored;
  }
  if (const std::size_t lost = bytes.size() - stored; lost > 0) {
    if (space >= kHeaderSize) {
      writeHeader(pos, seq, kMarkerBit | lost);
      pos += kHeaderSize;
    } else {
      // The ring ends with a marker that has not been read yet: these bytes
      // belong to the same gap.
      unmarkedLoss_.fetch_add(lost, std::memory_order_relaxed);
    }
  }
  // The release store publishes head only after every copy, so the reader sees whole records.
  if (pos != head) head_.store(pos, std::memory_order_release);
  return stored;
}

bool InputRing::peekSeq(std::size_t end, std::uint64_t& seq) const noexcept {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail == end) return false;
  copyOut(tail, &seq, sizeof seq);
  return true;
}

bool InputRing::pop(std::size_t end, Record& out) {
  std::size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail == end) return false;
  std::uint64_t header[2];
  copyOut(tail, header, kHeaderSize);
  tail += kHeaderSize;
  out.seq = header[0];
  if (header[1] & kMarkerBit) {
    out.lost = header[1] & ~kMarkerBit;
    out.bytes.clear();
  } else {
    out.lost = 0;
    out.bytes.resize(static_cast<std::size_t>(header[1]));
    copyOut(tail, out.bytes.data(), out.bytes.size());
    tail += out.bytes.size();
  }
  // The release store frees the space only after copyOut has finished reading it.
  tail_.store(tail, std::memory_order_release);
  return true;
}

}  // namespace midi
