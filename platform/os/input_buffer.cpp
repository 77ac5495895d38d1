// The bytes that a socket has read and nobody has taken yet.
#include "platform/os/input_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <utility>

namespace orn::os {
namespace {

std::size_t inPages(std::size_t size) {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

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

// Beyond the most that it keeps, the pages of the mapping that came back first go, as the last
// ones are the next to be taken. Its mapping stays, for when the warm ones run out.
void MappingStock::giveBack(Mapping mapping) {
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
}

std::size_t MappingStock::kept() const {
  const std::lock_guard lock(mutex_);
  return keptBytes_;
}

InputBuffer& InputBuffer::operator=(InputBuffer&& other) noexcept {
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
  return *this;
}

ByteSpan InputBuffer::space(std::size_t most) {
  if (end_ == capacity_ && !growTo(end_ + most)) return {};
  return {data_ + end_, std::min(most, capacity_ - end_)};
}

void InputBuffer::filled(std::size_t count) {
  end_ += count;
  written_ = std::max(written_, end_);
}

void InputBuffer::consume(std::size_t count) {
  start_ += count;
  if (start_ == end_) start_ = end_ = 0;
}

std::size_t InputBuffer::room() const { return mapped_ ? inPages(written_) : capacity_; }

void InputBuffer::release() {
  if (empty()) free();
}

void InputBuffer::free() noexcept {
  if (fromStock_) {
    stock_->giveBack({data_, written_});
  } else if (mapped_) {
    ::munmap(data_, capacity_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  capacity_ = start_ = end_ = written_ = 0;
  mapped_ = fromStock_ = false;
}

// Every buffer starts on the heap, however much is asked, since most input is short. Once it is
// mapped, what it holds is never copied again, unless it outgrows a mapping of the stock.
bool InputBuffer::growTo(std::size_t size) {
  if (data_ == nullptr) {
    data_ = new (std::nothrow) std::uint8_t[kFromHeap];
    capacity_ = data_ != nullptr ? kFromHeap : 0;
    return data_ != nullptr;
  }
  if (mapped_ && !fromStock_) {
    const std::size_t larger = inPages(std::max(size, 2 * capacity_));
    void* moved = ::mremap(data_, capacity_, larger, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return false;
    data_ = static_cast<std::uint8_t*>(moved);
    capacity_ = larger;
    return true;
  }
  const std::size_t held = end_ - start_;
  const std::size_t wanted = held + (size - end_);
  const bool stockWillDo = stock_ != nullptr && wanted <= MappingStock::kMapping;
  const std::size_t mappingSize =
      stockWillDo ? MappingStock::kMapping : inPages(std::max(wanted, 2 * capacity_));
  const MappingStock::Mapping mapping =
      stockWillDo ? stock_->take() : MappingStock::Mapping{newMapping(mappingSize), 0};
  if (mapping.at == nullptr) return false;
  std::copy_n(data_ + start_, held, mapping.at);
  InputBuffer bigger;
  bigger.stock_ = stock_;
  bigger.fromStock_ = stockWillDo;
  bigger.mapped_ = true;
  bigger.data_ = mapping.at;
  bigger.capacity_ = mappingSize;
  bigger.end_ = held;
  bigger.written_ = std::max(held, mapping.written);
  *this = std::move(bigger);
  return true;
}

}  // namespace orn::os
