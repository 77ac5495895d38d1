// A named segment whose bytes are handed out in order and never taken back.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/os/shared_memory.h"

namespace orn {

// The segment is reserved whole and committed page by page. It starts with three 32-bit words: its
// maximum, used and committed size. The pool raises nothing and takes no lock.
class KOVShMemPool {
 public:
  KOVShMemPool() = default;
  explicit KOVShMemPool(KOVSharedKey key) : key_(std::move(key)) {}

  void set_key(const KOVSharedKey& key) { key_ = key; }

  // Creates the segment with room for `size` bytes of allocations.
  bool create(std::uint32_t size);
  // The address of the first allocation, or null when there is no such segment.
  void* attach();
  // Fresh zero bytes right behind the last allocation, or null when they do not fit.
  void* allocate(std::uint32_t size);

  static bool isAccessable(const KOVSharedKey& key) { return KOVSharedMemory::isAccessable(key); }

 private:
  struct Header;

  Header& header() const;
  bool grow(Header& sizes, std::uint32_t size);

  KOVSharedKey key_;
  std::unique_ptr<KOVSharedMemory> memory_;
};

}  // namespace orn
