// The storage of a session-data pool: index blocks for its slots, one data block for its records.
#pragma once

#include <memory_resource>
#include <optional>
#include <vector>

#include "platform/services/engine_storage.h"

namespace orn {

// Gives out record slots from index blocks, and chains another block when all are in use. Throws
// std::bad_alloc when there is no storage for it.
class IndexBlocks : public std::pmr::memory_resource {
 public:
  IndexBlocks(StorageChain& storage, std::size_t slotsPerBlock)
      : storage_(storage), slotsPerBlock_(slotsPerBlock) {}

  [[nodiscard]] bool addBlock();

 private:
  static constexpr std::size_t kSlotSize = 96;
  struct FreeSlot {
    FreeSlot* next;
  };

  void* do_allocate(std::size_t size, std::size_t alignment) override;
  void do_deallocate(void* slot, std::size_t size, std::size_t alignment) override;
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  StorageChain& storage_;
  std::size_t slotsPerBlock_;
  std::vector<StorageBlock> blocks_;
  ByteSpan unused_;  // the end of the newest block
  FreeSlot* free_ = nullptr;
};

// The space for records, given out in chunks by first fit. Most sessions use a few hundred bytes of
// it, so storage is taken only for the part that has been reached.
class DataBlock {
 public:
  using Offset = std::uint32_t;

  DataBlock(StorageChain& storage, std::size_t size);

  // None when no free chunk fits. Throws std::bad_alloc when storage is short.
  std::optional<Offset> take(std::size_t length);
  void giveBack(Offset chunk, std::size_t length);
  // Lets a chunk hold a record of another length, if that can be done in place.
  bool resize(Offset chunk, std::size_t oldLength, std::size_t newLength);
  void clear();

  // Valid until the next `take`.
  ByteSpan bytes(Offset chunk, std::size_t length) { return slice(held_.bytes(), chunk, length); }

 private:
  struct Chunk {
    std::size_t end() const { return offset + size; }

    std::size_t offset;
    std::size_t size;
  };

  void reach(std::size_t end);

  StorageChain& storage_;
  std::size_t size_;
  StorageBlock held_;
  std::vector<Chunk> free_;  // in address order, never adjoining
};

}  // namespace orn
