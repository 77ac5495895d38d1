// The index blocks and the data block of a session-data pool.
#include "engine/session/pool_storage.h"

#include <algorithm>
#include <new>
#include <utility>

#include "code/eheaders/chained_buffer.h"

namespace orn {
namespace {

// Manages the two kinds of storage behind a pool. Slots have one fixed size and come from a list
// of freed ones before a block is cut further. Record space is handed out as offsets into a single
// block that grows by being copied, with a sorted list of the free chunks.
constexpr std::size_t kSmallestChunk = 12;
constexpr std::size_t kFirstStep = 256;

std::size_t chunkSizeFor(std::size_t length) { return (length + 3) / 4 * 4; }

}  // namespace

bool IndexBlocks::addBlock() {
  StorageBlock block(storage_, slotsPerBlock_ * kSlotSize, "POOLINDEX");
  if (!block) return false;
  // The span is taken from the block after it has moved into the vector, which owns it from then
  // on.
  unused_ = blocks_.emplace_back(std::move(block)).bytes();
  return true;
}

void* IndexBlocks::do_allocate(std::size_t size, std::size_t) {
  if (size > kSlotSize) throw std::bad_alloc();
  if (free_ != nullptr) return std::exchange(free_, free_->next);
  if (unused_.empty() && !addBlock()) throw std::bad_alloc();
  // The exchange returns the old span, whose start is the new slot, and leaves the rest for later
  // calls.
  return std::exchange(unused_, unused_.subspan(kSlotSize)).data();
}

void IndexBlocks::do_deallocate(void* slot, std::size_t, std::size_t) {
  // The link to the next free slot is written into the freed slot itself, so the list needs no
  // storage.
  free_ = std::construct_at(static_cast<FreeSlot*>(slot), FreeSlot{free_});
}

DataBlock::DataBlock(StorageChain& storage, std::size_t size)
    : storage_(storage), size_(size - ChainedBuffer::kHeaderSize) {
  clear();
}

std::optional<DataBlock::Offset> DataBlock::take(std::size_t length) {
  const std::size_t size = chunkSizeFor(length);
  const auto chunk = std::ranges::find_if(free_, [&](const Chunk& candidate) {
    return candidate.size == length || candidate.size >= size + kSmallestChunk;
  });
  if (chunk == free_.end()) return std::nullopt;

  const auto offset = static_cast<Offset>(chunk->offset);
  // Storage is secured before the free list changes, so a throw here leaves the list as it was.
  reach(offset + size);
  *chunk = {offset + size, chunk->size - size};
  if (chunk->size == 0) free_.erase(chunk);
  return offset;
}

// Joining with the next chunk first keeps the iterator valid for the second join. With {0, 12} and
// {24, 100} free, giving back 10 bytes at 12 frees 12 and leaves the single chunk {0, 124}.
void DataBlock::giveBack(Offset chunk, std::size_t length) {
  const auto behind = std::ranges::upper_bound(free_, std::size_t{chunk}, {}, &Chunk::offset);
  const auto freed = free_.insert(behind, {chunk, chunkSizeFor(length)});
  const auto joinWithNext = [&](auto first) {
    const auto second = first + 1;
    if (second == free_.end() || first->end() != second->offset) return;
    first->size += second->size;
    free_.erase(second);
  };
  joinWithNext(freed);
  if (freed != free_.begin()) joinWithNext(freed - 1);
}

bool DataBlock::resize(Offset chunk, std::size_t oldLength, std::size_t newLength) {
  const std::size_t size = chunkSizeFor(newLength);
  if (oldLength < size + kSmallestChunk) return oldLength == size;
  giveBack(chunk + size, oldLength - size);
  return true;
}

// Only the free list starts afresh; the storage already held is kept for the next records.
void DataBlock::clear() { free_ = {{0, size_}}; }

void DataBlock::reach(std::size_t end) {
  if (end <= held_.size()) return;
  // At least doubles, to keep copying rare, but never passes the pool's size: holding 256 bytes, a
  // need of 300 takes 512 if the size allows.
  const std::size_t size = std::min(std::max({end, 2 * held_.size(), kFirstStep}), size_);
  StorageBlock larger(storage_, size, "DATAPOOL");
  if (!larger) throw std::bad_alloc();
  storeBytes(larger.bytes(), 0, held_.bytes());
  held_ = std::move(larger);
}

}  // namespace orn
