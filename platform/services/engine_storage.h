// The engine's storage manager: blocks that are chained to a control block and go with it.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/os/bytes.h"

namespace orn {

class StorageChain {
 public:
  StorageChain();
  StorageChain(const StorageChain&) = delete;
  StorageChain& operator=(const StorageChain&) = delete;
  ~StorageChain() { releaseAll(); }

  // A zero-filled block, aligned for any type, or null when storage is short. The first 8
  // characters of `name` stand in front of it, for whoever reads a memory dump.
  void* take(std::size_t size, std::string_view name);
  static void release(void* block);  // null is fine
  void releaseAll();

  std::size_t bytesInUse() const { return bytesInUse_; }
  // Storage counts as short once the blocks together would exceed `bytes`.
  void setLimit(std::size_t bytes) { limit_ = bytes; }

 private:
  struct alignas(std::max_align_t) Header {
    Header* next;
    Header* previous;
    StorageChain* chain;
    std::size_t size;
    char name[8];
  };

  Header head_{};
  std::size_t bytesInUse_ = 0;
  std::size_t limit_ = std::numeric_limits<std::size_t>::max();
};

struct StorageRelease {
  void operator()(void* block) const { StorageChain::release(block); }
};

// Owns one block. It must not outlive the chain, which would release the block a second time.
template <typename T>
using StoragePtr = std::unique_ptr<T, StorageRelease>;

// A block of plain bytes that knows its size. Empty when storage was short.
class StorageBlock {
 public:
  StorageBlock() = default;
  StorageBlock(StorageChain& chain, std::size_t size, std::string_view name)
      : data_(static_cast<std::uint8_t*>(chain.take(size, name))), size_(size) {}

  explicit operator bool() const { return data_ != nullptr; }
  std::size_t size() const { return data_ ? size_ : 0; }
  ByteSpan bytes() const { return {data_.get(), size()}; }

 private:
  StoragePtr<std::uint8_t> data_;
  std::size_t size_ = 0;
};

}  // namespace orn
