// Bytes that wait to be taken, first in, first out: what a socket has read ahead, or what it has
// yet to send.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/os/bytes.h"

namespace orn::os {

// Mappings that byte queues have given back, kept for those that grow next. Making or unmaking a
// mapping takes the lock on the process's address space, which the page faults of all its threads
// then wait for, so a server that takes in requests from thousands of connections a second would
// slow down all its other work. The stock keeps a few dozen mappings, which is what such a crowd
// exchanges between one moment and the next, and unmaps the rest. The pages that the kept mappings
// hold are given back to the system as soon as they pass a few MiB; until then the next queues
// reuse them, without a fault.
class MappingStock {
 public:
  static constexpr std::size_t kMapping = 1 << 20;
  static constexpr std::size_t kMostKept = 16 << 20;
  static constexpr std::size_t kMostMappings = 64;

  struct Mapping {
    std::uint8_t* at = nullptr;
    std::size_t written = 0;  // so many bytes from its start may hold pages
  };

  MappingStock() = default;
  MappingStock(const MappingStock&) = delete;
  ~MappingStock();

  // One of kMapping bytes; `at` is null when none can be had.
  Mapping take();
  void giveBack(Mapping mapping);
  // The memory that the kept mappings hold, and how many they are.
  std::size_t kept() const;
  std::size_t mappings() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Mapping> kept_;  // the one given back last at the end
  std::size_t keptBytes_ = 0;
};

// The first few KiB come from the heap, which is all that a short request or reply needs, and the
// queue grows there up to kMostFromHeap. A queue that must hold more becomes a mapping of its own:
// growing it moves no bytes, a page of it takes memory only once something is written there, the
// pages that a long queue has passed are given back as it goes, and releasing it gives every page
// back to the system at once, where the heap would keep them for whatever it allocates next. So
// `room` is the memory that the queue really holds, to the page.
class ByteQueue {
 public:
  static constexpr std::size_t kFromHeap = 4096;
  static constexpr std::size_t kMostFromHeap = 64 * 1024;

  ByteQueue() = default;
  // From now on its mappings come from the stock, as long as they need be no larger. The stock
  // must outlive the queue.
  void drawFrom(MappingStock& stock) { stock_ = &stock; }
  ByteQueue(ByteQueue&& other) noexcept { *this = std::move(other); }
  ByteQueue& operator=(ByteQueue&& other) noexcept;
  ~ByteQueue() { free(); }

  ByteView bytes() const { return {data_ + start_, end_ - start_}; }
  std::size_t size() const { return end_ - start_; }
  bool empty() const { return start_ == end_; }

  // Where up to `most` further bytes may be written, at least one of them; the queue grows when
  // it is full. Empty when no memory can be had for it.
  ByteSpan space(std::size_t most);
  // So many bytes were written to the front of `space`.
  void filled(std::size_t count);
  // Appends them all; false when no memory can be had.
  bool append(ByteView bytes);
  // So many bytes were taken.
  void consume(std::size_t count);

  // The memory that the queue holds.
  std::size_t room() const;
  bool isMapped() const { return mapped_; }
  // Gives all of it back, unless something waits to be taken.
  void release();

 private:
  void free() noexcept;
  bool growTo(std::size_t size);
  enum class Block { Heap, FromStock, OwnMapping };
  void moveTo(std::uint8_t* at, std::size_t capacity, Block block, std::size_t written);
  void giveBackPassedPages();

  MappingStock* stock_ = nullptr;
  bool fromStock_ = false;
  std::uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::size_t written_ = 0;    // how far bytes were ever written into the mapping
  std::size_t givenBack_ = 0;  // the pages at its front that were given back since
};

}  // namespace orn::os
