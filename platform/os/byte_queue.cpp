// Bytes that wait to be taken, first in, first out.
#include "platform/os/byte_queue.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <utility>

namespace orn::os {
namespace {

std::size_t pageSize() {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t inPages(std::size_t size) { return (size + pageSize() - 1) / pageSize() * pageSize(); }
std::size_t wholePages(std::size_t size) { return size / pageSize() * pageSize(); }

// A queue of its own mapping gives back the pages that it has passed once they come to this much.
constexpr std::size_t kPassedPagesToGiveBack = 1 << 20;

// Its pages come only as they are written, and the system need not set aside room for them.
std::uint8_t* newMapping(std::size_t size) {
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return mapped == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(mapped);
}

}  // namespace

MappingStock::~MappingStock() {
  for (const Mapping& mapping : kept_) ::munmap(mapping.at, kMapping);
}

MappingStock::Mapping MappingStock::take() {
  {
    const std::lock_guard lock(mutex_);
    if (!kept_.empty()) {
      const Mapping mapping = kept_.back();
      kept_.pop_back();
      keptBytes_ -= inPages(mapping.written);
      return mapping;
    }
  }
  return {newMapping(kMapping), 0};
}

// The last ones are the next to be taken, so beyond the most that it keeps, the pages of the
// mappings that came back first go, and beyond its most mappings, those mappings themselves.
void MappingStock::giveBack(Mapping mapping) {
  std::vector<Mapping> unmapped;
  {
    const std::lock_guard lock(mutex_);
    keptBytes_ += inPages(mapping.written);
    kept_.push_back(mapping);
    for (Mapping& cold : kept_) {
      if (keptBytes_ <= kMostKept) break;
      if (cold.written == 0) continue;
      // This takes only a lock that page faults share.
      ::madvise(cold.at, inPages(cold.written), MADV_DONTNEED);
      keptBytes_ -= inPages(std::exchange(cold.written, 0));
    }
    if (kept_.size() > kMostMappings) {
      const auto end = kept_.begin() + static_cast<std::ptrdiff_t>(kept_.size() - kMostMappings);
      for (auto at = kept_.begin(); at != end; ++at) keptBytes_ -= inPages(at->written);
      unmapped.assign(kept_.begin(), end);
      kept_.erase(kept_.begin(), end);
    }
  }
  for (const Mapping& cold : unmapped) ::munmap(cold.at, kMapping);
}

std::size_t MappingStock::kept() const {
  const std::lock_guard lock(mutex_);
  return keptBytes_;
}

std::size_t MappingStock::mappings() const {
  const std::lock_guard lock(mutex_);
  return kept_.size();
}

ByteQueue& ByteQueue::operator=(ByteQueue&& other) noexcept {
  if (this == &other) return *this;
  free();
  stock_ = other.stock_;
  fromStock_ = std::exchange(other.fromStock_, false);
  data_ = std::exchange(other.data_, nullptr);
  capacity_ = std::exchange(other.capacity_, 0);
  mapped_ = std::exchange(other.mapped_, false);
  start_ = std::exchange(other.start_, 0);
  end_ = std::exchange(other.end_, 0);
  written_ = std::exchange(other.written_, 0);
  givenBack_ = std::exchange(other.givenBack_, 0);
  return *this;
}

ByteSpan ByteQueue::space(std::size_t most) {
  if (end_ == capacity_ && !growTo(end_ + most)) return {};
  return {data_ + end_, std::min(most, capacity_ - end_)};
}

void ByteQueue::filled(std::size_t count) {
  end_ += count;
  written_ = std::max(written_, end_);
}

bool ByteQueue::append(ByteView bytes) {
  while (!bytes.empty()) {
    const ByteSpan into = space(bytes.size());
    if (into.empty()) return false;
    std::copy_n(bytes.begin(), into.size(), into.begin());
    filled(into.size());
    bytes = bytes.subspan(into.size());
  }
  return true;
}

void ByteQueue::consume(std::size_t count) {
  start_ += count;
  if (start_ == end_) {
    start_ = end_ = givenBack_ = 0;
  } else {
    giveBackPassedPages();
  }
}

// A long request is read from the front as the command takes it, so that it is not held twice.
void ByteQueue::giveBackPassedPages() {
  if (!mapped_ || fromStock_ || wholePages(start_) - givenBack_ < kPassedPagesToGiveBack) return;
  ::madvise(data_ + givenBack_, wholePages(start_) - givenBack_, MADV_DONTNEED);
  givenBack_ = wholePages(start_);
}

std::size_t ByteQueue::room() const { return mapped_ ? inPages(written_) - givenBack_ : capacity_; }

void ByteQueue::release() {
  if (empty()) free();
}

void ByteQueue::free() noexcept {
  if (fromStock_) {
    stock_->giveBack({data_, written_});
  } else if (mapped_) {
    ::munmap(data_, capacity_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  capacity_ = start_ = end_ = written_ = givenBack_ = 0;
  mapped_ = fromStock_ = false;
}

// Every queue starts on the heap, however much is asked, since most of them stay short. Once it is
// mapped, what it holds is never copied again, unless it outgrows a mapping of the stock.
bool ByteQueue::growTo(std::size_t size) {
  const std::size_t held = end_ - start_;
  const std::size_t wanted = held + (size - end_);
  if (data_ == nullptr || (!mapped_ && wanted <= kMostFromHeap)) {
    const std::size_t larger =
        data_ == nullptr ? kFromHeap : std::min(std::max(wanted, 2 * capacity_), kMostFromHeap);
    auto* block = new (std::nothrow) std::uint8_t[larger];
    if (block == nullptr) return false;
    moveTo(block, larger, Block::Heap, 0);
    return true;
  }
  if (mapped_ && !fromStock_) {
    const std::size_t larger = inPages(std::max(size, 2 * capacity_));
    void* moved = ::mremap(data_, capacity_, larger, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return false;
    data_ = static_cast<std::uint8_t*>(moved);
    capacity_ = larger;
    return true;
  }
  if (stock_ != nullptr && wanted <= MappingStock::kMapping) {
    const MappingStock::Mapping mapping = stock_->take();
    if (mapping.at == nullptr) return false;
    moveTo(mapping.at, MappingStock::kMapping, Block::FromStock, mapping.written);
    return true;
  }
  const std::size_t mappingSize = inPages(std::max(wanted, 2 * capacity_));
  std::uint8_t* mapping = newMapping(mappingSize);
  if (mapping == nullptr) return false;
  moveTo(mapping, mappingSize, Block::OwnMapping, 0);
  return true;
}

// Moves what waits to the front of a new block, and gives the old one back.
void ByteQueue::moveTo(std::uint8_t* at, std::size_t capacity, Block block, std::size_t written) {
  if (data_ == nullptr && block == Block::Heap) {  // as most queues begin, and end
    data_ = at;
    capacity_ = capacity;
    return;
  }
  const std::size_t held = end_ - start_;
  std::copy_n(data_ + start_, held, at);
  ByteQueue moved;
  moved.stock_ = stock_;
  moved.fromStock_ = block == Block::FromStock;
  moved.mapped_ = block != Block::Heap;
  moved.data_ = at;
  moved.capacity_ = capacity;
  moved.end_ = held;
  moved.written_ = moved.mapped_ ? std::max(held, written) : 0;
  *this = std::move(moved);
}

}  // namespace orn::os
